// Wraps a baseline JPEG file into a single-page TIFF file; the JPEG file is
// copied whole to offset 512. A grey page has the old-style JPEG fields
// (compression 6, tags 512-521): its strip is the entropy-coded data and the
// table fields point at the tables inside the copy; or, asked for, it is a
// JPEG page (compression 7) whose strip is the whole stream. A colour page
// is always such a JPEG page, marked as the luma and chroma it holds.
#pragma once

#include <string_view>

namespace vd::zelfpack {

// 0 on success; -1 when the JPEG file cannot be read or is not a baseline
// JPEG of 1 or 3 components, or the target cannot be written (an existing
// target is then left as it was).
enum class GreyForm { kOldStyle, kJpegPage };
int MakeTiffFromJpeg(std::string_view target, std::string_view jpeg_file, GreyForm grey = GreyForm::kOldStyle);

}  // namespace vd::zelfpack

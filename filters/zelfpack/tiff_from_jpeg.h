// Wraps a baseline JPEG file into a single-page TIFF file with the old-style
// JPEG fields (compression 6, tags 512-521): the JPEG file is copied whole
// to offset 512, the strip is its entropy-coded data, and the table fields
// point at the tables inside the copy.
#pragma once

#include <string_view>

namespace vd::zelfpack {

// 0 on success; -1 when the JPEG file cannot be read or is not a baseline
// JPEG of 1 or 3 components, or the target cannot be written (an existing
// target is then left as it was).
int MakeTiffFromJpeg(std::string_view target, std::string_view jpeg_file);

}  // namespace vd::zelfpack

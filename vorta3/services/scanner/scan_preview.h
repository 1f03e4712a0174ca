// One page scanned into memory for a preview (the OCR area is drawn on it):
// no job separation, no compression, no scan-ahead, and the scanner's scan
// options as they were afterwards.
#pragma once

#include "imagingkit/pixm.h"

namespace vorta3 {

// 0 with a new page that the caller frees; a negative status, and no page,
// when the scanner cannot be loaded, the user declines to scan without
// paper, or the scan fails.
int ScanPreviewPage(PIXM_PAGE& page);

}  // namespace vorta3

// The scanner driver's own settings dialog, with a live preview of the
// current page that the driver draws through a callback of ours.
#pragma once

#include <cstdint>

#include "imagingkit/pixm.h"
#include "imagingkit/pixm_paint.h"

namespace vorta3 {

// Answers of the preview callback.
inline constexpr int32_t kPreviewNoPage = -5012;
inline constexpr int32_t kPreviewUnknownRequest = -4602;

// What a paint request (5) points to.
struct PreviewPaintRecord {
  int32_t unused;
  PixSurface* surface;  // where the driver wants the page drawn
  PixRect dest;
  PixRect clip;
};

// Requests: low 16 bits 1 begin, 2 end, 3 query a page value (tag in the high
// 16 bits: 256, 257 into an int32_t, 282, 283 into a PixRational), 4 set a
// display setting (tag in the high bits, value at `data` as intptr_t), 5 paint.
int32_t DrvDialogPaintCallback(uint32_t request, void* data, PIXM_PAGE page);

// Shows the driver's dialog (owner may be null); with a page the driver gets
// the preview callback first. The driver's status.
pix_status ShowScannerDialog(const void* owner, PIXM_PAGE page);
// True while the dialog is up; the main frame does not change scanners then.
bool IsScannerDialogOpen();

}  // namespace vorta3

// The scanner driver's own settings dialog, with a live preview of the
// current page that the driver draws through a callback of ours.
#pragma once

#include <cstdint>
#include <string>

#include "imagingkit/driver_preview.h"
#include "imagingkit/pixm.h"

namespace vorta3 {

// Answers of the preview callback.
inline constexpr int32_t kPreviewNoPage = -5012;
inline constexpr int32_t kPreviewUnknownRequest = -4602;

// Answers the driver's preview requests (PIX_PREVIEW_*) for `page`; it is
// the PixPreviewCallback the driver gets.
int32_t DrvDialogPaintCallback(uint32_t request, void* data, PIXM_PAGE page);

// Shows the driver's dialog (owner may be null); with a page the driver gets
// the preview callback first. The driver's status; a driver without a dialog
// of its own is said to have none (text 876).
pix_status ShowScannerDialog(const void* owner, PIXM_PAGE page);
// The configuration dialog of a driver of the catalogue, loaded or not: the
// loaded scanner is asked itself (a device opens only once); another driver
// is loaded for it with the tags it keeps in the tag file, which keeps what
// was set. The driver's status, said as above when it has no dialog.
pix_status ConfigureScannerDriver(const std::string& driver, intptr_t owner);
// True while the dialog is up; the main frame does not change scanners then.
bool IsScannerDialogOpen();

}  // namespace vorta3

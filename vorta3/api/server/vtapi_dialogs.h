// The windows the server shows for its client, each over the client's
// window: the scanner choice, the program's own questions when the client
// leaves a decision to the server, and the pages of the settings wizard.
// The program shows them with Qt (vorta3/api/qt); a server without them
// shows nothing and takes every one as cancelled.
#pragma once

#include <cstdint>
#include <string>

#include "vorta3/app/scan/pipeline/scan_dialogs.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3::api {

// What a page of the settings wizard ended with.
enum class WizardStep { kCancel = -1, kBack = 0, kNext = 1 };

class IVtApiDialogs {
 public:
  virtual ~IVtApiDialogs() = default;
  // The owner the program's windows take for the client's window number.
  virtual WindowRef Owner(int64_t clientWindow) = 0;
  // True with `name` chosen; false when cancelled.
  virtual bool SelectScanner(std::string& name) = 0;
  // The program's own file-exists dialog.
  virtual FileExistsReply AskFileExists(const FileExistsQuestion& question) = 0;
  // The scan settings dialog between two passes of a batch; true (OK) to
  // scan on with the values in `choice`.
  virtual bool AskContinue(ContinueChoice& choice) = 0;
  // The wizard's pages. A page changes its record only when it ends with
  // next or back; `hasPrevious` offers the back button.
  virtual WizardStep FileSettingsPage(ScanFileSetting& setting) = 0;
  virtual WizardStep DataLogPage(BarcodeOcrSetting& setting, bool hasPrevious, bool barcodeSupported) = 0;
  virtual WizardStep FolderCapacityPage(KeikokuSettings& settings, bool hasPrevious) = 0;
  virtual WizardStep OcrPage(OCRSettings& settings, bool hasPrevious) = 0;
};

// The order of the wizard's pages: each one's bit in the request's mask, and
// whether it is shown; what it ends with moves on, back or out.
// `showPage(i)` runs page i (0-3). Returns 0 when the last page went on,
// -4526 when one was cancelled. A mask of 0 shows every page.
int RunSettingsWizard(uint32_t mask, const std::function<WizardStep(int page, bool hasPrevious)>& showPage);

}  // namespace vorta3::api

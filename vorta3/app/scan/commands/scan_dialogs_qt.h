// The scan's questions on screen: the batch dialog for the batch's output
// (its scanner settings preview the page shown), the scan-settings
// dialog before a mail or printer scan and when a scan asks whether to go
// on, the file-exists prompt, and where pages scanned into an open file go.
#pragma once

#include <functional>

#include "vorta3/app/dialogs/scan_setting_view.h"
#include "vorta3/app/scan/commands/scan_output_commands.h"
#include "vorta3/app/scan/pipeline/scan_dialogs.h"

class QWidget;

namespace vorta3 {

class CQtScanDialogs final : public IScanDialogs, public IScanSettingsQuestion {
 public:
  // `app` holds the printer selection a printer scan shows and changes;
  // `choosePrinter` is the system's print dialog.
  explicit CQtScanDialogs(QWidget* parent, CVorta3App* app = nullptr, ChoosePrinter choosePrinter = {})
      : parent_(parent), app_(app), choosePrinter_(std::move(choosePrinter)) {}
  bool AskBatchFile(BatchFileChoice& choice, const std::string& initialFolder) override;
  bool AskContinue(ContinueChoice& choice) override;
  FileExistsReply AskFileExists(const FileExistsQuestion& question) override;
  bool AskScanSettings(int mode) override;
  bool AskScanIntoFile(bool replace) override;
  // Whether a stored job runs now (then the continue question stores no
  // batch values in the profile).
  void SetJobRunning(std::function<bool()> jobRunning) { jobRunning_ = std::move(jobRunning); }

 private:
  std::string CurrentReference() const;
  QWidget* parent_;
  CVorta3App* app_;
  ChoosePrinter choosePrinter_;
  std::function<bool()> jobRunning_;
};

}  // namespace vorta3

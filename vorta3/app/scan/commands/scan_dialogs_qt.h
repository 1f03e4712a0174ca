// The scan's questions on screen: a save dialog for the batch's output, a
// yes/no question to go on scanning (both plain Qt dialogs until the
// scan-settings dialogs replace them), and the file-exists prompt.
#pragma once

#include "vorta3/app/scan/pipeline/scan_dialogs.h"

class QWidget;

namespace vorta3 {

class CQtScanDialogs final : public IScanDialogs {
 public:
  explicit CQtScanDialogs(QWidget* parent) : parent_(parent) {}
  bool AskBatchFile(BatchFileChoice& choice, const std::string& initialFolder) override;
  bool AskContinue(ContinueChoice& choice) override;
  FileExistsReply AskFileExists(const FileExistsQuestion& question) override;

 private:
  QWidget* parent_;
};

}  // namespace vorta3

// The server's windows on screen, each over the client's window: the
// program's scanner choice, file-exists and scan-settings dialogs, and the
// client forms of the settings dialogs as the wizard's pages. The client's
// window is another program's: the dialogs belong to a hidden stand-in that,
// on X11, stays above the client's window.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "vorta3/api/server/vtapi_dialogs.h"
#include "vorta3/app/scan/commands/scan_dialogs_qt.h"

class QWindow;

namespace vorta3::api {

class VtApiClientDialogs final : public IVtApiDialogs {
 public:
  // The first page of the wizard: the batch dialog's client form over
  // `owner`, editing `setting` (tests put their own in).
  using FileSettingsForm = std::function<WizardStep(ScanFileSetting& setting, QWidget* owner)>;

  VtApiClientDialogs();
  ~VtApiClientDialogs() override;
  VtApiClientDialogs(const VtApiClientDialogs&) = delete;
  VtApiClientDialogs& operator=(const VtApiClientDialogs&) = delete;

  void SetFileSettingsForm(FileSettingsForm form) { fileSettings_ = std::move(form); }

  WindowRef Owner(int64_t clientWindow) override;
  bool SelectScanner(std::string& name) override;
  FileExistsReply AskFileExists(const FileExistsQuestion& question) override;
  bool AskContinue(ContinueChoice& choice) override;
  WizardStep FileSettingsPage(ScanFileSetting& setting) override;
  WizardStep DataLogPage(BarcodeOcrSetting& setting, bool hasPrevious, bool barcodeSupported) override;
  WizardStep FolderCapacityPage(KeikokuSettings& settings, bool hasPrevious) override;
  WizardStep OcrPage(OCRSettings& settings, bool hasPrevious) override;

  // The stand-in the dialogs belong to (tests find their dialogs by it).
  QWidget* OwnerWidget() const { return owner_.get(); }

 private:
  std::unique_ptr<QWidget> owner_;
  std::unique_ptr<QWindow> clientWindow_;
  int64_t clientWindowId_ = 0;
  CQtScanDialogs scanDialogs_;
  FileSettingsForm fileSettings_;
};

}  // namespace vorta3::api

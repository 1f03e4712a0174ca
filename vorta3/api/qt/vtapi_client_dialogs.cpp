#include "vorta3/api/qt/vtapi_client_dialogs.h"

#include <QGuiApplication>
#include <QWindow>

#include "vorta3/app/dialogs/data_log_settings_view.h"
#include "vorta3/app/dialogs/folder_capacity_view.h"
#include "vorta3/app/dialogs/job_scan_batch_file_dialog.h"
#include "vorta3/app/dialogs/scan_batch_file_view.h"
#include "vorta3/app/dialogs/ocr_setting_view.h"
#include "vorta3/app/dialogs/select_scanner_view.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/string_helpers.h"

namespace vorta3::api {

namespace {

// The OK button of the wizard's first page.
constexpr const char* kWizardOkCaption = "次へいけ";

// A page's end: cancelled unless it closed with OK, then next or back. The
// flag is read after the page ran.
WizardStep PageEnd(int ended, int okFlag) {
  if (ended != IDOK) return WizardStep::kCancel;
  return okFlag != 0 ? WizardStep::kNext : WizardStep::kBack;
}

// The batch dialog in its client form: the output and every batch setting
// of the session's record, with the wizard's caption on its OK button.
WizardStep BatchDialogPage(ScanFileSetting& setting, QWidget* owner) {
  CJobScanBatchFileDialog batch(setting.ScannerSettingFile);
  batch.m_bClientMode = true;
  batch.SetSetting(setting);
  batch.SetOkCaption(kWizardOkCaption);
  const std::string& path = setting.FileName;
  CScanBatchFileView view(batch, owner, GetFileDirectory(path), RemoveFileExtension(GetFileNameFromPath(path)),
                          setting.FileFormatIndex);
  if (view.exec() != QDialog::Accepted || view.Path().empty()) return WizardStep::kCancel;
  setting = batch.GetSetting();
  return WizardStep::kNext;
}

}  // namespace

VtApiClientDialogs::VtApiClientDialogs()
    : owner_(std::make_unique<QWidget>(nullptr, Qt::Window)), scanDialogs_(owner_.get()), fileSettings_(BatchDialogPage) {
  // The continue question of a client's batch changes the client's values,
  // never the profile's, as a stored job's does.
  scanDialogs_.SetJobRunning([] { return true; });
}

VtApiClientDialogs::~VtApiClientDialogs() = default;

WindowRef VtApiClientDialogs::Owner(int64_t clientWindow) {
  if (clientWindow != clientWindowId_) {
    clientWindowId_ = clientWindow;
    owner_->winId();
    QWindow* stand = owner_->windowHandle();
    if (stand) stand->setTransientParent(nullptr);
    clientWindow_.reset();
    // Only X11 lets a window of this program stay above another program's.
    if (clientWindow != 0 && QGuiApplication::platformName() == QLatin1String("xcb")) {
      clientWindow_.reset(QWindow::fromWinId(static_cast<WId>(clientWindow)));
      if (stand && clientWindow_) stand->setTransientParent(clientWindow_.get());
    }
  }
  return owner_.get();
}

bool VtApiClientDialogs::SelectScanner(std::string& name) {
  CSelectScannerDialog model(name);
  CSelectScannerView view(model, owner_.get());
  if (view.DoModalWithParent(owner_.get()) != IDOK) return false;
  name = model.GetScannerName();
  return true;
}

FileExistsReply VtApiClientDialogs::AskFileExists(const FileExistsQuestion& question) {
  return scanDialogs_.AskFileExists(question);
}

bool VtApiClientDialogs::AskContinue(ContinueChoice& choice) { return scanDialogs_.AskContinue(choice); }

WizardStep VtApiClientDialogs::FileSettingsPage(ScanFileSetting& setting) {
  if (!fileSettings_) {
    WriteAppLog("CVtAPI::SetParamUI: no file settings page");
    return WizardStep::kCancel;
  }
  return fileSettings_(setting, owner_.get());
}

WizardStep VtApiClientDialogs::DataLogPage(BarcodeOcrSetting& setting, bool hasPrevious, bool barcodeSupported) {
  CDataLogSettingDialog model;
  model.SetBarcodeSupport(barcodeSupported);
  model.SetClientParam(&setting, true, hasPrevious);
  CDataLogSettingView view(model, owner_.get());
  const int ended = view.Run(owner_.get());
  const WizardStep step = PageEnd(ended, model.OkFlag());
  if (step != WizardStep::kCancel) model.GetClientParam(&setting);
  return step;
}

WizardStep VtApiClientDialogs::FolderCapacityPage(KeikokuSettings& settings, bool hasPrevious) {
  CFolderCapacityDialog model;
  model.SetClientParam(&settings, true, hasPrevious);
  CFolderCapacityView view(model, owner_.get());
  const int ended = view.Run(owner_.get());
  const WizardStep step = PageEnd(ended, model.OkFlag());
  if (step != WizardStep::kCancel) model.GetClientParam(&settings);
  return step;
}

WizardStep VtApiClientDialogs::OcrPage(OCRSettings& settings, bool hasPrevious) {
  COCRSettingDialog model;
  model.SetClientParam(&settings, true, hasPrevious);
  COCRSettingView view(model, owner_.get());
  const int ended = view.Run(owner_.get());
  const WizardStep step = PageEnd(ended, model.Confirmed());
  if (step != WizardStep::kCancel) model.GetClientParam(&settings);
  return step;
}

}  // namespace vorta3::api

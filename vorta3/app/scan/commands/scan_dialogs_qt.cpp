/*
 * Puts the scan's questions on screen as modal dialogs and hands the answers back as plain values.
 * The methods share one path: a dialog model is filled from the caller's values, a view runs over
 * it, and results are copied out only after OK. A cancelled question therefore leaves the caller's
 * choice untouched and returns false, or a reply that still says Cancel. The page currently shown
 * is passed along to the batch, settings and page-placing views as their reference.
 */
#include "vorta3/app/scan/commands/scan_dialogs_qt.h"

#include "vorta3/app/dialogs/file_exists_view.h"
#include "vorta3/app/dialogs/page_scan_view.h"
#include "vorta3/app/dialogs/scan_batch_file_view.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/services/pages/page_list_undo.h"

namespace vorta3 {

// The page shown in the active page window: the scanner's dialogs preview it.
std::string CQtScanDialogs::CurrentReference() const {
  if (!app_ || g_PageManager.GetCount() == 0) return {};
  const char* reference = g_PageManager.GetFileName(app_->GetCurrentPageIndex());
  // A null name must become an empty text here, since a std::string cannot be built from a null
  // pointer.
  return reference ? reference : "";
}

bool CQtScanDialogs::AskBatchFile(BatchFileChoice& choice, const std::string& initialFolder) {
  CScanBatchFileDialog model;
  // The choice counts file types from 1 and the dialog from 0, so filterIndex 3 opens as type 2,
  // and type 2 goes back as 3.
  CScanBatchFileView view(model, parent_, initialFolder, choice.path, choice.filterIndex - 1, CurrentReference());
  // OK with an empty path counts as a cancel, so the caller never gets true without a path.
  if (view.exec() != QDialog::Accepted || view.Path().empty()) return false;
  choice.path = view.Path();
  choice.filterIndex = model.m_nFileType + 1;
  return true;
}

bool CQtScanDialogs::AskContinue(ContinueChoice& choice) {
  // Only these two modes are passed on to the dialog; any other value opens the plain continue
  // question.
  const bool ownMode =
      choice.mode == CScanSettingDialog::kContinueMultiStream || choice.mode == CScanSettingDialog::kContinueMail;
  ScanSettingServices services = ProgramScanSettingServices();
  // A stored job's run keeps the profile's batch values as they are.
  if (jobRunning_) services.jobRunning = jobRunning_;
  CScanSettingDialog model(ownMode ? choice.mode : CScanSettingDialog::kContinue, nullptr, nullptr,
                           std::move(services));
  model.m_nSplitOn = choice.splitOn;
  model.m_nSplitType = choice.splitValue;
  model.m_nRotateOn = choice.rotationOn;
  model.m_nRotateType = choice.rotationType;
  model.m_BatchSepPage.m_nSeparateItemValue = choice.separationMode;
  model.m_BatchSepPage.m_nCreateFolder = choice.separationFolders;
  model.m_BatchSepPage.m_nSeparateAlways = choice.separateAlways;
  model.m_BatchSepPage.m_bBarcodeMode = choice.barcodeSeparation != 0;
  model.m_nJobSepValue = choice.separationDetection;
  model.m_nMultiPage = choice.multiPage;
  model.m_bSeparationAllowed = choice.noPerFileSplit != 0;
  model.m_strExtension = choice.extension;
  model.m_nJpegQuality = choice.jpegQuality;
  CScanSettingView view(model, parent_, choosePrinter_, CurrentReference());
  if (view.DoModal() != IDOK) return false;
  // Barcode mode, multi-page, the separation permission and the extension only go into the dialog;
  // they are not read back, so the run keeps its own.
  choice.splitOn = model.m_nSplitOn;
  choice.splitValue = model.m_nSplitType;
  choice.rotationOn = model.m_nRotateOn;
  choice.rotationType = model.m_nRotateType;
  choice.separationMode = model.m_BatchSepPage.m_nSeparateItemValue;
  choice.separationFolders = model.m_BatchSepPage.m_nCreateFolder;
  choice.separateAlways = model.m_BatchSepPage.m_nSeparateAlways;
  choice.separationDetection = model.m_nJobSepValue;
  choice.jpegQuality = model.m_nJpegQuality;
  return true;
}

bool CQtScanDialogs::AskScanSettings(int mode) {
  CScanSettingDialog model(mode, app_ ? app_->m_hDevMode : nullptr, app_ ? app_->m_hDevNames : nullptr);
  CScanSettingView view(model, parent_, choosePrinter_, CurrentReference());
  if (view.DoModal() != IDOK) return false;
  // Other modes leave the application's printer selection alone, even after OK.
  if (mode == CScanSettingDialog::kPrinter && app_) {
    app_->m_hDevMode = model.m_PrinterPage.GetDevMode();
    app_->m_hDevNames = model.m_PrinterPage.GetDevNames();
  }
  return true;
}

// Returns only whether to go on; ScanIntoFile afterwards reads the chosen position from the
// profile value AddPage.
bool CQtScanDialogs::AskScanIntoFile(bool replace) {
  if (replace) {
    CReplacePageDialog model;
    return CReplacePageView(model, parent_, CurrentReference()).DoModal() == IDOK;
  }
  CAddPageDialog model;
  return CAddPageView(model, parent_, CurrentReference()).DoModal() == IDOK;
}

FileExistsReply CQtScanDialogs::AskFileExists(const FileExistsQuestion& question) {
  CFileExistsDialog prompt(question.name, question.outputFolder, question.fileTitle, question.extension,
                           question.renameEnabled);
  CFileExistsView view(prompt);
  FileExistsReply reply;  // Cancel unless the prompt ends with OK
  if (view.DoModal() != IDOK) return reply;
  // A result code without a case here leaves the reply at Cancel.
  switch (prompt.ResultCode()) {
    case CFileExistsDialog::kOverwrite: reply.answer = FileExistsAnswer::kYes; break;
    case CFileExistsDialog::kOverwriteAll: reply.answer = FileExistsAnswer::kAll; break;
    case CFileExistsDialog::kRename:
      // Only a rename fills the new path, folder and title; with the other answers they stay
      // empty.
      reply.answer = FileExistsAnswer::kRename;
      reply.newPath = prompt.Path();
      reply.newFolder = prompt.Folder();
      reply.newTitle = prompt.Title();
      break;
  }
  return reply;
}

}  // namespace vorta3

// The protocol every page edit follows, and the end of edits: keeping or
// reverting the edited files, Close File and Close All.
#include <algorithm>

#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/edit/edit_steps.h"
#include "vorta3/app/edit/log_revert.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {
namespace {

// The undo copy of a log before an edit, and its first state once. Whether
// the log is switched on or not, and whatever the copies give: an edit of
// the pages never waits on its logs.
void BackUpLog(const std::string& path, CDoManager& undo, CDoManager& org) {
  if (path.empty()) return;
  undo.Add(0, path);
  if (!org.HasFile(path)) org.Store(path);
}

}  // namespace

int CEditCommands::BeginPageEdit(int op, const std::string& file) {
  if (undo_.imageFile.Add(op, file) < 0) {
    ShowText(41);
    return -1;
  }
  PreparePageListUndo(g_PageManager);
  if (!undo_.orgImageFile.HasFile(file) && undo_.orgImageFile.Store(file) < 0) {
    ShowText(41);
    return -1;
  }
  editedFiles_.push_back(file);
  BackUpLog(barcodeLog_.GetFilePath(), undo_.barLogFile, undo_.orgBarLogFile);
  BackUpLog(ocrLog_.GetFilePath(), undo_.ocrLogFile, undo_.orgOcrLogFile);
  edit::EditStep("backups made");
  return 0;
}

std::vector<std::string> CEditCommands::EditedFiles() const {
  std::vector<std::string> unique;
  for (const std::string& file : editedFiles_)
    if (std::find(unique.begin(), unique.end(), file) == unique.end()) unique.push_back(file);
  return unique;
}

void CEditCommands::ResetPageUndo() {
  undo_.imageFile.Reset();
  undo_.orgImageFile.Reset();
  g_nPageManagerUndo = 0;
  g_bPageManagerUndoPending = 0;
}

void CEditCommands::ResetLogUndo() {
  undo_.orgBarLogFile.Reset();
  undo_.orgOcrLogFile.Reset();
  undo_.barLogFile.Reset();
  undo_.ocrLogFile.Reset();
}

void CEditCommands::KeepEdits(const std::string& file) {
  undo_.orgImageFile.RemoveFile(file);
  undo_.imageFile.RemoveFile(file);
  undo_.barLogFile.RemoveFile(barcodeLog_.GetFilePath());
  undo_.ocrLogFile.RemoveFile(ocrLog_.GetFilePath());
}

bool CEditCommands::RevertEdits(const std::string& file) {
  if (undo_.orgImageFile.RestoreFile(file) < 0) return false;
  edit::EditStep("file reverted");
  undo_.imageFile.RemoveFile(file);
  // Only this file's rows of the logs go back; rows of files whose edits
  // were kept stay.
  const auto revertRows = [&](CDataLogFile& log, CDoManager& undo, CDoManager& org) {
    const std::string path = log.GetFilePath();
    for (int n = 0; n < org.GetCount(); ++n)
      if (org.GetFileName(n) == path) edit::RevertLogRowsOfFile(path, org.GetBackupName(n), file);
    undo.RemoveFile(path);
  };
  revertRows(barcodeLog_, undo_.barLogFile, undo_.orgBarLogFile);
  revertRows(ocrLog_, undo_.ocrLogFile, undo_.orgOcrLogFile);
  edit::EditStep("logs reverted");
  return true;
}

void CEditCommands::ForgetEditedFile(const std::string& file) {
  std::erase(editedFiles_, file);
  DropLogFirstStatesWhenDone();
}

void CEditCommands::DropLogFirstStatesWhenDone() {
  if (!editedFiles_.empty()) return;
  undo_.orgBarLogFile.RemoveFile(barcodeLog_.GetFilePath());
  undo_.orgOcrLogFile.RemoveFile(ocrLog_.GetFilePath());
}

int CEditCommands::SaveOrRevertEdits() {
  for (const std::string& file : EditedFiles()) {
    const int answer = GetMessageBoxPort().Show(nullptr, GetLocalize().FormatMessageText(710, {file}), "", MB_YESNOCANCEL);
    if (answer == IDCANCEL) return -1;
    if (answer == IDNO) {
      if (!RevertEdits(file)) {
        // The first state could not be put back: the file stays edited and
        // on the list, and nothing that would lose it goes on.
        ShowText(41);
        return -1;
      }
    } else {
      KeepEdits(file);
    }
  }
  editedFiles_.clear();
  DropLogFirstStatesWhenDone();
  return 0;
}

void CEditCommands::OnCloseFile() {
  std::string file;
  int page = 1;
  if (!CurrentPage(file, page)) return;
  const std::vector<std::string> edited = EditedFiles();
  if (std::find(edited.begin(), edited.end(), file) != edited.end()) {
    const int answer = GetMessageBoxPort().Show(nullptr, GetLocalize().FormatMessageText(710, {file}), "", MB_YESNOCANCEL);
    if (answer == IDCANCEL) return;
    if (answer == IDNO) {
      if (!RevertEdits(file)) {
        ShowText(41);
        return;
      }
    } else {
      KeepEdits(file);
    }
    ForgetEditedFile(file);
  }
  int lowest = g_PageManager.GetCount();
  for (int i = g_PageManager.GetCount() - 1; i >= 0; --i) {
    const char* reference = g_PageManager.GetFileName(i);
    if (reference && FileOfReference(reference) == file) {
      g_PageManager.RemoveAt(i);
      lowest = i;
    }
  }
  app_.ClearDisplayedImage();
  if (host_) host_->RefreshThumbnails(-1);
  ShowAfterEdit(std::max(lowest - 1, 0), true);
}

void CEditCommands::OnCloseAll() {
  if (SaveOrRevertEdits() < 0) return;
  g_PageManager.RemoveAll();
  ResetPageUndo();
  app_.RefreshPageListState();
  app_.m_nPageCount = 0;
  app_.m_nFirstPage = 0;
  app_.ClearDisplayedImage();
  if (host_) host_->RefreshThumbnails(-1);
}

}  // namespace vorta3

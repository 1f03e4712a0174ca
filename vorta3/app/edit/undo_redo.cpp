// Undo and Redo of the last page edit (the page file, the page list and the
// two data logs together), and the corrections of the data-log dialog that
// must reach the logs' undo copies.
#include <algorithm>

#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/edit/edit_steps.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pages/file_copy.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {
namespace {

// After the list changed under the windows: the group shown stays inside it.
void KeepFirstPageInList(CVorta3App& app) {
  const int count = g_PageManager.GetCount();
  if (app.m_nFirstPage >= count && count > 0) app.m_nFirstPage = count - 1;
  app.RefreshPageListState();
}

}  // namespace

void CEditCommands::OnUndo() {
  CDoManager& image = undo_.imageFile;
  if (image.GetCount() == 0 || !image.CanUnDo()) return;
  const std::string file = image.GetFileName(image.GetCount() - 1);
  // Without a copy of the edited state the undo would make it unreachable:
  // it does not go on.
  if (image.SaveRedoFile(file) < 0) return ShowText(41);
  SavePageListForRedo(g_PageManager);
  if (!image.UnDo()) return ShowText(41);
  edit::EditStep("file undone");
  g_PageManager.CopyFrom(g_PageManagerUndo[std::clamp<std::size_t>(image.GetPosition(), 0, g_PageManagerUndo.size() - 1)]);

  WaitCursor(true);
  KeepFirstPageInList(app_);
  const auto undoLog = [](CDataLogFile& log, CDoManager& undo) {
    if (!log.IsEnable() || undo.GetCount() == 0) return;
    if (undo.SaveRedoFile(undo.GetFileName(undo.GetCount() - 1)) == 0) undo.UnDo();
  };
  undoLog(barcodeLog_, undo_.barLogFile);
  undoLog(ocrLog_, undo_.ocrLogFile);
  edit::EditStep("logs undone");
  app_.ShowPage(app_.m_nFirstPage, false);
  if (host_) host_->RefreshThumbnails(app_.m_nFirstPage);
  WaitCursor(false);
}

void CEditCommands::OnRedo() {
  CDoManager& image = undo_.imageFile;
  if (!image.CanReDo()) return;
  if (!image.ReDo()) return ShowText(41);
  edit::EditStep("file redone");
  const int position = image.GetPosition();
  if (position < image.GetCount())
    g_PageManager.CopyFrom(g_PageManagerUndo[std::clamp<std::size_t>(position, 0, g_PageManagerUndo.size() - 1)]);
  else
    g_PageManager.CopyFrom(g_PageManagerRedo);

  WaitCursor(true);
  KeepFirstPageInList(app_);
  undo_.barLogFile.ReDo();
  undo_.ocrLogFile.ReDo();
  edit::EditStep("logs redone");
  app_.ShowPage(app_.m_nFirstPage, false);
  if (host_) host_->RefreshThumbnails(app_.m_nFirstPage);
  WaitCursor(false);
}

// ---- data-log corrections ------------------------------------------------------------

// The log's undo copy gets the same correction as the live log: the live log
// is set aside, the copy takes its place for the correction, goes back to
// being the copy, and the live log returns. Every step is a whole-file copy
// renamed into place.
int CEditCommands::ReviseUndoCopy(CDataLogFile& log, CDoManager& undo, const std::string& file,
                                  const std::string& text, bool rename) {
  if (undo_.imageFile.GetCount() == 0) return 0;
  const std::string backup = undo.GetBackupName(undo.GetPosition() - 1);
  if (backup.empty()) return 0;
  const std::string path = log.GetFilePath();
  CTempFileName aside(1);
  if (!aside.made()) return -1;
  if (!pages::CopyFileAtomically(path, aside.path()) || !pages::CopyFileAtomically(backup, path)) return -1;
  if (rename)
    log.ReviseFileName(file, text);
  else
    log.ReviseString(file, text);
  const bool copied = pages::CopyFileAtomically(path, backup);
  // The live log comes back whatever happened to the copy.
  if (!pages::CopyFileAtomically(aside.path(), path) || !copied) return -1;
  return 0;
}

int CEditCommands::ReviseBarcodeUndo(const std::string& file, const std::string& text) {
  return ReviseUndoCopy(barcodeLog_, undo_.barLogFile, file, text, false);
}

int CEditCommands::ReviseOcrUndo(const std::string& file, const std::string& text) {
  return ReviseUndoCopy(ocrLog_, undo_.ocrLogFile, file, text, false);
}

int CEditCommands::SetFileName4DataLogFile(const std::string& oldName, const std::string& newName) {
  for (int i = 0; i < g_PageManager.GetCount(); ++i) {
    const char* reference = g_PageManager.GetFileName(i);
    if (!reference || oldName != reference) continue;
    if (FileExists(newName)) {
      if (GetMessageBoxPort().Show(nullptr, GetLocalize().GetMessageText(42), "", MB_YESNO) != IDYES) return -1;
    }
    // The rename replaces an existing file of the new name in one step.
    if (RenameTempToFormalWDirSecurity(oldName, newName) != 0) {
      WriteAppLog("CVorta3App::SetFileName4DataLogFile RenameTempToFormalWDirSecurity ERROR");
      ShowText(656);
      return -1;
    }
    g_PageManager.SetFileName(i, newName.c_str());
    if (undo_.imageFile.GetCount() > 0) {
      const int index = g_PageManagerUndo[0].FindIndexByFile(oldName.c_str());
      if (index >= 0) g_PageManagerUndo[0].ReplaceAt(index, newName.c_str(), nullptr, nullptr);
      if (ReviseUndoCopy(barcodeLog_, undo_.barLogFile, oldName, newName, true) < 0) return -1;
      if (ReviseUndoCopy(ocrLog_, undo_.ocrLogFile, oldName, newName, true) < 0) return -1;
    }
    if (host_) host_->RefreshThumbnails(app_.m_nFirstPage);
  }
  if (host_) host_->SetMainTitle(MainTitle(newName));
  return 0;
}

}  // namespace vorta3

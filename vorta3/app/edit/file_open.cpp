// File Open: the open document's edits are kept or reverted, the user
// chooses files, and they become the page list in place of the document.
#include "platform/profile.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/edit/edit_limits.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pages/page_list_undo.h"

namespace vorta3 {

void CEditCommands::OnFileOpen() {
  WriteAppLog("***OnButton OnFileOpen in");
  if (app_.m_nScanState != kScanIdle || SaveOrRevertEdits() < 0) return;

  std::string folder = vd::platform::GetProfileString("General", "OpenDirectory", "");
  if (folder == "FALSE") folder.clear();
  if (folder.size() >= edit::kMaxEditPathBytes) folder.clear();
  std::vector<std::string> files;
  // A cancelled dialog leaves the open document as it was.
  if (!dialogs_ || !dialogs_->ChooseFiles(folder, files)) return;

  // The document closes once the user has chosen what comes in its place.
  g_PageManager.RemoveAll();
  ResetPageUndo();
  if (host_) host_->RefreshThumbnails(-1);
  app_.ClearDisplayedImage();
  DeleteTempFiles();
  app_.m_nPageCount = 0;
  app_.RefreshPageListState();

  WaitCursor(true);
  for (const std::string& file : files) {
    if (file.size() >= edit::kMaxEditPathBytes) {
      ShowText(777);
      WaitCursor(false);
      return;
    }
  }
  vd::platform::WriteProfileString("General", "OpenDirectory",
                                   IsDirectory(files.front()) ? files.front() : GetFileDirectory(files.front()));
  SortFileNames(files, true);
  for (const std::string& file : files) app_.AddFilePagesOrTell(file);
  app_.RefreshPageListState();
  app_.ClearDisplayedImage();
  app_.m_nFirstPage = 100;
  app_.ShowPage(0, true);
  if (host_) host_->RefreshThumbnails(0);
  WriteAppLog("OnButton OnFileOpen out");
  WaitCursor(false);
}

}  // namespace vorta3

// The page move of the thumbnail strip: a page dragged onto another page of
// its own file moves there inside the file.
#include <algorithm>

#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/edit/edit_steps.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/file_copy.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {
namespace {

bool SplitReference(int index, std::string& file, int& page) {
  const char* reference = index >= 0 && index < g_PageManager.GetCount() ? g_PageManager.GetFileName(index) : nullptr;
  if (!reference) return false;
  file = reference;
  page = 1;
  ExtractPageNumber(file, page);
  return true;
}

}  // namespace

int CEditCommands::OnThumbnailDrop(int from, int to, int before) {
  if (app_.m_nScanState != kScanIdle || from == to) return 0;
  std::string fromFile, toFile;
  int s = 1, t = 1;
  if (!SplitReference(from, fromFile, s) || !SplitReference(to, toFile, t) || fromFile != toFile) return 0;
  if (IsPdfFile(fromFile)) {
    PDFInfo info;
    g_PageManager.GetPDFinfoByFile(fromFile.c_str(), info);
    if (info.bEncryption) {
      ShowText(749);
      return 0;
    }
    if (!pdf_ || (pdf_->GetCapabilities() & kPdfCanMovePages) == 0) return 0;
  }
  return MovePageInFile(from, to, before);
}

int CEditCommands::MovePageInFile(int from, int to, int before) {
  if (from == to) return 1;
  std::string file, target;
  int s = 1, t = 1;
  if (!SplitReference(from, file, s) || !SplitReference(to, target, t)) return 0;
  // Dropped behind the target page (before = 0) or in front of it; the page
  // lands in front of the file's page t + offset as it is now, which makes
  // it page `landing` of the moved file.
  const int inFront = t + (before ? 0 : 1);
  const int landing = inFront > s ? inFront - 1 : inFront;
  if (landing == s) return 1;
  if (BeginPageEdit(kOpMovePage, file) < 0) return -1;

  if (IsPdfFile(file)) {
    if (!pdf_ || pdf_->GetPageCount(file) <= 1) return 0;
    if (!pdf_->InsertPages(file, inFront - 1, file, s, 1)) return 0;
    edit::EditStep("page copied");
    // The page itself goes; it moved one place back when its copy went in
    // front of it.
    if (!pdf_->DeletePages(file, inFront - 1 < s - 1 ? s + 1 : s, 1)) {
      // Half a move is no move: the file goes back to its backup.
      WriteAppLog("MovePageInFile DeletePages error");
      const bool restored = pages::CopyFileAtomically(undo_.imageFile.GetBackupName(0), file);
      if (restored) undo_.imageFile.RemoveFile(file);
      ShowText(41);
      return 0;
    }
  } else if (CountPages(file) <= 1 || MoveTiffPage(file, s, landing) < 0) {
    return 0;
  }
  edit::EditStep("file changed");
  // The page's list entry moves with it, so its view state and texts stay
  // with the page.
  const int entryTo = std::clamp(from + (landing - s), 0, g_PageManager.GetCount() - 1);
  if (PageInfo* moved = g_PageManager.GetAt(from)) {
    const PageInfo copy = *moved;
    g_PageManager.RemoveAt(from);
    g_PageManager.InsertPathAt(entryTo, "");
    g_PageManager.SetAt(entryTo, copy);
  }
  RenumberFile(file);

  WaitCursor(true);
  for (CDataLogFile* log : {&barcodeLog_, &ocrLog_})
    if (log->PageChange(file, s, landing) < 0) ReportLogError(*log);
  edit::EditStep("logs rewritten");
  WaitCursor(false);
  ShowAfterEdit(to, true);
  return 1;
}

}  // namespace vorta3

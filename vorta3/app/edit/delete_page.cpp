// Delete Page: the current page goes from its file and from the page list.
// The list changes only after the file did, so a failed deletion leaves the
// list matching the file.
#include <unistd.h>

#include <algorithm>

#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/edit/edit_steps.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {

void CEditCommands::OnDeletePage() {
  if (app_.m_nScanState != kScanIdle) return;
  const int current = app_.GetCurrentPageIndex();
  std::string file;
  int page = 1;
  if (!CurrentPage(file, page)) return;
  const int pages = CountPages(file);
  auto& boxes = GetMessageBoxPort();
  if (boxes.Show(nullptr, GetLocalize().GetMessageText(pages == 1 ? 731 : 647), "", MB_YESNO) != IDYES) return;

  if (pages != 1) {
    if (BeginPageEdit(kOpDeletePages, file) < 0) return;
  } else {
    // The file itself goes; there is nothing left to undo or revert.
    std::erase(editedFiles_, file);
    undo_.imageFile.RemoveFile(file);
  }

  const int pagesNow = CountPages(file);
  const auto failed = [&](int text, const char* log) {
    if (log) WriteAppLog(log);
    boxes.Show(nullptr, GetLocalize().GetMessageText(text), "", MB_OK);
  };
  if (pagesNow == 1) {
    if (::unlink(file.c_str()) != 0) return failed(41, "PageDelete DeleteFile error");
    page = 0;
  } else if (IsPdfFile(file)) {
    if (!pdf_ || !pdf_->DeletePages(file, page, 1)) return failed(780, "PageDelete DUZDeletePages error");
  } else if (DeleteTiffPage(file, page) < 0) {
    return failed(41, "PageDelete DeleteTiffPage error");
  }
  edit::EditStep("file changed");

  g_PageManager.RemoveAt(current);
  app_.m_nPageCount = g_PageManager.GetCount();
  int last = 0;
  const int first = RenumberFile(file, &last);

  WaitCursor(true);
  // A file deleted whole keeps its log rows: there is no page left to name.
  if (page > 0) {
    if (barcodeLog_.PageDelete(file, page) < 0) ReportLogError(barcodeLog_);
    if (ocrLog_.PageDelete(file, page) < 0) ReportLogError(ocrLog_);
  }
  edit::EditStep("logs rewritten");
  // The page after the deleted one, or the one before when the last page of
  // the file went.
  int shown = current;
  if (last > 0 && current == first + last && current > 0) --shown;
  ShowAfterEdit(shown, true);
  WaitCursor(false);
}

}  // namespace vorta3

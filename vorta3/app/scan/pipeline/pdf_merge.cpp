/*
 * Puts scanned PDF pages into their target, either a finished pages file merged whole through
 * PdfEdit or a one-page PDF placed right after it was written. Callers unload the PDF writer
 * first, because unloading it is what completes the file read here. The scan state and page
 * counters in CScanRun decide where a single page goes.
 */
#include "vorta3/app/scan/pipeline/pdf_merge.h"

#include <unistd.h>

#include <cstring>
#include <system_error>

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/pages/file_copy.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

constexpr int kTextNotEdited = 41;

// The length is bounded by the array, so a name filling all 260 bytes without a terminator is
// still read correctly.
std::string Field(const char (&text)[260]) { return std::string(text, strnlen(text, sizeof text)); }

}  // namespace

int MergePdfPages(const std::string& target, const std::string& pages, int mode, int index) {
  if (target.empty() || pages.empty()) return 0;
  const int merged = PdfEdit(g_PdfAccess, target, pages, mode, index, nullptr);
  if (merged >= 0) {
    ::unlink(pages.c_str());
    return merged;
  }
  // The scanned pages stay where they are: not deleted with the temporary
  // files, and the user is told where to find them.
  RemoveTempFile(pages);
  WriteAppLogSS("MergePdfPages: %s kept, not merged into %s", pages.c_str(), target.c_str());
  AppMessageBox(nullptr, std::string(GetLocalize().GetMessageText(kTextNotEdited)) + "\n" + pages, false);
  return merged;
}

int InsertScannedPdfPage(CScanRun& run, const PageSaveRecord& record) {
  return InsertScannedPdfPage(run, record, run.m_nPageCounter[0]);
}

int InsertScannedPdfPage(CScanRun& run, const PageSaveRecord& record, int pageCounter) {
  // With one page per file the written PDF is already the output, so there is nothing to insert.
  if (record.nFileType != kFileTypePdf || run.m_nMultiPage == 0) return 0;
  const std::string page = Field(record.szFileName), target = Field(record.szPdfTarget);
  bool done = false;
  const int current = run.m_nCurrentPage;
  if (run.m_nScanState == kScanBatchToFiles || run.m_nScanState == kScanToMail) {
    // Counter 0 means the target's first page, so the page file is copied to become the target;
    // later pages are inserted.
    done = pageCounter == 0 ? pages::CopyFileAtomically(page, target)
                            : g_PdfAccess.ZELInsertPages(target, pageCounter, page, 1, 1, 0) != 0;
  } else if (run.m_nScanState == kScanReplacePages && run.m_nInsertBase + run.m_nReplaceSpan >= current + 2) {
    // With base 3 and span 2, current page 3 replaces page 2 (3 + 2 >= 5); current page 4 fails
    // the test and is inserted with position 2.
    done = g_PdfAccess.ZELReplacePage(target, current - run.m_nInsertBase + 2, page, 1, 1, 0) != 0;
  } else {
    done = g_PdfAccess.ZELInsertPages(target, current - run.m_nInsertBase + 1, page, 1, 1, 0) != 0;
  }
  return done ? 0 : kErrPdfEdit;
}

}  // namespace vorta3

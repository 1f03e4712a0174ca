// Putting scanned PDF pages into the multi-page PDF being written: the pages
// file of a finished output file merged into its target, and a page written
// as a one-page PDF put into the target at its place (copied, inserted or
// replacing a page, by the scan state).
#pragma once

#include <string>

#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/services/pagefiles/page_save.h"

namespace vorta3 {

// Adds the pages of `pages` to `target` (a copy when the target does not
// exist yet) and deletes the pages file. When the merge fails the pages
// file is kept -- taken off the temporary-file list -- and named in a
// message, so no scanned page is lost; the result is then the merge's
// negative code. 0 when there was nothing to merge. `mode` and `index` put
// the pages elsewhere than behind the last page, as PdfEdit does.
int MergePdfPages(const std::string& target, const std::string& pages, int mode = 1, int index = 0);

// For PDF output in a multi-page mode: the one-page PDF at the record's file
// name goes into the record's PDF target. 0, or -8001 when that failed.
int InsertScannedPdfPage(CScanRun& run, const PageSaveRecord& record);
// The same with a stream's page counter in place of the single stream's.
int InsertScannedPdfPage(CScanRun& run, const PageSaveRecord& record, int pageCounter);

}  // namespace vorta3

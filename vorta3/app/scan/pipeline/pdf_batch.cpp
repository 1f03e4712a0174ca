// Multi-page PDF output of the standard pipeline: the PDF writer stays at the
// end of the scanner's chain for all pages of one output file, collecting
// them in a pages file; when the file is complete the writer lets go of it
// and the pages are merged into the target. A file still open when the
// batch ends is merged by the scan command.
#include <unistd.h>

#include "vorta3/app/scan/pipeline/batch_run.h"
#include "vorta3/app/scan/pipeline/pdf_merge.h"
#include "vorta3/app/scan/pipeline/writer_status.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pagefiles/page_save.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3::pipeline {

int BatchRun::RunPdfFiles() {
  WriteAppLog("ScanBatch4PDF: Start");
  if (s_.PrepareBarcodeDataLog() < 0) return -1;
  working_.clear();
  target_.clear();
  newFile_ = 1;
  if (!StartChain("ScanBatch4PDF End: PixAutoPipeIsisに失敗しました")) return result_;
  while (ScanPdfSheet() == Next::kPaperCheck) {
  }
  RestoreScanType(changed_, savedKind_, savedBlankSkip_);
  CompleteOpenPdfFile(g_ScannerDriver);
  EndSteps();
  return result_;
}

Next BatchRun::ScanPdfSheet() {
  if (!PaperCheck()) return Next::kEnd;
  run_.MakeFileName(working_, target_, newFile_);
  if (run_.NeedsExistingFileCheck(Counter())) {
    if (run_.ConfirmOverwrite(run_.m_szPdfTarget, nullptr) == 0) return OverwriteCancelled();
    // Replacing the target: the pages of this file make it anew.
    ::unlink(run_.m_szPdfTarget.c_str());
    target_ = run_.m_szPdfTarget;
  }
  if (newFile_ == 1) {
    newFile_ = 0;
    if (LoadPdfWriter() < 0) {
      ErrorStep(kErrFilterLoadFailed);
      return Next::kPaperCheck;
    }
  }
  pix_status zone = PIX_OK;
  if (!RunZone(zone)) return Next::kPaperCheck;
  const pix_status status = CheckZoneAndWriter(zone, PageWriter::kPdf, g_OutputPipe, g_ScannerDriver);
  // The pages are listed under the file they end up in.
  working_ = target_;
  Next next = Next::kPaperCheck;
  if (status < 0) {
    next = FailedZone(status);
  } else if (const int page = NormalPage(); page < 0) {
    ErrorStep(page);
  } else {
    bool merged = true;
    if (run_.m_nMultiPage == 2 && Counter() == 0) {
      // NormalPage moved the naming on: this file is complete.
      merged = EndPdfFile(g_ScannerDriver) >= 0;
    } else if (run_.m_nMultiPage == 2) {
      run_.m_bPdfPending = 1;
    }
    // A file whose merge failed gets no data logs or folder check; a file
    // the writer could not complete (its folder failed, the user is told)
    // ends the batch, as the next file would fail the same way.
    if (merged)
      PageDone();
    else if (WriterFailureTold(run_.m_nLastScanError))
      ErrorStep(run_.m_nLastScanError);
  }
  FreePage();
  return next;
}

void BatchRun::CompleteOpenPdfFile(PixDrvHandle& head) {
  if (g_OutputPipe.entry == nullptr) return;
  VorPixDrvTailChop(&head);
  if (const pix_status completed = FilterDrvUnload(g_OutputPipe); completed < 0) {
    if (run_.m_nLastScanError >= 0) run_.SetLastScanError(ReportWriterFailure(PIX_OK, completed));
    ForgetPagesOfLostFiles(target_);
  }
}

int BatchRun::EndPdfFile(PixDrvHandle& head) {
  newFile_ = 1;
  run_.m_bPdfPending = 0;
  VorPixDrvTailChop(&head);
  // The writer completes the pages file as it is unloaded.
  if (const pix_status completed = FilterDrvUnload(g_OutputPipe); completed < 0) {
    const pix_status failed = ReportWriterFailure(PIX_OK, completed);
    run_.SetLastScanError(failed);
    ForgetPagesOfLostFiles(target_);
    return failed;
  }
  const int merged = MergePdfPages(run_.m_szPdfTarget, run_.m_szPdfPages);
  if (merged < 0) run_.SetLastScanError(merged);
  return merged;
}

}  // namespace vorta3::pipeline

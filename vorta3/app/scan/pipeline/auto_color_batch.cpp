// Automatic colour with the file writer at the end of the scanner's chain:
// the writer is told once which compression each depth gets and closes its
// file after every page (a multi-page file is reopened for the next page);
// multi-page PDF files collect their pages and are merged as they complete.
#include <unistd.h>

#include "vorta3/app/scan/pipeline/auto_color_pipeline.h"
#include "vorta3/app/scan/pipeline/batch_run.h"
#include "vorta3/app/scan/pipeline/pdf_merge.h"
#include "vorta3/app/scan/pipeline/writer_status.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3::pipeline {

namespace {

// The file writer's per-depth compressions and its PDF settings.
enum : uint16_t {
  kWriterBilevelCompression = TAG_ZELFPACK_BILEVEL_COMPRESSION,
  kWriterColourCompression = 1794,
  kWriterPdfType = 1795,
  kWriterPdfOcrLanguage = 1796,
};

}  // namespace

int BatchRun::RunAutoColor(int compression) {
  WriteAppLog("ScanAutoColor: Start");
  if (s_.PrepareOcrDataLog() < 0 || s_.PrepareBarcodeDataLog() < 0) return -1;
  pix_status loaded = LoadZelFPackModule();
  if (loaded >= 0) loaded = ZelFPackDrvLoad();
  if (loaded >= 0) loaded = VorPixDrvAppend(&g_ScannerDriver, &g_OutputPipe);
  if (loaded < 0) {
    run_.SetLastScanError(loaded);
    result_ = loaded;
    EndSteps();
    return result_;
  }
  WriteAppLog("ScanAutoColor: DriverLoaded");
  fileType_ = GetFileTypeFromExt(run_.m_csExt);
  SetStreamCompression(compression, run_.m_nJpegQuality);
  SetScannerTags();
  const bool tif = fileType_ == kFileTypeTiff;
  VorPixTagSetLong(&g_OutputPipe, kWriterColourCompression, 0, tif ? run_.GetTiffCompressionForDepth(3, 8) : compression);
  // Black-and-white pages of JPEG output are Group 4 TIFF files.
  const int bilevel = tif ? run_.GetTiffCompressionForDepth(1, 1)
                          : fileType_ == kFileTypeJpeg ? PIX_COMPRESSION_CCITT_G4 : compression;
  VorPixTagSetLong(&g_OutputPipe, kWriterBilevelCompression, 0, bilevel);
  VorPixTagSetLong(&g_OutputPipe, kWriterPdfType, 0, s_.m_nPdfDocType);
  VorPixTagSetLong(&g_OutputPipe, kWriterPdfOcrLanguage, 0, s_.m_nPdfOcrLanguage);
  MeasureStart();
  working_.clear();
  target_.clear();
  newFile_ = 1;
  if (ReadFeederState()) {
    while (ScanAutoColorSheet() == Next::kPaperCheck) {
    }
    RestoreScanType(changed_, savedKind_, savedBlankSkip_);
  }
  // Unloading the writer completes a multi-page PDF file still open; the
  // command merges its pages.
  VorPixDrvTailChop(&g_ScannerDriver);
  if (const pix_status unloaded = ZelFPackDrvUnload(); unloaded < 0 && run_.m_nLastScanError >= 0)
    run_.SetLastScanError(unloaded);
  EndSteps();
  return result_;
}

Next BatchRun::ScanAutoColorSheet() {
  if (!PaperCheck()) return Next::kEnd;
  const bool multiPdf = Pdf() && run_.m_nMultiPage != 0;
  if (run_.m_nMultiPage == 0) run_.m_NamingSchema.SetDropOutText(GetCurrentDropOut(g_ScannerDriver));
  if (multiPdf) {
    run_.MakeFileName(working_, target_, newFile_);
    newFile_ = 0;
    if (run_.NeedsExistingFileCheck(Counter())) {
      if (run_.ConfirmOverwrite(run_.m_szPdfTarget, nullptr) == 0) return OverwriteCancelled();
      ::unlink(run_.m_szPdfTarget.c_str());
      target_ = run_.m_szPdfTarget;
    }
  } else {
    run_.MakeFileName(working_, target_);
    if (run_.NeedsExistingFileCheck(Counter()) && run_.ConfirmOverwrite(target_, &working_) == 0)
      return OverwriteCancelled();
  }
  pix_status zone = PIX_OK;
  if (!RunZone(zone)) return Next::kPaperCheck;
  // Every page is finished in its file before it is named (a multi-page
  // file is reopened for the next page).
  if (!multiPdf) TellZoneFailure(&g_ScannerDriver, zone);
  const pix_status status = multiPdf ? CheckZoneAndWriter(zone, PageWriter::kFile, g_OutputPipe, g_ScannerDriver)
                                     : CloseWriterFile(zone, g_OutputPipe);
  if (multiPdf) working_ = target_;
  Next next = Next::kPaperCheck;
  if (status != zone) {
    // The writer failed the page: shown already; the batch ends.
    StopScanDriver();
    run_.SetLastScanError(status);
    result_ = -1;
    next = Next::kEnd;
  } else if (zone < 0) {
    next = FailedZone(zone);
  } else if (const int ocr = OcrStep("ScanAutoColor: Write OCR Log Start", "ScanAutoColor: Write OCR Log End");
             ocr < 0) {
    ErrorStep(ocr);
  } else if (const int step = AutoColorPageStep(); step < 0) {
    ErrorStep(step);
  } else {
    bool merged = true;
    if (run_.m_nMultiPage == 2 && run_.m_nPagesPerFile <= Counter()) {
      run_.m_SeparationNaming.Next(1, 0);
      VorPixDrvSend(&g_OutputPipe, PIXMSG_DRVCLOSE, 0, 0);
      newFile_ = 1;
      run_.m_bPdfPending = 0;
      if (Pdf()) {
        const int done = MergePdfPages(run_.m_szPdfTarget, run_.m_szPdfPages);
        if (done < 0) run_.SetLastScanError(done);
        merged = done >= 0;
      }
    } else if (run_.m_nMultiPage == 2) {
      run_.m_bPdfPending = 1;
    }
    if (merged) PageDone();
  }
  FreePage();
  return next;
}

int BatchRun::AutoColorPageStep() {
  const bool jpg = fileType_ == kFileTypeJpeg;
  if (jpg) {
    intptr_t samples = 0, bits = 0;
    VorPixmPageGet(page_, TAG_SAMPLESPERPIXEL, &samples);
    VorPixmPageGet(page_, TAG_BITSPERSAMPLE, &bits);
    run_.m_csExt = samples * bits == 1 ? "tif" : "jpg";
  }
  const int step = PageStep();
  if (step >= 0) lastReference_ = PageRef(working_, Counter());
  if (jpg) run_.m_csExt = "jpg";
  return step;
}

}  // namespace vorta3::pipeline

namespace vorta3 {

int ScanAutoColor(CScanSession& session, int compression, int, int) {
  return pipeline::BatchRun(session).RunAutoColor(compression);
}

}  // namespace vorta3

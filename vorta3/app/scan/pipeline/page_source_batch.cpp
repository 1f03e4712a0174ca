// The page-source pipeline (and its multi-page PDF form): every sheet is
// scanned into a kit page, then each page or half is saved from memory.
#include "vorta3/app/scan/pipeline/page_source_pipeline.h"

#include "vorta3/app/scan/pipeline/auto_color_pipeline.h"

#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "vorta3/app/scan/pipeline/batch_run.h"
#include "vorta3/app/scan/pipeline/pdf_merge.h"
#include "vorta3/app/scan/pipeline/writer_status.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pagefiles/page_buffer.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pagefiles/page_save.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3::pipeline {

namespace {

class PageSourceRun : public BatchRun {
 public:
  PageSourceRun(CScanSession& session, int compression, int rotation, int split, bool autoColour = false)
      : BatchRun(session), compression_(compression), rotation_(rotation), split_(split), autoColour_(autoColour) {}
  int RunPages();

 private:
  std::string Line(const char* what) const { return prefix_ + what; }
  void Log(const char* what) const { WriteAppLog(Line(what).c_str()); }
  int Prepare();
  int ChooseOutput(intptr_t samples, intptr_t bits);
  // Automatic colour: a pipe and a record per depth, chosen per page.
  int PrepareDepths();
  void ChooseDepth();
  Next Sheet();
  void PageFormat();
  // Saves page_ (a whole page or a half) and hands it to the page step.
  // 0, or the failure after its error step.
  int SaveOne(int splitForOrientation);
  int OpenWriter();
  pix_status WritePage();
  Next SeparationEnd(bool barcodeSeparation);
  void EndPageSource();

  bool MultiPdf() const { return Pdf() && run_.m_nMultiPage != 0; }

  int compression_, rotation_, split_;
  bool autoColour_;
  std::string prefix_ = "ScanBatchWithFromPixm: ";
  // Automatic colour: colour, grey, black-and-white and the plain pipe for
  // JPEG from the scanner, with their records. The kit holds one file
  // writer at a time: the output pipe is loaded anew when the depth's pipe
  // differs from the one loaded.
  enum Depth { kColour, kGrey, kBilevel, kNative, kDepths };
  std::array<std::string, kDepths> pipes_{};
  std::array<PageSaveRecord, kDepths> records_{};
  std::string loadedPipe_;
  int bilevelCompression_ = PIX_COMPRESSION_CCITT_G4;
  PixDrvHandle* out_ = &g_OutputPipe;
  // The scanner hands over JPEG data: it took compression 6 and says so.
  bool scannerJpeg_ = false;
  bool face_ = false;
  PageSaveRecord record_{};
};

int PageSourceRun::RunPages() {
  if (autoColour_) prefix_ = "ScanAutoColorWithFromPixm: ";
  WriteAppLog(autoColour_ ? "ScanAutoColorWithFromPixm: Start" : "ScanBatchWithFromPixm: Start");
  if (s_.PrepareOcrDataLog() < 0) return -1;
  if (MultiPdf()) prefix_ = "ScanBatch4PDFWithFromPixm: ";
  if (MultiPdf()) Log("Start");
  if (s_.PrepareBarcodeDataLog() < 0) return -1;
  if (const int prepared = Prepare(); prepared < 0) {
    run_.SetLastScanError(prepared);
    result_ = prepared;
    EndPageSource();
    return result_;
  }
  MeasureStart();
  if (!ReadFeederState()) {
    EndPageSource();
    return result_;
  }
  while (Sheet() == Next::kPaperCheck) {
  }
  RestoreScanType(changed_, savedKind_, savedBlankSkip_);
  if (MultiPdf()) CompleteOpenPdfFile(g_PageSource);
  EndPageSource();
  return result_;
}

int PageSourceRun::Prepare() {
  if (const pix_status s = VorPixDrvLoad(0, "FROMPIXM", &g_PageSource, 0); s < 0) return s;
  intptr_t samples = 0, bits = 0;
  VorPixTagGetLong(&g_ScannerDriver, TAG_SAMPLESPERPIXEL, 0, &samples);
  VorPixTagGetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, &bits);
  fileType_ = GetFileTypeFromExt(run_.m_csExt);
  if (autoColour_) return PrepareDepths();
  // What the scanner sends: JPEG only when it takes compression 6 and reads
  // it back, else raw lines that the output pipe codes itself.
  SetScannerTags();
  if (IsJpegNonBinary(compression_, static_cast<int>(samples), static_cast<int>(bits))) {
    intptr_t now = 0;
    scannerJpeg_ = VorPixTagSetLong(&g_ScannerDriver, TAG_COMPRESSION, 0, PIX_COMPRESSION_JPEG) >= 0 &&
                   VorPixTagGetLong(&g_ScannerDriver, TAG_COMPRESSION, 0, &now) >= 0 && now == PIX_COMPRESSION_JPEG;
    if (scannerJpeg_) SetJpegQuality(g_ScannerDriver, run_.m_nJpegQuality);
  }
  if (!scannerJpeg_) VorPixTagSetLong(&g_ScannerDriver, TAG_COMPRESSION, 0, PIX_COMPRESSION_NONE);
  if (const int output = ChooseOutput(samples, bits); output < 0) return output;
  Log("Drivers Loaded");
  record_.nFileType = fileType_;
  record_.nCompression = PIX_COMPRESSION_NONE;
  record_.nJpegQuality = run_.m_nJpegQuality;
  record_.nPdfType = s_.m_nPdfDocType;
  record_.nPdfOcrLanguage = s_.m_nPdfOcrLanguage;
  record_.bJpeg = compression_ == PIX_COMPRESSION_JPEG ? 1 : 0;
  Log("ScannerDriver SET TAGS");
  return 0;
}

// The output pipe behind the page source (for PDF output the writer comes
// per page or per file, after an optional conversion to JPEG).
int PageSourceRun::ChooseOutput(intptr_t samples, intptr_t bits) {
  const bool oneBit = samples * bits == 1;
  const bool colour = samples == 3 && bits == 8;
  const bool jpegFromScanner = scannerJpeg_ && !oneBit;
  if (Pdf()) {
    // Raw lines that must reach the writer as JPEG are coded here.
    if (compression_ != PIX_COMPRESSION_JPEG || jpegFromScanner) return 0;
    if (const pix_status s = VorPixDrvLoadInitPipe(nullptr, "RAS2JPG", &conversion_, nullptr); s < 0) return s;
    return VorPixDrvLink(&g_PageSource, &conversion_);
  }
  std::string pipe = "ZERORURI";
  const bool tif = fileType_ == kFileTypeTiff, jpg = fileType_ == kFileTypeJpeg;
  if ((tif || jpg) && compression_ == PIX_COMPRESSION_JPEG) {
    if (!jpegFromScanner) pipe = "RAS2JPG|ZERORURI";
  } else if (tif && compression_ == 7) {
    pipe = colour ? "BGR2RGB|RAS2JPG,7|ZERORURI" : "RAS2JPG,7|ZERORURI";
  } else if (tif && compression_ == PIX_COMPRESSION_CCITT_G4) {
    pipe = "RAS2RUN|RUN2G4|ZERORURI";
  } else if (jpg) {
    pipe = colour ? "BGR2RGB|RAS2JPG|ZERORURI" : "RAS2JPG|ZERORURI";
  }
  if (const pix_status s = VorPixDrvLoadInitPipe(nullptr, pipe.c_str(), &g_OutputPipe, nullptr); s < 0) return s;
  // The writer codes 1-bit pages itself and keeps JPEG pages in the form
  // chosen: it is told the file compression.
  if (tif) SetWriterTiffCompression(g_OutputPipe, samples, bits, compression_);
  return VorPixDrvLink(&g_PageSource, &g_OutputPipe);
}

Next PageSourceRun::Sheet() {
  if (!PaperCheck()) return Next::kEnd;
  if (VorPixmPageNew(&page_) < 0 || page_ == nullptr) {
    page_ = nullptr;
    ErrorStep(kErrNewPageFailed);
    return Next::kPaperCheck;
  }
  VorPixDrvInitialize(&g_PageSink, nullptr, page_);
  if (MultiPdf()) Log("VorPixRunZone Start");
  const pix_status zone = VorPixRunZone(&g_ScannerDriver, zone_.data(), zone_.size());
  if (MultiPdf()) Log("VorPixRunZone End");
  const int separation = run_.IsJobSep(zone, &keepSheet_, &endBatch_);
  const bool barcodeSeparation = separation != 0 && run_.m_nSepMode == kSeparationByBarcode;
  Next next = Next::kPaperCheck;
  if (separation == 0 && zone < 0) {
    next = FailedZone(zone);
  } else {
    bool save = separation == 0 || keepSheet_ != 0;
    if (barcodeSeparation) {
      run_.m_SeparationNaming.SetText(s_.m_Barcode.GetText().value_or(std::string()));
      if (run_.m_SeparationNaming.Next(2, 0) < 0) {
        ErrorStep(kErrNoFreeOutputName);
        save = false;
      } else if (MultiPdf() && newFile_ == 0) {
        EndPdfFile(g_PageSource);
      }
    }
    if (save) {
      if (autoColour_) ChooseDepth();
      else PageFormat();
      int counter = Counter();
      face_ = GetCurrentFeederFace(g_ScannerDriver) != -1 ? GetCurrentFeederFace(g_ScannerDriver) != 0
                                                         : counter % 2 != 0;
      record_.nOrientation = RotationToOrientationBmp(face_, rotation_, record_.nFileType);
      if (const int ocr = OcrStep(Line("Write OCR Log Start").c_str(), Line("Write OCR Log End").c_str()); ocr < 0) {
        ErrorStep(ocr);
      } else if (split_ == 0) {
        SaveOne(0);
      } else {
        Log("DIVIDE! DividePixmPage Start");
        PIXM_PAGE first = nullptr, second = nullptr;
        const int divided = DividePixmPage(page_, first, second, split_);
        VorPixmPageFree(page_);
        page_ = nullptr;
        Log("DIVIDE! DividePixmPage End");
        if (divided < 0) {
          ErrorStep(divided);
        } else {
          page_ = first;
          const int saved = SaveOne(split_);
          if (page_ != nullptr) VorPixmPageFree(page_);
          page_ = second;
          if (saved >= 0) {
            Log("DIVIDE! FromPixmToFile2 Start");
            SaveOne(split_);
            Log("DIVIDE! FromPixmToFile2 End");
          }
        }
      }
      Log("CheckFolderSize Start");
      PassChecks();
      Log("CheckFolderSize End");
      MeasurePageDone();
    }
    if (separation != 0) next = SeparationEnd(barcodeSeparation);
  }
  if (page_ != nullptr) {
    VorPixmPageFree(page_);
    page_ = nullptr;
  }
  return next;
}

// The page's format into the record: JPEG data as it came from the scanner,
// else the photometric the writer of the file type expects.
void PageSourceRun::PageFormat() {
  intptr_t samples = 0, bits = 0;
  VorPixmPageGet(page_, TAG_SAMPLESPERPIXEL, &samples);
  VorPixmPageGet(page_, TAG_BITSPERSAMPLE, &bits);
  const bool jpeg = scannerJpeg_ && IsJpegNonBinary(compression_, static_cast<int>(samples), static_cast<int>(bits));
  record_.nCompression = jpeg ? PIX_COMPRESSION_JPEG : PIX_COMPRESSION_NONE;
  if (jpeg) record_.bJpeg = 1;
  PageFormatIntoRecord(page_, record_, compression_ == PIX_COMPRESSION_JPEG);
}

int PageSourceRun::PrepareDepths() {
  // The pipe of each depth as the output type and its compression ask.
  struct Made {
    const char* pipe;
    int32_t fileType;
    int compression;
  };
  const int colourTiff = run_.GetTiffCompressionForDepth(3, 8), greyTiff = run_.GetTiffCompressionForDepth(1, 8),
            bilevelTiff = run_.GetTiffCompressionForDepth(1, 1);
  const auto byCompression = [](int c, const char* jpeg, const char* jpeg7) {
    return c == PIX_COMPRESSION_JPEG ? jpeg : c == 7 ? jpeg7 : "ZERORURI";
  };
  std::array<Made, kDepths> made{};
  if (fileType_ == kFileTypeJpeg) {
    made[kColour] = {"BGR2RGB|RAS2JPG|ZERORURI", kFileTypeJpeg, PIX_COMPRESSION_JPEG};
    made[kGrey] = {"RAS2JPG|ZERORURI", kFileTypeJpeg, PIX_COMPRESSION_JPEG};
    made[kBilevel] = {"RAS2RUN|RUN2G4|ZERORURI", kFileTypeTiff, PIX_COMPRESSION_CCITT_G4};
  } else {
    made[kColour] = {byCompression(colourTiff, "BGR2RGB|RAS2JPG|ZERORURI", "BGR2RGB|RAS2JPG,7|ZERORURI"), fileType_,
                     colourTiff};
    made[kGrey] = {byCompression(greyTiff, "RAS2JPG|ZERORURI", "RAS2JPG,7|ZERORURI"), fileType_, greyTiff};
    made[kBilevel] = {bilevelTiff == PIX_COMPRESSION_CCITT_G4 ? "RAS2RUN|RUN2G4|ZERORURI" : "ZERORURI", fileType_,
                      bilevelTiff};
  }
  made[kNative] = {"ZERORURI", fileType_, PIX_COMPRESSION_JPEG};
  bilevelCompression_ = made[kBilevel].compression;
  for (int d = 0; d < kDepths; ++d) {
    pipes_[d] = made[d].pipe;
    PageSaveRecord& r = records_[d];
    r.nFileType = made[d].fileType;
    // The record says what the page source hands on: raw lines, which the
    // depth's pipe codes; only JPEG from the scanner passes as it is.
    r.nCompression = d == kNative ? PIX_COMPRESSION_JPEG : PIX_COMPRESSION_NONE;
    r.nJpegQuality = run_.m_nJpegQuality;
    r.nPdfType = s_.m_nPdfDocType;
    r.nPdfOcrLanguage = s_.m_nPdfOcrLanguage;
    r.bJpeg = d == kNative ? 1 : 0;
  }
  SetScannerTags();
  SetStreamCompression(made[kColour].compression, run_.m_nJpegQuality);
  Log("Drivers Loaded");
  return 0;
}

// Automatic colour: the record and pipe of this page's depth, or the plain
// pipe for JPEG data the scanner delivered; the page source feeds it.
void PageSourceRun::ChooseDepth() {
  intptr_t samples = 0, bits = 0, compression = 0;
  VorPixmPageGet(page_, TAG_SAMPLESPERPIXEL, &samples);
  VorPixmPageGet(page_, TAG_BITSPERSAMPLE, &bits);
  VorPixmPageGet(page_, TAG_COMPRESSION, &compression);
  const intptr_t depth = samples * bits;
  if (fileType_ == kFileTypeJpeg) run_.m_csExt = depth == 1 ? "tif" : "jpg";
  Depth chosen = depth == 24 ? kColour : depth == 8 ? kGrey : kBilevel;
  if (compression == PIX_COMPRESSION_JPEG &&
      IsJpegNonBinary(compression_, static_cast<int>(samples), static_cast<int>(bits)))
    chosen = kNative;
  record_ = records_[chosen];
  PageFormatIntoRecord(page_, record_, false);
  if (loadedPipe_ != pipes_[chosen]) {
    if (g_OutputPipe.entry != nullptr) VorPixDrvUnloadPipe(&g_OutputPipe);
    g_OutputPipe = PixDrvHandle{};
    loadedPipe_.clear();
    if (VorPixDrvLoadInitPipe(nullptr, pipes_[chosen].c_str(), &g_OutputPipe, nullptr) >= 0) loadedPipe_ = pipes_[chosen];
  }
  if (chosen == kBilevel)
    VorPixTagSetLong(&g_OutputPipe, TAG_ZELFPACK_BILEVEL_COMPRESSION, 0, bilevelCompression_);
  else if (chosen != kNative && fileType_ == kFileTypeTiff)
    SetWriterTiffCompression(g_OutputPipe, samples, bits, run_.GetTiffCompressionForDepth(static_cast<int>(samples), static_cast<int>(bits)));
  VorPixDrvLink(&g_PageSource, &g_OutputPipe);
}

int PageSourceRun::OpenWriter() {
  if (const pix_status s = LumbraDrvAppend(g_PageSource, g_OutputPipe); s < 0) {
    g_OutputPipe = PixDrvHandle{};
    return kErrFilterLoadFailed;
  }
  return 0;
}

// The page written through the page source; for PDF output the writer's
// own word, and a one-page PDF is completed (the writer unloaded) here.
pix_status PageSourceRun::WritePage() {
  VorPixDrvInitialize(&g_PageSource, nullptr, page_);
  run_.SetScanBatchTags(out_, Counter());
  CopyName(record_.szFileName, working_);
  NameWriterOutput(target_.empty() ? working_ : target_);
  const pix_status zone = autoColour_ ? SavePageThroughZelFPack2(record_, 0) : FromPixmToFile2(record_, 0);
  if (!Pdf()) {
    // With automatic colour each depth has a writer of its own: every page
    // is finished in its file, so no two writers hold one file open.
    const bool close = run_.m_nMultiPage == 0 || autoColour_;
    return close ? CloseWriterFile(zone, *out_) : CheckWriterStatus(zone, PageWriter::kFile, *out_);
  }
  pix_status status = CheckWriterStatus(zone, PageWriter::kPdf, g_OutputPipe);
  if (status < 0) Log("TAG_QEF_ERROR Error");
  if (run_.m_nMultiPage == 0) {
    VorPixDrvTailChop(&g_PageSource);
    if (const pix_status completed = FilterDrvUnload(g_OutputPipe); completed < 0 && status == zone)
      status = ReportWriterFailure(zone, completed);
    if (status >= 0) status = InsertScannedPdfPage(run_, record_);
  }
  return status;
}

int PageSourceRun::SaveOne(int splitForOrientation) {
  // A multi-page file being begun: the writer lets go of the one before.
  if (!Pdf() && !autoColour_ && run_.m_nMultiPage != 0 && Counter() == 0) {
    if (const pix_status closed = CloseWriterFile(PIX_OK, *out_); closed < 0) {
      ErrorStep(closed);
      return closed;
    }
  }
  if (MultiPdf()) {
    run_.MakeFileName(working_, target_, newFile_);
    if (run_.NeedsExistingFileCheck(Counter())) {
      if (run_.ConfirmOverwrite(run_.m_szPdfTarget, nullptr) == 0) {
        ErrorStep(kErrOverwriteCancelled);
        return kErrOverwriteCancelled;
      }
      ::unlink(run_.m_szPdfTarget.c_str());
      target_ = run_.m_szPdfTarget;
    }
  } else {
    run_.MakeFileName(working_, target_);
    if (run_.NeedsExistingFileCheck(Counter()) && run_.ConfirmOverwrite(target_, &working_) == 0) {
      ErrorStep(kErrOverwriteCancelled);
      return kErrOverwriteCancelled;
    }
  }
  if (working_.empty()) return NoWorkingName();
  if (Pdf() && (run_.m_nMultiPage == 0 || newFile_ == 1)) {
    if (MultiPdf()) Log("TAG_DIVIDE_NONE QefDrvLoadLink Start");
    const int opened = OpenWriter();
    if (MultiPdf()) Log("TAG_DIVIDE_NONE QefDrvLoadLink End");
    if (opened < 0) {
      ErrorStep(opened);
      return opened;
    }
    if (MultiPdf()) newFile_ = 0;
  }
  if (Pdf()) CopyName(record_.szPdfTarget, target_);
  if (const pix_status written = WritePage(); written < 0) {
    ErrorStep(written);
    return written;
  }
  if (MultiPdf()) working_ = target_;
  VorPixmPageSet(page_, TAG_ORIENTATION, RotationToOrientation(face_, rotation_, splitForOrientation));
  Log(split_ == 0 ? "TAG_DIVIDE_NONE PageScanned Start" : "DIVIDE! PageScanned Start");
  const int step = PageStep();
  Log(split_ == 0 ? "TAG_DIVIDE_NONE PageScanned End" : "DIVIDE! PageScanned End");
  if (step < 0) {
    ErrorStep(step);
    return step;
  }
  if (const int logs = WriteDataLogs(); logs < 0) ErrorStep(logs);
  if (run_.m_nMultiPage == 2 && run_.m_nPagesPerFile <= Counter()) {
    run_.m_SeparationNaming.Next(1, 0);
    if (MultiPdf()) return EndPdfFile(g_PageSource);
  } else if (run_.m_nMultiPage == 2 && MultiPdf()) {
    run_.m_bPdfPending = 1;
  }
  return 0;
}

Next PageSourceRun::SeparationEnd(bool barcodeSeparation) {
  if (!barcodeSeparation) {
    run_.m_SeparationNaming.Next(0, 0);
    run_.m_NamingSchema.ResetCounter();
    if (MultiPdf() && newFile_ == 0) EndPdfFile(g_PageSource);
  }
  if (endBatch_ != 0) {
    result_ = 0;
    return Next::kEnd;
  }
  return Next::kPaperCheck;
}

void PageSourceRun::EndPageSource() {
  VorPixDrvLink(&g_PageSource, nullptr);
  if (autoColour_ && fileType_ == kFileTypeJpeg) run_.m_csExt = "jpg";
  if (g_PageSource.entry != nullptr) VorPixDrvUnload(&g_PageSource);
  g_PageSource = PixDrvHandle{};
  EndSteps();
}

}  // namespace

}  // namespace vorta3::pipeline

namespace vorta3 {

int ScanBatchWithFromPixm(CScanSession& session, int compression, int rotation, int split) {
  return pipeline::PageSourceRun(session, compression, rotation, split).RunPages();
}

int ScanAutoColorWithFromPixm(CScanSession& session, int compression, int rotation, int split) {
  return pipeline::PageSourceRun(session, compression, rotation, split, true).RunPages();
}

}  // namespace vorta3

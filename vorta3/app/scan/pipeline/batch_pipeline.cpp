#include "vorta3/app/scan/pipeline/batch_pipeline.h"

#include "vorta3/app/scan/pipeline/batch_run.h"
#include "vorta3/app/scan/pipeline/auto_color_pipeline.h"
#include "vorta3/app/scan/pipeline/multi_stream_pipeline.h"
#include "vorta3/app/scan/pipeline/page_source_pipeline.h"
#include "platform/text_codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "vorta3/app/scan/pipeline/pipeline_limits.h"
#include "vorta3/app/scan/pipeline/scan_session.h"
#include "vorta3/app/scan/pipeline/writer_status.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/ocr/ocr_text.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pagefiles/page_save.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/safe_file_replace.h"
#include "vorta3/services/pages/tiff_page_count.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/settings/datalog/kestrel_link.h"

namespace vorta3 {

namespace pipeline {

int BatchRun::Run() {
  WriteAppLog("ScanBatch: Start");
  if (s_.PrepareOcrDataLog() < 0) return -1;
  if (Pdf() && run_.m_nMultiPage != 0) return RunPdfFiles();
  if (s_.PrepareBarcodeDataLog() < 0) return -1;
  if (!StartChain(nullptr)) return result_;
  while (ScanSheet() == Next::kPaperCheck) {
  }
  RestoreScanType(changed_, savedKind_, savedBlankSkip_);
  EndSteps();
  return result_;
}

bool BatchRun::StartChain(const char* failedLine) {
  if (const int attached = AttachOutput(); attached < 0) {
    // Nothing was scanned; the chain is taken apart and the failure stays
    // recorded, so the command reports it rather than a clean end.
    if (failedLine != nullptr) WriteAppLog(failedLine);
    result_ = attached;
    EndSteps();
    return false;
  }
  WriteAppLog("ScanBatch: DriverLoaded");
  SetScannerTags();
  MeasureStart();
  if (!ReadFeederState()) {
    EndSteps();
    return false;
  }
  return true;
}

bool BatchRun::ReadFeederState() {
  if (const pix_status feeder = GetFeederLoadedState(feederLoaded_); feeder < 0) {
    // Nothing can be scanned: the command is told, not left to think the
    // batch ended well.
    run_.SetLastScanError(feeder);
    result_ = feeder;
    return false;
  }
  return true;
}

// The conversion filters the kit names for the saved format, then the file
// writer (for PDF output the writer comes per page).
int BatchRun::AttachOutput() {
  fileType_ = GetFileTypeFromExt(run_.m_csExt);
  const int compression = run_.GetCompression();
  TagValueList list;
  BuildSaveTagList(g_ScannerDriver, list, compression);
  std::array<char, kPipeStringBytes> pipe{};
  const pix_status filters = VorPixAutoPipeIsis(&g_ScannerDriver, &list.count, pipe.data(), pipe.size());
  if (filters < 0) {
    VorPixDrvLink(&g_ScannerDriver, nullptr);
    WriteAppLog("ScanBatch End: PixAutoPipeIsisに失敗しました");
    // The failure itself is what the batch ended with, never the unlinking.
    run_.SetLastScanError(filters);
    return filters;
  }
  std::string chain = pipe.data();
  if (!Pdf()) {
    chain = filters > 0 ? chain + "|ZERORURI" : std::string("ZERORURI");
    if (const pix_status s = VorPixDrvLoadInitPipe(nullptr, chain.c_str(), &g_OutputPipe, nullptr); s < 0) {
      run_.SetLastScanError(s);
      return s;
    }
    // The writer codes 1-bit pages itself and keeps JPEG pages of TIFF
    // files in the form chosen: it is told the file compression.
    const intptr_t samples = TagListGet(list, TAG_SAMPLESPERPIXEL), bits = TagListGet(list, TAG_BITSPERSAMPLE);
    if (samples * bits == 1 || fileType_ == kFileTypeTiff) SetWriterTiffCompression(g_OutputPipe, samples, bits, compression);
    return VorPixDrvAppend(&g_ScannerDriver, &g_OutputPipe);
  }
  if (filters > 0) {
    intptr_t samples = 0, bits = 0;
    VorPixTagGetLong(&g_ScannerDriver, TAG_SAMPLESPERPIXEL, 0, &samples);
    VorPixTagGetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, &bits);
    // The PDF writer takes grey as it comes: no inversion for 8-bit grey.
    if (samples == 1 && bits == 8) {
      for (const char* inv : {"PIXINV|", "PIXINV"})
        for (auto at = chain.find(inv); at != std::string::npos; at = chain.find(inv)) chain.erase(at, std::strlen(inv));
    }
    if (!chain.empty()) {
      conversionCodesJpeg_ = chain.find("RAS2JPG") != std::string::npos;
      if (const pix_status s = VorPixDrvLoadInitPipe(nullptr, chain.c_str(), &conversion_, nullptr); s < 0) {
        run_.SetLastScanError(s);
        return s;
      }
      return VorPixDrvAppend(&g_ScannerDriver, &conversion_);
    }
  }
  return 0;
}

pix_status BatchRun::CloseOutputFile(pix_status zone) { return CloseWriterFile(zone, g_OutputPipe); }

void BatchRun::SetScannerTags() {
  VorPixTagSetLong(&g_ScannerDriver, TAG_SCANAHEAD, 0, 1);
  // A client's batch yields to the client; the program's to its windows.
  void* const yield = s_.m_Client.yield ? reinterpret_cast<void*>(s_.m_Client.yield) : reinterpret_cast<void*>(&VortaYield);
  void* const yieldEx = s_.m_Client.yield ? reinterpret_cast<void*>(s_.m_Client.yield) : reinterpret_cast<void*>(&VortaYieldEx);
  VorPixTagSetPointer(&g_ScannerDriver, TAG_YIELDPROC, 0, yield);
  VorPixTagSetPointer(&g_ScannerDriver, TAG_YIELDPROC_EX, 0, yieldEx);
  VorPixTagGetLong(&g_ScannerDriver, TAG_COMPRESSION, 0, &scannerCompression_);
  SetJpegQuality(g_ScannerDriver, run_.m_nJpegQuality);
}

bool BatchRun::PaperCheck() {
  // A client's page limit ends the batch before the sheet is fed.
  if (s_.m_Client.beforeSheet && !s_.m_Client.beforeSheet()) {
    result_ = 1;
    return false;
  }
  int paper = CheckPageLoaded(applied_ != 0, feederLoaded_);
  while (paper == 2 || (paper == PIX_ERR_NOPAPER && s_.m_Client.noPaper)) {
    if (paper == 2) {
      s_.ClearStop();
    } else if (!s_.m_Client.noPaper()) {
      // Declined before any page: nothing was scanned, which is no success.
      if (applied_ == 0) result_ = -1;
      return false;
    }
    paper = CheckPageLoaded(applied_ != 0, feederLoaded_);
  }
  if (paper == 1 || paper == -1) {
    result_ = paper;
    return false;
  }
  if (paper < 0) {
    run_.SetLastScanError(paper);
    result_ = paper;
    return false;
  }
  ApplyScanTypeOnce(applied_, changed_, paper, savedKind_, savedBlankSkip_);
  return true;
}

Next BatchRun::ScanSheet() {
  if (!PaperCheck()) return Next::kEnd;
  // A page that begins a new multi-page file: the writer lets go of the
  // file it has open before its safe replacement is ended and renamed.
  if (run_.m_nMultiPage != 0 && !Pdf() && Counter() == 0) {
    if (const pix_status closed = CloseOutputFile(PIX_OK); closed < 0) {
      ErrorStep(closed);
      return Next::kEnd;
    }
  }
  if (run_.m_nMultiPage == 0) run_.m_NamingSchema.SetDropOutText(GetCurrentDropOut(g_ScannerDriver));
  run_.MakeFileName(working_, target_);
  if (run_.NeedsExistingFileCheck(Counter()) && run_.ConfirmOverwrite(target_, &working_) == 0)
    return OverwriteCancelled();
  if (Pdf()) {
    if (const int loaded = LoadPdfWriter(); loaded < 0) {
      ErrorStep(kErrFilterLoadFailed);
      return Next::kPaperCheck;
    }
  }
  pix_status zone = PIX_OK;
  if (!RunZone(zone)) return Next::kPaperCheck;
  const int separation = run_.IsJobSep(zone, &keepSheet_, &endBatch_);
  // The writer is the end of the zone's chain: a writer that failed makes
  // the zone fail after it, and the writer's failure is what the user is told.
  pix_status status = zone;
  if (Pdf()) {
    status = CheckZoneAndWriter(status, PageWriter::kPdf, g_OutputPipe, g_ScannerDriver);
  } else if (run_.m_nMultiPage == 0) {
    // One file per page: the file is finished before it gets its name.
    TellZoneFailure(&g_ScannerDriver, zone);
    status = CloseOutputFile(status);
  } else {
    status = CheckZoneAndWriter(status, PageWriter::kFile, g_OutputPipe, g_ScannerDriver);
  }
  if (Pdf()) {
    VorPixDrvTailChop(&g_ScannerDriver);
    // The PDF writer completes its file as it is unloaded: a file it could
    // not complete fails the page like a page it could not write.
    const pix_status completed = FilterDrvUnload(g_OutputPipe);
    if (completed < 0 && status == zone) status = ReportWriterFailure(zone, completed);
  }
  // A sheet the writer failed on is a failure whatever else it was; a
  // separation sheet ends its zone with the separation status.
  const bool writerFailed = status != zone;
  Next next = Next::kPaperCheck;
  if (separation != 0 && !writerFailed) {
    next = SeparationSheet();
  } else if (status < 0) {
    next = FailedZone(status);
  } else if (const int page = NormalPage(); page < 0) {
    ErrorStep(page);
  } else if (keepSheet_ != 0) {
    if (const int logs = WriteDataLogs(); logs < 0) ErrorStep(logs);
  }
  if (page_ != nullptr) {
    VorPixmPageFree(page_);
    page_ = nullptr;
  }
  if (next == Next::kEnd) return next;
  PassChecks();
  MeasurePageDone();
  return Next::kPaperCheck;
}

Next BatchRun::OverwriteCancelled() {
  StopScanDriver();
  run_.SetLastScanError(kErrOverwriteCancelled);
  result_ = -1;
  return Next::kEnd;
}

bool BatchRun::RunZone(pix_status& zone) {
  run_.SetScanBatchTags(&g_OutputPipe, Counter());
  SetOutputFileName(g_OutputPipe, working_.c_str(), 0);
  NameWriterOutput(target_.empty() ? working_ : target_);
  VorPixTagSetLong(&g_OutputPipe, TAG_FILETYPE, 0, fileType_);
  if (VorPixmPageNew(&page_) < 0 || page_ == nullptr) {
    page_ = nullptr;
    ErrorStep(kErrNewPageFailed);
    return false;
  }
  VorPixDrvInitialize(&g_PageSink, nullptr, page_);
  zone = VorPixRunZoneUntold(&g_ScannerDriver, zone_.data(), zone_.size());
  return true;
}

int BatchRun::LoadPdfWriter() {
  if (const pix_status s = LumbraDrvLoadInto(g_OutputPipe); s < 0) return s;
  VorPixTagSetLong(&g_OutputPipe, TAG_QEF_TYPE, 0, s_.m_nPdfDocType);
  VorPixTagSetLong(&g_OutputPipe, TAG_QEF_OCRLANGUAGE, 0, s_.m_nPdfOcrLanguage);
  // The writer is told what reaches it: a JPEG stream from the scanner or
  // from the conversion filters (a scanner that cannot send JPEG gets its
  // raw lines coded on the way), else raw lines.
  const bool jpeg = scannerCompression_ == PIX_COMPRESSION_JPEG || conversionCodesJpeg_;
  VorPixTagSetLong(&g_OutputPipe, TAG_QEF_JPEG, 0, jpeg ? 1 : 0);
  return VorPixDrvAppend(&g_ScannerDriver, &g_OutputPipe);
}

Next BatchRun::SeparationSheet() {
  if (keepSheet_ == 0) {
    DropSheet();
  } else {
    WriteAppLog("ScanBatch: JobSep PageScanned Start");
    const int page = NormalPage();
    WriteAppLog("ScanBatch: JobSep PageScanned End");
    if (page < 0) {
      ErrorStep(page);
    } else if (const int logs = WriteDataLogs(); logs < 0) {
      ErrorStep(logs);
    }
  }
  run_.m_SeparationNaming.SetText(s_.m_Barcode.GetText().value_or(std::string()));
  run_.m_SeparationNaming.Next(0, 0);
  run_.m_NamingSchema.ResetCounter();
  if (endBatch_ != 0) {
    result_ = 0;
    return Next::kEnd;
  }
  return Next::kPaperCheck;
}

// What was written for a dropped sheet goes again. In a multi-page TIFF the
// sheet is the last page of the file the writer really wrote (the staged
// copy while the target is being replaced), counted as TIFF whatever that
// copy is called; a sheet that began the file leaves no file behind.
void BatchRun::DropSheet() {
  if (run_.m_nMultiPage == 0) {
    ::unlink(working_.c_str());
    return;
  }
  if (!IsTifFileName(working_.c_str())) return;
  // The writer finishes the file first: only then does it hold the sheet as
  // its last page, and nothing of it is written after the page is taken out.
  if (const pix_status closed = CloseOutputFile(PIX_OK); closed < 0) {
    ErrorStep(closed);
    return;
  }
  const std::string written = WrittenFile(working_);
  const int pages = CountTiffPages(written);
  if (pages > 1) {
    if (const pix_status deleted = DeleteTiffPage(written, pages); deleted < 0) ErrorStep(deleted);
    return;
  }
  // An emptied staged copy ends its replacement with the target untouched.
  const int gone = written != working_ ? ::truncate(written.c_str(), 0) : ::unlink(written.c_str());
  if (gone != 0) WriteAppLogS("ScanBatch: DropSheet %s", written.c_str());
}

// The OCR step and the page step of a page that stays in the document.
int BatchRun::NormalPage() {
  if (const int ocr = OcrStep("ScanBatch: Write OCR Log Start", "ScanBatch: Write OCR Log End"); ocr < 0) return ocr;
  if (const int step = PageStep(); step < 0) return step;
  lastReference_ = PageRef(working_, Counter());
  if (run_.m_nMultiPage == 2 && run_.m_nPagesPerFile <= Counter()) run_.m_SeparationNaming.Next(1, 0);
  return 0;
}

int BatchRun::OcrStep(const char* startLine, const char* endLine) {
  return OcrStep(startLine, endLine, s_.m_nOcrForNaming != 0);
}

int BatchRun::OcrStep(const char* startLine, const char* endLine, bool forNaming) {
  if (startLine != nullptr) WriteAppLog(startLine);
  if (const int ocr = ExcuteOCR(page_, forNaming); ocr < 0) return ocr;
  const std::string* text = GetOcrText();
  run_.m_szOcrText = text ? std::optional<std::string>(*text) : std::nullopt;
  s_.m_Ocr.SetText(run_.m_szOcrText);
  if (endLine != nullptr) WriteAppLog(endLine);
  return 0;
}

int BatchRun::PageStep() {
  WriteAppLog("ScanBatch: PageScanned Start");
  const int step = PageStep(Counter(), 1);
  WriteAppLog("ScanBatch: PageScanned End");
  return step;
}

int BatchRun::PageStep(int& counter, std::uint8_t primary) {
  DocImageInfo info;
  info.bHasPage = true;
  info.page = page_;
  int step = run_.PageScanned(working_, info, &counter, primary);
  // The page windows own a page they were given.
  if (s_.m_StepPort.TakeHandedOver()) page_ = nullptr;
  // A client receives every page stored, with its file.
  if (step >= 0 && s_.m_Client.pageStored && page_ != nullptr) {
    const std::string file = FileOfReference(run_.PageList().GetFileName(run_.m_nCurrentPage));
    if (const int handed = s_.m_Client.pageStored(page_, file); handed < 0) step = handed;
  }
  return step;
}

int BatchRun::WriteDataLogs() {
  const std::string file = run_.PageList().GetFileName(run_.m_nCurrentPage);
  if (s_.m_Ocr.IsEnable()) {
    const int written = s_.m_Ocr.WriteLog(file);
    FreeOcrText();
    s_.m_Ocr.SetText(std::nullopt);
    if (written < 0) return written;
  }
  if (s_.m_Barcode.IsEnable()) {
    WriteAppLog("ScanBatch: Write Barcode Log Start");
    const int written = s_.m_Barcode.WriteLog(file);
    WriteAppLog("ScanBatch: Write Barcode Log End");
    if (written < 0) return written;
  }
  return 0;
}

Next BatchRun::FailedZone(pix_status status) {
  const int32_t code = VorPixCheckError(&g_ScannerDriver, status, nullptr, 0);
  if (code == PIX_ERR_FEEDER_EMPTY || code == PIX_ERR_PAPER_OUT || code == PIX_ERR_END_OF_BATCH ||
      code == PIX_ERR_NO_MORE_PAGES) {
    result_ = 0;
    return Next::kEnd;
  }
  StopScanDriver();
  run_.SetLastScanError(code);
  result_ = -1;
  return Next::kEnd;
}

// A page failed after its zone: the stop goes to the scanner and the first
// error stays recorded; the next zone is cancelled or the feeder is empty.
void BatchRun::ErrorStep(int code) {
  StopScanDriver();
  run_.SetLastScanError(code);
}

int BatchRun::NoWorkingName() {
  NameWriterOutput(target_);
  TellFolderTrouble(kErrNewPageFailed);
  ErrorStep(kErrNewPageFailed);
  return kErrNewPageFailed;
}

void BatchRun::EndSteps() {
  // The multi-page file being written is finished here, where a failure
  // can still be told, rather than silently by the unloading.
  // After a failure the writer's status still tells that one: it was
  // told already.
  if (run_.m_nMultiPage != 0 && !Pdf() && g_OutputPipe.entry != nullptr && run_.m_nLastScanError >= 0) {
    if (const pix_status closed = CloseOutputFile(PIX_OK); closed < 0) run_.SetLastScanError(closed);
  }
  // Unloading a pipe leaves its handle as it was: it is emptied here.
  for (PixDrvHandle* pipe : {&g_OutputPipe, &conversion_}) {
    if (pipe->entry != nullptr) VorPixDrvUnloadPipe(pipe);
    *pipe = PixDrvHandle{};
  }
  VorPixDrvLink(&g_PageSink, nullptr);
  VorPixDrvLink(&g_ScannerDriver, nullptr);
  UnloadBarcodeFilter(g_BarcodeFilter);
  MeasureReport();
}

void BatchRun::PageDone() {
  if (const int logs = WriteDataLogs(); logs < 0) ErrorStep(logs);
  PassChecks();
  MeasurePageDone();
}

void BatchRun::FreePage() {
  if (page_ != nullptr) {
    VorPixmPageFree(page_);
    page_ = nullptr;
  }
}

}  // namespace pipeline

PipelineProc ChooseBatchPipeline(const CScanRun& run, int compression, int rotation, int split) {
  const bool autoColour = GetDetectPageTypeFlag();
  const bool multiStream = run.m_nMultiStream != 0;
  const bool tifOrJpg = vd::platform::EqualsIgnoreCase(run.m_csExt, "tif") || vd::platform::EqualsIgnoreCase(run.m_csExt, "jpg");
  const PipelineProc multiStreamPipeline = [](CScanSession& session, int, int rotation, int split) {
    return ScanMultiStreamWithFromPixm(session, rotation, split);
  };
  if (run.NeedsPageSourcePipeline(compression, rotation, split, run.m_csExt) != 0) {
    if (autoColour && tifOrJpg) return &ScanAutoColorWithFromPixm;
    if (multiStream) return multiStreamPipeline;
    return &ScanBatchWithFromPixm;
  }
  if (autoColour) return &ScanAutoColor;
  if (multiStream) return multiStreamPipeline;
  return [](CScanSession& session, int, int, int) { return ScanBatch(session); };
}

int ScanBatch(CScanSession& session) { return pipeline::BatchRun(session).Run(); }

}  // namespace vorta3

// The multi-stream pipeline: each zone delivers one image, whose stream the
// scanner names (tag 1690); the stream's state is switched into the scan
// run, and the image is written through the page source with the stream's
// own pipe. Every stream keeps its writer for the whole batch, so a
// multi-page file of one stream stays open for its next page while the other
// stream writes its own files; a PDF stream puts each page into its target
// as the page is written.
#include "vorta3/app/scan/pipeline/multi_stream_pipeline.h"

#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "platform/profile.h"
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
#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3 {

namespace {

constexpr int kErrMultiStreamSettings = -8999;

int Read(const char* key, int fallback) { return vd::platform::GetProfileInt("MultiStream", key, fallback); }

}  // namespace

void ReadMultiStreamSettings(MultiStreamSetting& m) {
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    m.Mode[i] = static_cast<std::uint16_t>(Read(("ImageTypeVal_" + n).c_str(), 0x1100));
    m.Dpi[i] = static_cast<std::uint16_t>(Read(("ResolutionVal_" + n).c_str(), 200));
    m.Drop[i] = static_cast<std::uint8_t>(Read(("DropOut_" + n).c_str(), 0));
    m.Drop_RGB[i] = Read(("DropOut_RGB_" + n).c_str(), 255);
    m.Drop_RANGE[i] = Read(("DropOut_RANGE_" + n).c_str(), 16);
  }
  m.FType[0] = static_cast<std::uint8_t>(Read("FileType_1", 0));
  m.FType[1] = static_cast<std::uint8_t>(Read("FileType_2", 0));
  m.Multi1 = Read("MultiPage_1", 0);
  m.Multi2 = Read("MultiPage_2", 0);
  m.PagesPerFile1 = Read("PagesPerFile_1", 2);
  m.PagesPerFile2 = Read("PagesPerFile_2", 2);
  for (auto [schema, n] : {std::pair{&m.Schema1, "1"}, std::pair{&m.Schema2, "2"}}) {
    schema->dwFlag = Read((std::string("dwFlag_") + n).c_str(), 256);
    schema->Figure = Read((std::string("nFigure_") + n).c_str(), 4);
    schema->Start = Read((std::string("nStart_") + n).c_str(), 1);
    schema->Step = Read((std::string("nStep_") + n).c_str(), 1);
    schema->Reset = Read((std::string("nReset_") + n).c_str(), 1);
  }
  m.Use[1] = Read("Use_2", 0);
  m.Use[3] = Read("Use_4", 0);
}

int ReadBatchStreams(CScanSession& session, MultiStreamSetting& settings) {
  CScanRun& run = session.Run();
  // A client brings its streams; a stored job has its own; else the profile's.
  if (session.m_Client.multiStream) {
    settings = *session.m_Client.multiStream;
  } else if (run.m_nJobRun != 0 && run.JobFile() != nullptr) {
    if (run.JobFile()->ReadMultiStream(settings) < 0) return -1;
  } else {
    ReadMultiStreamSettings(settings);
  }
  // Every page of such a stream would overwrite the one before.
  if (!IsMultiPageFileType(GetTypeExtension(settings.FType[0]))) settings.Multi1 = 0;
  if (!IsMultiPageFileType(GetTypeExtension(settings.FType[1]))) settings.Multi2 = 0;
  return 0;
}

namespace pipeline {

namespace {

class MultiStreamRun : public BatchRun {
 public:
  MultiStreamRun(CScanSession& session, int rotation, int split)
      : BatchRun(session), rotation_(rotation), split_(split) {}
  int RunStreams();

 private:
  // What is kept per stream (index 0..3 for tag values 1, 2, -1, -2).
  struct Stream {
    std::string ext;
    std::string pipe;
    // The stream's pipe ending in the file writer; for PDF output the
    // conversion to JPEG (when there is one) before the PDF writer, which
    // comes per image behind it.
    PixDrvHandle chain{};
    PixDrvHandle pdfWriter{};
    PageSaveRecord record{};
    bool nativeJpeg = false;
    bool primary = true;
  };
  static int Index(int tag) { return tag == 1 ? 0 : tag == 2 ? 1 : tag == -1 ? 2 : 3; }
  bool Primary() const { return current_ == 1 || current_ == -1; }
  Stream& Current() { return streams_[static_cast<std::size_t>(Index(current_))]; }
  int& StreamCounter() { return run_.m_nPageCounter[Primary() ? 1 : 2]; }
  int Prepare();
  void SwitchStream();
  Next Image();
  int SaveOne(int splitForOrientation);
  pix_status WriteImage(Stream& st, int counter);
  // The file writers of the current output stream let go of the file they
  // hold, before the stream begins its next file. 0, or the failure of
  // completing that file.
  pix_status CloseStreamFiles(bool primary);
  void EndStreams();

  int rotation_, split_;
  MultiStreamSetting settings_{};
  std::array<Stream, 4> streams_{};
  int current_ = 1;
  bool face_ = false;
  PageSaveRecord record_{};
};

int MultiStreamRun::RunStreams() {
  if (ReadBatchStreams(s_, settings_) < 0) {
    run_.SetLastScanError(kErrMultiStreamSettings);
    return -1;
  }
  if (SetMultiStream(settings_) < 0) {
    run_.SetLastScanError(kErrMultiStreamSettings);
    return -1;
  }
  if (s_.PrepareOcrDataLog() < 0 || s_.PrepareBarcodeDataLog() < 0) return -1;
  if (const int prepared = Prepare(); prepared < 0) {
    run_.SetLastScanError(prepared);
    result_ = prepared;
    EndStreams();
    return result_;
  }
  if (!ReadFeederState()) {
    EndStreams();
    return result_;
  }
  bool going = true;
  while (going && PaperCheck()) {
    const int images = feederLoaded_ != 0 ? 1 : NextPageNumberForScanType(settings_.Use[1], settings_.Use[3]);
    for (int i = 0; i < images && going; ++i) going = Image() == Next::kPaperCheck;
  }
  RestoreScanType(changed_, savedKind_, savedBlankSkip_);
  EndStreams();
  return result_;
}

int MultiStreamRun::Prepare() {
  if (const pix_status s = VorPixDrvLoad(0, "FROMPIXM", &g_PageSource, 0); s < 0) return s;
  for (const int tag : {-2, -1, 1, 2}) {
    Stream& st = streams_[static_cast<std::size_t>(Index(tag))];
    VorPixTagSetLong(&g_ScannerDriver, TAG_STREAM, 0, tag);
    st.primary = tag == 1 || tag == -1;
    st.ext = GetTypeExtension(st.primary ? settings_.FType[0] : settings_.FType[1]);
    run_.m_csExt = st.ext;
    const int32_t type = GetFileTypeFromExt(st.ext);
    intptr_t samples = 0, bits = 0;
    VorPixTagGetLong(&g_ScannerDriver, TAG_SAMPLESPERPIXEL, 0, &samples);
    VorPixTagGetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, &bits);
    const int c = run_.GetCompression();
    const bool colour = samples == 3 && bits == 8;
    const bool jpegWanted = IsJpegNonBinary(c, static_cast<int>(samples), static_cast<int>(bits));
    // JPEG from the scanner only when it takes compression 6 and says so.
    if (jpegWanted) {
      intptr_t now = 0;
      st.nativeJpeg = VorPixTagSetLong(&g_ScannerDriver, TAG_COMPRESSION, 0, PIX_COMPRESSION_JPEG) >= 0 &&
                      VorPixTagGetLong(&g_ScannerDriver, TAG_COMPRESSION, 0, &now) >= 0 && now == PIX_COMPRESSION_JPEG;
      if (st.nativeJpeg) SetJpegQuality(g_ScannerDriver, run_.m_nJpegQuality);
    }
    if (!st.nativeJpeg) VorPixTagSetLong(&g_ScannerDriver, TAG_COMPRESSION, 0, PIX_COMPRESSION_NONE);
    if (type == kFileTypePdf) {
      st.pipe = c == PIX_COMPRESSION_JPEG && !st.nativeJpeg ? "RAS2JPG" : "";
    } else if (st.nativeJpeg) {
      // JPEG from the scanner goes to the writer as it came; each stream
      // has a writer of its own, as its files are its own.
      st.pipe = "ZERORURI";
    } else if (type == kFileTypeJpeg || (type == kFileTypeTiff && c == PIX_COMPRESSION_JPEG)) {
      st.pipe = colour ? "BGR2RGB|RAS2JPG|ZERORURI" : "RAS2JPG|ZERORURI";
    } else if (type == kFileTypeTiff && c == 7) {
      st.pipe = colour ? "BGR2RGB|RAS2JPG,7|ZERORURI" : "RAS2JPG,7|ZERORURI";
    } else if (type == kFileTypeTiff && c == PIX_COMPRESSION_CCITT_G4) {
      st.pipe = "RAS2RUN|RUN2G4|ZERORURI";
    } else {
      st.pipe = "ZERORURI";
    }
    if (!st.pipe.empty()) {
      if (const pix_status s = VorPixDrvLoadInitPipe(nullptr, st.pipe.c_str(), &st.chain, nullptr); s < 0) {
        st.chain = PixDrvHandle{};
        return s;
      }
    }
    st.record.nFileType = type;
    st.record.nCompression = st.nativeJpeg ? PIX_COMPRESSION_JPEG : PIX_COMPRESSION_NONE;
    st.record.bJpeg = c == PIX_COMPRESSION_JPEG ? 1 : 0;
    st.record.nJpegQuality = run_.m_nJpegQuality;
    st.record.nPdfType = s_.m_nPdfDocType;
    st.record.nPdfOcrLanguage = s_.m_nPdfOcrLanguage;
  }
  VorPixTagSetLong(&g_ScannerDriver, TAG_STREAM, 0, 1);
  SetScannerTags();
  return 0;
}

// The stream the scanner names for the coming image becomes the run's.
void MultiStreamRun::SwitchStream() {
  intptr_t tag = 0;
  VorPixTagGetLong(&g_ScannerDriver, TAG_STREAM, 0, &tag);
  if (tag == 0) tag = 1;
  if (tag != 1 && tag != 2 && tag != -1 && tag != -2) return;
  current_ = static_cast<int>(tag);
  const bool primary = Primary();
  run_.m_nMultiPage = primary ? settings_.Multi1 : settings_.Multi2;
  run_.m_nPagesPerFile = primary ? settings_.PagesPerFile1 : settings_.PagesPerFile2;
  run_.m_csExt = Current().ext;
  run_.m_csStreamWord = primary ? "Pri" : "Sec";
  fileType_ = GetFileTypeFromExt(run_.m_csExt);
  // A file of its own per image is named with the stream's own scan values.
  if (run_.m_nMultiPage == 0) {
    const auto i = static_cast<std::size_t>(Index(current_));
    run_.m_NamingSchema.SetImageTypeText(settings_.Mode[i]);
    run_.m_NamingSchema.SetResolutionText(settings_.Dpi[i]);
    run_.m_NamingSchema.SetDropOutText(settings_.Drop[i]);
  }
}

Next MultiStreamRun::Image() {
  SwitchStream();
  Stream& st = Current();
  // The page source feeds the stream's own pipe.
  VorPixDrvLink(&g_PageSource, st.chain.entry != nullptr ? &st.chain : nullptr);
  record_ = st.record;
  if (VorPixmPageNew(&page_) < 0 || page_ == nullptr) {
    page_ = nullptr;
    ErrorStep(kErrNewPageFailed);
    return Next::kPaperCheck;
  }
  VorPixDrvInitialize(&g_PageSink, nullptr, page_);
  const pix_status zone = VorPixRunZone(&g_ScannerDriver, zone_.data(), zone_.size());
  const int separation = run_.IsJobSep(zone, &keepSheet_, &endBatch_);
  const int streamNumber = Primary() ? 1 : 2;
  Next next = Next::kPaperCheck;
  if (separation == 0 && zone < 0) {
    next = FailedZone(zone);
  } else {
    bool save = separation == 0 || keepSheet_ != 0;
    const bool barcode = separation != 0 && run_.m_nSepMode == kSeparationByBarcode;
    if (barcode) {
      run_.m_SeparationNaming.SetText(s_.m_Barcode.GetText().value_or(std::string()));
      if (run_.m_SeparationNaming.Next(2, streamNumber) < 0) {
        ErrorStep(kErrNoFreeOutputName);
        save = false;
      }
    }
    if (save) {
      PageFormatIntoRecord(page_, record_, record_.bJpeg != 0);
      // The writer codes 1-bit TIFF pages itself and keeps JPEG pages in the
      // form chosen.
      if (fileType_ == kFileTypeTiff && st.chain.entry != nullptr)
        SetWriterTiffCompression(st.chain, record_.nSamplesPerPixel, record_.nBitsPerSample,
                                 run_.GetTiffCompressionForDepth(record_.nSamplesPerPixel, record_.nBitsPerSample));
      face_ = current_ < 0;
      record_.nOrientation = RotationToOrientationBmp(face_, rotation_, record_.nFileType);
      // Only a file of its own per image takes the OCR text into its name.
      const bool ocrForNaming = run_.m_nMultiPage == 0 && run_.m_NamingSchema.UsesOcrText(current_);
      if (const int ocr = OcrStep(nullptr, nullptr, ocrForNaming); ocr < 0) {
        ErrorStep(ocr);
      } else if (split_ == 0) {
        SaveOne(0);
      } else {
        PIXM_PAGE first = nullptr, second = nullptr;
        const int divided = DividePixmPage(page_, first, second, split_);
        FreePage();
        if (divided < 0) {
          ErrorStep(divided);
        } else {
          page_ = first;
          const int saved = SaveOne(split_);
          FreePage();
          page_ = second;
          if (saved >= 0) SaveOne(split_);
        }
      }
      PassChecks();
    }
    if (separation != 0 && !barcode) {
      run_.m_SeparationNaming.Next(0, streamNumber);
      run_.m_NamingSchema.ResetStreamCounter(true);
      run_.m_NamingSchema.ResetStreamCounter(false);
    }
    if (separation != 0 && endBatch_ != 0) {
      result_ = 0;
      next = Next::kEnd;
    }
  }
  FreePage();
  VorPixDrvLink(&g_PageSource, nullptr);
  return next;
}

pix_status MultiStreamRun::CloseStreamFiles(bool primary) {
  pix_status failed = PIX_OK;
  for (Stream& st : streams_) {
    if (st.primary != primary || st.chain.entry == nullptr || GetFileTypeFromExt(st.ext) == kFileTypePdf) continue;
    if (const pix_status closed = CloseWriterFile(PIX_OK, st.chain); closed < 0 && failed == PIX_OK) failed = closed;
  }
  return failed;
}

// The image in page_ written into the stream's file; the writer's own word
// on it. A PDF page is written as a page of its own and put into the target.
pix_status MultiStreamRun::WriteImage(Stream& st, int counter) {
  const bool pdf = fileType_ == kFileTypePdf;
  PixDrvHandle& writer = pdf ? st.pdfWriter : st.chain;
  VorPixDrvInitialize(&g_PageSource, nullptr, page_);
  run_.SetScanBatchTags(&writer, counter);
  CopyName(record_.szFileName, working_);
  NameWriterOutput(target_.empty() ? working_ : target_);
  // The PDF writer takes its file name itself; the file writer takes it
  // from the page source.
  const int selector = Primary() ? 0 : 1;
  const pix_status zone =
      pdf ? FromPixmToFile2(record_, selector, writer) : SavePageThroughZelFPack2(record_, selector, writer);
  if (!pdf) {
    // A multi-page file stays open in the stream's writer for its next page.
    return run_.m_nMultiPage != 0 ? CheckWriterStatus(zone, PageWriter::kFile, writer)
                                  : CloseWriterFile(zone, writer);
  }
  pix_status status = CheckWriterStatus(zone, PageWriter::kPdf, writer);
  if (status < 0) WriteAppLogD("ScanMultiStreamWithFromPixm: TAG_QEF_ERROR Error = %d", status);
  VorPixDrvTailChop(&g_PageSource);
  if (const pix_status completed = FilterDrvUnload(writer); completed < 0 && status == zone)
    status = ReportWriterFailure(zone, completed);
  writer = PixDrvHandle{};
  if (status >= 0) status = InsertScannedPdfPage(run_, record_, counter);
  if (run_.m_nMultiPage != 0) {
    ::unlink(working_.c_str());
    working_ = target_;
  }
  return status;
}

int MultiStreamRun::SaveOne(int splitForOrientation) {
  const bool pdf = fileType_ == kFileTypePdf;
  const bool primary = Primary();
  Stream& st = Current();
  int& counter = StreamCounter();
  // A multi-page file being begun: the stream's writers let go of the one
  // before, which is complete now.
  if (!pdf && run_.m_nMultiPage != 0 && counter == 0) {
    if (const pix_status closed = CloseStreamFiles(primary); closed < 0) {
      ErrorStep(closed);
      return closed;
    }
  }
  run_.MakeFileName(static_cast<std::uint8_t>(primary ? 1 : 0), working_, target_);
  if (run_.NeedsExistingFileCheck(counter) && run_.ConfirmOverwrite(target_, &working_) == 0) {
    ErrorStep(kErrOverwriteCancelled);
    return kErrOverwriteCancelled;
  }
  if (working_.empty()) return NoWorkingName();
  if (pdf) {
    if (LumbraDrvAppend(g_PageSource, st.pdfWriter) < 0) {
      st.pdfWriter = PixDrvHandle{};
      ErrorStep(kErrFilterLoadFailed);
      return kErrFilterLoadFailed;
    }
    CopyName(record_.szPdfTarget, target_);
  }
  if (const pix_status status = WriteImage(st, counter); status < 0) {
    ErrorStep(status);
    return status;
  }
  VorPixmPageSet(page_, TAG_ORIENTATION, RotationToOrientation(face_, rotation_, splitForOrientation));
  WriteAppLog("ScanMultiStreamWithFromPixm: PageScanned Start");
  const int step = PageStep(counter, static_cast<std::uint8_t>(primary ? 1 : 0));
  WriteAppLog("ScanMultiStreamWithFromPixm: PageScanned End");
  if (step < 0) {
    ErrorStep(step);
    return step;
  }
  if (const int logs = WriteDataLogs(); logs < 0) ErrorStep(logs);
  if (run_.m_nMultiPage == 2 && run_.m_nPagesPerFile <= counter) run_.m_SeparationNaming.Next(1, primary ? 1 : 2);
  return 0;
}

void MultiStreamRun::EndStreams() {
  VorPixDrvTailChop(&g_PageSource);
  VorPixDrvLink(&g_PageSource, nullptr);
  // The multi-page files still open are completed here, where a failure can
  // still be told; after a failure the writer's status tells that one,
  // which was told already.
  for (const bool primary : {true, false}) {
    const int multiPage = primary ? settings_.Multi1 : settings_.Multi2;
    if (multiPage == 0 || run_.m_nLastScanError < 0) continue;
    if (const pix_status closed = CloseStreamFiles(primary); closed < 0) run_.SetLastScanError(closed);
  }
  for (Stream& st : streams_) {
    if (st.pdfWriter.entry != nullptr) FilterDrvUnload(st.pdfWriter);
    if (st.chain.entry != nullptr) VorPixDrvUnloadPipe(&st.chain);
    st.chain = st.pdfWriter = PixDrvHandle{};
  }
  if (g_PageSource.entry != nullptr) VorPixDrvUnload(&g_PageSource);
  g_PageSource = PixDrvHandle{};
  VorPixTagSetLong(&g_ScannerDriver, TAG_STREAM, 0, 1);
  EndSteps();
}

}  // namespace

}  // namespace pipeline

int ScanMultiStreamWithFromPixm(CScanSession& session, int rotation, int split) {
  return pipeline::MultiStreamRun(session, rotation, split).RunStreams();
}

}  // namespace vorta3

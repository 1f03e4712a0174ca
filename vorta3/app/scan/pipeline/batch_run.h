// The run of one batch through the scanner's chain: the steps every batch
// pipeline shares (paper check, zone, separation sheets, OCR and page step,
// data logs, failed zones, error step, end steps) and the two ways the
// standard pipeline writes its output -- the file writer at the end of the
// chain, or the PDF writer collecting the pages of a multi-page PDF file
// that is merged into its target when the file is complete. The page-source
// pipelines build on the same steps.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <string>

#include "imagingkit/pixkit.h"
#include "vorta3/app/scan/pipeline/pipeline_limits.h"
#include "vorta3/app/scan/pipeline/scan_session.h"
#include "vorta3/services/pagefiles/page_save.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/pages/safe_file_replace.h"

namespace vorta3::pipeline {

// Photometric values of the kit.
inline constexpr int kPhotometricMinBlack = 1;
inline constexpr int kPhotometricMinWhite = 0;
inline constexpr int kPhotometricRgb = 2;
inline constexpr int kPhotometricBgr = 120;

// A name into a page-save record's field, cut to the field.
inline void CopyName(char (&field)[260], const std::string& name) {
  const std::size_t n = std::min(name.size(), sizeof field - 1);
  std::memcpy(field, name.data(), n);
  field[n] = '\0';
}

// The photometric the writer of `fileType` takes for a page: blue-green-red
// for BMP and PDF, red-green-blue otherwise; 8-bit grey pages (but BMP's) 0
// black, except PDF pages not coded as JPEG: 0 white.
int WriterPhotometric(intptr_t photometric, bool grey8, std::int32_t fileType, bool pdfJpeg);

// A kit page's samples, bits and photometric written into a record, the
// photometric as the record's file type wants it (left alone for JPEG data).
void PageFormatIntoRecord(PIXM_PAGE page, PageSaveRecord& record, bool pdfJpeg);

// Where the loop goes after a sheet.
enum class Next { kPaperCheck, kEnd };

class BatchRun {
 public:
  explicit BatchRun(CScanSession& session) : s_(session), run_(session.Run()) {}
  virtual ~BatchRun() = default;
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;
  int Run();
  // Automatic colour with the file writer in the chain (auto_color_batch.cpp).
  int RunAutoColor(int compression);

 protected:
  // ---- preparation -------------------------------------------------------
  int AttachOutput();
  // Output attached, scanner tags set, measurement started and the feeder
  // read; false (the end steps done, the failure recorded) when the batch
  // cannot begin. `failedLine` is logged when the output cannot be attached.
  bool StartChain(const char* failedLine);
  void SetScannerTags();
  // ---- one sheet ------------------------------------------------------------
  // The paper check and the batch's scan type: false when the batch ends.
  bool PaperCheck();
  Next ScanSheet();
  // The existing-file question was cancelled: the batch ends at once.
  Next OverwriteCancelled();
  // The page's tags to the writer, a new kit page in the page sink, the
  // zone. False (an error step taken) when no kit page could be made. A
  // failed zone is not told yet: the writer's status tells what caused it
  // (CheckZoneAndWriter, or TellZoneFailure where the writer is not asked).
  bool RunZone(pix_status& zone);
  int LoadPdfWriter();
  pix_status CloseOutputFile(pix_status zone);
  Next SeparationSheet();
  int NormalPage();
  int OcrStep(const char* startLine, const char* endLine);
  // The same with the page's OCR text wanted for its name or not.
  int OcrStep(const char* startLine, const char* endLine, bool forNaming);
  int PageStep();
  // The page step of an image of one stream: `counter` is the stream's.
  int PageStep(int& counter, std::uint8_t primary);
  int WriteDataLogs();
  Next FailedZone(pix_status status);
  void ErrorStep(int code);
  // No working name could be made for a page (no file can be made in its
  // folder): the error step, after a folder that cannot take files is told
  // by the name of the batch's file. The code is the result.
  int NoWorkingName();
  void DropSheet();
  // A kept page's end: data logs, folder check, measurement.
  void PageDone();
  void FreePage();
  // ---- multi-page PDF output (pdf_batch.cpp) ------------------------------------
  int RunPdfFiles();
  Next ScanPdfSheet();
  // The PDF writer at the end of `head`'s chain lets go of the pages file
  // (completing it) and the pages are merged into the target. 0, or the
  // failure, recorded.
  int EndPdfFile(PixDrvHandle& head);
  // At the end of a batch: the PDF writer still at the end of `head`'s chain
  // completes the open pages file (the command merges it); a file it could
  // not complete is a failure of the batch.
  void CompleteOpenPdfFile(PixDrvHandle& head);
  // The feeder's state at batch start; false (recorded, end steps done)
  // when it cannot be read.
  bool ReadFeederState();
  // ---- automatic colour, the file writer in the chain (auto_color_batch.cpp) ----
  Next ScanAutoColorSheet();
  // The page step with the extension of the page's file: with JPEG output
  // a black-and-white page is a TIFF file.
  int AutoColorPageStep();
  // ---- folder limits and throughput ------------------------------------------
  // After a pass's pages: the folder limits, then a client's page limit
  // counts the pass (the halves of a split sheet are one pass).
  void PassChecks() {
    s_.CheckFolderSize();
    if (s_.m_Client.passDone) s_.m_Client.passDone();
  }
  void MeasureStart() { run_.m_DebugMeasure.Start(); }
  void MeasurePageDone() { run_.m_DebugMeasure.PageDone(); }
  void MeasureReport() { run_.m_DebugMeasure.Report(); }
  // ---- end --------------------------------------------------------------------
  void EndSteps();

  bool Pdf() const { return IsPdfFile(run_.m_csExt); }
  int& Counter() { return run_.m_nPageCounter[0]; }
  // The file the writer really writes: the staged copy while a safe
  // replacement of the target runs.
  std::string WrittenFile(const std::string& name) const {
    return g_SafeFileReplace1.IsActive() && name == g_SafeFileReplace1.GetTargetName() ? g_SafeFileReplace1.GetTempName()
                                                                                    : name;
  }

  CScanSession& s_;
  CScanRun& run_;
  int result_ = 0;
  int32_t fileType_ = 0;
  intptr_t scannerCompression_ = 0;
  PixDrvHandle conversion_{};  // PDF output: the conversion filters before the writer
  bool conversionCodesJpeg_ = false;  // PDF output: those filters hand the writer JPEG
  std::string working_, target_;
  std::string lastReference_;
  PIXM_PAGE page_ = nullptr;
  uint8_t feederLoaded_ = 0;
  uint8_t applied_ = 0, changed_ = 0;
  intptr_t savedKind_ = -1, savedBlankSkip_ = 0;
  int keepSheet_ = 1, endBatch_ = 0;
  // Multi-page PDF output: the next page begins a new file.
  uint8_t newFile_ = 1;
  std::array<char, kZoneBufferBytes> zone_{};
};

}  // namespace vorta3::pipeline

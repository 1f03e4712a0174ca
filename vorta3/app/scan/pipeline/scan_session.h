// The scan session: what a batch pipeline works with besides the scan-run
// members -- the application object (its stop request is what the yield
// callbacks pass to the kit), the barcode, imprinter and OCR data logs, the
// collector callbacks that feed them, the output-folder limits and the
// throughput measurement. The scan commands own one session for the run of
// the program; the pipelines borrow it for one batch.
#pragma once

#include <cstdint>

#include <functional>

#include "imagingkit/pixkit.h"
#include "vorta3/app/scan/pipeline/step_port.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/app/scan/step/status_texts.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/settings/datalog/result_log.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

// Program codes of the pipelines.
inline constexpr int kErrNewPageFailed = -8002;
inline constexpr int kErrFilterLoadFailed = -8006;
inline constexpr int kErrBarcodeLogOpen = -8008;
inline constexpr int kErrOcrLogOpen = -8009;

class CScanSession {
 public:
  CScanSession(CVorta3App& app, CScanRun& run);
  ~CScanSession();
  CScanSession(const CScanSession&) = delete;
  CScanSession& operator=(const CScanSession&) = delete;

  CVorta3App& App() { return app_; }
  CScanRun& Run() { return run_; }

  CBarcode m_Barcode;
  COCR m_Ocr;
  CImprint m_Imprint;
  // The page step's windows and the scan's questions.
  CHostStepPort m_StepPort;
  // The naming schema needs the page's OCR text.
  int m_nOcrForNaming = 0;
  // The program-wide barcode-log form (General\CompatibleVorta2Barcodelog).
  int m_nCompatibleBarcodeLog = 0;
  // The scanner's settings as the page view shows them.
  ScannerStatusTexts m_StatusTexts;
  // The PDF writer's document type and OCR language for this batch.
  int m_nPdfDocType = 0;
  int m_nPdfOcrLanguage = 0;

  // ---- a batch run for a client of the scanning server ---------------------
  // Unset for the program's own batches.
  struct ClientHooks {
    // The kit's yield callback in place of the application's.
    int (*yield)() = nullptr;
    // Asked before each sheet: false ends the batch normally (page limit).
    std::function<bool()> beforeSheet;
    // Each stored page with its file, once it is named and listed; a
    // negative result fails the page.
    std::function<int(PIXM_PAGE page, const std::string& file)> pageStored;
    // Each scanner pass done with its pages (every image of a multi-stream
    // sheet is a pass of its own): the page limit counts passes.
    std::function<void()> passDone;
    // The data logs' correction mark; -1 leaves it to the scan state.
    int correctMark = -1;
    // The client's two output streams in place of the profile's.
    const MultiStreamSetting* multiStream = nullptr;
    // The scanner's page query found no paper: true to look again, false
    // to end the batch (unset: the query's code is the batch's error).
    std::function<bool()> noPaper;
  };
  ClientHooks m_Client;

  // The session the barcode collector and the stop notice serve; a new
  // session becomes it. Activate() makes this one it again.
  void Activate();
  static CScanSession* Active();

  // ---- the stop request --------------------------------------------------
  // Set by StopScanDriver (and the stop command): the run's request and the
  // application's, which the yield callbacks pass on to the kit once.
  void RequestStop();
  // A scan starts, or paper was loaded after the user was asked.
  void ClearStop();
  bool StopRequested() const;
  // The barcode and OCR logs' switches and paths again from the profile
  // (after the data-log settings changed them).
  void ReloadLogSettings();

  // ---- output folder limits ---------------------------------------------------
  // At batch start: 1 go on, 0 the user declined a folder over its limit.
  int InitFolderSizeCheck() { return run_.InitFolderSizeCheck(); }
  // After every page kept; a stop the user asks for there reaches the kit.
  void CheckFolderSize();

  // ---- data logs before a batch ---------------------------------------------
  // 0, or -1 with -8009 recorded when the OCR log's file cannot be opened.
  int PrepareOcrDataLog();
  // Links the scanner to the page sink, through the barcode collector when a
  // barcode or imprinter log is in use. 0, or -1 with -8008 / -8006 recorded.
  int PrepareBarcodeDataLog();

 private:
  CVorta3App& app_;
  CScanRun& run_;
};

// The collector's callbacks: each takes over one result block for the
// session that runs a scan now (dropped when none does).
void BarcodeResultCallback(void* block);
void ImprintResultCallback(void* block);

// Barcodes and imprinter texts: which the scanner reports itself.
void TellLogsWhatTheScannerReports(CScanSession& session, bool barcodeInName);

// The scanner's job-separation detection value for a choice of its list.
int DetectionOfChoice(int index);

// The take-down at the end of every scan command: the barcode collector
// unloaded, page sink and scanner unlinked, the file writer unloaded.
void ReleaseScanChain();

}  // namespace vorta3

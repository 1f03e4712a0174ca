/*
 * Ties a scan run to its data logs, its stop request and the kit's driver chain. A new session
 * hands the run its logs and step port, then makes itself the active one, which is how the
 * collector's callbacks reach it through g_session. Before a batch the two Prepare methods check
 * the log files and link scanner, optional barcode collector and page sink; ReleaseScanChain takes
 * the links down again. A stop request lives in both the run and the application, so it is set and
 * cleared through RequestStop and ClearStop.
 */
#include "vorta3/app/scan/pipeline/scan_session.h"

#include "platform/profile.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/settings/datalog/kestrel_link.h"
#include "vorta3/settings/datalog/log_file_io.h"

namespace vorta3 {

namespace {

// The session whose logs the collector's callbacks feed.
CScanSession* g_session = nullptr;

// A log's switch and path from the profile; a log without a path starts in
// the user's own data folder and the path is stored at once.
void LoadLogSettings(CDataLogFile& log, const char* enableKey, const char* pathKey, const char* fileName) {
  log.SetEnable(vd::platform::GetProfileInt("General", enableKey, 0));
  std::string path = vd::platform::GetProfileString("General", pathKey, "");
  if (path.empty()) {
    path = datalog::DefaultLogPath(fileName);
    // An empty default is not stored, so the next load looks for a default path again.
    if (!path.empty()) vd::platform::WriteProfileString("General", pathKey, path);
  }
  log.SetFilePath(path);
}

// Scans that add to pages already listed mark their records as corrections
// (a client's scan says itself whether it does).
int CorrectMarkFor(int scanState, int clientMark) {
  // Zero is a client's answer as well: 0 while pages are appended gives 0, whereas -1 there gives
  // 1.
  if (clientMark >= 0) return clientMark;
  return scanState == kScanToPrinter || scanState == kScanAppendPages ? 1 : 0;
}

}  // namespace

// m_StepPort is declared ahead of app_ and run_, so it is built from the parameters; the reference
// members are not bound yet at that point.
CScanSession::CScanSession(CVorta3App& app, CScanRun& run) : m_StepPort(app, run), app_(app), run_(run) {
  run_.SetDataLogs(&m_Barcode, &m_Imprint);
  run_.SetPort(&m_StepPort);
  ReloadLogSettings();
  m_nCompatibleBarcodeLog = vd::platform::GetProfileInt("General", "CompatibleVorta2Barcodelog", 0);
  m_Barcode.SetCompatible(m_nCompatibleBarcodeLog);
  Activate();
}

void CScanSession::ReloadLogSettings() {
  LoadLogSettings(m_Barcode, "BarcodeLogFileEnable", "BarcodeLogFilePath", "barcodelog.csv");
  LoadLogSettings(m_Ocr, "OCRLogFileEnable", "OCRLogFilePath", "ocrlog.csv");
}

void CScanSession::Activate() {
  g_session = this;
  SetScanStopNotice([this] { RequestStop(); });
}

CScanSession* CScanSession::Active() { return g_session; }

CScanSession::~CScanSession() {
  // A newer session may have become active since; its pointer and stop notice must outlast this
  // one.
  if (g_session != this) return;
  // The notice captured this, so it has to go before the object does.
  SetScanStopNotice({});
  g_session = nullptr;
}

void CScanSession::RequestStop() {
  // A request already recorded in the run keeps its value; 1 only replaces zero.
  if (run_.m_nStopRequest == 0) run_.m_nStopRequest = 1;
  app_.m_bStopRequest = true;
}

void CScanSession::ClearStop() {
  run_.m_nStopRequest = 0;
  app_.m_bStopRequest = false;
  app_.m_bDirectedCancelToDriver = false;
}

bool CScanSession::StopRequested() const { return run_.m_nStopRequest != 0 || app_.m_bStopRequest; }

void CScanSession::CheckFolderSize() {
  run_.CheckFolderSize();
  // The run's check may leave the request in the run alone; RequestStop raises the application's
  // flag too, which the yield callbacks pass on.
  if (run_.m_nStopRequest != 0 && !app_.m_bStopRequest) RequestStop();
}

int CScanSession::PrepareOcrDataLog() {
  m_Ocr.SetCorrectMark(CorrectMarkFor(run_.m_nScanState, m_Client.correctMark));
  if (m_Ocr.IsEnable() && m_Ocr.CheckFile() < 0) {
    WriteAppLog(" ScanBatch(): OCRログファイルが開けません ");
    run_.SetLastScanError(kErrOcrLogOpen);
    return -1;
  }
  return 0;
}

int CScanSession::PrepareBarcodeDataLog() {
  m_Barcode.SetCorrectMark(CorrectMarkFor(run_.m_nScanState, m_Client.correctMark));
  m_Barcode.SetCompatible(m_nCompatibleBarcodeLog);
  // With neither log in use the collector is not loaded at all and pages go straight from scanner
  // to sink.
  if (!m_Barcode.IsUsed() && !m_Imprint.IsUsed()) {
    VorPixDrvLink(&g_ScannerDriver, &g_PageSink);
    return 0;
  }
  if (m_Barcode.CheckFile() < 0) {
    WriteAppLog(" ScanBatch(): バーコードログファイルが開けません ");
    run_.SetLastScanError(kErrBarcodeLogOpen);
    return -1;
  }
  if (LoadBarcodeFilter(g_BarcodeFilter, &BarcodeResultCallback, &ImprintResultCallback,
                        m_Barcode.GetDriverFlag() != 0) < 0) {
    WriteAppLog(" ScanBatch End: バーコードログのロードに失敗しました ");
    run_.SetLastScanError(kErrFilterLoadFailed);
    return -1;
  }
  VorPixDrvLink(&g_ScannerDriver, &g_BarcodeFilter);
  // The scanner now feeds the collector, and this message gives the collector the page sink,
  // completing the chain.
  VorPixDrvSend(&g_BarcodeFilter, PIXMSG_DRVLINKBARCODE, reinterpret_cast<intptr_t>(&g_PageSink), 0);
  return 0;
}

void BarcodeResultCallback(void* block) {
  // Ownership is taken before the session is looked up, so a block arriving without an active
  // session is still released on return.
  datalog::ResultBlock owned(block);
  if (g_session != nullptr) g_session->m_Barcode.SetResult(std::move(owned));
}

void ImprintResultCallback(void* block) {
  datalog::ResultBlock owned(block);
  if (g_session != nullptr) g_session->m_Imprint.SetResult(std::move(owned));
}

void TellLogsWhatTheScannerReports(CScanSession& session, bool barcodeInName) {
  if (barcodeInName) {
    SetBarcodeMode(1);
    session.m_Barcode.SetDriverBarcode(1);
  } else {
    session.m_Barcode.SetDriverBarcode(GetBarcodeTag(g_ScannerDriver) != 0 ? 1 : 0);
  }
  session.m_Imprint.SetDriverImprint(IsImprinterActive(g_ScannerDriver) ? 1 : 0);
}

int DetectionOfChoice(int index) {
  std::vector<uint16_t> list;
  // A failed query and an index outside the list both give 0: with three entries, index 2 is the
  // last and 3 yields 0.
  if (GetDetectJobsepList(list) < 0 || index < 0 || static_cast<std::size_t>(index) >= list.size()) return 0;
  return list[static_cast<std::size_t>(index)];
}

void ReleaseScanChain() {
  UnloadBarcodeFilter(g_BarcodeFilter);
  VorPixDrvLink(&g_PageSink, nullptr);
  VorPixDrvLink(&g_ScannerDriver, nullptr);
  VorPixDrvUnload(&g_OutputPipe);
}

}  // namespace vorta3

// Batches for a client: the client's settings turned into a scan run, the
// program's own batch pipeline driven with the client's yield, page limit,
// questions and page hand-over, and the batch frame around it (start
// notices, the continue question, the end steps).
#include <string>

#include "platform/profile.h"
#include "platform/text_codec.h"
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/api/server/vtapi_step_port.h"
#include "vorta3/app/scan/pipeline/batch_pipeline.h"
#include "vorta3/app/scan/pipeline/pdf_merge.h"
#include "vorta3/services/common/app_log_dumps.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/pdf/pdf_security_passwords.h"
#include "vorta3/app/scan/pipeline/scan_session.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/ocr/ocr_text.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/output_folder.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/safe_file_replace.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/settings/jobfile/pdf_setting_convert.h"

namespace vorta3::api {

namespace {

constexpr uint16_t kTagPageLimit = 1404;
constexpr uint32_t kDriverBatchEnd = 1542;

}  // namespace

ActiveSession::ActiveSession(CScanSession& mine) : previous_(CScanSession::Active()), mine_(mine) { mine_.Activate(); }

ActiveSession::~ActiveSession() {
  mine_.m_Client = {};
  if (previous_ && previous_ != &mine_) previous_->Activate();
}

void CVtAPI::UseApplication(CVorta3App& app) {
  CScanSession* const previous = CScanSession::Active();
  m_pPages = std::make_unique<CPageManager>();
  m_pRun = std::make_unique<CScanRun>();
  m_pSession = std::make_unique<CScanSession>(app, *m_pRun);
  m_pPort = std::make_unique<VtApiStepPort>(*this);
  m_pRun->SetPageList(m_pPages.get());
  m_pRun->SetPort(m_pPort.get());
  m_pRun->SetClientTiff(&m_ScanFileSetting.Tiff);
  // The program's own session stays the one its commands use.
  if (previous) previous->Activate();
}

void CVtAPI::ForgetApplication() {
  m_pSession.reset();
  m_pRun.reset();
  m_pPort.reset();
  m_pPages.reset();
}

bool CVtAPI::CanScanMode(int mode) const {
  if (mode == 1) return true;
  // Two output streams write files of their own names, never the one named.
  if (MultiStreamActive()) return false;
  // A PDF file is edited by the PDF engine, when it can.
  const std::string ext = GetExtensionByType(m_ScanFileSetting.FileFormatIndex);
  if (IsPdfFile(ext))
    return (mode == 2 ? g_PdfAccess.CanInsert() : mode == 3 ? g_PdfAccess.CanAppend() : g_PdfAccess.CanReplace()) != 0;
  // Otherwise the file must hold many pages and the writer splice them in:
  // a TIFF file. A one-page format would lose the page it has.
  return vd::platform::EqualsIgnoreCase(ext, "tif");
}

bool CVtAPI::CanEditCurrentFile() const {
  if (m_ScanInfo.bScanContinue == 0 || HasPageLimit()) return false;
  return !IsPdfFile(GetExtensionByType(m_ScanFileSetting.FileFormatIndex)) || g_PdfAccess.CanInsert() != 0;
}

// The client's TIFF compressions (server parameters 67-69) decide, never
// the program's own settings.
int CVtAPI::GetOutputCompression() const {
  intptr_t samples = 0, bits = 0;
  VorPixTagGetLong(&g_ScannerDriver, TAG_SAMPLESPERPIXEL, 0, &samples);
  VorPixTagGetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, &bits);
  CompressionChoice choice;
  choice.extension = m_pRun->m_csExt;
  choice.samplesPerPixel = static_cast<int>(samples);
  choice.bitsPerSample = static_cast<int>(bits);
  choice.pdfJpeg = m_ScanFileSetting.Pdf.JpegTrans != 0;
  if (IsPdfFile(choice.extension)) choice.jpegAvailable = IsJpegCompressionAvailable();
  choice.tiffBinary = m_ScanFileSetting.Tiff.Binary;
  choice.tiffGrey = m_ScanFileSetting.Tiff.Gray;
  choice.tiffColour = m_ScanFileSetting.Tiff.Color;
  const int compression = ChooseCompression(choice);
  return compression != 0 ? compression : kCompressionNone;
}

ClientOcr CVtAPI::OcrOfClient() const {
  const OCRSettings& o = m_OCRSettings;
  return ClientOcr{o.Enable != 0, OcrArea{o.BeginX, o.BeginY, o.EndX, o.EndY}, o.Language};
}

bool CVtAPI::MultiStreamActive() const { return m_ScanFileSetting.MultiStream.Enable != 0 && IsSupportedMultiStream(); }

int64_t CVtAPI::OnScanMode(const VtRequest& r) {
  const int mode = static_cast<int>(r.message - WM_VTAPI_SCAN_MODE1) + 1;
  WriteAppLog("CVtAPI::ScanBatch");
  int result = VTAPI_ERR_MODE;
  if (CanScanMode(mode)) {
    m_bBusy = true;
    const ClientOcrInUse ocr(OcrOfClient());
    const int raw = ScanBatch(mode);
    m_bBusy = false;
    result = MapScanResult(raw);
  }
  SendToClient(WM_VTAPI_NOTIFY_SCAN_RESULT, 0, result);
  return result;
}

int CVtAPI::SetUpBatch(int mode) {
  CScanRun& run = *m_pRun;
  CScanSession& session = *m_pSession;
  SetVortaError(0);
  run.SetLastScanError(0);
  run.m_nScanState = kScanBatchToFiles;
  // Every batch starts from an empty page list, as one started from the
  // menu does: kept, the list would grow by every page a client ever
  // scanned, and its index would run on towards the list's limit.
  m_pPages->RemoveAll();
  run.m_nCurrentPage = -1;
  run.m_nDocPageCount = 0;
  run.m_nInsertBase = 0;
  run.m_nReplaceSpan = -1;
  const std::string ext = GetExtensionByType(m_ScanFileSetting.FileFormatIndex);
  std::string name = m_ScanFileSetting.FileName;
  int pagesBefore = 0;
  // Pages for an existing file go into one file, also when there is none.
  run.m_nMultiPage = mode != 1 ? 1 : IsMultiPageFileType(ext) ? m_ScanFileSetting.MultiPage : 0;
  if (mode != 1) {
    if (!vd::platform::EndsWithIgnoreCase(name, ext)) name += "." + ext;
    pagesBefore = GetFilePageCount(name, &g_PdfAccess);
    // No file to add to: the pages make a new one.
    if (pagesBefore < 0) mode = 1;
  }
  run.m_csOutputFolder = GetFileDirectory(name);
  run.m_csFileTitle = RemoveFileExtension(GetFileNameFromPath(name));
  // An existing file keeps its own spelling of the extension: the pages'
  // names must be that file's.
  run.m_csExt = mode != 1 ? GetFileExtension(name) : ext;
  run.m_nPagesPerFile = m_ScanFileSetting.PagesPerFile;
  run.m_nPageCounter = {};
  run.m_szPdfTarget.clear();
  run.m_bPdfPending = 0;
  run.m_bEditsPdfTarget = false;
  m_nPdfEditMode = 1;
  m_nPdfEditPage = 0;
  if (mode != 1 && IsPdfFile(ext))
    SetUpPdfEdit(mode, name, pagesBefore);
  else if (mode != 1)
    SetUpFileEdit(mode, name, pagesBefore);
  session.m_Client.correctMark = mode == 3 || mode == 4 ? 1 : 0;
  run.m_nOverwriteAll = m_ScanInfo.bOverWrite != 0 ? 1 : 0;
  run.m_csStreamWord.clear();
  m_nScanCancel = 0;
  m_nDirectedCancelToDriver = 0;
  session.ClearStop();
  run.m_nMultiStream = mode == 1 && MultiStreamActive() ? 1 : 0;
  run.m_nJpegQuality = m_ScanFileSetting.Jpeg.Quality;
  run.m_nPdfJpeg = m_ScanFileSetting.Pdf.JpegTrans;
  run.m_nSepDetection = run.m_nScanState == kScanBatchToFiles ? DetectionOfChoice(m_ScanFileSetting.BatchIndex) : 0;
  ConvertPdfSettings(m_ScanFileSetting.Pdf, session.m_nPdfDocType, session.m_nPdfOcrLanguage);

  run.m_NamingSchema.SetMultiStream(static_cast<uint8_t>(run.m_nMultiStream));
  run.m_NamingSchema.SetSchema(m_ScanFileSetting.Schema);
  run.m_NamingSchema.SetSchemaStream1(m_ScanFileSetting.MultiStream.Schema1);
  run.m_NamingSchema.SetSchemaStream2(m_ScanFileSetting.MultiStream.Schema2);
  run.m_NamingSchema.SetOptions(run.m_nMultiPage, m_ScanFileSetting.MultiStream.Multi1,
                                m_ScanFileSetting.MultiStream.Multi2);
  CSeparationNaming& sep = run.m_SeparationNaming;
  sep.Reset();
  sep.SetMode(vd::platform::GetProfileInt("General", "Sep_CharaTypePrefix4VTAPI", 2),
              vd::platform::GetProfileInt("General", "Sep_CharaTypeDir4VTAPI", 2));
  sep.SetMultiPage(run.m_nMultiPage, m_ScanFileSetting.MultiStream.Multi1, m_ScanFileSetting.MultiStream.Multi2);
  sep.SetPageCounters(&run.m_nPageCounter[0], &run.m_nPageCounter[1], &run.m_nPageCounter[2]);
  sep.SetRootFolder(run.m_csOutputFolder);
  sep.SetFileNameParts(run.m_csFileTitle.c_str(), run.m_csExt.c_str(), run.m_csExt.c_str(), run.m_csExt.c_str());
  // Pages that go into an existing file keep its name: no separation.
  if (run.m_nMultiStream != 0) {
    if (run.m_nSepDetection != 0 || m_ScanFileSetting.MultiStream.Multi1 == 2) sep.Next(1, 1);
    if (run.m_nSepDetection != 0 || m_ScanFileSetting.MultiStream.Multi2 == 2) sep.Next(1, 2);
  } else if (mode == 1 && (run.m_nSepDetection != 0 || run.m_nMultiPage == 2)) {
    sep.Next(1, 0);
  }

  // A folder that cannot take the files is refused before a sheet is fed.
  if (const FolderTrouble trouble = CheckOutputFolder(run.m_csOutputFolder); trouble != FolderTrouble::kNone) {
    WriteAppLogSD("CVtAPI::SetUpBatch: output folder %s unusable (%d)", run.m_csOutputFolder.c_str(),
                  static_cast<long>(trouble));
    return trouble == FolderTrouble::kMissing ? VTAPI_ERR_NO_FOLDER : VTAPI_ERR_WRITE;
  }
  // The client's folder limits, asked about through the client.
  run.m_FolderCapacity.SetEntrySource([this](std::size_t i, std::string& path, std::uint32_t& megabytes) {
    if (m_KeikokuSettings.Enable[i] != 1) return false;
    path = m_KeikokuSettings.Path[i];
    megabytes = static_cast<std::uint32_t>(m_KeikokuSettings.Size[i]);
    return true;
  });
  run.m_FolderCapacity.SetQuestion([this](const std::string& text) { return RequestMessageBox(2, text) == 1; });
  if (run.InitFolderSizeCheck() == 0) return VTAPI_ERR_FOLDER_LIMIT;
  return 0;
}

void CVtAPI::SetUpFileEdit(int mode, const std::string& file, int pagesBefore) {
  CScanRun& run = *m_pRun;
  // The 1-based page the first scanned page becomes: behind the last one
  // (2), in front of the start page (3) or in its place (4). A start page
  // past the end adds behind the last page.
  int first = pagesBefore + 1;
  if (mode != 2) first = std::clamp(m_ScanInfo.nStartPage, 1, pagesBefore + 1);
  run.m_nScanState = mode == 4 ? kScanReplacePages : kScanAppendPages;
  // The server's page list mirrors the file, so that each page's entry and
  // data-log name follow its place in it.
  m_pPages->RemoveAll();
  if (pagesBefore > 0) m_pPages->Add4BarcodeBatchSep(file.c_str(), pagesBefore);
  run.m_nInsertBase = 0;
  run.m_nReplaceSpan = mode == 4 ? pagesBefore : -1;
  run.m_nCurrentPage = first - 2;
  run.m_nDocPageCount = pagesBefore;
  run.m_nPageCounter[0] = first - 1;
  run.m_nSepMode = run.m_nSepCreateDir = run.m_nSepAlways = 0;
  run.m_szPdfTarget = file;
}

void CVtAPI::SetUpPdfEdit(int mode, const std::string& file, int pagesBefore) {
  // The pass gathers its pages in a PDF of their own, as for a new
  // document of that name; afterwards they go into the file at their place.
  m_pRun->m_szPdfTarget = file;
  m_pRun->m_bEditsPdfTarget = true;
  const int start = std::clamp(m_ScanInfo.nStartPage, 1, pagesBefore + 1);
  if (mode == 2 || start > pagesBefore) {
    m_nPdfEditMode = 1;  // behind the last page
  } else if (mode == 3) {
    m_nPdfEditMode = 2;  // after the page before the start page
    m_nPdfEditPage = start - 2;
  } else {
    m_nPdfEditMode = 3;  // over the pages from the start page on
    m_nPdfEditPage = start;
  }
}

void CVtAPI::SetUpDataLogs() {
  CScanSession& session = *m_pSession;
  const bool single = m_pRun->m_nMultiPage == 0;
  const int flags = m_ScanFileSetting.Schema.dwFlag;
  session.m_Barcode.SetEnable(m_BarcodeOcrSetting.BarcodeEnable);
  session.m_Barcode.SetFilePath(m_BarcodeOcrSetting.BarcodeFileName);
  session.m_Ocr.SetEnable(m_BarcodeOcrSetting.OcrEnable);
  session.m_Ocr.SetFilePath(m_BarcodeOcrSetting.OcrFileName);
  const bool barcodeInName = (flags & 0x01) != 0 && single;
  session.m_Barcode.SetNeed(barcodeInName ? 1 : 0);
  session.m_nOcrForNaming = (flags & 0x02) != 0 && single ? 1 : 0;
  session.m_Ocr.SetSchemaFlag(session.m_nOcrForNaming);
  session.m_Ocr.SetOcrFlag(m_OCRSettings.Enable);
  session.m_Imprint.SetNeed((flags & 0x04) != 0 && single ? 1 : 0);
  TellLogsWhatTheScannerReports(session, barcodeInName);
  GetDetectPageType();
}

// The page limit: tag 1404 holds the pages the scanner may still feed.
bool CVtAPI::HasPageLimit() const { return m_ScanInfo.lMaxScanPages > 0; }

bool CVtAPI::BeforeSheet() {
  if (!HasPageLimit()) return true;
  if (m_nPagesLeft <= 0) return false;
  VorPixTagSetLong(&g_ScannerDriver, kTagPageLimit, 0, m_nPagesLeft);
  return true;
}

int CVtAPI::PageStored(PIXM_PAGE page, const std::string& file) {
  // A PDF file of one page is secured as soon as it is stored.
  if (m_pRun->m_nMultiPage == 0 && IsPdfFile(file)) {
    if (const int secured = SetPassword(file); secured < 0) return secured;
  }
  const int handed = HandOverPage(page, file);
  return handed < 0 ? handed : 0;
}

int CVtAPI::ScanBatch(int mode) {
  if (!m_pSession) return VTAPI_ERR_MODE;
  const ActiveSession active(*m_pSession);

  if (const int setup = SetUpBatch(mode); setup < 0) return SetVortaError(setup);
  CScanRun& run = *m_pRun;
  if (m_ScanInfo.bShowDriver != 0) {
    if (const int shown = ShowDriverSettings(); shown < 0) return shown;
  }
  SetUpDataLogs();
  SendToClient(WM_VTAPI_NOTIFY_SCAN_START, m_nBackground, 0);
  if (SendToClient(WM_VTAPI_NOTIFY_BATCH_START, 0, 0).value_or(-1) < 0) return VTAPI_ERR_CANCELLED;

  int compression = GetOutputCompression();
  int rotation = MapRotationMode(m_ScanFileSetting.Kaiten.Enable, m_ScanFileSetting.Kaiten.Type);
  int split = SplitMode();
  // The program's own pipelines serve clients too.
  PipelineProc pipeline = ChooseBatchPipeline(run, compression, rotation, split);
  // An existing PDF file takes the pages of the pipeline that gathers them
  // in a PDF of their own; the page-copy ones would write into the file.
  const bool pdfEdit = IsPdfFile(run.m_csExt) && !run.m_szPdfTarget.empty();
  if (pdfEdit && (GetDetectPageTypeFlag() || run.NeedsPageSourcePipeline(compression, rotation, split, run.m_csExt) != 0)) {
    WriteAppLog("CVtAPI::ScanBatch: this PDF file cannot take these pages");
    return VTAPI_ERR_MODE;
  }
  if (!pipeline) {
    WriteAppLog("CVtAPI::ScanBatch: no pipeline for these settings");
    return VTAPI_ERR_MODE;
  }
  const bool pdfDocument = IsPdfFile(run.m_csExt) && run.m_nMultiPage != 0;
  m_pSession->m_Client.yield = &VtAPIYield;
  m_pSession->m_Client.beforeSheet = [this] { return BeforeSheet(); };
  m_pSession->m_Client.pageStored = [this](PIXM_PAGE page, const std::string& file) { return PageStored(page, file); };
  m_pSession->m_Client.passDone = [this] {
    if (HasPageLimit() && m_nPagesLeft > 0) --m_nPagesLeft;
  };
  m_pSession->m_Client.multiStream = &m_ScanFileSetting.MultiStream;
  m_pSession->m_Client.noPaper = [this] { return AskClientForPaper() == 1; };
  // The streams change the scanner's settings; they come back after the batch.
  const bool multiStream = run.m_nMultiStream != 0;
  if (multiStream) SaveScannerTags({});

  int result = 0;
  for (;;) {
    run.m_nPageCounterAtStart = run.m_nPageCounter;
    SetCurrentDetectJobsep(run.m_nSepDetection);
    if (run.m_nMultiPage == 0) {
      run.m_NamingSchema.SetImageTypeText(GetCurrentImageType());
      run.m_NamingSchema.SetResolutionText(GetCurrentResolution(g_ScannerDriver));
    }
    result = pipeline(*m_pSession, compression, rotation, split);
    // The multi-page PDF file still open gets the pages of this pass; a merge
    // that fails keeps the scanned pages' file and is the batch's failure.
    if (pdfDocument) {
      const bool hadPages = !run.m_szPdfPages.empty();
      const int merged = MergePdfPages(run.m_szPdfTarget, run.m_szPdfPages, m_nPdfEditMode, m_nPdfEditPage);
      if (merged < 0 && !IsScanStopped()) {
        run.SetLastScanError(merged);
      } else if (hadPages && !IsScanStopped()) {
        if (const int secured = SetPassword(run.m_szPdfTarget); secured < 0) run.SetLastScanError(secured);
      }
    }
    if (run.m_nLastScanError != 0) SetVortaError(run.m_nLastScanError);
    FreeOcrText();
    g_SafeFileReplace1.End(true);
    g_SafeFileReplace2.End(true);
    DeleteTempFiles();
    if (IsScanStopped()) break;
    // Continuing into the same output: only when the client asked for it
    // and no page limit is set.
    if (!CanEditCurrentFile() || IsPdfFile(run.m_csExt)) break;
    const int answer = RequestMessageBox(4, "");
    if (answer == 1) continue;
    // Any answer but yes or no leaves it to the scan settings dialog.
    if (answer == -1 || !AskScanOn()) {
      result = 0;
      break;
    }
    compression = GetOutputCompression();
    rotation = MapRotationMode(m_ScanFileSetting.Kaiten.Enable, m_ScanFileSetting.Kaiten.Type);
    split = SplitMode();
    GetDetectPageType();
    pipeline = ChooseBatchPipeline(run, compression, rotation, split);
    if (!pipeline) break;
  }
  g_SafeFileReplace1.End(true);
  g_SafeFileReplace2.End(true);
  ReleaseScanChain();
  ResetMultiStream();
  VorPixDrvSend(&g_ScannerDriver, kDriverBatchEnd, 0, 0);
  if (multiStream) LoadScannerTags({}, false);
  if (HasPageLimit()) {
    VorPixTagSetLong(&g_ScannerDriver, kTagPageLimit, 0, 0);
    m_nPagesLeft = m_ScanInfo.lMaxScanPages;
  }
  run.m_NamingSchema.SaveNextStart();
  DeleteTempFiles();
  // The pipeline's normal end is a success for the client.
  if (result == 0 && m_nLastError == 0) return 1;
  return result;
}

int CVtAPI::SetPassword(const std::string& path) {
  WriteAppLogS("CVtAPI::SetPassword( %s ) in", path.c_str());
  const bool user = !SecretView(m_UserPassword).empty(), owner = !SecretView(m_OwnerPassword).empty();
  if (!g_PdfAccess.CanSecure() || (!user && !owner)) return 0;
  PDFInfo info;
  info.Authority = 0;
  if (!SetSecurityPasswords(info, m_UserPassword, m_OwnerPassword)) return SetVortaError(-8001);
  info.lFlag = m_dwPdfAuthority == 0 ? 32 : static_cast<long>(m_dwPdfAuthority);
  // 40-bit keys are broken: the file always gets 128-bit keys, whatever
  // permission bits ask for the old ones.
  info.Level = 128;
  if ((info.lFlag & 0x06) != 0) WriteAppLog("CVtAPI::SetPassword: 128-bit keys in place of 40-bit ones");
  PDFInfoView view;
  view.bEncryption = info.bEncryption;
  view.bUEncryption = info.bUEncryption;
  view.bOEncryption = info.bOEncryption;
  view.has_owner_password = owner;
  view.has_user_password = user;
  view.Authority = info.Authority;
  view.Level = info.Level;
  view.lFlag = info.lFlag;
  DumpVtAPIPDFInfo(&view);
  const int result = g_PdfAccess.IsEncrypted(path) != 0 ? g_PdfAccess.ChangeSecurity(path, info) : g_PdfAccess.Encrypt(path, info);
  WriteAppLogS("CVtAPI::SetPassword( %s ) out", path.c_str());
  return result;
}

int CVtAPI::SplitMode() const {
  return m_ScanFileSetting.Bunkatsu.Enable == 0 ? 0 : m_ScanFileSetting.Bunkatsu.Type == 0 ? 2 : 1;
}

bool CVtAPI::AskScanOn() {
  if (!m_pDialogs) return false;
  const CScanRun& run = *m_pRun;
  ContinueChoice choice;
  choice.splitOn = m_ScanFileSetting.Bunkatsu.Enable;
  choice.splitValue = m_ScanFileSetting.Bunkatsu.Type;
  choice.rotationOn = m_ScanFileSetting.Kaiten.Enable;
  choice.rotationType = m_ScanFileSetting.Kaiten.Type;
  choice.separationDetection = run.m_nSepDetection;
  choice.multiPage = run.m_nMultiPage;
  choice.noPerFileSplit = run.m_nMultiPage != 2 ? 1 : 0;
  choice.extension = run.m_csExt;
  choice.jpegQuality = run.m_nJpegQuality;
  if (!m_pDialogs->AskContinue(choice)) return false;
  m_ScanFileSetting.Bunkatsu.Enable = choice.splitOn;
  m_ScanFileSetting.Bunkatsu.Type = choice.splitValue;
  m_ScanFileSetting.Kaiten.Enable = choice.rotationOn;
  m_ScanFileSetting.Kaiten.Type = choice.rotationType;
  m_pRun->m_nSepDetection = choice.separationDetection;
  return true;
}

bool CVtAPI::IsScanStopped() const { return m_nLastError < 0 || m_nScanCancel < 0; }

}  // namespace vorta3::api

// Scanning pages into the file of the current page: appended in front of or
// behind the current page or at the end of the file, or over the file's
// pages from the current one on, as the user chooses in the add-pages or
// replace-pages dialog. The file is backed up first (undo and the
// keep-or-revert question), the pipelines write each page at its place, and
// afterwards the list is renumbered and the data logs follow the pages.
#include <algorithm>

#include "platform/profile.h"
#include "vorta3/app/scan/commands/scan_commands.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/page_renumber.h"
#include "vorta3/services/pages/safe_file_replace.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {
namespace {

int Profile(const char* key, int fallback) { return vd::platform::GetProfileInt("General", key, fallback); }

constexpr int kOpAppendScan = 2, kOpReplaceScan = 8;

}  // namespace

void CScanCommands::OnAppendPage() { ScanIntoFile(false); }

void CScanCommands::OnReplacePage() { ScanIntoFile(true); }

void CScanCommands::ScanIntoFile(bool replace) {
  if (!replace) WriteAppLog("***OnAppendPage in");
  const std::shared_ptr<void> awake = KeepAwake();
  IPageEditGuard* edits = app_.EditGuard();
  if (app_.m_nScanState != kScanIdle || !edits || ScanMaybeLoad() < 0) return;
  app_.HideBrightnessWindow();
  // The user chooses where the pages go and how they are turned or split;
  // the choices arrive in the profile, read below.
  if (dialogs_ == nullptr || !dialogs_->AskScanIntoFile(replace)) return;

  const int currentIndex = app_.GetCurrentPageIndex();
  const char* reference = currentIndex < g_PageManager.GetCount() ? g_PageManager.GetFileName(currentIndex) : nullptr;
  if (!reference) return;
  std::string file = reference;
  int page = 1;
  ExtractPageNumber(file, page);
  const int pagesBefore = GetFilePageCount(file, &g_PdfAccess);
  // Append: the 0-based page after which the new pages go (-1: in front).
  const int where = Profile("AddPage", 0);
  int position = where == 0 ? page - 2 : where == 1 ? page - 1 : pagesBefore - 1;
  int base = 0;
  for (int i = 0; i < g_PageManager.GetCount(); ++i) {
    const char* r = g_PageManager.GetFileName(i);
    if (r && FileOfReference(r) == file) {
      base = i;
      break;
    }
  }
  if (edits->BeginPageEdit(replace ? kOpReplaceScan : kOpAppendScan, file) < 0) return;

  run_.m_nInsertBase = base;
  run_.m_nReplaceSpan = replace ? pagesBefore : -1;
  run_.m_nCurrentPage = replace ? base + page - 2 : base + position;
  run_.m_nPageCounter = {};
  run_.m_nPageCounter[0] = replace ? page : position;
  run_.m_nDocPageCount = g_PageManager.GetCount();
  session_.ClearStop();
  run_.SetLastScanError(0);
  SetState(replace ? kScanReplacePages : kScanAppendPages);
  run_.m_nMultiPage = 1;
  run_.m_bPdfPending = 0;
  run_.m_nSepDetection = 0;
  run_.m_nMultiStream = 0;
  run_.m_nJpegQuality = Profile("JPEG_Value", 75);
  run_.m_nPdfJpeg = IsPdfJpegEnabled() ? 1 : 0;
  LoadPdfScanSettings(session_.m_nPdfDocType, session_.m_nPdfOcrLanguage);
  run_.m_SeparationNaming.Reset();
  SetCurrentDetectJobsep(0);
  run_.m_nSepCreateDir = run_.m_nSepAlways = run_.m_nSepMode = 0;
  run_.m_szPdfTarget = file;
  run_.m_csOutputFolder = GetFileDirectory(file);
  run_.m_csFileTitle = RemoveFileExtension(GetFileNameFromPath(file));
  run_.m_csExt = GetFileExtension(file);
  session_.m_Barcode.SetNeed(0);
  session_.m_Imprint.SetNeed(0);
  session_.m_nOcrForNaming = 0;
  session_.m_Ocr.SetSchemaFlag(0);
  TellLogsWhatTheScannerReports(session_, false);
  session_.m_Ocr.SetOcrFlag(Profile("OCREnable", 0));
  RefreshScannerStatus(session_.m_StatusTexts);
  const int startIndex = run_.m_nCurrentPage;
  const int startPosition = replace ? page : position;

  m_nRotateOn = Profile("Rotate", 0);
  m_nRotateType = Profile("KAITEN_TYPE", 0);
  m_nSplitOn = Profile("Bunkatsu", 0);
  m_nSplitValue = Profile("BUNKATSU_TATE", 2) < 2 ? 1 : 0;
  int compression = run_.GetCompression();
  int rotation = MapRotationMode(m_nRotateOn, m_nRotateType);
  int split = MapOutputSubMode(m_nSplitOn, m_nSplitValue);
  GetDetectPageType();
  g_SafeFileReplace1.Reset();
  g_SafeFileReplace2.Reset();
  const bool pdf = IsPdfFile(file);
  // A PDF's pages are collected in a pages file during a pass and put into
  // the file at its end: behind the insert position, which moves on behind
  // them for the next pass, or over the pages from the current one on.
  int pdfIndex = replace ? page : position;
  for (;;) {
    run_.m_nPageCounterAtStart = run_.m_nPageCounter;
    SetCurrentDetectJobsep(0);
    RefreshScannerStatus(session_.m_StatusTexts);
    RunPipeline(compression, rotation, split);
    const int scannedPdfPages = pdf ? GetFilePageCount(run_.m_szPdfPages, &g_PdfAccess) : 0;
    if (!EndPass(pdf, replace ? 3 : 2, pdfIndex)) break;
    if (scannedPdfPages > 0) pdfIndex += scannedPdfPages;
    if (replace || app_.m_nScanContinue == 0 || (pdf && g_PdfAccess.CanAppend() == 0) || !AskContinue()) break;
    rotation = MapRotationMode(m_nRotateOn, m_nRotateType);
    split = MapOutputSubMode(m_nSplitOn, m_nSplitValue);
    compression = run_.GetCompression();
  }
  ReleaseScanChain();
  EndScanBatch();
  if (host_) host_->SetWaitCursor(true);
  RenumberFileEntries(g_PageManager, file);
  if (pdf && g_PdfAccess.IsEncrypted(file) != 0) g_PageManager.PropagatePDFinfo(file.c_str());
  app_.RefreshPageListState();
  for (CDataLogFile* log : {static_cast<CDataLogFile*>(&session_.m_Barcode), static_cast<CDataLogFile*>(&session_.m_Ocr)}) {
    const int rc = log->ReWritting4Scan(file, pagesBefore, run_.m_nCurrentPage - startIndex, startPosition + (replace ? 0 : 2));
    if (rc == -7)
      AppMessageBox(nullptr, std::string(GetLocalize().GetMessageText(356)) + "\n" + GetLocalize().GetMessageText(371), false);
    else if (rc < 0)
      AppMessageBox(nullptr, GetLocalize().GetMessageText(41), false);
  }
  app_.m_nPageCount = g_PageManager.GetCount();
  app_.m_nFirstPage = 100;
  const int shown = std::clamp(run_.m_nCurrentPage, 0, std::max(g_PageManager.GetCount() - 1, 0));
  app_.ShowPage(shown, true);
  if (host_) {
    host_->RefreshThumbnails(shown);
    host_->SetWaitCursor(false);
  }
  DeleteTempFiles();
  WriteAppLog(replace ? "OnReplacePage out" : "OnAppendPage out");
}

}  // namespace vorta3

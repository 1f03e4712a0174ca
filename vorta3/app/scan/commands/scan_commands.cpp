/*
 * Carries out the scan commands: it decides which are enabled, gathers the settings of a scan,
 * drives the scanner chain and hands the results to the page list and the page windows. A batch
 * takes its settings either from a job file or from the dialog and the stored profile, then
 * repeats passes of one pipeline until an error, a stop or the user ends it. A one-page scan
 * builds its own driver chain and writes to a temporary file. Both share the run, session and
 * application objects, so the scan state, the counters and the last error must be reset before
 * scanning and the state set back to idle afterwards.
 */
#include "vorta3/app/scan/commands/scan_commands.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/profile.h"
#include "platform/staging_files.h"
#include "platform/text_codec.h"
#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/app/scan/pipeline/batch_pipeline.h"
#include "vorta3/app/scan/pipeline/multi_stream_pipeline.h"
#include "vorta3/app/scan/pipeline/auto_color_pipeline.h"
#include "vorta3/app/scan/pipeline/page_source_pipeline.h"
#include "vorta3/app/scan/pipeline/pdf_merge.h"
#include "vorta3/app/scan/pipeline/pipeline_limits.h"
#include "vorta3/app/scan/pipeline/writer_status.h"
#include "vorta3/app/scan/step/status_texts.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/ocr/ocr_text.h"
#include "vorta3/services/pages/output_folder.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/safe_file_replace.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/settings/datalog/kestrel_link.h"
#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3 {

namespace {

// Covers the General section only; the per-stream multi-page modes live in the MultiStream section
// and are read with GetProfileInt directly.
int Profile(const char* key, int fallback) { return vd::platform::GetProfileInt("General", key, fallback); }

}  // namespace

// Folds the split switch and its value into the one number the pipelines take: 0 when splitting is
// off, whatever the value, 2 when it is on with value 0, and 1 when it is on with another value.
int MapOutputSubMode(int splitOn, int splitValue) {
  if (splitOn == 0) return 0;
  return splitValue == 0 ? 2 : 1;
}

CScanCommands::CScanCommands(CVorta3App& app, CScanRun& run, CScanSession& session)
    : app_(app), run_(run), session_(session) {}

// The step port gets the same host, so both must be changed together. A null host is allowed here:
// each use in this class tests for it.
void CScanCommands::SetHost(IPageWindowHost* host) {
  host_ = host;
  session_.m_StepPort.SetHost(host);
}

void CScanCommands::SetDialogs(IScanDialogs* dialogs) {
  dialogs_ = dialogs;
  session_.m_StepPort.SetDialogs(dialogs);
}

// The run and its naming schema use the same job file as the commands. With a null one,
// ReadJobSettings fails and a job run ends before the open document is touched.
void CScanCommands::SetJobFile(CJobFile* jobs) {
  jobs_ = jobs;
  run_.SetJobFile(jobs);
  run_.m_NamingSchema.SetJobFile(jobs);
}

// ---- the command catalogue --------------------------------------------------------

bool CScanCommands::Handles(int command) {
  switch (command) {
    case ID_SCAN_PAGE:
    case ID_SCAN_BATCH:
    case ID_SCAN_STOP:
    case ID_SCAN_CONTINUE:
    case ID_APPEND_PAGE:
    case ID_REPLACE_PAGE: return true;
    default: return false;
  }
}

// Stop is the one command that needs a running scan. Append and replace depend on what the edit
// guard says about the open file, and stay disabled without a guard; the rest follow the idle
// rule.
bool CScanCommands::IsCommandEnabled(int command) const {
  switch (command) {
    case ID_SCAN_STOP: return app_.m_nScanState != kScanIdle;
    case ID_APPEND_PAGE:
    case ID_REPLACE_PAGE: {
      const IPageEditGuard* edits = app_.EditGuard();
      return edits && edits->CanScanIntoFile(command == ID_APPEND_PAGE ? kPdfCanInsert : kPdfCanReplace);
    }
    default: return IsEnabledWhenIdle(app_.m_nScanState);
  }
}

bool CScanCommands::IsCommandChecked(int command) const {
  return command == ID_SCAN_CONTINUE && app_.m_nScanContinue != 0;
}

// Asks the enabling rule again, so a command that arrives while it is disabled has no effect.
void CScanCommands::OnCommand(int command) {
  if (!IsCommandEnabled(command)) return;
  switch (command) {
    case ID_SCAN_PAGE: OnScanPage(); break;
    case ID_SCAN_BATCH: OnScanBatch(); break;
    case ID_SCAN_STOP: OnScanStop(); break;
    // Flips between 0 and 1. OnScanBatch reads the flag after each pass to decide whether to offer
    // another one.
    case ID_SCAN_CONTINUE: app_.m_nScanContinue = app_.m_nScanContinue != 0 ? 0 : 1; break;
    case ID_APPEND_PAGE: OnAppendPage(); break;
    case ID_REPLACE_PAGE: OnReplacePage(); break;
    default: break;
  }
}

// Only leaves a request; the batch loop ends when EndPass sees it after the current pipeline has
// returned.
void CScanCommands::OnScanStop() { session_.RequestStop(); }

// ---- start and end of a run ---------------------------------------------------------

void CScanCommands::ResetDocument() {
  // Edit undo and the pages held by the windows are let go before the list is emptied. Temporary
  // files go at the end, so a caller that needs a new one must create it after this call, as
  // OnScanPage does.
  if (IPageEditGuard* edits = app_.EditGuard()) edits->ResetPageUndo();
  if (host_)
    for (int i = 0; i < app_.m_nWindows; ++i) host_->ReleasePage(i);
  run_.PageList().RemoveAll();
  run_.m_SeparationNaming.Reset();
  app_.ClearDisplayedImage();
  // The page windows, the title and the navigation follow the emptied list,
  // also when the command ends before anything is scanned.
  app_.RefreshPageListState();
  app_.ShowPage(0, false);
  if (host_) host_->RefreshThumbnails(-1);
  DeleteTempFiles();
}

// The state is held twice, in the run and in the application, and the enabling rules here read the
// application's copy. Change it through this method to keep the two equal.
void CScanCommands::SetState(int state) {
  run_.m_nScanState = state;
  app_.SetScanState(state);
}

// OnScanBatch calls this twice: with kScanIdle to close the document and clear the counters, which
// returns 0 early, and then with the real state to set up file naming as well. In the second call
// the result is that of the folder size check, and 0 means the batch must not start.
int CScanCommands::BeginScanBatch(int state) {
  run_.m_szPdfTarget.clear();
  ResetDocument();
  run_.m_nDocPageCount = 0;
  app_.m_nPageCount = 0;
  // -1 stands for no current page; OnScanBatch shows a page at its end only when this has become 0
  // or more.
  run_.m_nCurrentPage = -1;
  session_.ClearStop();
  run_.SetLastScanError(0);
  SetState(state);
  run_.m_nPageCounter = {};
  run_.m_nReplaceSpan = -1;
  run_.m_csStreamWord.clear();
  run_.m_nOverwriteAll = 0;
  run_.m_bPdfPending = 0;
  if (state == kScanIdle) return 0;

  const bool barcode = run_.m_nSepMode == kSeparationByBarcode;
  // Barcode separation forces mode 3 for both folders and files. Otherwise the folder mode comes
  // from the profile, even for a job, while a job fixes the file mode at 2.
  const int folderMode = barcode ? 3 : Profile("Sep_CharaTypeDir", 1);
  const int fileMode = barcode ? 3 : run_.m_nJobRun != 0 ? 2 : Profile("Sep_CharaTypePrefix", 1);
  CSeparationNaming& sep = run_.m_SeparationNaming;
  sep.SetMode(fileMode, folderMode);
  // Two streams name their files each by its own multi-page mode and type:
  // without that, every file of a stream would get the one name.
  MultiStreamSetting streams{};
  if (run_.m_nMultiStream != 0 && ReadBatchStreams(session_, streams) < 0) streams = MultiStreamSetting{};
  const std::string ext1 = GetTypeExtension(streams.FType[0]), ext2 = GetTypeExtension(streams.FType[1]);
  sep.SetMultiPage(run_.m_nMultiPage, streams.Multi1, streams.Multi2);
  sep.SetPageCounters(&run_.m_nPageCounter[0], &run_.m_nPageCounter[1], &run_.m_nPageCounter[2]);
  sep.SetRootFolder(run_.m_csOutputFolder);
  if (run_.m_nMultiStream != 0) {
    sep.SetFileNameParts(run_.m_csFileTitle.c_str(), run_.m_csExt.c_str(), ext1.c_str(), ext2.c_str());
    sep.m_bEachCall = streams.Use[1] == 0 ? 1 : 0;
    // Naming is advanced once before the first page, separately for each stream. With detection on
    // both streams advance; without it, Multi1 = 2 and Multi2 = 0 advances stream 1 alone.
    if (run_.m_nSepDetection != 0 || streams.Multi1 == 2) sep.Next(1, 1);
    if (run_.m_nSepDetection != 0 || streams.Multi2 == 2) sep.Next(1, 2);
  } else {
    sep.SetFileNameParts(run_.m_csFileTitle.c_str(), run_.m_csExt.c_str(), run_.m_csExt.c_str(),
                         run_.m_csExt.c_str());
    // A job advances the name here for each nonzero multi-page mode, while a batch from the dialog
    // with mode 1 and no detection does not.
    if (run_.m_nSepDetection != 0 || run_.m_nMultiPage == 2 || (run_.m_nJobRun != 0 && run_.m_nMultiPage != 0))
      sep.Next(1, 0);
  }
  sep.m_nCreateDir = run_.m_nSepCreateDir;
  sep.m_nSeparateAlways = run_.m_nSepAlways;
  return session_.InitFolderSizeCheck();
}

// Must also run when a batch ends before its first pass, because BeginScanBatch has already left
// the idle state.
void CScanCommands::EndScanBatch() {
  WriteAppLog("EndScanBatch Start ");
  ResetMultiStream();
  VorPixDrvSend(&g_ScannerDriver, PIXMSG_DRVSTOP, 0, 0);
  // A job has loaded its own scanner settings file, so the tags are loaded again here. The test
  // has to come before the job flag is cleared below.
  if (run_.m_nJobRun != 0 || run_.m_nMultiStream != 0) {
    LoadScannerTags({}, false);
    RefreshScannerStatus(session_.m_StatusTexts);
  }
  run_.m_nJobRun = 0;
  SetState(kScanIdle);
  g_SafeFileReplace1.End(true);
  g_SafeFileReplace2.End(true);
  WriteAppLog("EndScanBatch End ");
}

// The lighter counterpart of EndScanBatch: it sends no stop to the driver, reloads no tags and
// leaves the two file replacers alone, which the one-page scan does not use here.
void CScanCommands::EndScanPage() {
  WriteAppLog("EndScanPage Start ");
  ResetMultiStream();
  RefreshScannerStatus(session_.m_StatusTexts);
  run_.m_nJobRun = 0;
  SetState(kScanIdle);
  WriteAppLog("EndScanPage End ");
}

// ---- batch scan to files ----------------------------------------------------------------

void CScanCommands::ReadBatchSettings(const BatchFileChoice& choice) {
  // Turns the dialog's answer and the stored profile into the run's settings; ReadJobSettings
  // fills the same fields from a job file, so a setting added to one usually belongs in the other.
  run_.m_csOutputFolder = GetFileDirectory(choice.path);
  std::string ext = GetFileExtension(choice.path);
  std::string path = choice.path;
  // The dialog's filter index counts from 1 and the file types from 0: a stored format of 2 is
  // offered as filter 3 and comes back here as type 2.
  const std::string typeExt = GetTypeExtension(choice.filterIndex - 1);
  // The chosen type wins over a typed extension, and its extension is appended, not swapped in.
  // With type extension tif, scan.abc becomes scan.abc.tif and the title keeps scan.abc, while
  // scan.TIF stays as typed.
  if (!vd::platform::EqualsIgnoreCase(ext, typeExt)) {
    ext = typeExt;
    path += "." + ext;
  }
  run_.m_csExt = ext;
  run_.m_csFileTitle = RemoveFileExtension(GetFileNameFromPath(path));
  vd::platform::WriteProfileString("General", "ScanBatch_Title", run_.m_csFileTitle);
  vd::platform::WriteProfileString("General", "ScanBatch_Dir", run_.m_csOutputFolder);
  vd::platform::WriteProfileInt("General", "ScanBatch_Fmt", choice.filterIndex - 1);

  run_.m_nMultiStream = Profile("MultiStream", 0) != 0 && IsSupportedMultiStream() ? 1 : 0;
  run_.m_nMultiPage = Profile("MultiPage", 1);
  run_.m_nPagesPerFile = Profile("PagesPerFile", 2);
  // Has to precede the schema flags below, which take effect only when each page gets its own
  // file.
  if (!IsMultiPageFileType(run_.m_csExt)) run_.m_nMultiPage = 0;

  // Bit 1 asks for the barcode in the file name, bit 2 for recognized text and bit 4 for the
  // imprint. Flags of 5 with multi-page mode 0 switch on barcode and imprint; with a nonzero mode
  // none of the three is used.
  const int flags = Profile("SCHEMAFLAG", 0);
  const bool single = run_.m_nMultiPage == 0;
  const bool barcodeInName = (flags & 0x01) != 0 && single;
  session_.m_Barcode.SetNeed(barcodeInName ? 1 : 0);
  session_.m_nOcrForNaming = (flags & 0x02) != 0 && single ? 1 : 0;
  session_.m_Ocr.SetSchemaFlag(session_.m_nOcrForNaming);
  session_.m_Ocr.SetOcrFlag(Profile("OCREnable", 0));
  session_.m_Imprint.SetNeed((flags & 0x04) != 0 && single ? 1 : 0);
  TellLogsWhatTheScannerReports(session_, barcodeInName);
  run_.m_nSepDetection = DetectionOfChoice(Profile("DetectJobsep", 0));
  run_.m_nJpegQuality = Profile("JPEG_Value", 75);
  run_.m_nPdfJpeg = IsPdfJpegEnabled() ? 1 : 0;
  LoadPdfScanSettings(session_.m_nPdfDocType, session_.m_nPdfOcrLanguage);

  run_.m_NamingSchema.SetMultiStream(static_cast<uint8_t>(run_.m_nMultiStream));
  run_.m_NamingSchema.Load(0);
  run_.m_NamingSchema.SetOptions(run_.m_nMultiPage, vd::platform::GetProfileInt("MultiStream", "MultiPage_1", 0),
                                 vd::platform::GetProfileInt("MultiStream", "MultiPage_2", 0));
  run_.m_NamingSchema.SetUniqueNumber(Profile("BatchSeparateItemValue", 0) == kSeparationByBarcode ? 1 : 0);

  m_nRotateOn = Profile("Rotate", 0);
  m_nRotateType = Profile("KAITEN_TYPE", 0);
  m_nSplitOn = Profile("Bunkatsu", 0);
  // Stored values below 2 become 1 and others 0, the form MapOutputSubMode expects. With splitting
  // on, the default of 2 gives 0 here and sub-mode 2 there; a stored 1 gives 1 and sub-mode 1.
  m_nSplitValue = Profile("BUNKATSU_TATE", 2) < 2 ? 1 : 0;

  run_.m_nSepMode = Profile("BatchSeparateItemValue", 0);
  if (run_.m_nSepMode == kSeparationByBarcode) {
    SetBarcodeMode(1);
    session_.m_Barcode.SetDriverBarcode(1);
  }
  run_.m_nSepCreateDir = Profile("BarcodeSepSet_CreateDir", 0);
  run_.m_nSepAlways = Profile("BarcodeSepSet_SeparateAlways", 0);
}

// Both ways of starting a batch ask this before the open document is closed. On trouble the user
// has been told by the time it returns false, so callers just leave.
bool CScanCommands::OutputFolderUsable() {
  // A killed run's staging files there are no pages: they go before the
  // folder's room is measured.
  if (const int left = vd::platform::RemoveAbandonedStagingFiles(); left > 0)
    WriteAppLogD("OnScanBatch: staging files of ended runs removed: %d", left);
  const FolderTrouble trouble = CheckOutputFolder(run_.m_csOutputFolder);
  if (trouble == FolderTrouble::kNone) return true;
  WriteAppLogSD("OnScanBatch: output folder %s unusable (%d)", run_.m_csOutputFolder.c_str(),
                static_cast<long>(trouble));
  AppMessageBox(nullptr, FolderTroubleMessage(trouble, run_.m_csOutputFolder), false);
  return false;
}

// Returns false without a job file, when the job cannot be read or when its folder is unusable.
// The folder is checked before the scanner tags are loaded, so a refused job leaves those tags
// alone.
bool CScanCommands::ReadJobSettings() {
  ScanFileSetting job;
  if (jobs_ == nullptr) return false;
  jobs_->SetJobNo(app_.m_nJobNo);
  if (jobs_->ReadSettingFile(job) < 0) return false;
  run_.m_csOutputFolder = GetFileDirectory(job.FileName);
  run_.m_csFileTitle = RemoveFileExtension(GetFileNameFromPath(job.FileName));
  run_.m_csExt = GetExtensionByType(job.FileFormatIndex);
  if (!OutputFolderUsable()) return false;
  LoadScannerTags(job.ScannerSettingFile, true);
  run_.m_nMultiStream = job.MultiStream.Enable != 0 && IsSupportedMultiStream() ? 1 : 0;
  run_.m_nMultiPage = job.MultiPage;
  run_.m_nPagesPerFile = job.PagesPerFile;
  if (!IsMultiPageFileType(run_.m_csExt)) run_.m_nMultiPage = 0;

  const int flags = job.Schema.dwFlag & 0xFF;
  const bool single = run_.m_nMultiPage == 0;
  bool barcodeInName = (flags & kSchemaBarcode) != 0 && single;
  bool imprintInName = (flags & kSchemaImprint) != 0 && single;
  if (run_.m_nMultiStream != 0) {
    // Either stream's schema, unless both streams go into multi-page files.
    const int both = (job.MultiStream.Schema1.dwFlag | job.MultiStream.Schema2.dwFlag) & 0xFF;
    // With two streams this replaces the single-stream answer. If Schema1 asks for the barcode,
    // Multi1 is 1 and Multi2 is 0, the barcode is still needed, because the second stream writes a
    // file per page.
    const bool bothMultiPage = job.MultiStream.Multi1 != 0 && job.MultiStream.Multi2 != 0;
    barcodeInName = (both & kSchemaBarcode) != 0 && !bothMultiPage;
    imprintInName = (both & kSchemaImprint) != 0 && !bothMultiPage;
  }
  session_.m_Barcode.SetNeed(barcodeInName ? 1 : 0);
  session_.m_nOcrForNaming = (flags & kSchemaOcr) != 0 && single ? 1 : 0;
  session_.m_Ocr.SetSchemaFlag(session_.m_nOcrForNaming);
  session_.m_Ocr.SetOcrFlag(Profile("OCREnable", 0));
  session_.m_Imprint.SetNeed(imprintInName ? 1 : 0);
  TellLogsWhatTheScannerReports(session_, barcodeInName);
  run_.m_nJpegQuality = job.Jpeg.Quality;
  run_.m_nPdfJpeg = job.Pdf.JpegTrans;
  run_.m_nSepDetection = DetectionOfChoice(job.BatchIndex);

  run_.m_NamingSchema.SetMultiStream(static_cast<uint8_t>(run_.m_nMultiStream));
  run_.m_NamingSchema.SetJobFile(jobs_);
  run_.m_NamingSchema.Load(app_.m_nJobNo);
  run_.m_NamingSchema.SetOptions(run_.m_nMultiPage, job.MultiStream.Multi1, job.MultiStream.Multi2);

  m_nRotateOn = job.Kaiten.Enable;
  m_nRotateType = job.Kaiten.Type;
  m_nSplitOn = job.Bunkatsu.Enable;
  m_nSplitValue = job.Bunkatsu.Type;

  run_.m_nSepMode = job.BatchSeparateItemValue;
  if (run_.m_nSepMode == kSeparationByBarcode) {
    SetBarcodeMode(1);
    session_.m_Barcode.SetDriverBarcode(1);
  }
  run_.m_NamingSchema.SetUniqueNumber(run_.m_nSepMode == kSeparationByBarcode ? 1 : 0);
  run_.m_nSepCreateDir = job.BarcodeSep.CreateDir;
  run_.m_nSepAlways = job.BarcodeSep.SeparateAlways;
  return true;
}

// OnScanBatch drops the return value and learns of a failure through the last scan error, so a
// path that fails here has to record one.
int CScanCommands::RunPipeline(int compression, int rotation, int split) {
  if (const PipelineProc pipeline = ChooseBatchPipeline(run_, compression, rotation, split))
    return pipeline(session_, compression, rotation, split);
  // No pipeline here can scan these settings: say so rather than scan wrongly.
  WriteAppLog("OnScanBatch: no pipeline for these settings");
  AppMessageBox(nullptr, KitFailureMessage(kTextScanNotCompleted, nullptr, PIX_ERR_UNSUPPORTED), false);
  run_.SetLastScanError(PIX_ERR_UNSUPPORTED);
  return -1;
}

// Returns true only if another pass may follow. After an error or a stop, the PDF pages scanned so
// far are still merged, and the merge result is ignored so that the first error stays the one
// reported. The replacers and temporary files are then left to EndScanBatch and the end of
// OnScanBatch.
bool CScanCommands::EndPass(bool pdfFile, int pdfMode, int pdfIndex) {
  if (run_.m_nLastScanError < 0 || session_.StopRequested()) {
    if (pdfFile) MergePdfPages(run_.m_szPdfTarget, run_.m_szPdfPages, pdfMode, pdfIndex);
    return false;
  }
  FreeOcrText();
  if (pdfFile) {
    // The merge comes before the temporary files are deleted below, and its failure becomes the
    // error of the run.
    if (const int merged = MergePdfPages(run_.m_szPdfTarget, run_.m_szPdfPages, pdfMode, pdfIndex); merged < 0) {
      run_.SetLastScanError(merged);
      return false;
    }
  }
  g_SafeFileReplace1.End(true);
  g_SafeFileReplace2.End(true);
  DeleteTempFiles();
  return true;
}

// Offers the current settings for another pass. Refusal, or having no dialogs, returns false with
// nothing changed.
bool CScanCommands::AskContinue(int mode) {
  if (dialogs_ == nullptr) return false;
  ContinueChoice c;
  c.splitOn = m_nSplitOn;
  c.splitValue = m_nSplitValue;
  c.rotationType = m_nRotateType;
  c.rotationOn = m_nRotateOn;
  c.separationMode = run_.m_nSepMode;
  c.separationFolders = run_.m_nSepCreateDir;
  c.separateAlways = run_.m_nSepAlways;
  c.barcodeSeparation = run_.m_nSepMode == kSeparationByBarcode && run_.m_nSepDetection != 0 ? 1 : 0;
  c.separationDetection = run_.m_nSepDetection;
  c.multiPage = run_.m_nMultiPage;
  c.noPerFileSplit = run_.m_nMultiPage != 2 ? 1 : 0;
  c.extension = run_.m_csExt;
  c.jpegQuality = run_.m_nJpegQuality;
  // A nonzero mode from the caller wins; otherwise the dialog gets 5 for two streams and 3 for
  // one.
  c.mode = mode != 0 ? mode : run_.m_nMultiStream != 0 ? 5 : 3;
  if (!dialogs_->AskContinue(c)) return false;
  // Only these answers are taken back. Output folder, extension and multi-page mode stay as the
  // run began, since the later passes continue the same document.
  m_nSplitOn = c.splitOn;
  m_nSplitValue = c.splitValue;
  m_nRotateType = c.rotationType;
  m_nRotateOn = c.rotationOn;
  run_.m_nSepDetection = c.separationDetection;
  run_.m_nJpegQuality = c.jpegQuality;
  run_.m_nSepMode = c.separationMode;
  run_.m_nSepCreateDir = c.separationFolders;
  run_.m_nSepAlways = c.separateAlways;
  TellLogsWhatTheScannerReports(session_, session_.m_Barcode.GetNeed() != 0);
  const bool barcode = run_.m_nSepMode == kSeparationByBarcode;
  if (barcode) {
    SetBarcodeMode(1);
    session_.m_Barcode.SetDriverBarcode(1);
  }
  // BeginScanBatch does not run again between passes, so the new separation choice is put straight
  // into the naming object, which is not reset.
  run_.m_SeparationNaming.SetMode(barcode ? 3 : 1, barcode ? 3 : 1);
  run_.m_SeparationNaming.m_nCreateDir = run_.m_nSepCreateDir;
  run_.m_SeparationNaming.m_nSeparateAlways = run_.m_nSepAlways;
  return true;
}

void CScanCommands::OnScanBatch() {
  WriteAppLog("OnScanBatch in");
  // Held in a local, so it is released on each return from this method.
  const std::shared_ptr<void> awake = KeepAwake();
  IPageEditGuard* edits = app_.EditGuard();
  // The job flag is cleared on the early exits so that the next batch command does not start as a
  // job. Pending edits must be saved or reverted first, because the document is about to close.
  if (app_.m_nScanState != kScanIdle || (edits && edits->SaveOrRevertEdits() < 0)) {
    run_.m_nJobRun = 0;
    return;
  }
  ForgetWriterFailure();
  if (ScanMaybeLoad() < 0) {
    run_.m_nJobRun = 0;
    return;
  }
  run_.m_nSepMode = 0;
  if (run_.m_nJobRun != 0) {
    if (!ReadJobSettings()) {
      run_.m_nJobRun = 0;
      return;
    }
  } else {
    BatchFileChoice choice;
    // Only the last file title is prefilled here; the last folder goes to the dialog as a separate
    // argument.
    choice.path = vd::platform::GetProfileString("General", "ScanBatch_Title", "");
    choice.filterIndex = Profile("ScanBatch_Fmt", 2) + 1;
    if (dialogs_ == nullptr ||
        !dialogs_->AskBatchFile(choice, vd::platform::GetProfileString("General", "ScanBatch_Dir", ""))) {
      return;
    }
    ReadBatchSettings(choice);
    if (!OutputFolderUsable()) return;
  }
  // The open document closes only now that the batch is to run: a cancelled
  // dialog, or settings that cannot be used, leave it as it was.
  BeginScanBatch(kScanIdle);
  RefreshScannerStatus(session_.m_StatusTexts);
  app_.HideBrightnessWindow();
  if (BeginScanBatch(kScanBatchToFiles) == 0) {
    EndScanBatch();
    return;
  }
  int compression = run_.GetCompression();
  int rotation = MapRotationMode(m_nRotateOn, m_nRotateType);
  int split = MapOutputSubMode(m_nSplitOn, m_nSplitValue);
  GetDetectPageType();
  g_SafeFileReplace1.Reset();
  g_SafeFileReplace2.Reset();
  for (;;) {
    // The counters run on from pass to pass, so this copy marks where the current pass began.
    run_.m_nPageCounterAtStart = run_.m_nPageCounter;
    // When barcodes separate the documents, the other detection is switched off by passing 0.
    SetCurrentDetectJobsep(run_.m_nSepMode == kSeparationByBarcode ? 0 : run_.m_nSepDetection);
    RefreshScannerStatus(session_.m_StatusTexts);
    // Image type and resolution are given to the naming schema only when each page gets its own
    // file, and again in each pass because the scanner settings may differ by then.
    if (run_.m_nMultiPage == 0) {
      run_.m_NamingSchema.SetImageTypeText(GetCurrentImageType());
      run_.m_NamingSchema.SetResolutionText(GetCurrentResolution(g_ScannerDriver));
    }
    RunPipeline(compression, rotation, split);
    // The multi-page PDF file still open gets the pages of this pass.
    if (!EndPass(IsPdfFile(run_.m_csExt) && run_.m_nMultiPage != 0 && run_.m_nMultiStream == 0)) break;
    // The question comes last, so the user is asked only if continuing is switched on and, for PDF
    // output, if appending is possible.
    if (app_.m_nScanContinue == 0 || (IsPdfFile(run_.m_csExt) && g_PdfAccess.CanAppend() == 0) || !AskContinue())
      break;
    // AskContinue may have changed rotation, split and JPEG quality, so the pipeline's three
    // arguments are worked out afresh.
    rotation = MapRotationMode(m_nRotateOn, m_nRotateType);
    split = MapOutputSubMode(m_nSplitOn, m_nSplitValue);
    compression = run_.GetCompression();
    GetDetectPageType();
  }
  app_.RefreshPageListState();
  ReleaseScanChain();
  // A writer failure the user has already been told about is not shown a second time.
  if (!WriterFailureTold(run_.m_nLastScanError)) ShowErrorCodeMessage(run_.m_nLastScanError);
  EndScanBatch();
  // Reached after a failed or stopped batch too, so the next start is saved however the passes
  // ended.
  run_.m_NamingSchema.SaveNextStart();
  // Pages whose files went with their folder left the list during the
  // batch: the strip and the page windows follow the list.
  if (const int listed = run_.PageList().GetCount(); listed < run_.m_nDocPageCount) {
    run_.m_nDocPageCount = listed;
    // Keeps the current page inside the shortened list: with page 9 current and 7 pages left it
    // becomes 6, and with an empty list it becomes 0.
    run_.m_nCurrentPage = std::clamp(run_.m_nCurrentPage, 0, std::max(listed - 1, 0));
    if (host_) host_->RefreshThumbnails(run_.m_nCurrentPage);
  }
  app_.m_nPageCount = run_.m_nDocPageCount;
  if (run_.m_nCurrentPage >= 0) app_.ShowPage(run_.m_nCurrentPage, false);
  DeleteTempFiles();
  WriteAppLog("OnScanBatch out");
}

// ---- one-page scan -------------------------------------------------------------------------

void CScanCommands::OnScanPage() {
  WriteAppLog("OnScanPage in");
  const std::shared_ptr<void> awake = KeepAwake();
  if (app_.m_nScanState != kScanIdle) return;
  if (IPageEditGuard* edits = app_.EditGuard()) {
    if (edits->SaveOrRevertEdits() < 0) return;
    edits->ResetLogUndo();
  }
  if (ScanMaybeLoad() < 0) return;
  GetDetectPageType();
  session_.m_Barcode.SetCorrectMark(0);
  session_.m_Ocr.SetCorrectMark(0);
  session_.m_Barcode.SetCompatible(session_.m_nCompatibleBarcodeLog);
  // The page goes to a temporary file, so nothing is needed for a file name; barcode, imprint and
  // recognized text matter only for the logs here.
  session_.m_Barcode.SetNeed(0);
  session_.m_Imprint.SetNeed(0);
  session_.m_nOcrForNaming = 0;
  session_.m_Ocr.SetSchemaFlag(0);
  session_.m_Ocr.SetOcrFlag(Profile("OCREnable", 0));
  session_.m_Barcode.SetDriverBarcode(GetBarcodeTag(g_ScannerDriver) != 0 ? 1 : 0);
  session_.m_Imprint.SetDriverImprint(IsImprinterActive(g_ScannerDriver) ? 1 : 0);
  constexpr int kTextBarcodeLog = 815, kTextOcrLog = 816;
  // Both log files are tried before ResetDocument, so a log that cannot be opened leaves the open
  // document in place.
  if (session_.m_Ocr.IsEnable() && session_.m_Ocr.CheckFile() < 0) {
    WriteAppLog(" ScanPage(): OCRログファイルが開けません ");
    AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextOcrLog), false);
    return;
  }
  if (session_.m_Barcode.IsEnable() && session_.m_Barcode.CheckFile() < 0) {
    WriteAppLog(" ScanPage(): バーコードログファイルが開けません ");
    AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextBarcodeLog), false);
    return;
  }
  ScanOptions options;
  // Read before the scan changes scanner tags; each exit from here on puts these options back, and
  // a new exit must do so as well.
  GetScanOptions(options);
  ResetDocument();
  CTempFileName temp(0);
  if (!temp.made()) {
    SetScanOptions(options);
    return;
  }
  const std::string name = temp.path();
  AddTempFile(name);
  app_.HideBrightnessWindow();

  run_.m_nDocPageCount = 0;
  run_.m_nCurrentPage = -1;
  session_.ClearStop();
  run_.SetLastScanError(0);
  run_.m_nPageCounter = {};
  run_.m_nReplaceSpan = -1;
  SetState(kScanOnePage);
  run_.m_nMultiPage = 0;
  run_.m_csOutputFolder = GetFileDirectory(name);
  run_.m_csExt = GetFileExtension(name);
  run_.m_csFileTitle = RemoveFileExtension(GetFileNameFromPath(name));
  run_.m_SeparationNaming.Reset();

  // Everything that fails below ends the one-page scan the same way.
  PIXM_PAGE page = nullptr;
  // Takes page by reference, so it frees whatever page holds at the moment of the call; page must
  // be null whenever it is not owned here. A code of 0 ends the scan without showing a message.
  const auto fail = [&](int shownCode) {
    ReleaseScanChain();
    EndScanPage();
    SetScanOptions(options);
    VorPixDrvLink(&g_ScannerDriver, nullptr);
    if (page != nullptr) VorPixmPageFree(page);
    if (shownCode != 0) ShowErrorCodeMessage(shownCode);
  };
  VorPixTagSetLong(&g_ScannerDriver, TAG_COMPRESSION, 0, 1);
  // Nothing is linked and no page exists yet, so this exit does by hand the little that is needed
  // instead of calling fail.
  if (VorPixDrvLoadInitPipe(nullptr, "ZERORURI", &g_OutputPipe, nullptr) < 0) {
    EndScanPage();
    SetScanOptions(options);
    return;
  }
  if (session_.m_Barcode.IsEnable()) {
    if (session_.m_Barcode.CheckFile() < 0 ||
        LoadBarcodeFilter(g_BarcodeFilter, &BarcodeResultCallback, &ImprintResultCallback,
                          session_.m_Barcode.GetDriverFlag() != 0) < 0) {
      fail(kErrFilterLoadFailed);
      return;
    }
    // With the barcode log on, the filter sits between driver and page sink and is told of the
    // sink by message; otherwise the driver feeds the sink directly. The output pipe is appended
    // after either arrangement.
    VorPixDrvLink(&g_ScannerDriver, &g_BarcodeFilter);
    VorPixDrvSend(&g_BarcodeFilter, PIXMSG_DRVLINKBARCODE, reinterpret_cast<intptr_t>(&g_PageSink), 0);
  } else {
    VorPixDrvLink(&g_ScannerDriver, &g_PageSink);
  }
  VorPixDrvAppend(&g_ScannerDriver, &g_OutputPipe);
  if (VorPixmPageNew(&page) < 0 || page == nullptr) {
    // Keeps fail from freeing a page that was not properly created.
    page = nullptr;
    fail(kErrNewPageFailed);
    return;
  }
  if (VorPixDrvInitialize(&g_PageSink, nullptr, page) < 0) {
    fail(0);
    return;
  }
  SetCurrentDetectJobsep(0);
  intptr_t scanType = 0, kind = 0;
  // A scan type of 4 is replaced by 3 and a nonzero scan kind by 0, each only if the tag can be
  // read; other values stay as they are.
  if (VorPixTagGetLong(&g_ScannerDriver, TAG_SCANTYPE, 0, &scanType) >= 0 && scanType == 4)
    VorPixTagSetLong(&g_ScannerDriver, TAG_SCANTYPE, 0, 3);
  if (VorPixTagGetLong(&g_ScannerDriver, TAG_SCANKIND, 0, &kind) >= 0 && kind != 0)
    VorPixTagSetLong(&g_ScannerDriver, TAG_SCANKIND, 0, 0);
  VorPixTagSetLong(&g_ScannerDriver, TAG_ZEL_BLANKSKIP, 0, 0);
  VorPixTagSetLong(&g_ScannerDriver, TAG_SCANAHEAD, 0, 0);
  VorPixTagSetAscii(&g_OutputPipe, TAG_OUTPUTNAME, name.c_str());
  VorPixTagSetLong(&g_OutputPipe, TAG_FILETYPE, 0, kFileTypeTiff);
  std::array<char, pipeline::kZoneBufferBytes> zone{};
  pix_status status = VorPixRunZone(&g_ScannerDriver, zone.data(), zone.size());
  // The page's file is finished before it is listed.
  status = CloseWriterFile(status, g_OutputPipe);
  if (status < 0) {
    run_.SetLastScanError(status);
    fail(0);
    return;
  }
  app_.RefreshPageListState();
  ReleaseScanChain();
  // Text recognition runs before the page is listed, so a failure here leaves the page list empty.
  if (const int ocr = ExcuteOCR(page, false); ocr < 0) {
    StopScanDriver();
    run_.SetLastScanError(ocr);
    fail(0);
    return;
  }
  if (session_.m_Ocr.IsEnable()) {
    const std::string* text = GetOcrText();
    // The text is copied before FreeOcrText releases the original, and having no text is passed on
    // as nullopt, not as an empty string.
    session_.m_Ocr.SetText(text ? std::optional<std::string>(*text) : std::nullopt);
    session_.m_Ocr.WriteLog(name);
    FreeOcrText();
    session_.m_Ocr.SetText(std::nullopt);
  }
  if (session_.m_Barcode.IsEnable()) session_.m_Barcode.WriteLog(name);
  run_.m_nCurrentPage = 0;
  // Uses the counter as the insert position, so it must come before the counter is set to 1 below.
  run_.PageList().InsertAt(run_.m_nPageCounter[0], name.c_str(), nullptr, nullptr);
  if (host_) {
    // The host takes over the page, and clearing the pointer prevents the free below. Without a
    // host the page is still owned here and is freed.
    host_->SetDocImageInfo(0, name, page, 0);
    page = nullptr;
    host_->RefreshThumbnails(0);
  }
  if (page != nullptr) VorPixmPageFree(page);
  run_.m_nPageCounter[0] = 1;
  run_.m_nDocPageCount = 1;
  app_.m_nPageCount = 1;
  EndScanPage();
  SetScanOptions(options);
  app_.ShowPage(run_.m_nCurrentPage, false);
  WriteAppLog("OnScanPage out");
}

}  // namespace vorta3

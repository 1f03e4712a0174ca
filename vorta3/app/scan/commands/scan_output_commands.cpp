/*
 * Runs the two commands that scan straight to a receiver: mail and printer. Both first prepare an
 * idle scanner, then fill the shared run and session objects with output folder, file name, paging
 * and naming options, and hand the scan to the pipeline of CScanCommands between BeginScanBatch
 * and EndScanBatch. For mail the settings come from a stored job or from the profile, passes may
 * follow one another, and the files in the page list are sent once the batch has ended. For print
 * one pass writes a temporary multi-page file while a callback sends the pages to the printer.
 * m_nJobRun tells job from profile.
 */
#include "vorta3/app/scan/commands/scan_output_commands.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/text_codec.h"
#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/app/scan/pipeline/batch_pipeline.h"
#include "vorta3/app/scan/step/status_texts.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/ocr/ocr_text.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/pages/app_folders.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/safe_file_replace.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3 {

namespace {

constexpr int kTextNoPrinter = 70;
constexpr int kTextPrintFailed = 870;
constexpr int kTextMailLimit = 275;
constexpr int kTextNoMailClient = 276;
// Passed to AskScanSettings, so that the question knows which of the two commands is asking.
constexpr int kSettingsForMail = 1;
constexpr int kSettingsForPrinter = 2;
constexpr int kContinueMailMode = 4;

int Profile(const char* key, int fallback) { return vd::platform::GetProfileInt("General", key, fallback); }

void ShowText(const std::string& text) { AppMessageBox(nullptr, text, false); }

// The temporary folder without its trailing "/".
std::string TempFolderName() {
  // The length test keeps a bare "/" whole; the fallback "/tmp/" becomes "/tmp".
  std::string folder = GetTempFolder().value_or("/tmp/");
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The text-in-name flags of a naming schema's low byte, each only for one
// page per file.
void ApplyNameTextFlags(CScanSession& session, int flags, bool single) {
  // Three bits are looked at: 0x01 barcode, 0x02 recognised text, 0x04 imprint. With flags 0x05
  // and one page per file, barcode and imprint are needed and OCR is not; with a multi-page file
  // the same flags switch all three off. The values are written in either case, so nothing stays
  // on from an earlier scan.
  const bool barcodeInName = (flags & 0x01) != 0 && single;
  session.m_Barcode.SetNeed(barcodeInName ? 1 : 0);
  session.m_nOcrForNaming = (flags & 0x02) != 0 && single ? 1 : 0;
  session.m_Ocr.SetSchemaFlag(session.m_nOcrForNaming);
  session.m_Imprint.SetNeed((flags & 0x04) != 0 && single ? 1 : 0);
  TellLogsWhatTheScannerReports(session, barcodeInName);
}

}  // namespace

// The references are kept, so the six objects must outlive this one. question_ is not set here;
// both users of it treat null like a refused question.
CScanOutputCommands::CScanOutputCommands(CVorta3App& app, CScanRun& run, CScanSession& session,
                                         CScanCommands& commands, print::IPagePrinter& printer,
                                         mail::CMailSender& mail)
    : app_(app), run_(run), session_(session), commands_(commands), printer_(printer), mail_(mail) {}

bool CScanOutputCommands::Handles(int command) const { return command == ID_SCAN_MAIL || command == ID_SCAN_PRINT; }

bool CScanOutputCommands::IsCommandEnabled(int command) const {
  return Handles(command) && IsEnabledWhenIdle(app_.m_nScanState);
}

// The enabled test doubles as the guard: a foreign command, or one that arrives while a scan is
// running, does nothing.
void CScanOutputCommands::OnCommand(int command) {
  if (!IsCommandEnabled(command)) return;
  if (command == ID_SCAN_MAIL) OnScanMail();
  if (command == ID_SCAN_PRINT) OnScanPrint();
}

// ---- scan to mail ------------------------------------------------------------------

bool CScanOutputCommands::ReadMailJob() {
  // Both failure returns come before the first change to run_, so a job that cannot be read leaves
  // the run values as they were.
  ScanCommonSetting job;
  CJobFile* jobs = commands_.JobFile();
  if (jobs == nullptr) return false;
  jobs->SetJobNo(app_.m_nJobNo);
  if (jobs->ReadSettingCommon(job) < 0) return false;
  run_.m_csOutputFolder = TempFolderName();
  run_.m_csFileTitle = RemoveFileExtension(GetFileNameFromPath(job.Mail.FileName));
  run_.m_csExt = GetExtensionByType(job.Mail.FileFormatIndex);
  // run_ is shared with the other scan commands, so separation and, further down, multi-stream are
  // cleared explicitly; otherwise values of an earlier scan would apply to the mail.
  run_.m_nSepDetection = 0;
  run_.m_SeparationNaming.Reset();
  // The job's multi-page wish counts only where the file type can hold several pages. The result
  // also decides, two lines on, whether texts may go into the file name.
  run_.m_nMultiPage = IsMultiPageFileType(run_.m_csExt) ? job.MultiPage : 0;
  run_.m_nPagesPerFile = job.PagesPerFile;
  ApplyNameTextFlags(session_, job.Schema.dwFlag & 0xFF, run_.m_nMultiPage == 0);
  session_.m_Ocr.SetOcrFlag(Profile("OCREnable", 0));
  run_.m_nJpegQuality = job.Mail.Jpeg.Quality;
  run_.m_nPdfJpeg = job.Mail.Pdf.JpegTrans;
  LoadScannerTags(job.ScannerSettingFile, true);
  run_.m_nMultiStream = 0;
  run_.m_NamingSchema.SetMultiStream(0);
  // The schema is given the job file before Load is called with the job number; the profile path
  // loads number 0 instead.
  run_.m_NamingSchema.SetJobFile(jobs);
  run_.m_NamingSchema.Load(app_.m_nJobNo);
  run_.m_NamingSchema.SetOptions(run_.m_nMultiPage, -1, -1);
  commands_.m_nRotateOn = job.Kaiten.Enable;
  commands_.m_nRotateType = job.Kaiten.Type;
  commands_.m_nSplitOn = job.Bunkatsu.Enable;
  commands_.m_nSplitValue = job.Bunkatsu.Type;
  run_.m_nSepCreateDir = 0;
  run_.m_nSepAlways = 0;
  run_.m_nSepMode = 0;
  return true;
}

// The user is asked first and the profile read afterwards, so choices the question stores there
// are picked up. A refusal returns before run_ is touched.
bool CScanOutputCommands::ReadMailProfile() {
  if (question_ == nullptr || !question_->AskScanSettings(kSettingsForMail)) return false;
  run_.m_nJpegQuality = Profile("JPEG_Value", 75);
  commands_.m_nRotateOn = Profile("Rotate", 0);
  commands_.m_nRotateType = Profile("KAITEN_TYPE", 0);
  commands_.m_nSplitOn = Profile("Bunkatsu", 0);
  // Stored values 0 and 1 give split value 1, everything from 2 up gives 0; the default 2
  // therefore gives 0.
  commands_.m_nSplitValue = Profile("BUNKATSU_TATE", 2) < 2 ? 1 : 0;

  run_.m_csOutputFolder = TempFolderName();
  std::string name = vd::platform::GetProfileString("General", "ScanMail_Fil", "sample.pdf");
  std::string ext = GetFileExtension(name);
  const std::string typeExt = GetTypeExtension(Profile("ScanMail_Fmt", 2));
  // The file type wins over the extension in the stored name. The right extension is appended, not
  // swapped: "scan.pdf" with type "tif" becomes "scan.pdf.tif", whose title is then "scan.pdf". A
  // difference in case alone changes nothing.
  if (!vd::platform::EqualsIgnoreCase(ext, typeExt)) {
    ext = typeExt;
    name += "." + ext;
  }
  run_.m_csExt = ext;
  run_.m_csFileTitle = RemoveFileExtension(name);

  run_.m_nMultiPage = IsMultiPageFileType(ext) ? Profile("MultiPage", 1) : 0;
  run_.m_nPagesPerFile = Profile("PagesPerFile", 2);
  run_.m_nMultiStream = 0;
  ApplyNameTextFlags(session_, Profile("SCHEMAFLAG", 0), run_.m_nMultiPage == 0);
  session_.m_Ocr.SetOcrFlag(Profile("OCREnable", 0));
  run_.m_nPdfJpeg = IsPdfJpegEnabled() ? 1 : 0;
  run_.m_nSepDetection = 0;
  run_.m_SeparationNaming.Reset();
  LoadPdfScanSettings(session_.m_nPdfDocType, session_.m_nPdfOcrLanguage);
  run_.m_NamingSchema.SetMultiStream(0);
  run_.m_NamingSchema.Load(0);
  run_.m_NamingSchema.SetOptions(run_.m_nMultiPage, -1, -1);
  run_.m_nSepCreateDir = 0;
  run_.m_nSepAlways = 0;
  run_.m_nSepMode = 0;
  return true;
}

// The page that reached the limit leaves its file and the page list.
void CScanOutputCommands::RemovePageOverTheLimit() {
  CPageManager& pages = run_.PageList();
  const int last = pages.GetCount() - 1;
  if (last < 0) return;
  // List entries of multi-page files carry a page number, as in "doc.tif(3)". ExtractPageNumber
  // separates it from the name, which is what DeleteLastPage gets; the number itself is not used.
  std::string file = pages.GetFileName(last);
  int page = 0;
  ExtractPageNumber(file, page);
  if (DeleteLastPage(file) < 0) {
    // The page could not be taken out of its file: mailing that file would
    // send more than the limit allows, so it stays listed and is not hidden.
    WriteAppLog("OnScanMail: the last page could not be removed");
    return;
  }
  // Done only after the file has lost its page, so that list and file keep agreeing. The
  // document's page count follows the list.
  pages.RemoveAt(last);
  run_.m_nDocPageCount = pages.GetCount();
}

bool CScanOutputCommands::PrepareIdleScan() {
  // The edited page files are kept or reverted before the new document.
  IPageEditGuard* edits = app_.EditGuard();
  // The idle test stands first, so the user is not asked about edits while a scan is running. A
  // negative answer from the guard gives up the command.
  if (app_.m_nScanState == kScanIdle && !(edits && edits->SaveOrRevertEdits() < 0)) {
    commands_.BeginScanBatch(kScanIdle);
    if (ScanMaybeLoad() >= 0) return true;
  }
  // Without this the next command would still take itself for a job run.
  run_.m_nJobRun = 0;
  return false;
}

void CScanOutputCommands::OnScanMail() {
  WriteAppLog("OnScanMail in");
  const std::shared_ptr<void> awake = app_.KeepAwake();
  if (!PrepareIdleScan()) return;
  // Checked before the settings are read, so nobody answers the settings question for a mail that
  // cannot be sent.
  if (mail::CheckMailClient(mail_) < 0) {
    ShowText(GetLocalize().GetMessageText(kTextNoMailClient));
    run_.m_nJobRun = 0;
    return;
  }
  if (!(run_.m_nJobRun != 0 ? ReadMailJob() : ReadMailProfile())) {
    run_.m_nJobRun = 0;
    return;
  }
  // The page step watches the limit the program read at start-up.
  run_.m_nScanMailMaxSize = app_.m_nScanMailMaxSize;
  RefreshScannerStatus(session_.m_StatusTexts);
  app_.HideBrightnessWindow();
  if (commands_.BeginScanBatch(kScanToMail) == 0) {
    commands_.EndScanBatch();
    return;
  }
  int compression = run_.GetCompression();
  int rotation = MapRotationMode(commands_.m_nRotateOn, commands_.m_nRotateType);
  int split = MapOutputSubMode(commands_.m_nSplitOn, commands_.m_nSplitValue);
  GetDetectPageType();
  g_SafeFileReplace1.Reset();
  g_SafeFileReplace2.Reset();
  // Keeps the pipeline's value only when EndPass ends the loop; the other way out sets it to 0.
  // Further down a negative value means no mail, unless the size limit was what ended the batch.
  int result = 0;
  for (;;) {
    SetCurrentDetectJobsep(0);
    RefreshScannerStatus(session_.m_StatusTexts);
    // With one file per page these texts can go into each name. They are fetched again for every
    // pass, as image type and resolution may differ from the pass before.
    if (run_.m_nMultiPage == 0) {
      run_.m_NamingSchema.SetImageTypeText(GetCurrentImageType());
      run_.m_NamingSchema.SetResolutionText(GetCurrentResolution(g_ScannerDriver));
    }
    result = commands_.RunPipeline(compression, rotation, split);
    // Pages of a multi-page PDF are merged after every pass, also after an
    // error or a stop.
    if (!commands_.EndPass(IsPdfFile(run_.m_csExt) && run_.m_nMultiPage != 0)) break;
    const bool canGoOn = !IsPdfFile(run_.m_csExt) || g_PdfAccess.CanAppend() != 0;
    // The order matters: the user is asked last, and only if continuing is switched on and the
    // output can take more pages. A PDF needs CanAppend for that, other types do not.
    if (app_.m_nScanContinue == 0 || !canGoOn || !commands_.AskContinue(kContinueMailMode)) {
      result = 0;  // the pages scanned so far are mailed
      break;
    }
    // Read again because the settings may have changed while the user was being asked.
    compression = run_.GetCompression();
    rotation = MapRotationMode(commands_.m_nRotateOn, commands_.m_nRotateType);
    split = MapOutputSubMode(commands_.m_nSplitOn, commands_.m_nSplitValue);
    GetDetectPageType();
  }
  app_.RefreshPageListState();
  ReleaseScanChain();
  // Taken before EndScanBatch, so the choice below does not depend on what the end of the batch
  // does to the stop request.
  const bool limitReached = run_.m_nStopRequest == kStopMailSizeReached;
  ShowErrorCodeMessage(run_.m_nLastScanError);
  commands_.EndScanBatch();
  run_.m_NamingSchema.SaveNextStart();
  app_.m_nPageCount = run_.m_nDocPageCount;
  if (limitReached) {
    // The message gets the limit in millions of bytes: 5000000 is shown as 5.
    ShowText(GetLocalize().FormatMessageText(kTextMailLimit, {app_.m_nScanMailMaxSize / 1000000}));
    RemovePageOverTheLimit();
  }
  std::vector<std::string> files;
  // Collected after the page over the limit is gone, so that it is not counted among the files to
  // mail. The files are registered as temporary even if no mail follows, since they were written
  // to the temporary folder.
  CollectPageFiles(run_.PageList(), files);
  AddTempFiles(files);
  if (result >= 0 || limitReached) {
    app_.m_bMailBusy = true;
    if (mail::SendMailWithFiles(files, mail_) < 0) WriteAppLog("OnScanMail: the mail program was not reached");
    app_.m_bMailBusy = false;
  }
  WriteAppLog("OnScanMail out");
}

// ---- scan to printer ---------------------------------------------------------------

void CScanOutputCommands::OnScanPrint() {
  WriteAppLog("OnScanPrint in");
  const std::shared_ptr<void> awake = app_.KeepAwake();
  if (!PrepareIdleScan()) return;
  if (app_.HasPrinterSelection() < 0) {
    ShowText(GetLocalize().GetMessageText(kTextNoPrinter));
    run_.m_nJobRun = 0;
    return;
  }
  // From the moment the name exists, every early return has to remove the file; those after
  // BeginScanBatch also have to end the batch.
  std::string temp;
  if (CTempFileName::MakeName(temp, 260, TempFolderName()) == 0) {
    run_.m_nJobRun = 0;
    return;
  }
  // Local copies of the program's printer choice. A job replaces them with its own printer, and
  // the program's selection stays untouched.
  PrinterBlob devMode = app_.m_hDevMode;
  PrinterBlob devNames = app_.m_hDevNames;
  if (run_.m_nJobRun != 0) {
    ScanCommonSetting job;
    CJobFile* jobs = commands_.JobFile();
    if (jobs == nullptr) {
      std::filesystem::remove(temp);
      return;
    }
    jobs->SetJobNo(app_.m_nJobNo);
    if (jobs->ReadSettingCommon(job) < 0) {
      run_.m_nJobRun = 0;
      std::filesystem::remove(temp);
      return;
    }
    LoadScannerTags(job.Print.ScannerSettingFile, true);
    devMode = job.Print.hDevMode;
    devNames = job.Print.hDevNames;
  } else {
    if (question_ == nullptr || !question_->AskScanSettings(kSettingsForPrinter)) {
      std::filesystem::remove(temp);
      return;
    }
    run_.m_nPdfJpeg = IsPdfJpegEnabled() ? 1 : 0;
  }
  // The temporary path is taken apart into folder, extension and title, the form in which the
  // pipeline expects its target.
  run_.m_csOutputFolder = GetFileDirectory(temp);
  run_.m_csExt = GetFileExtension(temp);
  run_.m_csFileTitle = RemoveFileExtension(GetFileNameFromPath(temp));
  // All pages go into the one temporary file, so texts read from a page have no place in the name
  // and are switched off below.
  run_.m_nMultiPage = 1;
  run_.m_nMultiStream = 0;
  run_.m_nSepDetection = 0;
  run_.m_SeparationNaming.Reset();
  run_.m_nJpegQuality = Profile("JPEG_Value", 75);
  ApplyNameTextFlags(session_, 0, false);
  session_.m_Ocr.SetOcrFlag(Profile("OCREnable", 0));
  run_.m_NamingSchema.SetMultiStream(0);
  run_.m_NamingSchema.Load(0);
  run_.m_NamingSchema.SetOptions(1, -1, -1);
  run_.m_nSepMode = 0;

  RefreshScannerStatus(session_.m_StatusTexts);
  app_.HideBrightnessWindow();
  if (commands_.BeginScanBatch(kScanToPrinter) == 0) {
    commands_.EndScanBatch();
    std::filesystem::remove(temp);
    return;
  }
  printer_.PrintPrePare(Profile("PrintFormat", 32786));
  if (printer_.PrintStartDoc(devMode, devNames, true) < 0) {
    // The document is closed even though its start failed, and before the batch ends.
    printer_.PrintEndDoc();
    commands_.EndScanBatch();
    std::filesystem::remove(temp);
    // Nothing was scanned: the user is told why, as for File > Print.
    ShowText(GetLocalize().GetMessageText(kTextPrintFailed));
    return;
  }
  // The callback holds this object, so it is installed just for the pipeline run and cleared right
  // after. A page that fails is logged and does not stop the scan; the outcome is judged from
  // PrintEndDoc.
  session_.m_StepPort.SetPrinter([this](PIXM_PAGE page) {
    if (printer_.PrintPage(page) < 0) WriteAppLog("OnScanPrint: a page was not printed");
  });
  const int compression = run_.GetCompression();
  GetDetectPageType();
  // Rotation and split are fixed values here; the settings used for mail are not consulted. There
  // is one pass and no question about continuing.
  commands_.RunPipeline(compression, 1, 0);
  session_.m_StepPort.SetPrinter({});
  // A print that failed on its own (not the scan before it, nor the user's
  // stop) is told: the pages scanned are in the page list, not on paper.
  if (printer_.PrintEndDoc() < 0 && run_.m_nLastScanError >= 0) {
    run_.SetLastScanError(-1);
    if (!printer_.Cancelled()) ShowText(GetLocalize().GetMessageText(kTextPrintFailed));
  }
  FreeOcrText();
  ReleaseScanChain();
  ShowErrorCodeMessage(run_.m_nLastScanError);
  commands_.EndScanBatch();
  app_.m_nPageCount = run_.m_nDocPageCount;
  // A negative index means there is no current page to show.
  if (run_.m_nCurrentPage >= 0) app_.ShowPage(run_.m_nCurrentPage, false);
  // Registered only now: starting the batch empties the temporary-file list.
  AddTempFile(temp);
  WriteAppLog("OnScanPrint out");
}

}  // namespace vorta3

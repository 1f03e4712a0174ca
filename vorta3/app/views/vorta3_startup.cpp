#include "vorta3/app/views/vorta3_startup.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "helpers/helpshow/app_paths.h"
#include "imagingkit/scanner/device_settings_view.h"
#include "platform/library_loader.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/staging_files.h"
#include "vorta3/app/print/print_commands.h"
#include "vorta3/app/print/print_ports_qt.h"
#include "vorta3/app/scan/commands/job_commands.h"
#include "vorta3/app/scan/commands/job_dialogs_qt.h"
#include "vorta3/app/scan/commands/scan_output_commands.h"
#include "vorta3/app/scan/commands/settings_dialogs_qt.h"
#include "vorta3/services/print/print_job.h"
#include "vorta3/app/dialogs/file_exists_view.h"
#include "vorta3/app/dialogs/password_input_dialog.h"
#include "vorta3/api/qt/vtapi_socket_watch.h"
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/edit/edit_dialogs_qt.h"
#include "vorta3/app/edit/pdf_edit_access.h"
#include "vorta3/app/scan/commands/scan_commands.h"
#include "vorta3/app/scan/commands/scan_dialogs_qt.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/app/shell/command_line.h"
#include "vorta3/app/shell/instance_channel.h"
#include "vorta3/app/shell/kit_startup.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/app/views/main_frame.h"
#include "vorta3/app/views/full_screen_commands.h"
#include "vorta3/app/views/review_scan_commands.h"
#include "vorta3/app/views/page_dialog_commands.h"
#include "vorta3/app/views/power_inhibit.h"
#include "vorta3/app/views/splash_window.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/ocr/ocr_text.h"
#include "vorta3/services/ocr/textlift_library.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pages/app_folders.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/settings/jobfile/job_file.h"
#include "vorta3/settings/jobfile/job_file_migration.h"

namespace vorta3 {
namespace {

// A still-image device started the program: the library that knows such
// devices names its data source. Nothing is chosen from it.
void AskDataSourceOfDevice(const std::string& device) {
  auto library = vd::platform::Library::Load("Devhook.dll");
  const auto get = library ? library->Function<int (*)(char*, const char*)>("GetStiTwainDSName") : nullptr;
  std::string name(1024, '\0');
  if (!get || get(name.data(), device.c_str()) == 0) name.clear();
  name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
  WriteAppLogSS("StiDevice %s data source %s", device.c_str(), name.c_str());
}

void PumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// A name relative to the folder this copy was started in, made whole: the
// running copy works in a folder of its own, and the edit commands compare
// the listed names with the whole names their dialogs give (kept as it is
// when the folder is gone).
std::vector<std::string> WholeNames(const std::vector<std::string>& names) {
  std::vector<std::string> whole;
  for (const std::string& name : names) {
    std::error_code error;
    const std::filesystem::path path = name.empty() ? std::filesystem::path() : std::filesystem::absolute(name, error);
    whole.push_back(name.empty() || error ? name : path.string());
  }
  return whole;
}

}  // namespace

struct KitRun {
  KitAppObjects objects;
  KitStartupServices services;
};

Vorta3Program::Vorta3Program() : m_app(std::make_unique<CVorta3App>()) {}

Vorta3Program::~Vorta3Program() {
  // The client goes first: nothing it asks may reach a half-closed program.
  m_apiWatch.reset();
  // The review scan uses the page edits and page dialogs below.
  if (m_frame && m_reviewScan) m_frame->RemoveCommandGroup(m_reviewScan.get());
  m_reviewScan.reset();
  if (m_frame) m_frame->SetScanCommands(nullptr);
  SetBarcodeSupportNotice({});
  if (m_frame) m_frame->SetBarcodeLog(nullptr);
  m_app->SetBrightnessHider({});
  if (m_frame) m_frame->SetEditCommands(nullptr);
  m_app->SetEditGuard(nullptr);
  if (m_frame && m_pageDialogs) m_frame->RemoveCommandGroup(m_pageDialogs.get());
  m_pageDialogs.reset();
  m_editCommands.reset();
  m_editDialogs.reset();
  m_pdfEdit.reset();
  if (m_frame && m_printCommands) m_frame->RemoveCommandGroup(m_printCommands.get());
  if (m_frame && m_scanOutput) m_frame->RemoveCommandGroup(m_scanOutput.get());
  if (m_frame && m_jobCommands) m_frame->RemoveCommandGroup(m_jobCommands.get());
  m_jobCommands.reset();
  m_jobDialogs.reset();
  if (m_frame && m_settingsCommands) m_frame->RemoveCommandGroup(m_settingsCommands.get());
  m_settingsCommands.reset();
  SetScannerChoice(nullptr);
  if (m_frame && m_fullScreen) m_frame->RemoveCommandGroup(m_fullScreen.get());
  m_fullScreen.reset();
  m_settingsDialogs.reset();
  m_scanOutput.reset();
  m_printCommands.reset();
  m_printPorts.reset();
  m_printer.reset();
  m_scanCommands.reset();
  m_scanSession.reset();
  m_scanRun.reset();
  g_PdfAccess.SetPrompt(nullptr);
  m_passwordPrompt.reset();
  m_frame.reset();
  m_scanDialogs.reset();
  m_jobs.reset();
  // A scanner list still being made is finished first: SANE must be done
  // with its backends before the process takes their libraries down.
  GetPxnScanner().WaitForEnumeration();
  if (m_kit) StopImagingKit(m_kit->objects, m_kit->services, m_bSecondInstance);
  g_PageManager.RemoveAll();
}

bool Vorta3Program::InitInstance(const std::vector<std::string>& args, int& exit_code) {
  exit_code = 0;
  // 1. The one running copy.
  const auto folder = InstanceFolder();
  if (!folder) {
    std::fprintf(stderr, "Vorta3: no private runtime folder\n");
    exit_code = 1;
    return false;
  }
  if (auto server = InstanceServer::Claim(*folder)) {
    m_instance = std::make_unique<InstanceServer>(std::move(*server));
  } else {
    const AppCommandLine line = ParseAppCommandLine(args);
    switch (HandOffToRunningInstance(*folder, WholeNames(line.files), line.requested_driver)) {
      case HandOffResult::kHandedOver:
        if (line.api_mode) {
          // A client started this copy to be its own server, but a copy runs
          // with the same runtime folder and holds the lock and the client
          // socket there: the client is told why nobody serves it.
          const std::string text = "Vorta3: another copy of the program runs with the runtime folder " + folder->string() +
                                   " and holds its client socket " VTAPI_SOCKET_NAME
                                   "; a client's own server cannot start beside it. Connect to the running copy "
                                   "(VtApiConnect), end it first, or give the client a runtime folder of its own "
                                   "(XDG_RUNTIME_DIR).";
          vd::platform::SetApplicationProfileName(kAppTitle);
          LoadAppLogLevel();
          WriteAppLogS("%s", text.c_str());
          std::fprintf(stderr, "%s\n", text.c_str());
          m_bSecondInstance = true;
          exit_code = 1;
          return false;
        }
        m_bSecondInstance = true;
        return false;
      case HandOffResult::kRunBeside: break;
      case HandOffResult::kUnreachable:
        std::fprintf(stderr, "Vorta3: another copy holds the lock but does not answer\n");
        m_bSecondInstance = true;
        exit_code = 1;
        return false;
    }
  }
  // 2 to 6. Settings, debug log, text table, command line, splash.
  vd::platform::SetApplicationProfileName(kAppTitle);
  LoadAppLogLevel();
  GetLocalize().InitLocalize();
  const AppCommandLine line = ParseAppCommandLine(args);
  WriteAppLogD("CommandLine arguments = %ld", static_cast<long>(args.size()));
  m_app->m_arrFiles = WholeNames(line.files);
  if (!line.sti_device.empty()) AskDataSourceOfDevice(line.sti_device);
  // The scanner list is made in the background while the window comes up;
  // the requested driver is checked against it when the list is there. A
  // client names its scanner or asks for the list: its server lists the
  // scanners only then, so that a client naming the kit's own scanner is not
  // kept waiting while SANE probes every backend of the machine.
  if (!line.api_mode) GetPxnScanner().StartEnumeration();
  if (!line.requested_driver.empty()) GetPxnScanner().RequestPxnLater(line.requested_driver);
  SetEventPump(&PumpEvents);

  // 8. The main frame, at its stored place.
  m_frame = std::make_unique<CMainFrame>(*m_app);
  m_frame->ApplyWindowPlacement(QString::fromStdString(vd::platform::GetProfileString("Settings", "WindowPos")));
  // A client process started the program over a socket pair: serve it, and
  // close when it ends. A number that is no such socket serves nobody.
  // Without one, the running program takes a client that connects to its
  // socket and sends WM_VTAPI_SET_HWND. Requests come in through the frame.
  {
    CMainFrame* frame = m_frame.get();
    const auto close = [frame] { frame->close(); };
    if (line.api_mode) {
      m_apiWatch = api::VtApiSocketWatch::Start(vd::platform::UniqueFd(static_cast<int>(line.api_client)), frame, close);
    } else if (const auto folder = InstanceFolder(); m_instance && folder) {
      m_apiWatch = api::VtApiSocketWatch::Listen(*folder / VTAPI_SOCKET_NAME, frame, close);
    }
    if (m_apiWatch) api::GetVtAPI().SetRequestEntry([frame](const api::VtRequest& r) { return frame->OnVtApiRequest(r); });
  }
  CSplashWindow::SetSplashEnabled(!api::GetVtAPI().IsAPIMode());
  CSplashWindow::ShowSplashWindow();
  if (m_instance) m_frame->ServeInstance(*m_instance);
  // 10, 11. Thumbnail strip and the window shown.
  if (vd::platform::GetProfileInt("General", "ThumbNail", 0) != 0) m_frame->ShowThumbnailBar();
  m_frame->show();
  // 12. The imaging kit.
  m_kit = std::make_unique<KitRun>();
  m_kit->services.requested_driver = [] { return std::string(GetPxnScanner().GetReqPxn()); };
  m_kit->services.scan_maybe_load = [] { return ScanMaybeLoad(); };
  m_kit->services.scan_maybe_unload = [] { return ScanMaybeUnload(); };
  m_kit->services.take_printer_defaults = [this] { LoadDefaultPrinterSelection(*m_app); };
  m_kit->services.free_printer_defaults = [this] {
    m_app->m_hDevMode.reset();
    m_app->m_hDevNames.reset();
  };
  m_kit->services.load_pdf_writer = [] {
    if (LoadLumbraModule() < 0) WriteAppLog("The PDF writer module could not be loaded");
  };
  m_kit->services.unload_pdf_writer = [] {
    LumbraDrvUnload();
    UnloadLumbraModule();
  };
  // The page dialogs (and their brightness tool) are gone before the kit
  // stops; the hook finds none left, or removes what is.
  m_kit->services.delete_brightness_dialog = [this] { m_pageDialogs.reset(); };
  m_kit->services.free_ocr_text = [] { FreeOcrText(); };
  m_kit->services.uninitialize_pdf_engine = [] { g_PdfAccess.Uninitialize(); };
  StartImagingKit(m_kit->objects, m_kit->services);
  // The scanners' own settings dialogs show in this program's windows.
  vd::scanner::InstallSettingsWindow();
  // 13 to 17. Temporary files, profile settings, page windows. What a run
  // that was killed left under reserved names beside the user's files goes.
  EmptyTempFileList();
  if (const int left = vd::platform::RemoveAbandonedStagingFiles(); left > 0)
    WriteAppLogD("Staging files of ended runs removed: %d", left);
  // The warning before more than one page window opens: at start for the
  // stored layout, and when a layout command adds windows.
  m_app->SetMultiWindowWarning([] { ShowWarningCheck(CWarningCheck()); });
  m_app->LoadProfileSettings();
  // A scanner with separation behaviour of its own, known by its name.
  GetPxnScanner().SetSpecialScanner(vd::platform::GetProfileString("General", "SpecialScanner", "").c_str());
  m_frame->SetPageWindowLayout(m_app->m_nRows, m_app->m_nColumns);
  m_frame->ActivatePageWindow(0);
  // The PDF engine: Folvex when it is installed and registered, else the
  // read-only Pagelift engine; the command line's PDF files are read through
  // it.
  InitPdfAccess();
  // The suite's helpers (the manual launcher) find the program through its
  // registration, which the program keeps as an installer would.
  if (!vd::helpshow::RegisterProgramWhenMissing(vd::platform::ProgramPath()))
    WriteAppLog("App Paths registration not written");
  m_passwordPrompt = std::make_unique<CQtPasswordPrompt>(m_frame.get());
  g_PdfAccess.SetPrompt(m_passwordPrompt.get());
  // A client's PDF passwords come with its session: nobody is asked.
  g_PdfAccess.SetPromptEnabled(!api::GetVtAPI().IsAPIMode());
  m_app->SetPdfAccess(&g_PdfAccess);
  // 18, 19. An empty page list, then the command line's files.
  g_PageManager.RemoveAll();
  m_app->m_nPageCount = 0;
  m_app->ClearDisplayedImage();
  m_app->OpenCommandLineFiles();
  // 21. Job files.
  MigrateJobs();
  // 23. The stored jobs in the tool bar.
  m_jobs = std::make_unique<CJobFile>();
  m_jobs->CheckNoTitle();
  m_frame->SetJobFile(m_jobs.get());
  m_frame->SetCurrentJob(m_app->m_nJobNo);
  // The recognition library, from the program's own folder; without it the
  // program runs and OCR fails where it is used.
  OcrLibrary().LoadOrSay();
  // The scan commands of the Scan menu.
  m_scanRun = std::make_unique<CScanRun>();
  m_scanSession = std::make_unique<CScanSession>(*m_app, *m_scanRun);
  m_scanRun->SetPdfAccess(&g_PdfAccess);
  m_scanCommands = std::make_unique<CScanCommands>(*m_app, *m_scanRun, *m_scanSession);
  m_scanDialogs = std::make_unique<CQtScanDialogs>(
      m_frame.get(), m_app.get(),
      [this](PrinterBlob& devMode, PrinterBlob& devNames) { return ChoosePrinterInDialog(m_frame.get(), devMode, devNames); });
  m_scanCommands->SetHost(m_frame.get());
  m_scanCommands->SetDialogs(m_scanDialogs.get());
  m_scanDialogs->SetJobRunning([this] { return m_scanRun->m_nJobRun != 0; });
  m_scanCommands->SetJobFile(m_jobs.get());
  m_app->SetKeepAwake([] { return std::static_pointer_cast<void>(std::make_shared<CKeepAwake>()); });
  m_frame->SetScanCommands(m_scanCommands.get());
  // Each scanner load tells whether the scanner reads barcodes; the main
  // window switches the barcode data log off when it does not.
  m_frame->SetBarcodeLog(&m_scanSession->m_Barcode);
  SetBarcodeSupportNotice([frame = m_frame.get()](bool supported) { frame->OnDataLogOff(supported ? 1 : 0); });
  // The page-edit commands work on the scan session's data logs.
  m_editCommands = std::make_unique<CEditCommands>(*m_app, m_scanSession->m_Barcode, m_scanSession->m_Ocr);
  m_pdfEdit = std::make_unique<CPdfEditAccess>(g_PdfAccess);
  m_editDialogs = std::make_unique<CQtEditDialogs>(m_frame.get(), *m_scanDialogs);
  m_editCommands->SetHost(m_frame.get());
  m_editCommands->SetPdf(m_pdfEdit.get());
  m_editCommands->SetDialogs(m_editDialogs.get());
  m_frame->SetEditCommands(m_editCommands.get());
  m_app->SetEditGuard(m_editCommands.get());
  m_pageDialogs = std::make_unique<CPageDialogCommands>(*m_app, *m_frame, &m_scanSession->m_Barcode,
                                                        &m_scanSession->m_Ocr, m_editCommands.get(), &g_PdfAccess);
  m_frame->AddCommandGroup(m_pageDialogs.get());
  // Scans and page edits put the brightness tool away before they start.
  m_app->SetBrightnessHider([this] {
    if (m_pageDialogs) m_pageDialogs->HideBrightnessTool();
  });
  // A thumbnail dropped on another page moves the page inside its file.
  m_frame->SetPageMover([edit = m_editCommands.get()](int from, int to, bool before) {
    edit->OnThumbnailDrop(from, to, before ? 1 : 0);
  });
  // Print, copy and the pointer modes.
  m_printer = std::make_unique<print::CPrintState>();
  m_printPorts = std::make_unique<CQtPrintPorts>(m_frame.get(), [this](const QCursor& cursor) {
    m_frame->SetPageViewCursor(cursor);
  });
  m_printCommands = std::make_unique<CPrintCommands>(*m_app, *m_printer, *m_printPorts);
  m_frame->AddCommandGroup(m_printCommands.get());
  m_printCommands->SetViewCursor();
  m_frame->SetPageMarkHandler([commands = m_printCommands.get()](const std::optional<PixRect>& area, bool click) {
    if (area)
      commands->SetMarkedArea(*area);
    else if (click)
      commands->OnPageClick();
    else
      commands->ClearMarkedArea();
  });
  // Scan to mail and scan to printer.
  m_scanOutput = std::make_unique<CScanOutputCommands>(*m_app, *m_scanRun, *m_scanSession, *m_scanCommands,
                                                       *m_printer, mail::MailSender());
  m_scanOutput->SetQuestion(m_scanDialogs.get());
  m_frame->AddCommandGroup(m_scanOutput.get());
  // The settings commands of the Scan and Settings menus.
  m_settingsDialogs = std::make_unique<CQtSettingsDialogs>(m_frame.get());
  m_settingsCommands = std::make_unique<CSettingsCommands>(*m_app, *m_scanSession, *m_settingsDialogs);
  m_frame->AddCommandGroup(m_settingsCommands.get());
  // With no scanner chosen yet, a command that needs one asks for it.
  SetScannerChoice([dialogs = m_settingsDialogs.get()](std::string& scanner) {
    const std::optional<std::string> chosen = dialogs->SelectScanner("");
    if (chosen) scanner = *chosen;
    return chosen.has_value();
  });
  // The stored jobs: the job tool, and Run Job through the scan commands.
  m_jobDialogs = std::make_unique<CQtJobDialogs>(m_frame.get(), [this](PrinterBlob& devMode, PrinterBlob& devNames) {
    return ChoosePrinterInDialog(m_frame.get(), devMode, devNames);
  });
  JobCommandHost jobHost;
  jobHost.chosenJob = [this] { return m_frame->GetCurrentJob(); };
  jobHost.showJobs = [this](int job) { m_frame->SetCurrentJob(job); };
  jobHost.postCommand = [this](int command) {
    QTimer::singleShot(0, m_frame.get(), [this, command] { m_frame->OnCommand(command); });
  };
  m_jobCommands = std::make_unique<CJobCommands>(*m_app, *m_scanRun, *m_jobs, *m_jobDialogs, std::move(jobHost));
  m_frame->AddCommandGroup(m_jobCommands.get());
  m_fullScreen = std::make_unique<CFullScreenCommands>(*m_frame, *m_app);
  m_frame->AddCommandGroup(m_fullScreen.get());
  // The review scan; Esc while it runs ends it.
  m_reviewScan = std::make_unique<CReviewScanCommands>(*m_frame, *m_app, *m_scanRun, *m_scanSession, *m_scanCommands,
                                                       *m_editCommands, *m_pageDialogs);
  m_frame->AddCommandGroup(m_reviewScan.get());
  m_fullScreen->SetReviewEscape([this] { m_reviewScan->OnEscape(); });
  // The frame may outlive the review scan commands on the way down.
  m_frame->SetReviewPaging(
      [this] {
        if (m_reviewScan) m_reviewScan->OnScanContinue();
      },
      [this] {
        if (m_reviewScan) m_reviewScan->OnPageBack();
      });
  // A client's batches run on the same scan machinery, with a run of their own.
  if (m_apiWatch) api::GetVtAPI().UseApplication(*m_app);
  // 24. The scanner the command line asks for, once the scanner list is made.
  m_frame->LoadRequestedScannerWhenListed();
  // The client learns the server is ready once start-up is done.
  if (m_apiWatch) api::GetVtAPI().NotifyReady(static_cast<int64_t>(m_frame->winId()), GetAppLogLevel());
  return true;
}

void Vorta3Program::MigrateJobs() {
  const auto userJobFile = GetJobFilePath();
  const auto userFolder = GetApplicationDataPath4Vorta();
  if (!userJobFile || !userFolder) return;
  JobMigrationPlaces places;
  places.userJobFile = *userJobFile;
  places.appJobFile = GetJobFilePathInAppFolder();
  places.userFolder = *userFolder;
  const auto slash = places.appJobFile.find_last_of('/');
  places.appFolder = slash == std::string::npos ? std::string() : places.appJobFile.substr(0, slash + 1);
  places.outputFolder = GetMyPicturePath().value_or(GetTempFolder().value_or(""));
  places.text = [](int id) { return std::string(GetLocalize().GetMessageText(id)); };
  if (MigrateJobFiles(places) < 0) WriteAppLog("Job-file migration failed");
}

}  // namespace vorta3

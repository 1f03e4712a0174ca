// The program's start-up and shut-down in their order: the one running copy,
// the settings, the text table, the command line, the main window, the
// imaging kit, the page windows, the command line's files, the job files and
// the scanner the command line asks for.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vorta3 {

class CJobFile;
class CPrintCommands;
class CScanOutputCommands;
class CQtSettingsDialogs;
class CSettingsCommands;
class CQtPrintPorts;
namespace print {
class CPrintState;
}
class CQtPasswordPrompt;
class CQtScanDialogs;
class CQtJobDialogs;
class CJobCommands;
class CEditCommands;
class CPageDialogCommands;
class CFullScreenCommands;
class CReviewScanCommands;
class CPdfEditAccess;
class CQtEditDialogs;
class CScanCommands;
class CScanRun;
class CScanSession;
class CMainFrame;
class CVorta3App;
class InstanceServer;
struct KitRun;
namespace api {
class VtApiSocketWatch;
}

class Vorta3Program {
 public:
  Vorta3Program();
  ~Vorta3Program();

  // false: this process ends now with `exit_code` (handed over, or failed).
  bool InitInstance(const std::vector<std::string>& args, int& exit_code);

  CVorta3App& app() { return *m_app; }
  CMainFrame* frame() { return m_frame.get(); }
  // The scan session with its data logs (null until start-up made it).
  CScanSession* session() { return m_scanSession.get(); }

 private:
  void MigrateJobs();

  std::unique_ptr<CVorta3App> m_app;
  std::unique_ptr<InstanceServer> m_instance;
  std::unique_ptr<KitRun> m_kit;
  std::unique_ptr<CJobFile> m_jobs;
  std::unique_ptr<CMainFrame> m_frame;
  // The scan run, its session, the scan commands and their questions.
  std::unique_ptr<CScanRun> m_scanRun;
  std::unique_ptr<CScanSession> m_scanSession;
  std::unique_ptr<CScanCommands> m_scanCommands;
  std::unique_ptr<CQtScanDialogs> m_scanDialogs;
  // The page-edit commands, their PDF port and their dialogs.
  std::unique_ptr<CEditCommands> m_editCommands;
  std::unique_ptr<CPdfEditAccess> m_pdfEdit;
  std::unique_ptr<CQtEditDialogs> m_editDialogs;
  // Go to page, image properties and the data-log correction.
  std::unique_ptr<CPageDialogCommands> m_pageDialogs;
  std::unique_ptr<CQtPasswordPrompt> m_passwordPrompt;
  // The client-API server's watch on its client, when a client started us.
  std::unique_ptr<api::VtApiSocketWatch> m_apiWatch;
  // Printing, the clipboard and the pointer modes.
  std::unique_ptr<print::CPrintState> m_printer;
  std::unique_ptr<CQtPrintPorts> m_printPorts;
  std::unique_ptr<CPrintCommands> m_printCommands;
  std::unique_ptr<CScanOutputCommands> m_scanOutput;
  std::unique_ptr<CQtSettingsDialogs> m_settingsDialogs;
  std::unique_ptr<CSettingsCommands> m_settingsCommands;
  // The job tool and Run Job.
  std::unique_ptr<CQtJobDialogs> m_jobDialogs;
  std::unique_ptr<CJobCommands> m_jobCommands;
  std::unique_ptr<CFullScreenCommands> m_fullScreen;
  std::unique_ptr<CReviewScanCommands> m_reviewScan;
  bool m_bSecondInstance = false;
};

}  // namespace vorta3

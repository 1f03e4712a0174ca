// The application object: the state every command reads (scan state, page
// count, page-window layout, first page shown), the showing of pages in the
// page windows with the navigation and layout commands, the opening of files
// into the page list, the profile settings and the kit's yield callbacks.
// It holds no widgets: the windows are reached through IPageWindowHost.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vorta3/app/shell/page_window_host.h"

namespace vorta3 {

class IPdfPageAccess;

inline constexpr const char* kAppTitle = "Vortadesk 3.0";

// The main window's title for a page whose file is `reference`: the file as
// the user knows it, then the program. A page with no file, or one still in
// its staging file ("~~$" names, reserved for what is not yet saved), is an
// untitled document and shows the program's name alone.
inline std::string MainTitle(std::string_view reference) {
  const std::size_t slash = reference.find_last_of('/');
  const std::string_view file = slash == std::string_view::npos ? reference : reference.substr(slash + 1);
  if (reference.empty() || file.starts_with("~~$")) return kAppTitle;
  return std::string(reference) + " - " + kAppTitle;
}

// Scan states.
inline constexpr int kScanIdle = 0;
inline constexpr int kScanReview = 5;

// The kit's cancel code, returned once per scan by the yield callbacks.
inline constexpr int kYieldCancel = -4526;

// Navigation and layout commands.
inline constexpr int ID_NEXT_PAGE = 32771;
inline constexpr int ID_PREV_PAGE = 32772;
inline constexpr int ID_GOTO_PAGE = 32773;
inline constexpr int ID_FIRST_PAGE = 32803;
inline constexpr int ID_LAST_PAGE = 32804;
inline constexpr int ID_VIEW_ONE = 32795;
inline constexpr int ID_VIEW_TWO = 32796;
inline constexpr int ID_VIEW_FOUR = 32797;

// What a new document needs of the page-edit commands: the question to keep
// or revert the edited page files (0 go on, -1 cancelled) and forgetting
// their undo state. The edit commands install themselves.
class IPageEditGuard {
 public:
  virtual ~IPageEditGuard() = default;
  virtual int SaveOrRevertEdits() = 0;
  // The page files' undo state; the logs' undo state.
  virtual void ResetPageUndo() = 0;
  virtual void ResetLogUndo() = 0;
  // The backups before a scan changes `file` (op code 2 append, 8 replace):
  // 0 go on, -1 stopped (the user was told).
  virtual int BeginPageEdit(int /*op*/, const std::string& /*file*/) { return -1; }
  // Whether pages may be scanned into the current page's file (engine
  // capability `mask` for a PDF).
  virtual bool CanScanIntoFile(int /*mask*/) const { return false; }
};

class CVorta3App {
 public:
  CVorta3App();
  ~CVorta3App();
  CVorta3App(const CVorta3App&) = delete;
  CVorta3App& operator=(const CVorta3App&) = delete;

  void SetHost(IPageWindowHost* host) { m_pHost = host; }
  // The PDF layer that counts the pages of PDF files (null: PDF files give no pages).
  void SetPdfAccess(IPdfPageAccess* access) { m_pPdfAccess = access; }
  void SetEditGuard(IPageEditGuard* guard) { m_pEditGuard = guard; }
  IPageEditGuard* EditGuard() const { return m_pEditGuard; }
  // Windows beside the page windows, installed by the program: the warning
  // shown before more than one page window opens, and the hiding of the
  // brightness and contrast window.
  void SetMultiWindowWarning(std::function<void()> warn) { m_warnMultiWindow = std::move(warn); }
  void SetBrightnessHider(std::function<void()> hide) { m_hideBrightness = std::move(hide); }
  // A scan or a page edit starts: the brightness window, when shown, goes,
  // as its page is about to change.
  void HideBrightnessWindow() const {
    if (m_hideBrightness) m_hideBrightness();
  }
  // Keeps the machine from sleeping while the returned token lives (the
  // program installs how; without that the token is empty). Every scan and
  // page-file command holds one while it runs.
  using KeepAwakeProc = std::function<std::shared_ptr<void>()>;
  void SetKeepAwake(KeepAwakeProc keepAwake) { m_keepAwake = std::move(keepAwake); }
  std::shared_ptr<void> KeepAwake() const { return m_keepAwake ? m_keepAwake() : nullptr; }

  // ---- state -------------------------------------------------------------------
  int m_nScanState = kScanIdle;
  int m_nPageCount = 0;
  int m_nRows = 1;
  int m_nColumns = 1;
  int m_nWindows = 1;
  int m_nFirstPage = 0;
  bool m_bStopRequest = false;
  bool m_bDirectedCancelToDriver = false;
  bool m_bReviewRunning = false;
  // Full-screen mode: no menu, bars or frame; pages on black.
  bool m_bFullScreen = false;
  bool IsFullScreen() const { return m_bFullScreen; }
  bool m_bClosing = false;
  bool m_bMailBusy = false;
  int m_nDuplexEnable = 0;
  int m_nScanContinue = 1;
  int m_nPrintFormat = 32786;
  int m_nMousePoint = 32815;
  int m_nJobNo = 1;
  int m_nScanMailMaxSize = 10000000;
  int m_nCompatibleBarcodeLog = 0;
  std::vector<std::string> m_arrFiles;  // from the command line
  // Permission words of the page list.
  int m_nCanPrint = 0;
  int m_nCanEditPages = 0;
  int m_nSingleEncryptedPdf = 0;
  int m_nEncryptedPdfFiles = 0;
  int m_nPdfFiles = 0;
  // The printer selection: the printer's settings blocks (device mode and
  // device names, as job files store them), set at start-up and by the
  // printer setup command.
  std::shared_ptr<const std::vector<std::uint8_t>> m_hDevMode;
  std::shared_ptr<const std::vector<std::uint8_t>> m_hDevNames;
  // -1 when either block of the printer selection is missing, else 0.
  int HasPrinterSelection() const {
    return m_hDevMode && !m_hDevMode->empty() && m_hDevNames && !m_hDevNames->empty() ? 0 : -1;
  }

  // Every scan command moves the scan state through here, so the windows
  // learn when a scan starts and ends.
  void SetScanState(int state);

  // ---- page windows and navigation ----------------------------------------------
  void ShowPage(int n, bool keepGroup);
  int LoadPageIntoWindow(int window, int index);
  void ClearDisplayedImage();
  void GoToPage(int page);
  // Whether a command is enabled now (its update handler) and running it.
  bool IsCommandEnabled(int command) const;
  void OnCommand(int command);
  // The current page: the group's first page plus the active window.
  int GetCurrentPageIndex() const;

  // ---- files into the page list ---------------------------------------------------
  // Pages the file added to the page list (0 or less: none).
  int AddFilePages(const std::string& name);
  // The same; a file that adds nothing is told with text 65, unless its
  // refusal was told already naming it (a PDF file of another program).
  int AddFilePagesOrTell(const std::string& name);
  // Dropped files and files handed over by a second copy; refused (false)
  // while a scan runs, since the scan's page indexes assume a steady list.
  bool AddFilesToPageList(const std::vector<std::string>& files);
  // The command line's files at start-up: files without pages are skipped
  // silently, page 0 is shown.
  void OpenCommandLineFiles();
  void RefreshPageListState();

  // ---- settings and callbacks ------------------------------------------------------
  void LoadProfileSettings();
  void SaveProfileSettings(bool thumbnailVisible, const std::string& windowPos);
  int Yield(const char* name);

 private:
  IPageWindowHost* m_pHost = nullptr;
  IPdfPageAccess* m_pPdfAccess = nullptr;
  IPageEditGuard* m_pEditGuard = nullptr;
  std::function<void()> m_warnMultiWindow, m_hideBrightness;
  KeepAwakeProc m_keepAwake;
  void SetLayout(int rows, int columns);
};

// The one application object of the run (null outside its life).
CVorta3App* CurrentApp();

// The message for a page or file that could not be opened, naming it.
std::string PageNotLoadedText(std::string_view reference);

// The kit's yield callbacks: pump the user interface (through the pump the
// program installs) and pass the stop request on to the kit once per scan.
int VortaYield();
int VortaYieldEx();
using EventPump = void (*)();
void SetEventPump(EventPump pump);

}  // namespace vorta3

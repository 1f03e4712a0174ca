// The main window: menus, tool bar and status bar built from the localised
// text table, the page area with its one, two or four page windows, the
// thumbnail strip, the keyboard tables, dropped files, the refusal to close
// while a scan runs, and the running copy's side of the single instance.
#pragma once

#include <QCursor>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "imagingkit/pixm_paint.h"
#include "vorta3/app/shell/command_group.h"
#include "vorta3/app/shell/instance_channel.h"
#include "vorta3/app/shell/page_window_host.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/app/views/power_inhibit.h"

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QListView;
class QMdiArea;
class QShortcut;

namespace vorta3 {

class CJobFile;
class CChildFrame;
class CDataLogFile;
class CThumbnailDialog;
class IThumbnailHost;

inline constexpr int kAppTextClosingWhileScanning = 287;
inline constexpr int kAppTextClosingWhileMailing = 590;
inline constexpr int kAppTextShutdownWhileScanning = 375;

class CScanCommands;
class CEditCommands;
namespace api {
struct VtRequest;
}

class CMainFrame : public QMainWindow, public IPageWindowHost, public RunningInstanceHandler {
  Q_OBJECT
 public:
  explicit CMainFrame(CVorta3App& app);
  ~CMainFrame() override;

  // ---- page windows ------------------------------------------------------------
  void SetDocImageInfo(int window, const std::string& reference, PIXM_PAGE page, int index) override;
  void ReleasePage(int window) override;
  void ActivatePageWindow(int window) override;
  int GetActiveWindowIndex() const override;
  void SetMainTitle(const std::string& title) override;
  void SetPageWindowLayout(int rows, int columns) override;
  void SetThumbnailSelection(int item) override;
  void RefreshThumbnails(int current) override;
  void SetThumbnailPage(const std::string& reference, PIXM_PAGE page) override;
  void SetWaitCursor(bool on) override;
  void PostScanContinue() override;
  void ReviewPageBack() override;
  void OnScanStateChanged(int state) override;
  const CShutdownBlock& ShutdownBlock() const { return m_shutdownBlock; }

  CChildFrame* PageWindow(int index) const;
  QMdiArea* PageArea() const { return m_pArea; }
  int PageWindowCount() const { return static_cast<int>(m_children.size()); }

  // ---- commands -------------------------------------------------------------------
  bool IsCommandEnabled(int command) const;
  void OnCommand(int command);
  void ShowThumbnailBar();
  bool IsThumbnailBarVisible() const;
  CThumbnailDialog* ThumbnailPane() const { return m_pThumbPane; }
  // Moves a page dragged in the thumbnail pane (from, to, dropped in front
  // of the target); without one a drop does nothing.
  void SetPageMover(std::function<void(int from, int to, bool before)> mover) { m_pageMover = std::move(mover); }
  // Told whenever the active page window shows another page, loses its page,
  // or the page windows change (the brightness tool follows the page).
  void SetPageShownHook(std::function<void()> hook) { m_pageShown = std::move(hook); }
  // Where Next at the end of the pages and Previous go while the review
  // scan runs (the review scan is not the frame's).
  void SetReviewPaging(std::function<void()> scanContinue, std::function<void()> pageBack) {
    m_reviewContinue = std::move(scanContinue);
    m_reviewPageBack = std::move(pageBack);
  }
  // What the page windows' mouse marking tells the copy command: the area
  // marked now (none when nothing is), and whether a click made it.
  void SetPageMarkHandler(std::function<void(const std::optional<PixRect>&, bool click)> handler) {
    m_pageMark = std::move(handler);
  }
  QAction* Action(int command) const;

  // ---- running copy -------------------------------------------------------------------
  int OnQueryDuplex() override;
  void OnBringToFront() override;
  void OnOpenFiles(const std::vector<std::string>& files) override;
  void OnSetScanner(const std::string& driver) override;
  // After every scanner load: without a barcode reader on the scanner the
  // barcode data log is switched off (it would get nothing to write); 1.
  int OnDataLogOff(int barcodeSupported);
  // The barcode data log that OnDataLogOff switches (the frame does not own it).
  void SetBarcodeLog(CDataLogFile* log) { m_pBarcodeLog = log; }
  // Loads a scanner requested before the scanner list was made as soon as
  // the list is there, without waiting for it here.
  void LoadRequestedScannerWhenListed();
  // Serves the single-instance socket from the event loop.
  void ServeInstance(InstanceServer& server);
  // A client's request reaches the program here and goes on to the
  // client-API server; the result is the request's (main_frame_vtapi.cpp).
  int64_t OnVtApiRequest(const api::VtRequest& request);

  // The placement text of Settings\WindowPos.
  QString WindowPlacementText() const;
  bool ApplyWindowPlacement(const QString& text);

  // The stored jobs of the tool bar's list (the job file stays the caller's).
  void SetJobFile(CJobFile* jobs) { m_pJobFile = jobs; }
  void SetCurrentJob(int job);
  int GetCurrentJob() const { return m_nCurrentJob; }
  QComboBox* JobList() const { return m_pJobList; }

  // The scan commands of the Scan menu (the frame does not own them).
  void SetScanCommands(CScanCommands* scan) { m_pScan = scan; }
  // The page-edit commands (the frame does not own them).
  void SetEditCommands(CEditCommands* edit) { m_pEdit = edit; }
  // Commands carried by other parts of the program; asked in the order added.
  void AddCommandGroup(ICommandGroup* group) { m_groups.push_back(group); }
  // Into full-screen mode (menu, bars and frame hidden) or back to the
  // window as it was.
  void ToggleFullScreen();
  void RemoveCommandGroup(ICommandGroup* group) { std::erase(m_groups, group); }
  // The pointer over every page window, now and for windows made later.
  void SetPageViewCursor(const QCursor& cursor);

  void SetStatusPaneText(int pane, const QString& text);
  QString StatusPaneText(int pane) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The group that carries a command, or null.
  ICommandGroup* GroupOf(int command) const;
  void BuildMenu();
  void BuildToolBar();
  void BuildStatusBar();
  void BuildAccelerators();
  void UpdateCommands();
  void UpdateStatusPanes();
  // A page window got or lost its page: what depends on the page follows.
  void PageChanged();
  void TileChildren();
  void DropFiles(const QStringList& files);
  void ConfirmJob(int job);
  QString Text(int id) const;

  CVorta3App& m_app;
  QMdiArea* m_pArea = nullptr;
  std::vector<CChildFrame*> m_children;
  int m_nActive = 0;
  std::map<int, QAction*> m_actions;
  std::vector<std::pair<QShortcut*, int>> m_accel128, m_accel129;
  QComboBox* m_pJobList = nullptr;
  QVector<QLabel*> m_panes;
  QDockWidget* m_pDock = nullptr;
  std::unique_ptr<IThumbnailHost> m_pThumbHost;
  CThumbnailDialog* m_pThumbPane = nullptr;
  std::function<void(int, int, bool)> m_pageMover;
  std::function<void()> m_pageShown;
  std::function<void()> m_reviewContinue, m_reviewPageBack;
  std::function<void(const std::optional<PixRect>&, bool)> m_pageMark;
  CShutdownBlock m_shutdownBlock;
  CJobFile* m_pJobFile = nullptr;
  // Polls for the scanner list while a requested scanner waits for it.
  static constexpr int kScannerListPollMs = 50;
  QTimer* m_pScannerListWait = nullptr;
  CScanCommands* m_pScan = nullptr;
  CEditCommands* m_pEdit = nullptr;
  CDataLogFile* m_pBarcodeLog = nullptr;
  // The PDF security items of the Edit menu and their separator.
  std::vector<QAction*> m_pdfSecurityItems;
  std::vector<ICommandGroup*> m_groups;
  std::optional<QCursor> m_viewCursor;
  int m_nCurrentJob = 0;
  bool m_bFillingJobs = false;
  // The window's state before full-screen mode (maximized or not).
  Qt::WindowStates m_savedShowState;
};

}  // namespace vorta3

/*
 * Builds the main window and carries commands from its menu, tool bar, shortcuts and panes through
 * OnCommand to the part that owns them. IsCommandEnabled and OnCommand ask the owners in the same
 * order, so the part that judges a command also runs it. UpdateCommands and UpdateStatusPanes then
 * bring actions and panes in line with the application's state. Page windows live in m_children,
 * where the position is the window index, and m_nActive names the one that zoom and rotation act
 * on. The application's scan state holds back closing, opening handed-over files and changing the
 * scanner.
 */
#include "vorta3/app/views/main_frame.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QSessionManager>
#include <QShortcut>
#include <QSocketNotifier>
#include <QAbstractItemView>
#include <QStatusBar>
#include <QToolBar>

#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/scan/commands/scan_commands.h"
#include "vorta3/app/views/child_frame.h"
#include "vorta3/app/views/help_commands.h"
#include "vorta3/app/views/job_list.h"
#include "vorta3/app/views/main_frame_tables.h"
#include "vorta3/app/views/page_painter.h"
#include "vorta3/app/views/thumbnail_model.h"
#include "vorta3/app/scan/step/status_texts.h"
#include "vorta3/app/views/thumbnail_pane.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/safe_format.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scanner_dialog.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {
namespace {

constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;
constexpr int ID_VIEW_THUMBNAIL = 32799;
constexpr int kTextScanningPage = 872;
constexpr int ID_APP_EXIT = 57665;
constexpr int kJobListId = 510;

// The tool bar's pictures: simple shapes of our own, drawn at run time.
QIcon DrawIcon(int command) {
  QPixmap pixmap(28, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 80, 150));
  p.setPen(Qt::NoPen);
  // x is the left edge of the triangle whichever way it points: with x 9, the right arrow runs
  // from its base at 9 to its tip at 19, the left one from its tip at 9 to its base at 19.
  const auto arrow = [&](bool right, int x) {
    QPainterPath path;
    path.moveTo(right ? x : x + 10, 8);
    path.lineTo(right ? x + 10 : x, 16);
    path.lineTo(right ? x : x + 10, 24);
    path.closeSubpath();
    p.drawPath(path);
  };
  switch (command) {
    case ID_NEXT_PAGE: arrow(true, 9); break;
    case ID_PREV_PAGE: arrow(false, 9); break;
    // The arrow starts 3 further left than for a plain step to make room for the bar: its tip ends
    // at 16 and the bar starts at 18. The first-page picture mirrors this.
    case ID_LAST_PAGE: arrow(true, 6), p.drawRect(18, 8, 3, 16); break;
    case ID_FIRST_PAGE: arrow(false, 12), p.drawRect(7, 8, 3, 16); break;
    // Other commands get a lens with a handle. 32776 draws both strokes and shows a plus, 32777
    // only the level one and shows a minus, and 32775 leaves the lens empty.
    default: {
      p.setPen(QPen(QColor(40, 80, 150), 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(5, 7, 14, 14);
      p.drawLine(17, 19, 23, 26);
      if (command == 32776 || command == 32777) p.drawLine(8, 14, 16, 14);
      if (command == 32776) p.drawLine(12, 10, 12, 18);
      break;
    }
  }
  return QIcon(pixmap);
}

}  // namespace

CMainFrame::CMainFrame(CVorta3App& app) : m_app(app) {
  setObjectName("ZelVorta3App");
  setWindowTitle(kAppTitle);
  setAcceptDrops(true);
  m_pArea = new QMdiArea(this);
  m_pArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_pArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The area can change size while the frame does not, as when the thumbnail dock or a bar
  // appears, so its own resize events are watched to lay the page windows out again.
  m_pArea->viewport()->installEventFilter(this);
  setCentralWidget(m_pArea);
  // The tool bar must come before the menu. It writes its actions into m_actions without looking,
  // and the menu then finds and shares them; the other way round, the menu's actions would drop
  // out of the map and no longer be updated.
  BuildToolBar();
  BuildStatusBar();
  BuildMenu();
  BuildAccelerators();
  m_app.SetHost(this);
  // Ending the session from the session manager is refused while scanning.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    if (m_app.m_nScanState == kScanIdle) return;
    m_shutdownBlock.SetReason(GetLocalize().GetMessageText(kAppTextShutdownWhileScanning));
    manager.cancel();
  });
  resize(1024, 768);
}

CMainFrame::~CMainFrame() {
  // Taken away before anything is torn down, so the application no longer has this frame as its
  // host while its parts go.
  m_app.SetHost(nullptr);
  // The list empties first: a window going away moves the focus, and the
  // window that gets it must not reach those already gone.
  std::vector<CChildFrame*> children;
  // After the swap PageWindow answers null for every index and the size test in the activated
  // handler fails, so a late focus signal finds no window to use.
  children.swap(m_children);
  for (CChildFrame* child : children) delete child;
  // Left to Qt, the dock would go with the frame's child widgets, which happens after the members
  // are destroyed and so after m_pThumbHost.
  delete m_pDock;  // the thumbnail pane goes before the host it asks
}

QString CMainFrame::Text(int id) const { return QString::fromUtf8(GetLocalize().GetMessageText(id)); }

// ---- building ----------------------------------------------------------------------

void CMainFrame::BuildMenu() {
  std::map<int, int> tips;
  for (const CommandText& t : ToolTips()) tips[t.command] = t.text;
  for (const MenuPopup& popup : MainMenu()) {
    QMenu* menu = menuBar()->addMenu(Text(popup.title));
    // States are worked out afresh as a menu opens, so its items are right at that moment even if
    // nothing announced a change.
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    QMenu* target = menu;
    int left = 0;
    for (const MenuItem& item : popup.items) {
      // A command of -1 opens a submenu for the next item.count entries, separators included. With
      // a count of 3, left falls from 3 to 0 over three entries and the fourth goes to the parent
      // menu again.
      if (item.command == -1) {
        target = menu->addMenu(Text(item.text));
        left = item.count;
        continue;
      }
      if (item.command == 0) {
        QAction* separator = target->addSeparator();
        // The separator is remembered with the commands around it, so hiding the PDF security
        // entries leaves no stray line behind.
        if (item.pdfSecurity) m_pdfSecurityItems.push_back(separator);
      } else {
        // An action made by the tool bar or an earlier entry is used again. One setEnabled then
        // reaches every place that shows it, and triggered is connected only once, so a click does
        // not run the command twice.
        QAction* action = m_actions.count(item.command) ? m_actions[item.command] : new QAction(this);
        action->setText(item.fixed ? QString::fromLatin1(item.fixed) : Text(item.text));
        const int command = item.command;
        if (!m_actions.count(command)) {
          connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
          m_actions[command] = action;
        }
        target->addAction(action);
        if (item.pdfSecurity) m_pdfSecurityItems.push_back(action);
      }
      if (left > 0 && --left == 0) target = menu;
    }
  }
  // This has to come before the UpdateCommands below, because a check mark has no visible effect
  // on an action that is not checkable.
  for (const int checkable : {ID_VIEW_ONE, ID_VIEW_TWO, ID_VIEW_FOUR, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR,
                              ID_VIEW_THUMBNAIL, ID_SCAN_CONTINUE})
    if (m_actions.count(checkable)) m_actions[checkable]->setCheckable(true);
  // The prompt table may name commands that have no action here; Action answers null for them and
  // they are passed over.
  for (const CommandText& prompt : StatusPrompts())
    if (QAction* action = Action(prompt.command)) action->setStatusTip(Text(prompt.text));
  UpdateCommands();
}

void CMainFrame::BuildToolBar() {
  QToolBar* bar = addToolBar(QString());
  bar->setObjectName("59392");
  bar->setMovable(false);
  std::map<int, int> tips;
  for (const CommandText& t : ToolTips()) tips[t.command] = t.text;
  for (const int command : {ID_FIRST_PAGE, ID_PREV_PAGE, ID_NEXT_PAGE, ID_LAST_PAGE, 32776, 32777, 32775}) {
    auto* action = new QAction(DrawIcon(command), QString(), this);
    if (tips.count(command)) action->setToolTip(Text(tips[command]));
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    m_actions[command] = action;
    bar->addAction(action);
  }
  bar->addSeparator();
  // The stored jobs; the job file fills it (batch scanning).
  m_pJobList = new QComboBox(bar);
  m_pJobList->setObjectName(QString::number(kJobListId));
  m_pJobList->setMinimumWidth(140);
  m_pJobList->setToolTip(Text(505));
  // Stays disabled until SetCurrentJob has put at least one titled job into it.
  m_pJobList->setEnabled(false);
  bar->addWidget(m_pJobList);
  // Choosing a job (or Enter on the shown one) makes it the current job.
  connect(m_pJobList, QOverload<int>::of(&QComboBox::activated), this, [this](int item) {
    // The flag keeps a refill by SetCurrentJob from being taken for a choice by the user.
    if (m_bFillingJobs) return;
    // The item's data is the job number, not its position: with titles for jobs 2 and 5, the
    // second item confirms job 5. An item without data counts as job 1.
    const QVariant job = m_pJobList->itemData(item);
    ConfirmJob(job.isValid() ? job.toInt() : 1);
  });
}

void CMainFrame::BuildStatusBar() {
  // The position in this array is the pane number SetStatusPaneText takes: 1 shows the zoom, 2 the
  // page number and 3 the state line. Only pane 0 has a stretch factor, so it takes up the spare
  // width.
  const int widths[] = {300, 25, 80, 420};
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(this);
    label->setMinimumWidth(widths[i]);
    statusBar()->addPermanentWidget(label, i == 0 ? 1 : 0);
    m_panes.push_back(label);
  }
  UpdateStatusPanes();
}

void CMainFrame::BuildAccelerators() {
  for (const int table : {128, 129}) {
    // Both tables are built now and kept in separate lists, and UpdateCommands enables one list at
    // a time. A key enabled in both would be ambiguous to Qt, which then does not send activated
    // for either shortcut.
    auto& list = table == 128 ? m_accel128 : m_accel129;
    for (const Accelerator& a : AcceleratorTable(table)) {
      auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(a.key)), this);
      const int command = a.command;
      connect(shortcut, &QShortcut::activated, this, [this, command] { OnCommand(command); });
      list.emplace_back(shortcut, command);
    }
  }
  // Needed although BuildMenu has just done the same: new shortcuts start enabled, so until this
  // call both tables would be live.
  UpdateCommands();
}

// ---- commands ----------------------------------------------------------------------------

QAction* CMainFrame::Action(int command) const {
  // Looked up with find, as operator[] would insert a null action for an unknown command and
  // UpdateCommands would then call through it.
  const auto it = m_actions.find(command);
  return it == m_actions.end() ? nullptr : it->second;
}

namespace {

// Who carries a command: the application object (navigation and layout),
// the active page window's view (zoom and rotation) or the frame itself.
enum class Owner { kApp, kView, kFrame, kNone };

// The answer kNone makes IsCommandEnabled refuse the command, so OnCommand never gets to its last
// branches with a command nobody owns.
Owner OwnerOf(int command) {
  if (IsListRotation(command)) return Owner::kView;
  switch (command) {
    case ID_NEXT_PAGE:
    case ID_PREV_PAGE:
    case ID_FIRST_PAGE:
    case ID_LAST_PAGE:
    case ID_VIEW_ONE:
    case ID_VIEW_TWO:
    case ID_VIEW_FOUR: return Owner::kApp;
    case ID_FIT_WIDTH:
    case ID_FIT_PAGE:
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT:
    case ID_ROTATE_LEFT:
    case ID_ROTATE_RIGHT:
    case ID_ACTUAL_SIZE: return Owner::kView;
    case ID_VIEW_THUMBNAIL:
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR:
    case ID_HELP:
    case ID_APP_ABOUT:
    case ID_APP_EXIT: return Owner::kFrame;
    default: return Owner::kNone;  // commands of other parts of the program
  }
}

}  // namespace

// The first group that claims a command gets it, so the order of m_groups decides where groups
// overlap. Groups are also asked before the scan, edit, application and view parts, and can thus
// take a command over from them.
ICommandGroup* CMainFrame::GroupOf(int command) const {
  for (ICommandGroup* group : m_groups)
    if (group->Handles(command)) return group;
  return nullptr;
}

// The single gate for commands. OnCommand acts only on a true answer and builds on what was
// checked here, such as the presence of an active page window for a view command.
bool CMainFrame::IsCommandEnabled(int command) const {
  if (ICommandGroup* group = GroupOf(command)) return group->IsCommandEnabled(command);
  // The thumbnail menu's replace-by-scanning: only on a page of a multi-page
  // file, under the file rules of its delete-pages neighbour.
  if (command == kCommandReplacePagesByScan) {
    if (!m_pThumbPane) return false;
    // The flag is refreshed before it is read, so the answer does not rest on an earlier
    // selection. The two nested calls go through the full routing again, and whichever part owns
    // those commands applies its own rules.
    m_pThumbPane->UpdateMultiPageFlag();
    return m_pThumbPane->MultiPageFlag() && IsCommandEnabled(ID_THUMB_DELETE) && IsCommandEnabled(ID_REPLACE_PAGE);
  }
  if (m_pScan && CScanCommands::Handles(command)) return m_pScan->IsCommandEnabled(command);
  if (m_pEdit && CEditCommands::Handles(command)) return m_pEdit->IsCommandEnabled(command);
  switch (OwnerOf(command)) {
    case Owner::kApp: return m_app.IsCommandEnabled(command);
    case Owner::kView: {
      const CChildFrame* child = PageWindow(m_nActive);
      return child && child->view()->IsCommandEnabled(command);
    }
    // Exit stays enabled during a scan, since closeEvent does the refusing and tells the user why.
    // Only the thumbnail bar is locked until the scan state is idle.
    case Owner::kFrame: return command != ID_VIEW_THUMBNAIL || m_app.m_nScanState == kScanIdle;
    case Owner::kNone: return false;
  }
  return false;
}

// State flows one way here, from the application and its parts into the actions. Setting a check
// mark from code sends toggled but not triggered, and only triggered is connected, so this cannot
// start a command.
void CMainFrame::UpdateCommands() {
  for (auto& [command, action] : m_actions) action->setEnabled(IsCommandEnabled(command));
  // Without an edit part, or when it cannot secure a PDF, these entries vanish from the menu
  // instead of just turning grey.
  const bool secure = m_pEdit != nullptr && m_pEdit->CanSecurePdf();
  for (QAction* item : m_pdfSecurityItems) item->setVisible(secure);
  const auto check = [&](int command, bool on) {
    if (QAction* action = Action(command)) action->setChecked(on);
  };
  check(ID_VIEW_ONE, m_app.m_nWindows == 1);
  // Two pages means side by side: one row with two columns is marked, while two rows with one
  // column leave the entry unchecked.
  check(ID_VIEW_TWO, m_app.m_nRows == 1 && m_app.m_nColumns == 2);
  check(ID_VIEW_FOUR, m_app.m_nRows == 2 && m_app.m_nColumns == 2);
  check(ID_VIEW_THUMBNAIL, IsThumbnailBarVisible());
  check(ID_VIEW_STATUS_BAR, statusBar()->isVisible());
  const QList<QToolBar*> bars = findChildren<QToolBar*>();
  // Unlike isVisible, isHidden does not depend on the frame being on screen. One bar that is not
  // hidden is enough for the check mark.
  check(ID_VIEW_TOOLBAR, std::any_of(bars.begin(), bars.end(), [](const QToolBar* bar) { return !bar->isHidden(); }));
  if (m_pScan) check(ID_SCAN_CONTINUE, m_pScan->IsCommandChecked(ID_SCAN_CONTINUE));
  // Undo and Redo name the edit they would take back or repeat.
  if (m_pEdit)
    for (const int command : {ID_EDIT_UNDO, ID_EDIT_REDO})
      if (QAction* action = Action(command)) action->setText(QString::fromStdString(m_pEdit->MenuText(command)));
  // Runs after the fixed marks above, so a command that a group has claimed ends up with the
  // group's answer. Being checkable is settled here too, as it depends on the groups present at
  // the time of the call.
  for (auto& [command, action] : m_actions) {
    ICommandGroup* group = GroupOf(command);
    if (!group || !group->IsCommandCheckable(command)) continue;
    action->setCheckable(true);
    action->setChecked(group->IsCommandChecked(command));
  }
  // Table 129 while the review scan runs or in full-screen mode, else 128.
  const bool review = m_app.m_nScanState == kScanReview || m_app.IsFullScreen();
  for (auto& [shortcut, command] : m_accel128) shortcut->setEnabled(!review);
  for (auto& [shortcut, command] : m_accel129) shortcut->setEnabled(review);
}

void CMainFrame::OnCommand(int command) {
  // Asked again because shortcuts, page views and the thumbnail pane call in without passing
  // through an action, and an action's enabled state may be older than the scan or page state.
  if (!IsCommandEnabled(command)) return;
  // Swapped only after its own, stricter test has passed. From here on it is the ordinary replace
  // command, so one route serves both.
  if (command == kCommandReplacePagesByScan) command = ID_REPLACE_PAGE;
  if (ICommandGroup* group = GroupOf(command)) {
    group->OnCommand(command);
  } else if (m_pScan && CScanCommands::Handles(command)) {
    m_pScan->OnCommand(command);
  } else if (m_pEdit && CEditCommands::Handles(command)) {
    m_pEdit->OnCommand(command);
  } else if (OwnerOf(command) == Owner::kApp) {
    m_app.OnCommand(command);
  } else if (OwnerOf(command) == Owner::kView) {
    // The window cannot be null here: IsCommandEnabled has just refused view commands when
    // m_nActive names no window. Without that check this line would need its own.
    PageWindow(m_nActive)->view()->OnCommand(command);
  } else if (command == ID_VIEW_THUMBNAIL) {
    ShowThumbnailBar();
  } else if (command == ID_VIEW_TOOLBAR) {
    for (QToolBar* bar : findChildren<QToolBar*>()) bar->setVisible(!bar->isVisible());
  } else if (command == ID_VIEW_STATUS_BAR) {
    statusBar()->setVisible(!statusBar()->isVisible());
  } else if (command == ID_APP_EXIT) {
    // This runs closeEvent, which may refuse, so the frame can still be in use when the two
    // updates below are made.
    close();
  } else if (command == ID_HELP) {
    OpenHelp([this](const std::string& reason) { GetMessageBoxPort().Show(this, reason, "", MB_OK); });
  } else if (command == ID_APP_ABOUT) {
    ShowAboutDialog(this);
  }
  UpdateCommands();
  UpdateStatusPanes();
}

// ---- page windows ---------------------------------------------------------------------------

void CMainFrame::SetPageViewCursor(const QCursor& cursor) {
  // Remembered as well as applied, so that windows added by a later layout start with the same
  // cursor.
  m_viewCursor = cursor;
  for (CChildFrame* child : m_children) child->view()->viewport()->setCursor(cursor);
}

// Answers null for a negative index or one past the list, which lets callers ask for a window that
// a smaller layout has removed. They must test the result before using it.
CChildFrame* CMainFrame::PageWindow(int index) const {
  return index >= 0 && index < static_cast<int>(m_children.size()) ? m_children[index] : nullptr;
}

// The page is taken over in either case: with no such window it is freed here, otherwise it goes
// to the window's document, where ReleasePage lets it go. The caller must not free it afterwards.
void CMainFrame::SetDocImageInfo(int window, const std::string& reference, PIXM_PAGE page, int index) {
  CChildFrame* child = PageWindow(window);
  if (!child) {
    VorPixmPageFree(page);
    return;
  }
  DocImageInfo info;
  info.bHasPage = true;
  info.page = page;
  info.index = index;
  child->document().SetDocImageInfo(reference, info);
  PageChanged();
}

void CMainFrame::ReleasePage(int window) {
  if (CChildFrame* child = PageWindow(window)) child->document().FreeDocImageInfo();
  PageChanged();
}

void CMainFrame::PageChanged() {
  // The tool bar's buttons have no menu that would bring them up to date.
  UpdateCommands();
  // The listener is told last, so it finds commands and panes already matching the new page.
  UpdateStatusPanes();
  if (m_pageShown) m_pageShown();
}

void CMainFrame::ActivatePageWindow(int window) {
  CChildFrame* child = PageWindow(window);
  if (!child) return;
  // Set before the window is activated: if the focus change sends the view's activated signal, the
  // handler finds this index already current and does not clear a marking.
  m_nActive = window;
  m_pArea->setActiveSubWindow(child);
  UpdateStatusPanes();
  if (m_pageShown) m_pageShown();
}

int CMainFrame::GetActiveWindowIndex() const { return m_nActive; }

void CMainFrame::SetMainTitle(const std::string& title) { setWindowTitle(QString::fromUtf8(title)); }

void CMainFrame::SetPageWindowLayout(int rows, int columns) {
  const int count = rows * columns;
  // Windows the new layout does not have close from the highest index down.
  while (static_cast<int>(m_children.size()) > count) {
    CChildFrame* child = m_children.back();
    // Taken off the list before it is removed and deleted, so a focus change on the way cannot
    // reach the dying window through m_children.
    m_children.pop_back();
    m_pArea->removeSubWindow(child);
    delete child;
  }
  // Nothing may keep the display settings of a window that is gone.
  if (m_pageShown) m_pageShown();
  // Windows that remain are left untouched, with their pages: going from one window to four only
  // adds indexes 1, 2 and 3. Because windows leave from the back only, an index given here stays
  // equal to the position in m_children, and the handlers below can keep a copy of it.
  while (static_cast<int>(m_children.size()) < count) {
    auto* child = new CChildFrame(static_cast<int>(m_children.size()), nullptr);
    m_pArea->addSubWindow(child, Qt::FramelessWindowHint);
    CVorta3View* view = child->view();
    const int index = child->index();
    connect(view, &CVorta3View::activated, this, [this, index] {
      // A window that loses the focus loses its marking.
      if (m_nActive != index && m_nActive < static_cast<int>(m_children.size()))
        m_children[static_cast<size_t>(m_nActive)]->view()->ClearSelection();
      m_nActive = index;
      const int page = m_app.GetCurrentPageIndex();
      // With no page at that index the reference stays null, and the title is then made from an
      // empty name.
      const char* reference = page < g_PageManager.GetCount() ? g_PageManager.GetFileName(page) : nullptr;
      SetMainTitle(MainTitle(reference ? reference : ""));
      UpdateStatusPanes();
      if (m_pageShown) m_pageShown();
    });
    connect(view, &CVorta3View::filesDropped, this, &CMainFrame::DropFiles);
    connect(view, &CVorta3View::commandChosen, this, &CMainFrame::OnCommand);
    // A click hands on the marked area with true, a cleared mark hands on nothing with false. The
    // callback is looked up when the signal comes, so it may be set after the windows are made.
    connect(view, &CVorta3View::pageClicked, this, [this, view] {
      if (m_pageMark) m_pageMark(view->MarkedArea(), true);
    });
    connect(view, &CVorta3View::markCleared, this, [this] {
      if (m_pageMark) m_pageMark(std::nullopt, false);
    });
    // Posted, as the view tells the main window: every window re-reads its page.
    connect(view, &CVorta3View::pagesRotated, this, [this] {
      for (CChildFrame* pane : m_children) pane->document().UpdateView();
    }, Qt::QueuedConnection);
    child->document().m_onTitle = [this](const std::string& title) { SetMainTitle(title); };
    if (m_viewCursor) view->viewport()->setCursor(*m_viewCursor);
    child->show();
    m_children.push_back(child);
  }
  // An active index the new layout no longer has falls back to the first window: window 3 becomes
  // 0 when two windows remain, while window 1 is kept.
  if (m_nActive >= count) m_nActive = 0;
  TileChildren();
  UpdateCommands();
}

void CMainFrame::TileChildren() {
  // The cells come from the application's rows and columns, not from the arguments of
  // SetPageWindowLayout, so the application must have set them before it asks for a new layout.
  const QRect area = m_pArea->viewport()->rect();
  for (CChildFrame* child : m_children)
    child->setGeometry(CChildFrame::CellRect(area, child->index(), m_app.m_nRows, m_app.m_nColumns));
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // The resize is only observed. Returning the base class's answer lets the viewport go on to
  // handle the event itself.
  if (watched == m_pArea->viewport() && event->type() == QEvent::Resize) TileChildren();
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  TileChildren();
}

void CMainFrame::SetWaitCursor(bool on) {
  // Qt keeps override cursors on a stack, so every call with true needs its own call with false.
  // Two nested waits show the normal cursor again only after the second restore.
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void CMainFrame::PostScanContinue() {
  // Queued so that the caller gets back to the event loop before the review goes on. The callback
  // is read when the call runs, so one that has been cleared by then is skipped.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (m_reviewContinue) m_reviewContinue();
      },
      Qt::QueuedConnection);
}

void CMainFrame::ReviewPageBack() {
  if (m_reviewPageBack) m_reviewPageBack();
}

void CMainFrame::OnScanStateChanged(int state) {
  // While a scan runs the session may not end or sleep (text 375 says why).
  if (state != kScanIdle) {
    m_shutdownBlock.SetReason(GetLocalize().GetMessageText(kAppTextShutdownWhileScanning));
  } else {
    m_shutdownBlock.Clear();
    // The scan's files have their names now: pictures come from them again.
    if (m_pThumbPane) m_pThumbPane->ForgetPictures();
  }
}

void CMainFrame::SetStatusPaneText(int pane, const QString& text) {
  // A pane number out of range is ignored, and StatusPaneText answers such a number with an empty
  // text.
  if (pane >= 0 && pane < m_panes.size()) m_panes[pane]->setText(text);
}

QString CMainFrame::StatusPaneText(int pane) const {
  return pane >= 0 && pane < m_panes.size() ? m_panes[pane]->text() : QString();
}

void CMainFrame::UpdateStatusPanes() {
  // The state line: idle, scanning (two streams), or busy, with the three
  // scan-setting texts ("---" until a scanner tells them).
  const int state = m_app.m_nScanState;
  // Only two texts are used: 216 when idle and 689 in every other state, the review included.
  const int line = state == kScanIdle ? 216 : 689;
  SetStatusPaneText(3, QStringLiteral("%1       %2       %3       %4").arg(Text(line), "---", "---", "---"));
  CChildFrame* child = PageWindow(m_nActive);
  // Minus one stands for no window. The page test further down relies on it: its zoom < 0 part has
  // to stand first, because child may be null then.
  const int zoom = child ? child->view()->GetMagnification() : -1;
  SetStatusPaneText(1, zoom < 0 ? QStringLiteral("---") : QStringLiteral("%1%").arg(zoom));
  // The review is left out on purpose of the test: it shows the number of the current page, as the
  // idle state does.
  if (state != kScanIdle && state != kScanReview) {
    // While scanning: the page coming in and the pages the list holds so far.
    const int sofar = g_PageManager.GetCount();
    // With 4 pages in the list the text gets 5 and 4, the page coming in being one past those
    // already held.
    SetStatusPaneText(2, QString::fromStdString(SafeFormat(GetLocalize().GetMessageText(kTextScanningPage),
                                                           {sofar + 1, sofar})));
    return;
  }
  // A window without a page has no page number to show.
  if (zoom < 0 || child->document().page() == nullptr || m_app.m_nPageCount <= 0) {
    SetStatusPaneText(2, "---");
    return;
  }
  SetStatusPaneText(2, QString::fromStdString(GetPageNumberText(m_app, g_PageManager)));
}

// ---- stored jobs --------------------------------------------------------------------------------

void CMainFrame::SetCurrentJob(int job) {
  if (!m_pJobFile) return;
  const JobListFill fill = FillJobList(*m_pJobFile, job);
  // Set around the whole refill, since clearing and adding items changes the current item several
  // times before the wanted one is chosen.
  m_bFillingJobs = true;
  m_pJobList->clear();
  for (const auto& [number, title] : fill.items) m_pJobList->addItem(QString::fromStdString(title), number);
  // An index of -1, given for an empty list, leaves the box with no current item, and the count
  // test below then disables it.
  m_pJobList->setCurrentIndex(fill.selected);
  m_pJobList->view()->setMinimumWidth(fill.dropWidth);
  m_pJobList->setEnabled(m_pJobList->count() > 0);
  m_bFillingJobs = false;
  m_nCurrentJob = fill.current;
  // A wanted job with a title is only shown, and nothing is posted to the application. Without
  // one, the shown item's job replaces the 1 set above: wanting job 7 with titles for 2 and 5
  // shows item 0 and ends with job 2. An empty list ends with job 1.
  if (fill.confirm) ConfirmJob(ConfirmedJob(fill));
}

void CMainFrame::ConfirmJob(int job) {
  // The frame's number changes at once, the application's only when the posted call runs, so the
  // two can differ in between. Posted calls run in order, and the last job confirmed wins.
  m_nCurrentJob = job;
  // Posted, as the bar tells the main window: the application's job changes
  // once the current event is done. A posted call, not a zero timer: it
  // goes with the window if the window goes first.
  QMetaObject::invokeMethod(
      this,
      [this, job] {
        WriteAppLogD("WM_VORTA_SET_JOB_NO %ld", job);
        m_app.m_nJobNo = job;
      },
      Qt::QueuedConnection);
}

// ---- thumbnail strip ----------------------------------------------------------------------------

namespace {

// The pane's questions answered by the frame and the application.
class CFrameThumbnailHost final : public IThumbnailHost {
 public:
  // Holds references only, so the frame and the application must outlive it. The mover is the
  // frame's own member and not a copy: one set after the pane is made is still found, and while
  // none is set MovePage does nothing.
  CFrameThumbnailHost(CMainFrame& frame, CVorta3App& app, const std::function<void(int, int, bool)>& mover)
      : frame_(frame), app_(app), mover_(mover) {}
  bool IsScanning() const override { return app_.m_nScanState != kScanIdle; }
  void ShowPage(int index) override { app_.ShowPage(index, true); }
  bool IsFullScreen() const override { return frame_.isFullScreen(); }
  void ToggleThumbnailBar() override { frame_.ShowThumbnailBar(); }
  void OnPageCommand(int command) override { frame_.OnCommand(command); }
  void MovePage(int from, int to, bool before) override {
    if (mover_) mover_(from, to, before);
  }

 private:
  CMainFrame& frame_;
  CVorta3App& app_;
  const std::function<void(int, int, bool)>& mover_;
};

}  // namespace

void CMainFrame::ShowThumbnailBar() {
  // The first call builds the pane and leaves it showing. Later calls only switch its visibility,
  // and bring its contents up to date when it appears again.
  if (m_pDock) {
    m_pDock->setVisible(!m_pDock->isVisible());
    if (m_pDock->isVisible()) m_pThumbPane->Update();
    return;
  }
  m_pDock = new QDockWidget(Text(381), this);
  m_pDock->setObjectName("ThumbnailBar");
  m_pDock->setAllowedAreas(Qt::LeftDockWidgetArea);
  // Made before the pane, which receives it by reference, and kept by the frame for as long as the
  // pane exists.
  m_pThumbHost = std::make_unique<CFrameThumbnailHost>(*this, m_app, m_pageMover);
  m_pThumbPane = new CThumbnailDialog(*m_pThumbHost, m_pDock);
  m_pDock->setWidget(m_pThumbPane);
  m_pDock->setMinimumWidth(32);
  addDockWidget(Qt::LeftDockWidgetArea, m_pDock);
  m_pDock->show();
  m_pThumbPane->Refresh(m_app.GetCurrentPageIndex());
}

bool CMainFrame::IsThumbnailBarVisible() const { return m_pDock && m_pDock->isVisible(); }

void CMainFrame::SetThumbnailSelection(int item) {
  if (m_pThumbPane) m_pThumbPane->SetSelection(item);
}

void CMainFrame::SetThumbnailPage(const std::string& reference, PIXM_PAGE page) {
  // Scaling is done only when there is a pane to keep the result, so scanning with the bar never
  // opened costs nothing here.
  if (m_pThumbPane) m_pThumbPane->KeepPicture(reference, Page2BitMapFit(page, QSize(kThumbWidth, kThumbHeight)));
}

void CMainFrame::RefreshThumbnails(int current) {
  if (m_pThumbPane) m_pThumbPane->Refresh(current);
}

// ---- files and closing --------------------------------------------------------------------------

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag that carries URLs is accepted. Which of them are local files is sorted out only at
  // the drop, where the others are passed over.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  DropFiles(files);
}

void CMainFrame::DropFiles(const QStringList& files) {
  // Drops on the frame and drops on a page view both end here, so the names are checked in one
  // place.
  std::vector<std::string> dropped;
  dropped.reserve(static_cast<std::size_t>(files.size()));
  for (const QString& file : files) dropped.push_back(file.toStdString());
  // A name too long to keep is told once; the other names are still added.
  std::vector<std::string> names;
  GetDroppedFiles(dropped, names);
  // When no name was kept, the page list is not called at all.
  if (!names.empty()) m_app.AddFilesToPageList(names);
  UpdateCommands();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // All reasons to refuse are tried before anything is unloaded, saved or deleted, so a refused
  // close leaves the program as it was. The scan test stands first, since the steps further down
  // unload the scanner and delete temporary files.
  if (m_app.m_nScanState != kScanIdle) {
    GetMessageBoxPort().Show(static_cast<QWidget*>(this), GetLocalize().GetMessageText(kAppTextClosingWhileScanning), "", MB_OK);
    event->ignore();
    return;
  }
  if (m_app.m_bMailBusy) {
    GetMessageBoxPort().Show(static_cast<QWidget*>(this), GetLocalize().GetMessageText(kAppTextClosingWhileMailing), "", MB_OK);
    event->ignore();
    return;
  }
  // Edited page files are kept or reverted before the program ends.
  if (m_pEdit && m_pEdit->SaveOrRevertEdits() < 0) {
    event->ignore();
    return;
  }
  ScanMaybeUnload();
  // From here on the close can no longer be refused. The settings are written while the dock and
  // the window still exist to be asked for their state and position.
  m_app.SaveProfileSettings(IsThumbnailBarVisible(), WindowPlacementText().toStdString());
  m_app.m_bClosing = true;
  DeleteTempFiles();
  event->accept();
}

QString CMainFrame::WindowPlacementText() const {
  // While the window is maximised this gives the rectangle it had before, so the saved size is the
  // one to return to. If Qt has no valid one, the present geometry is used.
  const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
  const int flags = isMaximized() ? 2 : 0;
  const int show = isMaximized() ? 3 : (isMinimized() ? 2 : 1);
  // Ten numbers: flags, show state, four times -1, then left, top, right and bottom. Qt's right()
  // is the last column inside, so 1 is added: left 100 with width 800 has right() 899 and writes
  // 900.
  return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
      .arg(flags).arg(show).arg(-1).arg(-1).arg(-1).arg(-1)
      .arg(r.left()).arg(r.top()).arg(r.right() + 1).arg(r.bottom() + 1);
}

bool CMainFrame::ApplyWindowPlacement(const QString& text) {
  const QStringList parts = text.split(',');
  if (parts.size() != 10) return false;
  int values[10];
  // All ten numbers have to parse before any is used, so a damaged text leaves the window where it
  // is. Only the last four are applied.
  for (int i = 0; i < 10; ++i) {
    bool ok = false;
    values[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return false;
  }
  // The placement never shows the window; start-up shows it.
  const QRect normal(QPoint(values[6], values[7]), QPoint(values[8] - 1, values[9] - 1));
  // Also turns away rectangles whose right or bottom lies before the left or top, as their width
  // or height comes out below 100.
  if (normal.width() < 100 || normal.height() < 100) return false;
  setGeometry(normal);
  return true;
}

// ---- running copy -------------------------------------------------------------------------------

int CMainFrame::OnQueryDuplex() { return m_app.m_nDuplexEnable; }

void CMainFrame::OnBringToFront() {
  WriteAppLog("OnBringToFront");
  // Raising alone would leave a minimised window minimised, so it is restored first.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void CMainFrame::OnOpenFiles(const std::vector<std::string>& files) {
  // Files that arrive while the state is not idle are dropped, not kept for later.
  if (m_app.m_nScanState != kScanIdle) return;
  for (const std::string& file : files) WriteAppLogS("OnOpenFiles %s", file.c_str());
  m_app.AddFilesToPageList(files);
  UpdateCommands();
}

void CMainFrame::OnSetScanner(const std::string& driver) {
  // While a scan runs or the driver's own dialog is open, the driver in
  // hand stays: its dialog's results must reach it.
  if (m_app.m_nScanState != kScanIdle || IsScannerDialogOpen()) {
    WriteAppLogS("OnSetScanner: %s ignored while the scanner is busy", driver.c_str());
    return;
  }
  CPxnScanner& scanners = GetPxnScanner();
  if (!scanners.IsListReady()) {
    // The list is still being made: the driver is checked and loaded when
    // it is there, and the window goes on meanwhile.
    scanners.RequestPxnLater(driver);
    LoadRequestedScannerWhenListed();
    return;
  }
  // Only a driver the scanner catalogue lists is ever requested.
  if (scanners.SetReqPxn(driver.c_str()) == 0) {
    WriteAppLogS("OnSetScanner: %s is not a scanner of the catalogue", driver.c_str());
    return;
  }
  ScanMaybeLoad();
}

int CMainFrame::OnDataLogOff(int barcodeSupported) {
  // Works in one direction only: 0 switches the barcode log off, any other value changes nothing.
  // The answer is 1 either way.
  if (barcodeSupported == 0 && m_pBarcodeLog != nullptr) m_pBarcodeLog->SetEnable(0);
  return 1;
}

void CMainFrame::LoadRequestedScannerWhenListed() {
  // One timer is enough. It reads the pending request only when it fires, so a newer request made
  // during the wait is served by the timer already running.
  if (!GetPxnScanner().HasPendingRequest() || m_pScannerListWait) return;
  GetPxnScanner().StartEnumeration();  // nothing when the list is made or being made
  m_pScannerListWait = new QTimer(this);
  m_pScannerListWait->setInterval(kScannerListPollMs);
  connect(m_pScannerListWait, &QTimer::timeout, this, [this] {
    CPxnScanner& scanners = GetPxnScanner();
    // A scan or a dialog that needed the scanner meanwhile took the request.
    if (!scanners.HasPendingRequest()) {
      // The timer is deleted from inside its own timeout signal, so it has to be deleteLater.
      // Clearing the pointer lets a later request start a new wait.
      m_pScannerListWait->deleteLater();
      m_pScannerListWait = nullptr;
      return;
    }
    // Not yet possible: the timer keeps running and asks again at the next tick, so a request that
    // is put off waits through a scan or an open dialog instead of being lost.
    if (!scanners.IsListReady() || m_app.m_nScanState != kScanIdle || IsScannerDialogOpen()) return;
    m_pScannerListWait->deleteLater();
    m_pScannerListWait = nullptr;
    // The wait is over before the request is resolved, so a further request made while the driver
    // loads can set up its own timer. Nothing is loaded if the request cannot be resolved.
    if (scanners.ResolvePendingRequest()) ScanMaybeLoad();
  });
  m_pScannerListWait->start();
}

void CMainFrame::ServeInstance(InstanceServer& server) {
  // A negative descriptor means there is no socket to listen on, and the frame runs without this
  // service.
  if (server.listen_fd() < 0) return;
  auto* listener = new QSocketNotifier(server.listen_fd(), QSocketNotifier::Read, this);
  // The server is held by reference in both handlers, so it must live as long as the frame, whose
  // children the notifiers are.
  connect(listener, &QSocketNotifier::activated, this, [this, &server] {
    // One wake-up may stand for several waiting connections, so all of them are taken, each with a
    // notifier of its own.
    for (const int fd : server.AcceptPending()) {
      auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
      connect(notifier, &QSocketNotifier::activated, this, [this, &server, notifier, fd] {
        // A handler may show a message box: its event loop must not be woken
        // again and again by the frames that wait for this call.
        notifier->setEnabled(false);
        // True keeps the connection and listens for its next frame. After false the notifier stays
        // disabled and is deleted later, because its own signal is still being handled here.
        if (server.Serve(fd, *this)) {
          notifier->setEnabled(true);
        } else {
          notifier->deleteLater();
        }
      });
    }
  });
}

}  // namespace vorta3

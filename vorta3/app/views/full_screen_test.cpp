// Full-screen mode off-screen: the menu, bars and frame go and come back
// with the window's state, the commands follow the mode, and the page's own
// menu is there only in full screen.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "vorta3/app/dialogs/scan_status_dialog.h"
#include "vorta3/app/dialogs/window_placement.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/app/views/child_frame.h"
#include "vorta3/app/views/full_screen_commands.h"
#include "vorta3/app/views/main_frame.h"
#include "vorta3/app/views/views_test_support.h"
#include "vorta3/app/views/vorta3_view.h"
#include "vorta3/app/views/window_test_support.h"

namespace vorta3 {
namespace {

using views_testing::Fixtures;

class FullScreenTest : public views_testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    frame_ = std::make_unique<CMainFrame>(app_);
    commands_ = std::make_unique<CFullScreenCommands>(*frame_, app_);
    frame_->AddCommandGroup(commands_.get());
    frame_->resize(900, 700);
  }
  void TearDown() override {
    frame_->RemoveCommandGroup(commands_.get());
    commands_.reset();
    frame_.reset();
    WindowTest::TearDown();
  }
  void OpenTwoWindows() {
    app_.m_nRows = 1;
    app_.m_nColumns = app_.m_nWindows = 2;
    frame_->SetPageWindowLayout(1, 2);
    app_.m_arrFiles = {(Fixtures() / "three.tif").string()};
    app_.OpenCommandLineFiles();
    QApplication::processEvents();
  }
  bool BarsShown() const {
    bool shown = frame_->menuBar()->isVisible() && frame_->statusBar()->isVisible();
    for (QToolBar* bar : frame_->findChildren<QToolBar*>()) shown = shown && bar->isVisible();
    return shown;
  }
  // The texts of the menu a right click on the first page window opens
  // (none when it opens none); the menu is closed again.
  std::vector<std::string> RightClickMenu() {
    std::vector<std::string> texts;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* action : menu->actions()) texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
      menu->close();
    });
    QWidget* page = frame_->PageWindow(0)->view()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), page->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(page, &event);
    QApplication::processEvents();
    return texts;
  }

  CVorta3App app_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<CFullScreenCommands> commands_;
};

TEST_F(FullScreenTest, OneWindowFullScreenAndBackToTheMaximizedWindow) {
  frame_->showMaximized();
  OpenTwoWindows();
  ASSERT_TRUE(BarsShown());
  EXPECT_TRUE(frame_->IsCommandEnabled(ID_FULL_SCREEN));

  frame_->OnCommand(ID_ONE_WINDOW_FULL_SCREEN);
  EXPECT_TRUE(app_.IsFullScreen());
  EXPECT_EQ(app_.m_nWindows, 1);
  EXPECT_TRUE(frame_->isFullScreen());
  EXPECT_FALSE(frame_->menuBar()->isVisible());
  EXPECT_FALSE(frame_->statusBar()->isVisible());
  for (QToolBar* bar : frame_->findChildren<QToolBar*>()) EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(frame_->IsCommandEnabled(ID_FULL_SCREEN)) << "already full screen";
  EXPECT_TRUE(commands_->IsCommandChecked(ID_FULL_SCREEN));

  frame_->OnCommand(ID_ESCAPE);
  EXPECT_FALSE(app_.IsFullScreen());
  EXPECT_FALSE(frame_->isFullScreen());
  EXPECT_TRUE(frame_->windowState() & Qt::WindowMaximized) << "the window as it was";
  EXPECT_TRUE(BarsShown());

  // A normal window comes back normal.
  frame_->showNormal();
  frame_->OnCommand(ID_FULL_SCREEN);
  EXPECT_TRUE(frame_->isFullScreen());
  frame_->OnCommand(ID_ESCAPE);
  EXPECT_FALSE(frame_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

TEST_F(FullScreenTest, TheCommandsFollowTheScanState) {
  frame_->show();
  EXPECT_FALSE(frame_->IsCommandEnabled(ID_ONE_WINDOW_FULL_SCREEN)) << "no pages";
  OpenTwoWindows();
  EXPECT_TRUE(frame_->IsCommandEnabled(ID_ONE_WINDOW_FULL_SCREEN));
  app_.m_nScanState = kScanReview;
  EXPECT_FALSE(frame_->IsCommandEnabled(ID_ONE_WINDOW_FULL_SCREEN));
  EXPECT_TRUE(frame_->IsCommandEnabled(ID_ESCAPE));
  // Esc during a review scan goes to the review scan, not to full screen.
  int reviewEscapes = 0;
  commands_->SetReviewEscape([&] { ++reviewEscapes; });
  frame_->OnCommand(ID_ESCAPE);
  EXPECT_EQ(reviewEscapes, 1);
  EXPECT_FALSE(app_.IsFullScreen());
  app_.m_nScanState = 2;
  EXPECT_FALSE(frame_->IsCommandEnabled(ID_ESCAPE)) << "a scan runs";
  app_.m_nScanState = kScanIdle;
}

// Next at the end of the pages reaches the review scan through the frame's
// own queue (the scan yields to the event loop); Previous reaches it at once.
TEST_F(FullScreenTest, ReviewScanNextAndPreviousReachTheReviewScan) {
  frame_->show();
  app_.m_nScanState = kScanReview;
  app_.m_bReviewRunning = true;
  CScanStatusDialog status;
  ASSERT_TRUE(status.Create());
  QApplication::processEvents();
  int continues = 0, pageBacks = 0;
  frame_->SetReviewPaging(
      [&] {
        ++continues;
        MoveWindowToCenter(&status);
      },
      [&] {
        ++pageBacks;
        MoveWindowToLowerRight(&status);
      });
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize size = status.frameGeometry().size();
  frame_->OnCommand(ID_NEXT_PAGE);
  EXPECT_EQ(continues, 0) << "posted, not called";
  QApplication::processEvents();
  EXPECT_EQ(continues, 1);
  EXPECT_EQ(status.frameGeometry().topLeft(), QPoint(area.left() + (area.width() - size.width()) / 2,
                                                      area.top() + (area.height() - size.height()) / 2));
  frame_->OnCommand(ID_PREV_PAGE);
  EXPECT_EQ(pageBacks, 1);
  EXPECT_EQ(status.frameGeometry().topLeft(),
            QPoint(area.left() + area.width() - size.width(), area.top() + area.height() - size.height()));
  // Outside a review scan the commands page through the list only.
  app_.m_bReviewRunning = false;
  app_.m_nScanState = kScanIdle;
  frame_->OnCommand(ID_NEXT_PAGE);
  frame_->OnCommand(ID_PREV_PAGE);
  QApplication::processEvents();
  EXPECT_EQ(continues, 1);
  EXPECT_EQ(pageBacks, 1);
  frame_->SetReviewPaging({}, {});
}

TEST_F(FullScreenTest, ThePageOffersItsMenuOnlyInFullScreen) {
  frame_->show();
  OpenTwoWindows();
  EXPECT_TRUE(RightClickMenu().empty());
  frame_->OnCommand(ID_FULL_SCREEN);
  std::vector<std::string> texts = RightClickMenu();
  ASSERT_EQ(texts.size(), 17u);
  EXPECT_EQ(texts[2], "Fit Page");
  EXPECT_EQ(texts[16], "Exit Full Screen");
  app_.m_nScanState = kScanReview;
  texts = RightClickMenu();
  ASSERT_EQ(texts.size(), 17u);
  EXPECT_EQ(texts[16], "End Review Scan");
  app_.m_nScanState = kScanIdle;
  // Its commands go to the main window.
  emit frame_->PageWindow(0)->view()->commandChosen(ID_ESCAPE);
  EXPECT_FALSE(app_.IsFullScreen());
}

}  // namespace
}  // namespace vorta3

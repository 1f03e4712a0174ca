// The scan status window and the two window placements, off-screen.
#include "vorta3/app/dialogs/scan_status_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/window_placement.h"

namespace vorta3 {
namespace {

using dialog_testing::QtDialogTest;
using ScanStatusTest = QtDialogTest;

QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// An offset pair (dw, dh) is how much the window exceeds the area, so a negative pair is the room
// left over: with dw = -200 the corner puts the window at left + 200 and the centre at left + 100.
TEST_F(ScanStatusTest, PlacementsKeepTheSizeAndGoNegativeForLargeWindows) {
  const QRect area = Area();
  const int w = area.width(), h = area.height();
  // Window size grown over the area by (dw, dh); where the centre puts it.
  const struct {
    int dw, dh, centreX, centreY;
  } cases[] = {
      {-200, -100, 100, 50},
      {-201, -101, 100, 50},  // halves of odd differences lose their half
      {1, 3, 0, -1},          // toward zero, not down: -1/2 is 0, -3/2 is -1
      {w, -h + 10, -w / 2, (h - 10) / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dw) + "," + std::to_string(c.dh));
    QWidget window;
    window.resize(w + c.dw, h + c.dh);
    MoveWindowToLowerRight(&window);
    // Right edges meet when the window's left is w - (w + dw) = -dw from the area's: 200 for the
    // first case, -1 for the third. The window is not shown yet, so no frame adds to its size.
    EXPECT_EQ(window.pos(), QPoint(area.left() - c.dw, area.top() - c.dh));
    MoveWindowToCenter(&window);
    EXPECT_EQ(window.pos(), QPoint(area.left() + c.centreX, area.top() + c.centreY));
    EXPECT_EQ(window.size(), QSize(w + c.dw, h + c.dh));
  }
  MoveWindowToLowerRight(nullptr);
  MoveWindowToCenter(nullptr);
}

TEST_F(ScanStatusTest, TheFirstTextShowsWhenTheWindowOpensAndLaterOnesAtOnce) {
  CScanStatusDialog status;
  status.SetInitialText(CVortaDialog::Text(702));
  EXPECT_FALSE(status.isVisible());
  ASSERT_TRUE(status.Create());
  EXPECT_TRUE(status.isVisible());
  EXPECT_FALSE(status.isModal()) << "the scan goes on while it is open";
  EXPECT_EQ(status.windowTitle(), CVortaDialog::Text(494));
  auto* label = status.ControlAs<QLabel>(CScanStatusDialog::kText);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), CVortaDialog::Text(702));
  const QRect area = Area();
  const QRect frame = status.frameGeometry();
  // QRect::right() is left + width - 1 for both rectangles, so the edges compare without a
  // correction.
  EXPECT_EQ(frame.right(), area.right());
  EXPECT_EQ(frame.bottom(), area.bottom());

  status.SetMessage(CVortaDialog::Text(375));
  // Read without running the event loop in between: SetMessage has to change the label itself.
  EXPECT_EQ(label->text(), CVortaDialog::Text(375));
  MoveWindowToCenter(&status);
  // Measured on the frame, since move() places the frame's corner and not that of the contents.
  EXPECT_EQ(status.frameGeometry().topLeft(), QPoint(area.left() + (area.width() - frame.width()) / 2,
                                                     area.top() + (area.height() - frame.height()) / 2));
}

}  // namespace
}  // namespace vorta3

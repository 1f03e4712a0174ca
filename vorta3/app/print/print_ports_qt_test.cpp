/*
 * Drives the Qt print ports with a real TIFF page and Qt's clipboard, then looks at single pixels
 * of what arrived. SetUp gives each test its own QApplication and a white 400 x 500 page with a
 * black rectangle from (50,50) to (350,200). The colour of a chosen pixel therefore tells which
 * part of the page was copied and how it was turned. The last test needs no page and looks only at
 * the cursor pictures.
 */
#include "vorta3/app/print/print_ports_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include "vorta3/app/print/print_test_support.h"

namespace vorta3 {
namespace {

using print_testing::MakeTiff;

class PrintPortsQt : public print_testing::KitPagesTest {
 protected:
  void SetUp() override {
    KitPagesTest::SetUp();
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so neither may
    // be a local that ends with SetUp.
    static int argc = 1;
    static char name[] = "vorta3_print_ports_qt_test";
    static char* argv[] = {name, nullptr};
    qt_ = std::make_unique<QApplication>(argc, argv);
    file_ = MakeTiff(folder_, "page.g4.tif", 1).string();
  }
  void TearDown() override {
    // The reverse of SetUp: the application goes while the kit is still running.
    qt_.reset();
    KitPagesTest::TearDown();
  }
  static bool Black(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 64; }

  std::unique_ptr<QApplication> qt_;
  std::string file_;
  // Built before SetUp makes the QApplication. It has no owner window and an empty cursor
  // function, so the tests keep to calls that need neither.
  CQtPrintPorts ports_{nullptr, {}};
};

TEST_F(PrintPortsQt, TheClipboardGetsThePagesOwnPixels) {
  ASSERT_EQ(IPrintPorts::Copy::kCopied, ports_.CopyToClipboard(file_, std::nullopt, 1));
  QImage whole = QApplication::clipboard()->image();
  ASSERT_EQ(whole.size(), QSize(400, 500));
  EXPECT_TRUE(Black(whole, 60, 60));
  EXPECT_FALSE(Black(whole, 40, 40));
  EXPECT_FALSE(Black(whole, 60, 210));

  // The right and bottom edges are exclusive: 60 - 40 gives 20 pixels each way.
  ASSERT_EQ(IPrintPorts::Copy::kCopied, ports_.CopyToClipboard(file_, PixRect{40, 40, 60, 60}, 1));
  QImage area = QApplication::clipboard()->image();
  ASSERT_EQ(area.size(), QSize(20, 20));
  EXPECT_TRUE(Black(area, 15, 15));   // page (55, 55)
  EXPECT_FALSE(Black(area, 5, 5));    // page (45, 45)

  // An area partly off the page is cut to the page.
  ASSERT_EQ(IPrintPorts::Copy::kCopied, ports_.CopyToClipboard(file_, PixRect{390, 490, 500, 600}, 1));
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(10, 10));
}

TEST_F(PrintPortsQt, ATurnedPageIsCopiedAsItIsShown) {
  // A quarter turn: the 400 x 500 page is shown 500 x 400, and the black
  // band across its top now stands upright near the right edge.
  ASSERT_EQ(IPrintPorts::Copy::kCopied, ports_.CopyToClipboard(file_, std::nullopt, 2));
  const QImage whole = QApplication::clipboard()->image();
  ASSERT_EQ(whole.size(), QSize(500, 400));
  // Row y of the page becomes column 499 - y, so the band's rows 50 to 200 stand at columns 299 to
  // 449, and column 400 is black.
  EXPECT_TRUE(Black(whole, 400, 100));
  EXPECT_FALSE(Black(whole, 100, 100));

  // The area is taken from the turned page, and cut to its turned size.
  ASSERT_EQ(IPrintPorts::Copy::kCopied, ports_.CopyToClipboard(file_, PixRect{380, 90, 600, 110}, 2));
  const QImage area = QApplication::clipboard()->image();
  ASSERT_EQ(area.size(), QSize(120, 20));
  EXPECT_TRUE(Black(area, 20, 10));   // turned page (400, 100)
  EXPECT_FALSE(Black(area, 115, 10)); // turned page (495, 100)
}

TEST_F(PrintPortsQt, AnEmptyAreaOrAMissingFileCopiesNothing) {
  // Text put there first shows that a refused copy leaves the clipboard as it was.
  QApplication::clipboard()->setText("kept");
  EXPECT_EQ(ports_.CopyToClipboard(file_, PixRect{10, 10, 10, 50}, 1), IPrintPorts::Copy::kNothing);
  // Has a width of its own, but begins at x = 500 on a page 400 wide, so nothing is left after the
  // cut.
  EXPECT_EQ(ports_.CopyToClipboard(file_, PixRect{500, 10, 600, 50}, 1), IPrintPorts::Copy::kNothing);
  EXPECT_EQ(ports_.CopyToClipboard((folder_ / "missing.tif").string(), std::nullopt, 1),
            IPrintPorts::Copy::kPageFailed);
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

TEST_F(PrintPortsQt, EveryPointerHasAPicture) {
  for (int cursor : {kCursorPan, kCursorMark, kCursorReview}) {
    const QCursor picture = ViewCursorPicture(cursor);
    EXPECT_FALSE(picture.pixmap().isNull()) << cursor;
    EXPECT_EQ(picture.hotSpot(), QPoint(16, 16));
  }
}

}  // namespace
}  // namespace vorta3

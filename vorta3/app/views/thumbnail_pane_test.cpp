// The thumbnail pane off-screen over a long TIFF file made here: only the
// items in view are drawn, each once, scrolling draws only the newcomers;
// clicks, Enter, the context menu and drops reach the main window's side.
#include "vorta3/app/views/thumbnail_pane.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <map>
#include <set>

#include "testing/files.h"
#include "testing/tool_run.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/shell/kit_startup.h"
#include "vorta3/app/views/thumbnail_model.h"
#include "vorta3/app/views/window_test_support.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/kit/kit_test_env.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {
namespace {

namespace fs = std::filesystem;

// Qt events sent straight to the list's viewport drive CThumbnailDialog here, and the tests check
// what comes out at the other side. ThumbnailPaneTest puts this recording host behind the pane, so
// calls become vectors and counters to compare, while ThumbnailDragTest wires the drop into
// CEditCommands and reads the pages back from disk. Refresh fills the pane from the shared
// g_PageManager, so the pages have to be added there first. Tests that look at pictures or item
// places let Qt process events after Refresh, because the places of the items come from the
// finished layout.
class RecordingHost final : public IThumbnailHost {
 public:
  bool IsScanning() const override { return scanning; }
  void ShowPage(int index) override { shown.push_back(index); }
  bool IsFullScreen() const override { return fullScreen; }
  void ToggleThumbnailBar() override { ++toggles; }
  void OnPageCommand(int command) override { commands.push_back(command); }
  void MovePage(int from, int to, bool before) override { moves.push_back({from, to, before}); }

  bool scanning = false, fullScreen = false;
  int toggles = 0;
  std::vector<int> shown, commands;
  std::vector<std::tuple<int, int, bool>> moves;
};

class ThumbnailPaneTest : public views_testing::WindowTest {
 protected:
  // The pane goes before the base class tears down; left to the member's destructor it would still
  // exist during WindowTest::TearDown.
  void TearDown() override {
    pane_.reset();
    WindowTest::TearDown();
  }
  // A TIFF file of `pages` small G4 pages.
  std::string LongTiff(int pages) {
    const std::string one = (folder_ / "one.tif").string(), file = (folder_ / "long.tif").string();
    EXPECT_TRUE(vd::test::RunToolChecked({"convert", "-size", "80x100", "xc:white", "-fill", "black", "-draw",
                                          "rectangle 10,10 60,40", "-monochrome", "-compress", "Group4", one}));
    // tiffcp joins its inputs into the last name, so the same one-page file is listed once per
    // page: 3 pages give "tiffcp one.tif one.tif one.tif long.tif".
    std::vector<std::string> args{"tiffcp"};
    args.insert(args.end(), static_cast<size_t>(pages), one);
    args.push_back(file);
    EXPECT_TRUE(vd::test::RunToolChecked(args));
    // Page references count from 1 while rows count from 0, so row 499 is page 500. The pages are
    // appended to what g_PageManager already holds.
    for (int i = 1; i <= pages; ++i) g_PageManager.AddPath(PageRef(file, i).c_str());
    return file;
  }
  // The draw function counts each request under its reference before it draws, which is how the
  // tests notice a picture drawn twice or drawn too early. The pane is shown and events are
  // processed so that the list has a real size; at the default 420 pixels of height only a few
  // items fit.
  void MakePane(QSize size = {130, 420}) {
    pane_ = std::make_unique<CThumbnailDialog>(host_, nullptr, [this](const std::string& reference) {
      ++draws_[reference];
      return DrawThumbnail(reference);
    });
    pane_->resize(size);
    pane_->show();
    QApplication::processEvents();
  }
  // The items whose place lies in the list's view.
  std::set<std::string> InView() const {
    // Works from geometry alone, independent of what the pane thinks is visible. An item cut off
    // by the edge still counts, since intersecting is enough. The tooltip holds the full
    // reference, the same key the draw function counts under, so the result compares directly with
    // Drawn().
    std::set<std::string> rows;
    CThumbnailListctrl* list = pane_->List();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      const QModelIndex item = list->model()->index(row, 0);
      if (list->visualRect(item).intersects(list->viewport()->rect()))
        rows.insert(list->model()->data(item, Qt::ToolTipRole).toString().toStdString());
    }
    return rows;
  }
  // The counts are not reset during a test, so each call checks every draw since the pane was
  // made: an item drawn again after scrolling shows up here as a count of 2.
  std::set<std::string> Drawn() const {
    std::set<std::string> drawn;
    for (const auto& [reference, count] : draws_) {
      EXPECT_EQ(count, 1) << reference << " drawn more than once";
      drawn.insert(reference);
    }
    return drawn;
  }
  // In viewport coordinates, as the mouse and drop events need them. It holds only for the present
  // scroll position and layout, so ask again after either changes.
  QPoint Centre(int row) const { return pane_->List()->visualRect(pane_->List()->model()->index(row, 0)).center(); }
  // Sends press and release to the viewport, where a Qt item view receives its mouse input. The
  // release lists no button as held, as a real one does. sendEvent returns only when the handler
  // is done, so a menu run by the click keeps this call from returning until it closes.
  void Click(Qt::MouseButton button, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, pane_->List()->viewport()->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(pane_->List()->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, pane_->List()->viewport()->mapToGlobal(at), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pane_->List()->viewport(), &release);
  }

  RecordingHost host_;
  std::map<std::string, int> draws_;
  // Declared last and so destroyed first: the pane keeps a reference to host_, and its draw
  // function writes into draws_.
  std::unique_ptr<CThumbnailDialog> pane_;
};

TEST_F(ThumbnailPaneTest, OnlyItemsInViewAreDrawnEachOnceAndScrollingDrawsTheNewcomers) {
  LongTiff(500);
  MakePane();
  ASSERT_EQ(pane_->Refresh(0), 1);
  QApplication::processEvents();
  ASSERT_EQ(pane_->ItemCount(), 500);
  const std::set<std::string> first = InView();
  ASSERT_FALSE(first.empty());
  // Guards the test itself: were most of the 500 items in view, drawing everything would pass
  // unnoticed.
  ASSERT_LT(first.size(), 20u);
  // Equality works both ways: an item in view without a picture fails as much as a picture drawn
  // for an item out of view.
  EXPECT_EQ(Drawn(), first);

  QScrollBar* bar = pane_->List()->verticalScrollBar();
  // Half a screen keeps some of the old items in view beside the new ones, so a redraw of those
  // already drawn would be caught as well.
  bar->setValue(bar->value() + pane_->List()->viewport()->height() / 2);
  QApplication::processEvents();
  const std::set<std::string> second = InView();
  std::set<std::string> both = first;
  // Items scrolled out of view stay in the draw counts, so the expected set is everything seen so
  // far and not just the present view.
  both.insert(second.begin(), second.end());
  EXPECT_GT(both.size(), first.size()) << "half a screen down shows new items";
  EXPECT_EQ(Drawn(), both) << "only the newcomers were drawn";

  // Selecting the last page scrolls there and draws only what comes into view.
  ASSERT_EQ(pane_->SelectItem(499), 1);
  QApplication::processEvents();
  const std::set<std::string> last = InView();
  EXPECT_TRUE(last.contains(g_PageManager.GetFileName(499)));
  both.insert(last.begin(), last.end());
  EXPECT_EQ(Drawn(), both);
  // The jump passes over hundreds of items; drawing them on the way would go far beyond 60.
  EXPECT_LT(draws_.size(), 60u);
}

// Every label is shown whole, across the strip, without a horizontal
// scroll bar: "huge1000.tif(9)" and longer names.
TEST_F(ThumbnailPaneTest, LabelsAreShownWhole) {
  const std::string file = LongTiff(9);
  const fs::path huge = folder_ / "huge1000.tif";
  fs::copy_file(file, huge);
  // LongTiff has also listed its own nine pages; without clearing them the list would hold 18 rows
  // and row 8 would be a page of long.tif.
  g_PageManager.RemoveAll();
  for (int i = 1; i <= 9; ++i) g_PageManager.AddPath(PageRef(huge.string(), i).c_str());
  MakePane();
  ASSERT_EQ(pane_->Refresh(0), 1);
  QApplication::processEvents();
  CThumbnailListctrl* list = pane_->List();
  const QFontMetrics metrics(list->font());
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    const QModelIndex item = list->model()->index(row, 0);
    const QString label = list->model()->data(item, Qt::DisplayRole).toString();
    // Measured with the list's own font, since another font would give another width for the same
    // label.
    EXPECT_GE(list->visualRect(item).width(), metrics.horizontalAdvance(label)) << label.toStdString();
  }
  // Row 8 is page 9, and the label leaves out the folder.
  EXPECT_EQ(list->model()->data(list->model()->index(8, 0), Qt::DisplayRole).toString(), "huge1000.tif(9)");
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  // The items are as wide as the widest label, and the strip as its items
  // (the main window's dock gives it no less).
  EXPECT_GE(list->gridSize().width(), metrics.horizontalAdvance("huge1000.tif(9)"));
  EXPECT_GE(list->minimumWidth(), list->gridSize().width()) << "the strip is as wide as its items";
}

TEST_F(ThumbnailPaneTest, EmptyListAddPagesAndMultiPageFiles) {
  MakePane();
  EXPECT_EQ(pane_->Refresh(0), 0);
  EXPECT_EQ(pane_->ItemCount(), 0);
  // These files do not exist: the items are built from names alone. AddPages makes three items,
  // "/s/scan.tif(1)" to "/s/scan.tif(3)", so row 2 is page 3.
  pane_->AddPages("/s/scan.tif", 3);
  pane_->AddPage("/s/photo.jpg");
  pane_->AddPage("/s/doc.PDF(2)");
  ASSERT_EQ(pane_->ItemCount(), 5);
  const auto* model = pane_->List()->model();
  EXPECT_EQ(model->data(model->index(2, 0), Qt::ToolTipRole).toString(), "/s/scan.tif(3)");
  EXPECT_EQ(model->data(model->index(2, 0), Qt::DisplayRole).toString(), "scan.tif(3)");
  // Only the JPEG at row 3 gives 0. "/s/doc.PDF(2)" gives 1, so neither the case of the extension
  // nor the page number behind it may matter.
  const int expected[] = {1, 1, 1, 0, 1};
  for (int n = 0; n < 5; ++n) EXPECT_EQ(pane_->IsMultiPageFile(n), expected[n]) << n;
  // Valid rows are 0 to 4; one step outside on either side answers 0 instead of reading past the
  // list.
  EXPECT_EQ(pane_->IsMultiPageFile(-1), 0);
  EXPECT_EQ(pane_->IsMultiPageFile(5), 0);

  // n equal to the item count changes nothing.
  ASSERT_EQ(pane_->SelectItem(3), 1);
  EXPECT_EQ(pane_->SelectItem(5), 0);
  pane_->SetSelection(5);
  EXPECT_EQ(pane_->List()->selectionModel()->selectedIndexes().front().row(), 3);
  pane_->SetSelection(1);
  EXPECT_EQ(pane_->List()->selectionModel()->selectedIndexes().front().row(), 1);
  // The new selection replaces the old one; row 3 must not stay selected beside row 1.
  EXPECT_EQ(pane_->List()->selectionModel()->selectedIndexes().size(), 1);
}

TEST_F(ThumbnailPaneTest, ClicksEnterAndTheContextMenu) {
  LongTiff(4);
  MakePane();
  pane_->Refresh(0);
  QApplication::processEvents();
  Click(Qt::LeftButton, Centre(2));
  EXPECT_EQ(host_.shown, std::vector<int>{2});
  EXPECT_EQ(pane_->SelectedIndex(), 2);

  host_.scanning = true;
  Click(Qt::LeftButton, Centre(1));
  EXPECT_EQ(host_.shown, std::vector<int>{2}) << "a click during a scan only clears the selection";
  EXPECT_TRUE(pane_->List()->selectionModel()->selectedIndexes().isEmpty());
  host_.scanning = false;

  // The selection is set from code and then confirmed with Enter. The host list grows by just one
  // entry, 3, so the two steps together show the page once.
  pane_->SetSelection(3);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(pane_->List(), &enter);
  EXPECT_EQ(host_.shown, (std::vector<int>{2, 3}));

  // Queued before the click because the menu runs its own event loop inside it: the timer fires in
  // that loop, while the menu is the active popup, and picks the second entry.
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Delete Pages");
    EXPECT_EQ(menu->actions()[1]->text(), "Replace Pages by Scanning");
    menu->setActiveAction(menu->actions()[1]);
    QKeyEvent choose(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &choose);
  });
  Click(Qt::RightButton, Centre(1));
  // The right click shows the page under the pointer too, so 1 is added even though the click was
  // for the menu.
  EXPECT_EQ(host_.shown, (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(host_.commands, std::vector<int>{kCommandReplacePagesByScan});

  QMouseEvent twice(QEvent::MouseButtonDblClick, Centre(0), pane_->List()->viewport()->mapToGlobal(Centre(0)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane_->List()->viewport(), &twice);
  EXPECT_EQ(host_.toggles, 0) << "only in full-screen mode";
  host_.fullScreen = true;
  QApplication::sendEvent(pane_->List()->viewport(), &twice);
  EXPECT_EQ(host_.toggles, 1);
}

TEST_F(ThumbnailPaneTest, ADropNamesTheDraggedItemTheTargetAndTheSide) {
  LongTiff(4);
  MakePane();
  pane_->Refresh(0);
  QApplication::processEvents();
  // An empty payload stands for the pane's own drag data for `row`; a given payload replaces it,
  // and `row` then plays no part.
  const auto drop = [&](int row, QPoint at, const QByteArray& payload = {}) {
    QMimeData data;
    data.setData("application/x-vorta3-thumbnail", payload.isEmpty() ? CThumbnailModel::DragData(row) : payload);
    // As a drag arrives: entering, moving, then the drop.
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane_->List()->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane_->List()->viewport(), &move);
    QDropEvent event(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane_->List()->viewport(), &event);
  };
  CThumbnailListctrl* list = pane_->List();
  const QRect third = list->visualRect(list->model()->index(2, 0));
  // Two pixels below the item's top edge lies in its upper part, so the drop lands in front of row
  // 2; two pixels above the bottom edge lands behind it.
  drop(0, third.topLeft() + QPoint(third.width() / 2, 2));
  drop(3, third.bottomLeft() + QPoint(third.width() / 2, -2));
  drop(2, Centre(2));  // onto itself
  drop(9, Centre(1));  // no such item
  drop(0, Centre(1), "1:0");  // from another process
  drop(0, Centre(1), "garbage");
  // Of the six drops just the first two reach the host, in that order; the other four must be
  // dropped silently.
  EXPECT_EQ(host_.moves, (std::vector<std::tuple<int, int, bool>>{{0, 2, true}, {3, 2, false}}));
  EXPECT_EQ(pane_->ItemCount(), 4) << "the list itself never moves an item";
}

}  // namespace
}  // namespace vorta3

namespace vorta3 {
namespace {

// The drop as the program wires it: into the edit commands' page move.
class EditHost final : public IThumbnailHost {
 public:
  explicit EditHost(CEditCommands& edit) : edit_(edit) {}
  bool IsScanning() const override { return false; }
  void ShowPage(int) override {}
  bool IsFullScreen() const override { return false; }
  void ToggleThumbnailBar() override {}
  void OnPageCommand(int) override {}
  // The edit command takes the side as a number: 1 for in front of the target, 0 for behind it.
  void MovePage(int from, int to, bool before) override { edit_.OnThumbnailDrop(from, to, before ? 1 : 0); }

 private:
  CEditCommands& edit_;
};

class ThumbnailDragTest : public views_testing::WindowTest {
 protected:
  // The mean grey of each page of a TIFF file, in file order.
  static std::vector<std::string> Greys(const std::string& file) {
    // "file[n]" picks page n counted from 0, and the loop ends at the first page that cannot be
    // read. A file of three pages takes four runs, the last of them failing; an unreadable file
    // gives an empty list. A page of gray50 reads as "50".
    std::vector<std::string> greys;
    for (int page = 0;; ++page) {
      const vd::test::ToolRun run =
          vd::test::RunTool({"convert", file + "[" + std::to_string(page) + "]", "-format", "%[fx:round(mean*100)]", "info:"});
      if (!run.ok() || run.out.empty()) break;
      greys.push_back(run.out);
    }
    return greys;
  }
  std::string Make(const std::string& name, std::initializer_list<const char*> greys) {
    const std::string file = (folder_ / name).string();
    std::vector<std::string> args{"convert"};
    // Each grey adds one more plain 60x80 picture to the same command, and ImageMagick writes them
    // all as pages of the one TIFF file. Different greys let Greys() tell the pages apart after a
    // move.
    for (const char* grey : greys) args.insert(args.end(), {"-size", "60x80", std::string("xc:") + grey});
    args.insert(args.end(), {"-depth", "8", "-type", "Grayscale", file});
    EXPECT_TRUE(vd::test::RunToolChecked(args));
    return file;
  }
  // Aims 2 pixels inside the target's top or bottom edge, which decides the side, and sends enter
  // and drop without a move between them.
  void Drop(CThumbnailDialog& pane, int from, int to, bool before) {
    CThumbnailListctrl* list = pane.List();
    const QRect target = list->visualRect(list->model()->index(to, 0));
    const QPoint at = before ? target.topLeft() + QPoint(target.width() / 2, 2)
                             : target.bottomLeft() + QPoint(target.width() / 2, -2);
    QMimeData data;
    data.setData("application/x-vorta3-thumbnail", CThumbnailModel::DragData(from));
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
  }
};

TEST_F(ThumbnailDragTest, ADragInsideATiffReordersTheFileAndADragOntoAnotherFileChangesNothing) {
  const std::string three = Make("three.tif", {"gray10", "gray50", "gray90"});
  const std::string other = Make("other.tif", {"gray30"});
  const std::vector<std::string> before = Greys(three);
  ASSERT_EQ(before, (std::vector<std::string>{"10", "50", "90"}));
  const auto item = [&](int page) { return three + "(" + std::to_string(page) + ")"; };
  for (int page = 1; page <= 3; ++page) g_PageManager.AddPath(item(page).c_str());
  // The other file becomes row 3, behind the three pages at rows 0 to 2.
  g_PageManager.AddPath(other.c_str());

  CVorta3App app;
  CDataLogFile barcode, ocr;
  CEditCommands edit(app, barcode, ocr);
  EditHost host(edit);
  CThumbnailDialog pane(host);
  pane.resize(130, 600);
  pane.show();
  ASSERT_EQ(pane.Refresh(0), 1);
  QApplication::processEvents();

  // Compared byte for byte, since a rewritten file could still show the same grey.
  const std::vector<uint8_t> otherBytes = vd::test::ReadBytes(other);
  Drop(pane, 0, 3, false);  // page 1 onto the other file
  EXPECT_EQ(Greys(three), before);
  EXPECT_EQ(vd::test::ReadBytes(other), otherBytes);

  // Row 0 goes behind row 2, so greys 10, 50, 90 become 50, 90, 10.
  Drop(pane, 0, 2, false);  // page 1 behind page 3
  EXPECT_EQ(Greys(three), (std::vector<std::string>{"50", "90", "10"}));
  ASSERT_TRUE(vd::test::RunToolChecked({"tiffinfo", three}));
  ASSERT_EQ(g_PageManager.GetCount(), 4);
  // The pages moved inside the file, so the references still read (1), (2), (3) in list order;
  // each now names a different picture.
  for (int page = 1; page <= 3; ++page) EXPECT_EQ(g_PageManager.GetFileName(page - 1), item(page));
  EXPECT_STREQ(g_PageManager.GetFileName(3), other.c_str());
}

}  // namespace
}  // namespace vorta3

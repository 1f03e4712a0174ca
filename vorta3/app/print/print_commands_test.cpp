/*
 * Runs CPrintCommands against a printer that records its calls and ports that give scripted
 * answers, so no dialog, clipboard or printer is needed. A test usually fills the page list with
 * List, sets what the two fakes shall answer, runs a command, and compares the recorded calls, the
 * application's fields or the messages in port_. Some tests call a handler directly instead of
 * going through OnCommand or the enable query, to show that the handler itself refuses.
 */
#include "vorta3/app/print/print_commands.h"

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/app/print/print_test_support.h"

namespace vorta3 {
namespace {

using print_testing::KitPagesTest;
using print_testing::MakeTiff;

// Records every call a print makes and each page's size.
class RecordingPrinter final : public print::IPagePrinter {
 public:
  // The format is logged as its number, so "prepare 32786" means ID_PRINT_ACTUAL_SIZE; no format
  // at all is logged as 0.
  void PrintPrePare(std::optional<int> format) override { calls.push_back("prepare " + std::to_string(format.value_or(0))); }
  void SetDocumentName(std::string name) override { document = std::move(name); }
  int PrintStartDoc(const PrinterBlob& mode, const PrinterBlob& names, bool scanning) override {
    // A bare "start" therefore proves that both printer parts arrived and that the job was not
    // started as a scanning one.
    calls.push_back(std::string("start") + (mode && names ? "" : " without printer") + (scanning ? " scanning" : ""));
    return startResult;
  }
  int PrintPage(PIXM_PAGE page) override {
    intptr_t width = 0;
    PixmPageGet(page, TAG_IMAGEWIDTH, &width);
    calls.push_back("page " + std::to_string(width));
    // The counter runs on from job to job until a test resets it. It counts up from 0, so a
    // failAtPage of -1 never matches and no page fails.
    return ++pages == failAtPage ? -1 : 0;
  }
  int PrintEndDoc() override {
    calls.push_back("end");
    return endResult;
  }
  bool Cancelled() const override { return cancelled; }
  std::vector<std::string> calls;
  std::string document;
  int startResult = 0;
  int endResult = 0;
  bool cancelled = false;
  int pages = 0;
  int failAtPage = -1;
};

class ScriptedPorts final : public IPrintPorts {
 public:
  bool AskPrint(int pageCount, PrintChoice& choice) override {
    // Noted before the answer, so a cancelled dialog also shows which page count it was given.
    asked = pageCount;
    if (!answer) return false;
    choice.from = from;
    choice.to = to;
    return true;
  }
  bool AskPrinterSetup(PrinterBlob& devMode, PrinterBlob& devNames) override {
    if (!answer) return false;
    // The 9 differs from the 1 the fixture sets, so a test can tell a newly stored choice from the
    // old selection.
    devMode = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{9});
    devNames = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{9});
    return true;
  }
  Copy CopyToClipboard(const std::string& reference, const std::optional<PixRect>& area, int orientation) override {
    // Both lists grow by one entry per call, so the same index in copies and orientations belongs
    // to the same copy.
    copies.emplace_back(reference, area);
    orientations.push_back(orientation);
    return copyResult;
  }
  Copy copyResult = Copy::kCopied;
  void SetViewCursor(int cursor) override { cursors.push_back(cursor); }
  bool answer = true;
  int from = 1, to = 1, asked = 0;
  std::vector<std::pair<std::string, std::optional<PixRect>>> copies;
  std::vector<int> orientations;
  std::vector<int> cursors;
};

class PrintCommandsTest : public KitPagesTest {
 protected:
  void SetUp() override {
    KitPagesTest::SetUp();
    // Both parts are set, so printer setup is available and a print start is logged without "
    // without printer".
    app_.m_hDevMode = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1});
    app_.m_hDevNames = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1});
  }
  void List(int pages, const std::string& name = "five.tif") {
    // A failed ASSERT leaves only this helper, not the test that called it. The default name stays
    // "five.tif" whatever the page count.
    ASSERT_EQ(app_.AddFilePages(MakeTiff(folder_, name, pages).string()), pages);
    app_.RefreshPageListState();
  }
  RecordingPrinter printer_;
  ScriptedPorts ports_;
  // Declared after the two fakes because it is built from references to them.
  CPrintCommands commands_{app_, printer_, ports_};
};

// The range 5 to 2 is turned into 2 to 5, which gives four page calls. The document is named after
// page 2, index 1 in the list.
TEST_F(PrintCommandsTest, ARangeGivenHighToLowPrintsLowToHigh) {
  List(5);
  ports_.from = 5;
  ports_.to = 2;
  commands_.OnCommand(ID_FILE_PRINT);
  EXPECT_EQ(ports_.asked, 5);
  const std::vector<std::string> expected = {"prepare 32786", "start", "page 400", "page 400", "page 400", "page 400", "end"};
  EXPECT_EQ(printer_.calls, expected);
  EXPECT_EQ(printer_.document, g_PageManager.GetFileName(1));
}

TEST_F(PrintCommandsTest, PrintStopsWhereItMust) {
  List(3);
  ports_.answer = false;
  commands_.OnFilePrint();
  EXPECT_TRUE(printer_.calls.empty()) << "cancelled dialog printed";

  ports_.answer = true;
  ports_.from = 1;
  ports_.to = 3;
  printer_.startResult = -1;
  commands_.OnFilePrint();
  // A start that fails is still followed by the end call, with no page between.
  EXPECT_EQ(printer_.calls, (std::vector<std::string>{"prepare 32786", "start", "end"}));

  printer_.calls.clear();
  printer_.startResult = 0;
  // No page has been printed so far in this test, so the counter is at 0 and the second page
  // fails: two page calls, then the end, and page 3 is not tried.
  printer_.failAtPage = 2;
  commands_.OnFilePrint();
  EXPECT_EQ(printer_.calls, (std::vector<std::string>{"prepare 32786", "start", "page 400", "page 400", "end"}));

  // A page whose file is gone ends the print with the pages before it.
  printer_.calls.clear();
  // Page failures are switched off again, so only the missing file can stop this print. The list
  // still holds its pages, but loading the first one fails before PrintPage is called.
  printer_.failAtPage = -1;
  std::filesystem::remove(folder_ / "five.tif");
  commands_.OnFilePrint();
  EXPECT_EQ(printer_.calls, (std::vector<std::string>{"prepare 32786", "start", "end"}));
}

// A print that fails is shown, whichever step failed; one the user stopped
// is not.
TEST_F(PrintCommandsTest, AFailedPrintIsShown) {
  List(3);
  ports_.from = 1;
  ports_.to = 3;
  // Each row scripts the results of start, page and end. In "a page failed" the end fails too, yet
  // one message is expected. "stopped by the user" has the same results and differs only in the
  // cancelled flag, which alone keeps the message away.
  struct Case {
    const char* what;
    int start, failAt, end;
    bool cancelled, shown;
  } cases[] = {
      {"printed", 0, -1, 0, false, false},
      {"the printer did not open", -1, -1, 0, false, true},
      {"a page failed", 0, 2, -1, false, true},
      {"the document could not be finished", 0, -1, -1, false, true},
      {"stopped by the user", 0, 2, -1, true, false},
  };
  for (const Case& c : cases) {
    port_.shown.clear();
    // Without this reset the three pages of the first row would leave the counter at 3, and a
    // failure set for page 2 would never come.
    printer_.pages = 0;
    printer_.startResult = c.start;
    printer_.failAtPage = c.failAt;
    printer_.endResult = c.end;
    printer_.cancelled = c.cancelled;
    commands_.OnFilePrint();
    if (c.shown) {
      // An ASSERT, because the next line reads the first entry and must not run on an empty list.
      ASSERT_EQ(port_.shown.size(), 1u) << c.what;
      EXPECT_EQ(port_.shown[0], GetLocalize().GetMessageText(870)) << c.what;
    } else {
      EXPECT_TRUE(port_.shown.empty()) << c.what;
    }
  }
}

TEST_F(PrintCommandsTest, PrintIsRefusedWithoutPagesWhileScanningOrWhenForbidden) {
  EXPECT_FALSE(commands_.IsCommandEnabled(ID_FILE_PRINT));
  List(1);
  EXPECT_TRUE(commands_.IsCommandEnabled(ID_FILE_PRINT));
  app_.m_nCanPrint = 0;
  EXPECT_FALSE(commands_.IsCommandEnabled(ID_FILE_PRINT));
  app_.m_nCanPrint = 1;
  app_.m_nScanState = 1;
  EXPECT_FALSE(commands_.IsCommandEnabled(ID_FILE_PRINT));
  // Printing is allowed again by now, so it is the handler's own scan-state check that stops this
  // call.
  commands_.OnFilePrint();
  EXPECT_TRUE(printer_.calls.empty());
}

// No pages are listed here, so the choices are shown to work on an empty list.
TEST_F(PrintCommandsTest, FormatAndPointerModesAreRadioChoicesKeptInTheProfile) {
  commands_.OnCommand(ID_PRINT_FIT);
  EXPECT_TRUE(commands_.IsCommandChecked(ID_PRINT_FIT));
  EXPECT_FALSE(commands_.IsCommandChecked(ID_PRINT_ACTUAL_SIZE));
  // The default of 0 is no format id, so a match proves that the command wrote the profile.
  EXPECT_EQ(vd::platform::GetProfileInt("General", "PrintFormat", 0), ID_PRINT_FIT);

  commands_.OnCommand(ID_MOUSE_MARK);
  EXPECT_EQ(vd::platform::GetProfileInt("General", "MousePoint", 0), ID_MOUSE_MARK);
  commands_.OnCommand(ID_MOUSE_PAN);
  app_.m_nScanState = kScanReview;
  commands_.SetViewCursor();
  // The first two pointers come from the mode commands. The third is the review pointer although
  // panning is still the stored mode.
  EXPECT_EQ(ports_.cursors, (std::vector<int>{kCursorMark, kCursorPan, kCursorReview}));
}

TEST_F(PrintCommandsTest, CopyInPanModeNeedsTheWholePageMarked) {
  List(2);
  app_.m_nCanEditPages = 1;
  app_.m_nMousePoint = ID_MOUSE_PAN;
  // Panning with nothing marked: the query says no, and the handler called directly copies nothing
  // either.
  EXPECT_FALSE(commands_.IsCommandEnabled(ID_EDIT_COPY));
  commands_.OnEditCopy();
  EXPECT_TRUE(ports_.copies.empty());

  commands_.OnCommand(ID_SELECT_PAGE);
  EXPECT_TRUE(commands_.IsCommandEnabled(ID_EDIT_COPY));
  commands_.OnCommand(ID_EDIT_COPY);
  ASSERT_EQ(ports_.copies.size(), 1u);
  EXPECT_FALSE(ports_.copies[0].second) << "the whole page";

  // A marked area ends the whole-page mark; in marking mode the area is copied.
  commands_.SetMarkedArea({10, 20, 110, 70});
  // Still in panning mode, where the area just marked does not count and the whole-page mark is
  // gone.
  EXPECT_FALSE(commands_.IsCommandEnabled(ID_EDIT_COPY));
  // Changing the mode keeps the marked area, so the one set while panning can be copied now.
  commands_.OnCommand(ID_MOUSE_MARK);
  EXPECT_TRUE(commands_.IsCommandEnabled(ID_EDIT_COPY));
  commands_.OnCommand(ID_EDIT_COPY);
  ASSERT_EQ(ports_.copies.size(), 2u);
  ASSERT_TRUE(ports_.copies[1].second);
  EXPECT_EQ(ports_.copies[1].second->right, 110);
}

TEST_F(PrintCommandsTest, ClearedMarkingCopiesNothingAndTheCopyIsTurnedAsShown) {
  List(2);
  app_.m_nCanEditPages = 1;
  app_.m_nMousePoint = ID_MOUSE_MARK;
  // Within 1 to 4, so the value must reach the port unchanged.
  g_PageManager.SetInt(app_.GetCurrentPageIndex(), kTagOrientation, 3);
  commands_.SetMarkedArea({10, 20, 110, 70});
  commands_.ClearMarkedArea();  // zoom, turn or another window
  commands_.OnEditCopy();
  // Marking mode alone is not enough; without an area the port is not called.
  EXPECT_TRUE(ports_.copies.empty());

  // A whole-page mark outlives a cleared marking, not a click.
  commands_.OnCommand(ID_SELECT_PAGE);
  commands_.ClearMarkedArea();
  commands_.OnEditCopy();
  ASSERT_EQ(ports_.copies.size(), 1u);
  EXPECT_FALSE(ports_.copies[0].second);
  EXPECT_EQ(ports_.orientations[0], 3);
  commands_.OnPageClick();
  commands_.OnEditCopy();
  // Still one copy: the click removed the whole-page mark, so the second attempt did not reach the
  // port.
  EXPECT_EQ(ports_.copies.size(), 1u);
  EXPECT_TRUE(port_.shown.empty());
}

TEST_F(PrintCommandsTest, AFailedCopyIsShown) {
  List(1);
  // One mark serves all rows, because copying does not clear it.
  commands_.OnSelectPage();
  const std::pair<IPrintPorts::Copy, int> cases[] = {
      {IPrintPorts::Copy::kPageFailed, 356}, {IPrintPorts::Copy::kBitmapFailed, 741}, {IPrintPorts::Copy::kNothing, 0}};
  // A text of 0 stands for a result that shows no message.
  for (const auto& [result, text] : cases) {
    port_.shown.clear();
    ports_.copyResult = result;
    commands_.OnEditCopy();
    if (text == 0) {
      EXPECT_TRUE(port_.shown.empty());
    } else {
      ASSERT_EQ(port_.shown.size(), 1u) << text;
      EXPECT_EQ(port_.shown[0], GetLocalize().GetMessageText(text));
    }
  }
}

TEST_F(PrintCommandsTest, PrinterSetupNeedsASelectionAndKeepsTheChoice) {
  // Dropping one of the two parts is enough for the selection to count as missing.
  app_.m_hDevMode.reset();
  EXPECT_FALSE(commands_.IsCommandEnabled(ID_FILE_PRINT_SETUP));
  // The scripted answer is still yes here, so a handler that went on to the dialog would have
  // stored the 9.
  commands_.OnFilePrintSetup();
  EXPECT_FALSE(app_.m_hDevMode);
  app_.m_hDevMode = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1});
  ports_.answer = false;
  commands_.OnFilePrintSetup();
  // A cancelled dialog leaves the old selection in place.
  EXPECT_EQ(app_.m_hDevMode->front(), 1);
  ports_.answer = true;
  commands_.OnCommand(ID_FILE_PRINT_SETUP);
  EXPECT_EQ(app_.m_hDevMode->front(), 9);
  EXPECT_EQ(app_.m_hDevNames->front(), 9);
}

}  // namespace
}  // namespace vorta3

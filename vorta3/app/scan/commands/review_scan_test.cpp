// The review scan with SimScanner: pages scanned into temporary TIFF files
// in full-screen mode, then saved, thrown away or scanned on as the user
// answers; whatever the answer, the pages' files go and the window comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "vorta3/app/scan/commands/review_scan.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/app/shell/page_window_host.h"
#include "vorta3/services/common/localize.h"

namespace vorta3::scancommands::testing {
namespace {

// The save question (text 686) answered from a queue (then No), with the
// pages listed when it was asked; every other question answered No.
class QueuedBoxes final : public MessageBoxPort {
 public:
  int Show(WindowRef, std::string_view text, std::string_view, unsigned) override {
    asked.emplace_back(text);
    if (busyPointers) busyWhenAsked.push_back(*busyPointers);
    if (text != GetLocalize().GetMessageText(686)) return IDNO;
    listedWhenAsked.push_back(g_PageManager.GetCount());
    if (answers.empty()) return IDNO;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<int> listedWhenAsked;
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view, std::string_view) override { return {}; }
  std::deque<int> answers;
  std::vector<std::string> asked;
  const int* busyPointers = nullptr;  // the page host's count, when watched
  std::vector<int> busyWhenAsked;
};

class RecordingHost final : public IReviewScanHost {
 public:
  bool IsFullScreen() const override { return fullScreen; }
  void SetFullScreen(bool on) override {
    fullScreen = on;
    ++fullScreenChanges;
  }
  void Layout(int command) override { layouts.push_back(command); }
  void HideBrightness() override {}
  bool OpenStatus(const std::string& text) override {
    statusTexts.push_back(text);
    return statusOpens;
  }
  void StatusText(const std::string& text) override { statusTexts.push_back(text); }
  void StatusToLowerRight() override { placements.emplace_back("lower right"); }
  void StatusToCenter() override { placements.emplace_back("centre"); }
  void CloseStatus() override { ++statusCloses; }
  int SaveAs() override {
    savedPages.clear();
    for (int i = 0; i < g_PageManager.GetCount(); ++i) savedPages.emplace_back(g_PageManager.GetFileName(i));
    return saveResult;
  }
  void CloseAll() override {
    ++closeAlls;
    g_PageManager.RemoveAll();
  }
  bool fullScreen = false, statusOpens = true;
  int fullScreenChanges = 0, statusCloses = 0, closeAlls = 0, saveResult = 0;
  std::vector<int> layouts;
  std::vector<std::string> statusTexts, savedPages, placements;
};

// The page windows: records the pages shown in the first window and lets the
// test choose Next or Previous while the page is on screen, as the user does
// while the scanner feeds the next sheet. What the frame would post to itself
// reaches the review scan at once.
class RecordingPages final : public IPageWindowHost {
 public:
  void SetDocImageInfo(int window, const std::string& reference, PIXM_PAGE page, int) override {
    VorPixmPageFree(page);
    if (window != 0) return;
    shown.push_back(reference);
    busyWhenShown.push_back(busy);
    if (onShown) onShown();
  }
  void ReleasePage(int) override {}
  void ActivatePageWindow(int) override {}
  int GetActiveWindowIndex() const override { return 0; }
  void SetMainTitle(const std::string&) override {}
  void SetPageWindowLayout(int, int) override {}
  void SetThumbnailSelection(int) override {}
  void RefreshThumbnails(int) override {}
  void SetThumbnailPage(const std::string&, PIXM_PAGE) override {}
  // The busy pointers pushed and not yet taken back, as the frame's
  // override-cursor stack counts them; never below none.
  void SetWaitCursor(bool on) override {
    busy += on ? 1 : -1;
    lowest = std::min(lowest, busy);
    highest = std::max(highest, busy);
  }
  int busy = 0, lowest = 0, highest = 0;
  void PostScanContinue() override {
    if (review) review->OnScanContinue();
  }
  void ReviewPageBack() override {
    if (review) review->OnPageBack();
  }
  void OnScanStateChanged(int) override {}
  CReviewScan* review = nullptr;
  std::function<void()> onShown;
  std::vector<std::string> shown;
  std::vector<int> busyWhenShown;
};

class ReviewScanTest : public ScanCommandTest {
 protected:
  void Review() {
    SetMessageBoxPort(&boxes);
    CReviewScan review(*app_, *run_, *session_, *commands_, host);
    // Each pass's pages are listed, so they must exist while the pass runs.
    review.OnReviewScan();
    SetMessageBoxPort(&boxes_);
  }
  std::string Text(int id) const { return GetLocalize().GetMessageText(id); }
  QueuedBoxes boxes;
  RecordingHost host;
};

TEST_F(ReviewScanTest, AnswersSaveThrowAwayOrScanOn) {
  const struct {
    const char* name;
    std::deque<int> answers;
    bool saved;
    int questions;  // text 686 asked
  } cases[] = {
      {"Yes saves the pages", {IDYES}, true, 1},
      {"No throws them away", {IDNO}, false, 1},
      // Cancel scans on: the next pass's pages come behind the first ones
      // (with a feeder run empty, none come and the same pages are asked about).
      {"Cancel scans on behind them", {IDCANCEL, IDYES}, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Feed("sheets 2 kind=bw\n");
    Load();
    Start();
    app_->m_nWindows = app_->m_nColumns = 2;
    boxes = {};
    boxes.answers = c.answers;
    host = {};
    Review();
    ASSERT_EQ(static_cast<int>(boxes.listedWhenAsked.size()), c.questions);
    EXPECT_GE(boxes.listedWhenAsked.front(), 1);
    EXPECT_GE(boxes.listedWhenAsked.back(), boxes.listedWhenAsked.front()) << "later passes add behind";
    EXPECT_EQ(host.savedPages.empty(), !c.saved);
    if (c.saved) {
      EXPECT_EQ(static_cast<int>(host.savedPages.size()), boxes.listedWhenAsked.back());
    }
    if (c.questions == 2) {
      EXPECT_EQ(host.savedPages.size(), 2u) << "both sheets, from one pass or two";
    }
    for (std::size_t i = 0; i < host.savedPages.size(); ++i) {
      EXPECT_EQ(host.savedPages[i].substr(host.savedPages[i].size() - 8), "000" + std::to_string(i) + ".tif")
          << "numbered on with one counter";
    }
    EXPECT_EQ(host.closeAlls, 1);
    // The window comes back as it was: full screen left, two page windows.
    EXPECT_FALSE(host.fullScreen);
    EXPECT_EQ(host.fullScreenChanges, 2);
    EXPECT_EQ(host.layouts, (std::vector<int>{ID_VIEW_ONE, ID_VIEW_TWO}));
    EXPECT_EQ(host.statusCloses, 1);
    EXPECT_EQ(host.statusTexts.front(), Text(702));
    EXPECT_EQ(host.statusTexts.back(), Text(701));
    EXPECT_EQ(app_->m_nScanState, kScanIdle);
    EXPECT_FALSE(app_->m_bReviewRunning);
    // The pages were temporary files: none is left.
    for (const std::string& page : host.savedPages) EXPECT_FALSE(std::filesystem::exists(page)) << page;
  }
}

TEST_F(ReviewScanTest, NextAtTheEndShowsTheNextPageScannedAndPreviousMovesTheStatusBack) {
  const struct {
    const char* name;
    std::vector<int> commands;  // chosen while the first page is shown
    std::vector<std::string> shownEnds;
    std::vector<std::string> placements;
    std::size_t boxes;  // the save question and any other message
  } cases[] = {
      // Without Next the first page stays; the second only goes to the strip.
      {"nothing chosen", {}, {"0000.tif"}, {"lower right", "lower right"}, 1},
      {"Next at the end", {ID_NEXT_PAGE}, {"0000.tif", "0001.tif"}, {"lower right", "centre", "lower right"}, 1},
      {"Next, then Previous",
       {ID_NEXT_PAGE, ID_PREV_PAGE},
       {"0000.tif", "0001.tif"},
       {"lower right", "centre", "lower right", "lower right"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Feed("sheets 2 kind=bw\n");
    Load();
    Start();
    boxes = {};
    host = {};
    SetMessageBoxPort(&boxes);
    CReviewScan review(*app_, *run_, *session_, *commands_, host);
    RecordingPages pages;
    pages.review = &review;
    review.SetPageHost(&pages);
    app_->SetHost(&pages);
    pages.onShown = [&] {
      if (pages.shown.size() != 1) return;
      for (const int command : c.commands) app_->OnCommand(command);
    };
    review.OnReviewScan();
    app_->SetHost(nullptr);
    SetMessageBoxPort(&boxes_);
    ASSERT_EQ(pages.shown.size(), c.shownEnds.size());
    for (std::size_t i = 0; i < pages.shown.size(); ++i)
      EXPECT_EQ(pages.shown[i].substr(pages.shown[i].size() - 8), c.shownEnds[i]);
    EXPECT_EQ(host.placements, c.placements);
    // Previous on the first page also says there is none before it (text 597).
    EXPECT_EQ(boxes.asked.size(), c.boxes);
    EXPECT_EQ(boxes.listedWhenAsked.back(), 2) << "both sheets in one pass";
  }
}

// The scanning pointer shows while the scanner feeds and the pages arrive;
// every question is answered with the usual pointer, and when the review
// scan ends the pointer is as before.
TEST_F(ReviewScanTest, TheScanningPointerShowsWhileScanningOnly) {
  const struct {
    const char* name;
    std::string script;
    std::deque<int> answers;
  } cases[] = {
      {"saved after one pass", "sheets 2 kind=bw\n", {IDYES}},
      {"scanned on, then thrown away", "sheets 2 kind=bw\n", {IDCANCEL, IDNO}},
      {"a jam shows the kit's text", "sheet kind=bw\nsheet jam\n", {IDNO}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Feed(c.script);
    Load();
    Start();
    boxes = {};
    boxes.answers = c.answers;
    host = {};
    RecordingPages pages;
    boxes.busyPointers = &pages.busy;
    SetMessageBoxPort(&boxes);
    {
      CReviewScan review(*app_, *run_, *session_, *commands_, host);
      review.SetPageHost(&pages);
      review.OnReviewScan();
      EXPECT_EQ(pages.busy, 0) << "taken back when the review scan ends";
    }
    SetMessageBoxPort(&boxes_);
    ASSERT_FALSE(pages.shown.empty());
    EXPECT_EQ(pages.busyWhenShown.front(), 1) << "the first page arrives under the scanning pointer";
    // The review scan's own questions; a text the kit shows in the middle
    // of a zone gets the usual pointer from the program's message box.
    int questions = 0;
    for (std::size_t i = 0; i < boxes.asked.size(); ++i) {
      if (boxes.asked[i] != Text(686) && boxes.asked[i] != Text(589)) continue;
      ++questions;
      EXPECT_EQ(boxes.busyWhenAsked[i], 0) << boxes.asked[i];
    }
    EXPECT_EQ(questions, static_cast<int>(c.answers.size()));
    EXPECT_EQ(pages.lowest, 0);
    EXPECT_EQ(pages.highest, 1) << "one pointer, however many pages";
  }
}

TEST_F(ReviewScanTest, NoStatusWindowScansNothingAndLeavesFullScreen) {
  Feed("sheets 2 kind=bw\n");
  Load();
  Start();
  host.statusOpens = false;
  Review();
  EXPECT_EQ(host.closeAlls, 0);
  EXPECT_TRUE(host.savedPages.empty());
  EXPECT_FALSE(host.fullScreen);
  EXPECT_EQ(app_->m_nScanState, kScanIdle);
  EXPECT_FALSE(app_->m_bReviewRunning);
}

}  // namespace
}  // namespace vorta3::scancommands::testing

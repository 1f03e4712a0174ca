// The review scan with SimScanner: pages scanned into temporary TIFF files
// in full-screen mode, then saved, thrown away or scanned on as the user
// answers; whatever the answer, the pages' files go and the window comes back.
#include <gtest/gtest.h>

#include <deque>

#include "vorta3/app/scan/commands/review_scan.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/services/common/localize.h"

namespace vorta3::scancommands::testing {
namespace {

// The save question (text 686) answered from a queue (then No), with the
// pages listed when it was asked; every other question answered No.
class QueuedBoxes final : public MessageBoxPort {
 public:
  int Show(WindowRef, std::string_view text, std::string_view, unsigned) override {
    asked.emplace_back(text);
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
  void StatusToLowerRight() override {}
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
  std::vector<std::string> statusTexts, savedPages;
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

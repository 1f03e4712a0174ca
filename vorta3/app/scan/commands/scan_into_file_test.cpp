// Pages scanned into the file of the current page with the SimScanner:
// appended behind the current page or replacing pages from it on, the list
// renumbered, and the whole scan undone from the backup taken before it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/profile.h"
#include "testing/files.h"
#include "testing/tool_run.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3::scancommands::testing {
namespace {

namespace fs = std::filesystem;

std::vector<int> Widths(const std::string& file) {
  std::vector<int> widths;
  TIFF* t = TIFFOpen(file.c_str(), "r");
  if (!t) return widths;
  do {
    uint32_t w = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    widths.push_back(static_cast<int>(w));
  } while (TIFFReadDirectory(t));
  TIFFClose(t);
  return widths;
}

class ScanIntoFile : public ScanCommandTest {
 protected:
  // A three-page 1-bit TIFF of widths 41, 42, 43, listed as the document.
  std::string OpenThreePages() {
    std::vector<std::string> tiffcp = {"tiffcp"};
    for (int i = 0; i < 3; ++i) {
      const std::string piece = (folder_ / ("p" + std::to_string(i) + ".tif")).string();
      vd::test::RunToolChecked({"convert", "-size", std::to_string(41 + i) + "x30", "xc:white", "-monochrome", piece});
      tiffcp.push_back(piece);
    }
    const std::string file = (folder_ / "doc.tif").string();
    tiffcp.push_back(file);
    vd::test::RunToolChecked(tiffcp);
    app_->AddFilePages(file);
    app_->RefreshPageListState();
    return file;
  }
  void WithEdits() {
    edits_ = std::make_unique<CEditCommands>(*app_, barcode_, ocr_);
    app_->SetEditGuard(edits_.get());
  }
  void TearDown() override {
    if (app_) app_->SetEditGuard(nullptr);
    edits_.reset();
    ScanCommandTest::TearDown();
  }
  CDataLogFile barcode_, ocr_;
  std::unique_ptr<CEditCommands> edits_;
};

TEST_F(ScanIntoFile, AppendBehindTheCurrentPageAndUndo) {
  Feed("sheets 2 kind=bw\n");
  Load();
  Start();
  WithEdits();
  const std::string file = OpenThreePages();
  const std::string before = vd::test::ReadFile(file);
  app_->m_nFirstPage = 1;  // page 2 is shown
  vd::platform::WriteProfileInt("General", "AddPage", 1);
  app_->m_nScanContinue = 0;
  ASSERT_TRUE(commands_->IsCommandEnabled(ID_APPEND_PAGE));
  commands_->OnCommand(ID_APPEND_PAGE);
  EXPECT_EQ(run_->m_nLastScanError, 0);
  const std::vector<int> widths = Widths(file);
  ASSERT_EQ(widths.size(), 5u);
  EXPECT_EQ(widths[0], 41);
  EXPECT_EQ(widths[1], 42);
  EXPECT_GT(widths[2], 1000);
  EXPECT_GT(widths[3], 1000);
  EXPECT_EQ(widths[4], 43);
  std::vector<std::string> expected;
  for (int p = 1; p <= 5; ++p) expected.push_back(file + "(" + std::to_string(p) + ")");
  EXPECT_EQ(Listed(), expected);
  EXPECT_EQ(app_->m_nScanState, 0);
  EXPECT_EQ(edits_->MenuText(ID_EDIT_UNDO), std::string(GetLocalize().GetMessageText(511)) + " - " + OpName(kOpAppendScan));
  edits_->OnUndo();
  EXPECT_EQ(vd::test::ReadFile(file), before);
  EXPECT_EQ(Listed().size(), 3u);
}

TEST_F(ScanIntoFile, ReplaceFromTheCurrentPageRunsPastTheEnd) {
  Feed("sheets 3 kind=bw\n");
  Load();
  Start();
  WithEdits();
  const std::string file = OpenThreePages();
  app_->m_nFirstPage = 1;
  ASSERT_TRUE(commands_->IsCommandEnabled(ID_REPLACE_PAGE));
  commands_->OnCommand(ID_REPLACE_PAGE);
  EXPECT_EQ(run_->m_nLastScanError, 0);
  const std::vector<int> widths = Widths(file);
  ASSERT_EQ(widths.size(), 4u);
  EXPECT_EQ(widths[0], 41);
  for (int i = 1; i < 4; ++i) EXPECT_GT(widths[i], 1000) << i;
  EXPECT_EQ(Listed().size(), 4u);
  EXPECT_EQ(edits_->EditedFiles(), std::vector<std::string>{file});
}

TEST_F(ScanIntoFile, OnlyTiffFilesAndOnlyWithTheEditCommands) {
  Feed("sheets 1 kind=bw\n");
  Load();
  Start();
  OpenThreePages();
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_APPEND_PAGE)) << "no edit commands installed";
  WithEdits();
  EXPECT_TRUE(commands_->IsCommandEnabled(ID_APPEND_PAGE));
  app_->m_nScanState = 1;
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_REPLACE_PAGE));
  app_->m_nScanState = 0;
}

// A child scanning into the file is killed at moments spread over the scan:
// the file is always whole -- as before, or with some of the scanned pages
// in their places -- and libtiff and tiffinfo read it.
TEST_F(ScanIntoFile, AKillLeavesTheFileWhole) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "append");
    Feed("sheets 2 kind=bw\n");
    Load();
    Start();
    WithEdits();
    g_PageManager.RemoveAll();
    const std::string file = OpenThreePages();
    app_->m_nFirstPage = 1;
    vd::platform::WriteProfileInt("General", "AddPage", 1);
    app_->m_nScanContinue = 0;
    const std::string before = vd::test::ReadFile(file);
    const auto child = [&](std::chrono::microseconds killAfter) {
      int ready[2];
      if (::pipe(ready) != 0) return;
      const pid_t pid = ::fork();
      if (pid == 0) {
        const char go = 1;
        if (::write(ready[1], &go, 1) != 1) ::_exit(2);
        commands_->OnCommand(replace ? ID_REPLACE_PAGE : ID_APPEND_PAGE);
        ::_exit(0);
      }
      char go = 0;
      if (::read(ready[0], &go, 1) == 1 && killAfter.count() >= 0) {
        std::this_thread::sleep_for(killAfter);
        ::kill(pid, SIGKILL);
      }
      ::close(ready[0]);
      ::close(ready[1]);
      int status = 0;
      ::waitpid(pid, &status, 0);
    };
    const auto start = std::chrono::steady_clock::now();
    child(std::chrono::microseconds(-1));
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_NE(vd::test::ReadFile(file), before) << "the unkilled scan changed the file";
    constexpr int kMoments = 12;
    for (int m = 0; m < kMoments; ++m) {
      vd::test::WriteFile(file, before);
      child(took * m / kMoments);
      const std::string now = vd::test::ReadFile(file);
      if (now == before) continue;
      const std::vector<int> w = Widths(file);
      EXPECT_TRUE(vd::test::RunTool({"tiffinfo", file}).ok()) << m;
      ASSERT_GE(w.size(), 3u) << m;
      EXPECT_EQ(w.front(), 41) << m;
      if (!replace) {
        EXPECT_EQ(w[1], 42) << m;
        EXPECT_EQ(w.back(), 43) << m;
        for (std::size_t i = 2; i + 1 < w.size(); ++i) EXPECT_GT(w[i], 1000) << m;
      } else {
        EXPECT_EQ(w.size(), 3u) << m;
        EXPECT_GT(w[1], 1000) << m;
      }
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace vorta3::scancommands::testing

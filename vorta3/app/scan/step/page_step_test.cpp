// The page step: final names of single-page files (with the page's texts,
// the existing-file question and the name-length limit), the page list, the
// page windows, the thumbnail strip, printing and the mail size limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "platform/text_codec.h"
#include "testing/files.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/app/scan/step/step_test_support.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/safe_file_replace.h"
#include "vorta3/settings/datalog/result_log.h"

namespace vorta3 {
namespace {

namespace fs = std::filesystem;
using scanstep::testing::BarcodeBlock;
using scanstep::testing::RecordingStepPort;
using scanstep::testing::ScanStepTest;

class ScanStepPage : public ScanStepTest {
 protected:
  void SetUp() override {
    ScanStepTest::SetUp();
    out_ = folder_ / "out";
    fs::create_directories(out_);
    run_.SetPort(&steps_);
    run_.SetPageList(&pages_);
    run_.SetScanner(&noScanner_);
    run_.SetDataLogs(&barcode_, nullptr);
    run_.m_nScanState = kScanBatchToFiles;
    run_.m_csOutputFolder = out_.string();
    run_.m_csFileTitle = "Scan";
    run_.m_csExt = "tif";
    run_.m_NamingSchema.SetSchema({1, kSchemaBarcode | kSchemaCounter, 4, 1, 1, 1});
  }
  // A written page at a fresh working name.
  std::string Written(const std::string& content = "page") {
    const fs::path w = out_ / ("~~$work" + std::to_string(++written_) + ".tif");
    vd::test::WriteFile(w, content);
    return w.string();
  }
  void Barcode(const std::string& text) {
    barcode_.SetResult(datalog::MakeResultBlock(BarcodeBlock({text})));
  }
  int Scan(const std::string& working) { return run_.PageScanned(working, DocImageInfo{}, &run_.m_nPageCounter[0], 1); }

  fs::path out_;
  RecordingStepPort steps_;
  CPageManager pages_;
  CBarcode barcode_;
  PixDrvHandle noScanner_{};
  CScanRun run_;
  int written_ = 0;
};

TEST_F(ScanStepPage, SinglePageFilesGetTheirFinalNames) {
  const std::string w1 = Written("one");
  ASSERT_EQ(Scan(w1), 0);
  const std::string w2 = Written("two");
  ASSERT_EQ(Scan(w2), 0);
  EXPECT_EQ(vd::test::ReadFile(out_ / "Scan0001.tif"), "one");
  EXPECT_EQ(vd::test::ReadFile(out_ / "Scan0002.tif"), "two");
  EXPECT_FALSE(fs::exists(w1));
  ASSERT_EQ(pages_.GetCount(), 2);
  EXPECT_EQ(std::string(pages_.GetFileName(1)), (out_ / "Scan0002.tif").string());
  EXPECT_EQ(run_.m_nCurrentPage, 1);
  EXPECT_EQ(run_.m_nDocPageCount, 2);
  EXPECT_EQ(run_.m_nPageCounter[0], 2);
  EXPECT_EQ(steps_.thumbnails.back(), (out_ / "Scan0002.tif").string());
  EXPECT_EQ(steps_.title, (out_ / "Scan0002.tif").string() + " - Vortadesk 3.0");
}

TEST_F(ScanStepPage, APageTheListCannotTakeFailsTheStep) {
  run_.m_nMultiPage = 1;
  run_.m_nCurrentPage = 999999;  // the next index is past what one list holds
  EXPECT_LT(Scan((out_ / "Scan.tif").string()), 0);
  EXPECT_TRUE(steps_.thumbnails.empty());
  EXPECT_TRUE(steps_.calls.empty());
}

TEST_F(ScanStepPage, MultiPageReferencesCountPagesInTheFile) {
  run_.m_nMultiPage = 1;
  const std::string file = (out_ / "Scan.tif").string();
  ASSERT_EQ(Scan(file), 0);
  ASSERT_EQ(Scan(file), 0);
  EXPECT_EQ(std::string(pages_.GetFileName(0)), file + "(1)");
  EXPECT_EQ(std::string(pages_.GetFileName(1)), file + "(2)");
}

// Texts from the page are outside input: they are cut between characters,
// and can never name a hidden file or leave the output folder.
TEST_F(ScanStepPage, PageTextsStayOneSafeNameInTheOutputFolder) {
  struct Case {
    const char* what;
    std::string title;
    std::string barcode;
    std::string expected;  // file name in the output folder
  };
  const std::string longText = std::string(62, 'a') + "\xE3\x81\x82" + "tail";  // a 3-byte character at 62..64
  const Case cases[] = {
      {"long text cut before a character it would split", "Scan", longText,
       "Scan" + std::string(62, 'a') + "0001.tif"},
      {"parent folder as barcode", "", "..", "__0001.tif"},
      {"separator in the barcode", "", "../../etc/x", "__ .. etc x0001.tif"},
      {"only a dot", "", ".", "_0001.tif"},
  };
  for (const Case& c : cases) {
    for (const auto& entry : fs::directory_iterator(out_)) fs::remove_all(entry.path());
    pages_.RemoveAll();
    run_.m_nCurrentPage = -1;
    run_.m_nPageCounter[0] = 0;
    run_.m_csFileTitle = c.title;
    Barcode(c.barcode);
    ASSERT_EQ(Scan(Written()), 0) << c.what;
    const std::string name = pages_.GetFileName(0);
    EXPECT_EQ(fs::path(name).parent_path(), out_) << c.what;
    EXPECT_EQ(fs::path(name).filename().string(), c.expected) << c.what;
    EXPECT_TRUE(vd::platform::Utf8IsValid(name)) << c.what;
    EXPECT_TRUE(fs::exists(name)) << c.what;
  }
}

// Whatever bytes the barcode reader and the OCR engine hand over, the page
// lands in the output folder under a visible, valid UTF-8 name.
TEST_F(ScanStepPage, RandomPageTextsStayNamesInTheOutputFolder) {
  run_.m_NamingSchema.SetSchema({1, kSchemaBarcode | kSchemaOcr, 4, 1, 1, 1});
  run_.m_csFileTitle = "";
  std::mt19937 rng(20261217);
  const std::string alphabet = std::string("./\\:*?\"<>| \t\r\n\x01\x7F") + "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\xFF\xC0\x80";
  for (int round = 0; round < 200; ++round) {
    const auto text = [&] {
      std::string t;
      const int n = static_cast<int>(rng() % 90);
      for (int i = 0; i < n; ++i) {
        t += rng() % 3 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
      }
      return t;
    };
    std::string barcode = text();
    barcode.erase(std::remove(barcode.begin(), barcode.end(), '\0'), barcode.end());  // the block ends texts with NUL
    Barcode(barcode);
    run_.m_szOcrText = text();
    run_.m_nOverwriteAll = 1;
    ASSERT_EQ(Scan(Written()), 0) << round;
    const fs::path name = pages_.GetFileName(pages_.GetCount() - 1);
    EXPECT_EQ(name.parent_path(), out_) << round;
    EXPECT_NE(name.filename().string()[0], '.') << name;
    EXPECT_LE(name.filename().string().size(), 255u) << name;
    EXPECT_TRUE(vd::platform::Utf8IsValid(name.string())) << round;
    EXPECT_TRUE(fs::is_regular_file(name)) << name;
  }
}

TEST_F(ScanStepPage, EmptyNameNeverBecomesAHiddenFile) {
  run_.m_NamingSchema.SetSchema({1, 0, 4, 1, 1, 1});
  run_.m_csFileTitle = "";
  ASSERT_EQ(Scan(Written()), 0);
  EXPECT_EQ(fs::path(pages_.GetFileName(0)).filename().string(), "_.tif");
}

TEST_F(ScanStepPage, FinalNameLengthLimit) {
  // Folders so the final name "<folder>/Scan0001.tif" is 259 characters,
  // then one character longer.
  for (const std::size_t length : {std::size_t{259}, std::size_t{260}}) {
    std::string folder = out_.string() + "/";
    const std::size_t fileChars = std::string("/Scan0001.tif").size();
    while (folder.size() + 1 + 100 + fileChars < length) folder += std::string(100, 'd') + "/";
    folder += std::string(length - fileChars - folder.size(), 'e');
    fs::create_directories(folder);
    run_.m_csOutputFolder = folder;
    run_.m_nPageCounter[0] = 0;
    const std::string working = Written();
    const int result = Scan(working);
    if (length == 259) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(std::string(pages_.GetFileName(pages_.GetCount() - 1)).size(), 259u);
    } else {
      EXPECT_EQ(result, kErrOutputNameTooLong);
      EXPECT_TRUE(fs::exists(working)) << "the written page stays for the scan's clean-up";
    }
  }
  EXPECT_EQ(pages_.GetCount(), 1);
}

TEST_F(ScanStepPage, ExistingFileQuestion) {
  struct Case {
    const char* what;
    FileExistsAnswer answer;
    int result;
    const char* content;  // of Scan0001.tif afterwards
    int overwriteAll;
  };
  const Case cases[] = {
      {"cancel keeps the old file", FileExistsAnswer::kCancel, kErrOverwriteCancelled, "old", 0},
      {"yes overwrites", FileExistsAnswer::kYes, 0, "new", 0},
      {"all overwrites and stops asking", FileExistsAnswer::kAll, 0, "new", 1},
  };
  for (const Case& c : cases) {
    vd::test::WriteFile(out_ / "Scan0001.tif", "old");
    pages_.RemoveAll();
    run_.m_nCurrentPage = -1;
    run_.m_nPageCounter[0] = 0;
    run_.m_nOverwriteAll = 0;
    steps_.questions.clear();
    steps_.replies = {{c.answer, {}, {}, {}}};
    EXPECT_EQ(Scan(Written("new")), c.result) << c.what;
    EXPECT_EQ(vd::test::ReadFile(out_ / "Scan0001.tif"), c.content) << c.what;
    EXPECT_EQ(run_.m_nOverwriteAll, c.overwriteAll) << c.what;
    EXPECT_EQ(pages_.GetCount(), c.result == 0 ? 1 : 0) << c.what;
    ASSERT_EQ(steps_.questions.size(), 1u) << c.what;
    EXPECT_TRUE(steps_.questions[0].renameEnabled);
  }
  // Overwrite all: no more questions.
  steps_.questions.clear();
  run_.m_nPageCounter[0] = 0;
  EXPECT_EQ(Scan(Written("newer")), 0);
  EXPECT_TRUE(steps_.questions.empty());
  EXPECT_EQ(vd::test::ReadFile(out_ / "Scan0001.tif"), "newer");
}

TEST_F(ScanStepPage, RenameAnswerTakesTheNewFolderAndTitle) {
  vd::test::WriteFile(out_ / "Scan0001.tif", "old");
  fs::create_directories(out_ / "other");
  steps_.replies = {{FileExistsAnswer::kRename, (out_ / "other/Mine.tif").string(), (out_ / "other").string(), "Mine"}};
  ASSERT_EQ(Scan(Written("new")), 0);
  EXPECT_EQ(vd::test::ReadFile(out_ / "Scan0001.tif"), "old");
  EXPECT_EQ(vd::test::ReadFile(out_ / "other/Mine0001.tif"), "new");
  EXPECT_EQ(run_.m_csFileTitle, "Mine");
}

TEST_F(ScanStepPage, MultiStreamQuestionOffersNoRename) {
  run_.m_nMultiStream = 1;
  run_.m_csStreamWord = "Pri";
  vd::test::WriteFile(out_ / "ScanPri0001.tif", "old");
  EXPECT_EQ(Scan(Written()), kErrOverwriteCancelled);
  ASSERT_EQ(steps_.questions.size(), 1u);
  EXPECT_FALSE(steps_.questions[0].renameEnabled);
}

TEST_F(ScanStepPage, ReplacingPagesKeepsTheCountUntilTheSpanEnds) {
  run_.m_nMultiPage = 1;
  run_.m_nScanState = kScanReplacePages;
  for (const char* ref : {"old.tif(1)", "old.tif(2)", "old.tif(3)"}) pages_.AddPath(ref);
  run_.m_nDocPageCount = 3;
  run_.m_nInsertBase = 0;
  run_.m_nReplaceSpan = 2;
  const std::string file = (out_ / "new.tif").string();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Scan(file), 0);
  EXPECT_EQ(run_.m_nDocPageCount, 4);
  ASSERT_EQ(pages_.GetCount(), 4);
  EXPECT_EQ(std::string(pages_.GetFileName(0)), file + "(1)");
  EXPECT_EQ(std::string(pages_.GetFileName(1)), file + "(2)");
  EXPECT_EQ(std::string(pages_.GetFileName(2)), file + "(3)");
  EXPECT_EQ(std::string(pages_.GetFileName(3)), "old.tif(3)");
}

TEST_F(ScanStepPage, TwoWindowsTakeTurns) {
  steps_.windows = 2;
  run_.m_nMultiPage = 1;
  const std::string f = (out_ / "S.tif").string();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Scan(f), 0);
  const std::vector<std::string> expected = {
      "activate 0", "release 1", "show 0 " + f + "(1)", "select 0",
      "activate 1", "show 1 " + f + "(2)", "select 1",
      "activate 0", "release 1", "show 0 " + f + "(3)", "select 2"};
  EXPECT_EQ(steps_.calls, expected);
}

TEST_F(ScanStepPage, ScanToPrinterPrintsBeforeTheThumbnail) {
  run_.m_nScanState = kScanToPrinter;
  run_.m_nMultiPage = 1;
  ASSERT_EQ(Scan((out_ / "P.tif").string()), 0);
  ASSERT_GE(steps_.calls.size(), 2u);
  EXPECT_EQ(steps_.calls[steps_.calls.size() - 2], "print");
}

TEST_F(ScanStepPage, ReviewShowsOnlyTheFirstPage) {
  run_.m_nScanState = 5;
  run_.m_nMultiPage = 1;
  run_.m_nFirstPageFlag = 1;
  const std::string f = (out_ / "R.tif").string();
  ASSERT_EQ(Scan(f), 0);
  ASSERT_EQ(Scan(f), 0);
  EXPECT_EQ(std::count(steps_.calls.begin(), steps_.calls.end(), "show 0 " + f + "(1)"), 1);
  EXPECT_EQ(std::count(steps_.calls.begin(), steps_.calls.end(), "show 0 " + f + "(2)"), 0);
}

TEST_F(ScanStepPage, MailSizeLimitStopsTheScan) {
  run_.m_nScanState = kScanToMail;
  run_.m_nScanMailMaxSize = 10;
  ASSERT_EQ(Scan(Written("12345")), 0);
  EXPECT_EQ(run_.m_nStopRequest, 0);
  ASSERT_EQ(Scan(Written("67890")), 0);
  EXPECT_EQ(run_.m_nStopRequest, kStopMailSizeReached);
  EXPECT_EQ(run_.m_nLastScanError, kErrMailSizeReached);
  EXPECT_EQ(pages_.GetCount(), 2) << "the page that reached the limit is listed";
}

TEST_F(ScanStepPage, SaveAsQuestionTableOfCases) {
  struct Case {
    const char* what;
    bool exists;
    std::vector<FileExistsReply> replies;
    int result;
    const char* name;  // afterwards, in the output folder
    int questions;
  };
  const std::string taken = (out_ / "taken.tif").string();
  const std::string free = (out_ / "free.tif").string();
  const Case cases[] = {
      {"no such file: no question", false, {}, 1, "a.tif", 0},
      {"yes", true, {{FileExistsAnswer::kYes, {}, {}, {}}}, 1, "a.tif", 1},
      {"cancel", true, {{FileExistsAnswer::kCancel, {}, {}, {}}}, 0, "a.tif", 1},
      {"rename to a free name", true, {{FileExistsAnswer::kRename, free, {}, {}}}, 1, "free.tif", 1},
      {"rename to a taken name asks again", true,
       {{FileExistsAnswer::kRename, taken, {}, {}}, {FileExistsAnswer::kRename, free, {}, {}}}, 1, "free.tif", 2},
  };
  vd::test::WriteFile(out_ / "taken.tif", "x");
  for (const Case& c : cases) {
    fs::remove(out_ / "a.tif");
    if (c.exists) vd::test::WriteFile(out_ / "a.tif", "x");
    steps_.questions.clear();
    steps_.replies = c.replies;
    std::string name = (out_ / "a.tif").string();
    EXPECT_EQ(run_.ConfirmOverwriteForSave(name), c.result) << c.what;
    EXPECT_EQ(name, (out_ / c.name).string()) << c.what;
    EXPECT_EQ(static_cast<int>(steps_.questions.size()), c.questions) << c.what;
    for (const FileExistsQuestion& q : steps_.questions) EXPECT_TRUE(q.renameEnabled) << c.what;
  }
}

// Renaming the multi-page file of a batch moves its safe replacement to the
// new name, and the writer's working name with it.
TEST_F(ScanStepPage, RenamedMultiPageFileMovesItsReplacement) {
  CSafeFileReplace first, second;
  run_.SetSafeReplacements(&first, &second);
  run_.m_nMultiPage = 1;
  fs::create_directories(out_ / "other");
  vd::test::WriteFile(out_ / "Scan.tif", "old");
  std::string working, target;
  run_.MakeFileName(working, target);
  ASSERT_EQ(first.IsActive(), 1);
  ASSERT_TRUE(run_.NeedsExistingFileCheck(0));
  steps_.replies = {{FileExistsAnswer::kRename, "", (out_ / "other").string(), "Mine"}};
  EXPECT_EQ(run_.ConfirmOverwrite(target, &working), 1);
  EXPECT_EQ(target, (out_ / "other/Mine.tif").string());
  EXPECT_EQ(working, target);
  EXPECT_EQ(first.GetTargetName(), target);
  first.End(true);
  EXPECT_EQ(vd::test::ReadFile(out_ / "Scan.tif"), "old");
}

TEST_F(ScanStepPage, ExistingFileCheckOnlyForANewMultiPageFileOfABatch) {
  struct Case {
    int overwriteAll, state, multiPage, counter;
    bool check;
  };
  const Case cases[] = {{0, kScanBatchToFiles, 1, 0, true}, {1, kScanBatchToFiles, 1, 0, false},
                        {0, kScanToMail, 1, 0, false},      {0, kScanBatchToFiles, 0, 0, false},
                        {0, kScanBatchToFiles, 2, 3, false}};
  for (const Case& c : cases) {
    run_.m_nOverwriteAll = c.overwriteAll;
    run_.m_nScanState = c.state;
    run_.m_nMultiPage = c.multiPage;
    EXPECT_EQ(run_.NeedsExistingFileCheck(c.counter), c.check) << c.overwriteAll << c.state << c.multiPage << c.counter;
  }
}

}  // namespace
}  // namespace vorta3

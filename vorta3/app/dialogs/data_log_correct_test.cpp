// Correcting the barcode and OCR logs page by page: what a page shows, when
// the buttons work, what the change button writes, and the rename of a
// one-page file after its new text (its folders left alone, the logs
// following only a rename that happened).
#include "vorta3/app/dialogs/data_log_correct.h"

#include <filesystem>

#include "testing/files.h"
#include "vorta3/app/dialogs/dialog_test_support.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {
namespace {

namespace fs = std::filesystem;
using dialog_testing::DialogTest;
using dialog_testing::RecordingBoxes;

// Stands in for the window that owns the page list. It serves references from a vector and writes
// every report from the dialog into a list, so a test can compare plain strings and counts
// afterwards.
class FakeHost final : public IDataLogCorrectHost {
 public:
  std::string PageReference(int index) override {
    // The dialog may ask for an index outside the list; it then gets an empty reference instead of
    // an access beyond the vector.
    return index >= 0 && index < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(index)] : "";
  }
  int FilePageCount(const std::string& file) override {
    int count = 0;
    // A file's pages are its bare name and its numbered forms: with "M7.tif" and "M7.tif(2)" in
    // the list, "M7.tif" counts 2. The "(" keeps a longer name such as "M7.tif2" from counting.
    for (const std::string& page : pages) count += page == file || page.starts_with(file + "(") ? 1 : 0;
    return count;
  }
  bool RenamePageFile(const std::string& oldReference, const std::string& newPath) override {
    // Recorded before the refusal below, so the list holds attempts and not successes. The test of
    // a refused rename relies on this when it expects one entry.
    renames.push_back(oldReference + " -> " + newPath);
    if (refuseRename) return false;
    // With an error_code the rename reports failure instead of throwing. The page list is changed
    // only after success, so its references keep matching the files on disk.
    std::error_code error;
    fs::rename(oldReference, newPath, error);
    if (error) return false;
    for (std::string& page : pages) {
      if (page == oldReference) page = newPath;
    }
    return true;
  }
  void BarcodeRevised(const std::string& reference, const std::string& text) override {
    revised.push_back("bar " + reference + " " + text);
  }
  void OcrRevised(const std::string& reference, const std::string& text) override {
    revised.push_back("ocr " + reference + " " + text);
  }
  void ShowNextPage() override { moves.push_back(+1); }
  void ShowPreviousPage() override { moves.push_back(-1); }

  std::vector<std::string> pages, renames, revised;
  std::vector<int> moves;
  bool refuseRename = false;
};

class DataLogCorrect : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Both logs are switched on and get a fixed time, so their records don't depend on the clock.
    for (CDataLogFile* log : {&barcode_, &ocr_}) {
      log->SetEnable(1);
      log->SetDateTimeSource([] { return std::string("2026/12/17 10:00:00"); });
    }
    barcode_.SetFilePath((folder_ / "barcode.csv").string());
    ocr_.SetFilePath((folder_ / "ocr.csv").string());
  }
  // A page file with its log records.
  std::string Page(const std::string& relative, const std::string& codes, const std::string& text) {
    // The records are written even for empty texts, so the page is known to both logs. Pages have
    // to be made before Open, which takes the page count from the host's list at that moment.
    const fs::path path = folder_ / relative;
    fs::create_directories(path.parent_path());
    vd::test::WriteFile(path, "page");
    EXPECT_EQ(barcode_.WriteLine(path.string(), codes), 0);
    EXPECT_EQ(ocr_.WriteLine(path.string(), text), 0);
    host_.pages.push_back(path.string());
    return path.string();
  }
  std::string Newest(const CDataLogFile& log, const std::string& reference) const {
    std::string text;
    return log.GetString(reference, text, 4096) < 0 ? "<none>" : text;
  }
  CDataLogCorrectDialog Open(int current = 0) {
    CDataLogCorrectDialog dialog(host_, &barcode_, &ocr_, static_cast<int>(host_.pages.size()), current);
    dialog.OnInitDialog();
    return dialog;
  }

  CDataLogFile barcode_, ocr_;
  FakeHost host_;
  RecordingBoxes boxes_;
};

// The title is what lies between the last separator and the extension. Its first match alone is
// replaced, so "A123A123" becomes "B9A123". A match in a folder or in the extension doesn't count,
// and an empty search text changes nothing.
TEST(ReplaceFileNameTable, OnlyTheFileTitleChanges) {
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"/s/A123/A123.tif", "A123", "B9", "/s/A123/B9.tif"},
      {"/s/A123/x.tif", "A123", "B9", "/s/A123/x.tif"},
      {"/s/A123/A123A123.tif", "A123", "B9", "/s/A123/B9A123.tif"},
      {"/s/tif/a.tif", "tif", "X", "/s/tif/a.tif"},
      {"/s/a.b/name", "b", "X", "/s/a.b/name"},
      {"name.tif", "name", "new", "new.tif"},
      {"/s/a.tif", "", "X", "/s/a.tif"},
  };
  for (const auto& [path, from, to, expected] : cases) EXPECT_EQ(ReplaceFileName(path, from, to), expected) << path;
}

TEST_F(DataLogCorrect, OnePageDisablesBothButtonsAndChangeStaysOnIt) {
  const std::string page = Page("one.tif", "A1", "text");
  auto dialog = Open();
  EXPECT_FALSE(dialog.PreviousEnabled());
  EXPECT_FALSE(dialog.NextEnabled());
  EXPECT_FALSE(dialog.ChangeEnabled());
  dialog.OnOcrEdited("better text");
  EXPECT_TRUE(dialog.ChangeEnabled());
  // Change normally goes on to the next page. With a single page there is none, so the index stays
  // 0 and the host hears of no move.
  dialog.OnChange();
  EXPECT_EQ(dialog.Index(), 0);
  EXPECT_TRUE(host_.moves.empty());
  EXPECT_EQ(Newest(ocr_, page), "better text");
  EXPECT_EQ(Newest(barcode_, page), "A1") << "an unchanged barcode is not written";
  EXPECT_EQ(host_.revised, std::vector<std::string>{"ocr " + page + " better text"});
}

TEST_F(DataLogCorrect, SixCodesShowTheFirstFourAndAChangeWritesThoseFour) {
  const std::string page = Page("six.tif", "1\r\n2\r\n3\r\n4\r\n5\r\n6", "ocr");
  // A second page gives the change button somewhere to move to, which the index and the move list
  // below check.
  Page("other.tif", "", "");
  auto dialog = Open();
  for (int line = 0; line < 4; ++line) EXPECT_EQ(dialog.Line(line), std::to_string(line + 1));
  // Only the OCR text is edited, yet the barcode record is written too: it shrinks from six codes
  // to the four lines on show, and 5 and 6 are missing from the newest record.
  dialog.OnOcrEdited("ocr2");
  dialog.OnChange();
  EXPECT_EQ(Newest(barcode_, page), "1\r\n2\r\n3\r\n4");
  EXPECT_EQ(dialog.Index(), 1) << "change moves on";
  EXPECT_EQ(host_.moves, std::vector<int>{1});
}

TEST_F(DataLogCorrect, JoiningAndCaseOnlyChanges) {
  const std::string page = Page("p.tif", "abc", "Same Text");
  auto dialog = Open();
  dialog.OnBarcodeEdited(0, "ABC");
  dialog.OnOcrEdited("same text");
  dialog.OnChange();
  EXPECT_TRUE(host_.revised.empty()) << "a change of letter case alone is no change";
  EXPECT_EQ(Newest(barcode_, page), "abc");

  auto again = Open();
  again.OnBarcodeEdited(0, "");
  again.OnBarcodeEdited(1, "second");
  again.OnBarcodeEdited(3, "fourth");
  again.OnChange();
  EXPECT_EQ(Newest(barcode_, page), "\r\nsecond\r\nfourth") << "an empty first line still leads";
}

TEST_F(DataLogCorrect, ALineIsCutToWholeCharactersOf256Bytes) {
  Page("p.tif", "", "");
  auto dialog = Open();
  // The text is 255 + 3 = 258 bytes. A plain cut at 256 would keep one byte of the last character
  // and leave invalid UTF-8, so the whole character goes and 255 bytes remain.
  std::string longText(255, 'a');
  longText += "\xE3\x81\x82";  // a three-byte character across the limit
  dialog.OnBarcodeEdited(0, longText);
  EXPECT_EQ(dialog.Line(0), std::string(255, 'a'));
}

TEST_F(DataLogCorrect, RenameChangesOnlyTheTitleAndTheLogsFollowIt) {
  // The old code is also the name of the folder: the folder stays.
  const std::string page = Page("A123/A123.tif", "A123", "");
  auto dialog = Open();
  dialog.OnBarcodeEdited(0, "B456");
  // The answer has to be queued before OnChange, because the rename question comes up inside that
  // call.
  boxes_.answers = {IDYES};
  dialog.OnChange();
  const std::string renamed = (folder_ / "A123" / "B456.tif").string();
  ASSERT_EQ(host_.renames, std::vector<std::string>{page + " -> " + renamed});
  EXPECT_TRUE(fs::exists(renamed));
  EXPECT_FALSE(fs::exists(page));
  EXPECT_EQ(Newest(barcode_, renamed), "B456") << "the correction is the renamed page's newest record";
  // The old reference must find nothing any more: the earlier records moved to the new name along
  // with the file.
  EXPECT_EQ(Newest(barcode_, page), "<none>");
  EXPECT_EQ(dialog.PageReference(), renamed);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_NE(boxes_.shown[0].find(renamed), std::string::npos);
}

TEST_F(DataLogCorrect, ARefusedOrDeclinedRenameLeavesTheLogsOnTheOldName) {
  // With true the user agrees and the host refuses the rename; with false the user declines and
  // the host isn't asked at all.
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse);
    // A new host drops the page and the rename attempts of the first pass, so the page made next
    // is again at index 0 and the count at the end covers one pass.
    host_ = FakeHost();
    const std::string page = Page(refuse ? "r/X1.tif" : "d/X1.tif", "X1", "");
    host_.refuseRename = refuse;
    boxes_.answers = {refuse ? IDYES : IDNO};
    auto dialog = Open();
    dialog.OnBarcodeEdited(0, "Y2");
    dialog.OnChange();
    EXPECT_TRUE(fs::exists(page));
    EXPECT_EQ(Newest(barcode_, page), "Y2") << "the text is corrected under the name the file has";
    EXPECT_EQ(dialog.FileNameShown(), page);
    EXPECT_EQ(host_.renames.size(), refuse ? 1u : 0u);
  }
}

TEST_F(DataLogCorrect, FilesOfSeveralPagesAreNotRenamed) {
  const std::string file = Page("multi/M7.tif", "M7", "");
  // The second reference raises the file's page count to 2. That alone rules out the rename, since
  // the title does contain the old code "M7"; the empty message list shows that the question isn't
  // even put.
  host_.pages.push_back(file + "(2)");
  auto dialog = Open();
  dialog.OnBarcodeEdited(0, "N8");
  dialog.OnChange();
  EXPECT_TRUE(host_.renames.empty());
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(DataLogCorrect, AWriteErrorNamesTheLogAndStopsThere) {
  const std::string page = Page("w.tif", "W1", "ocr");
  // The path is changed only after Page has written its records. The new folder doesn't exist, so
  // the write in OnChange fails. The barcode log comes before the OCR log, which is why the OCR
  // text keeps its old record.
  barcode_.SetFilePath((folder_ / "missing" / "barcode.csv").string());
  auto dialog = Open();
  dialog.OnBarcodeEdited(0, "W2");
  dialog.OnOcrEdited("ocr changed");
  dialog.OnChange();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_NE(boxes_.shown[0].find("missing/barcode.csv write error"), std::string::npos);
  EXPECT_EQ(Newest(ocr_, page), "ocr") << "nothing further is written for the page";
  EXPECT_TRUE(host_.revised.empty());
  EXPECT_TRUE(dialog.ChangeEnabled()) << "the page keeps its unapplied change";
}

TEST_F(DataLogCorrect, LeavingAChangedPageAsksAndNoStays) {
  Page("a.tif", "1", "");
  Page("b.tif", "2", "");
  Page("c.tif", "3", "");
  auto dialog = Open(1);
  EXPECT_TRUE(dialog.PreviousEnabled());
  EXPECT_TRUE(dialog.NextEnabled());
  // Both texts are changed so that leaving the page can raise two questions, one per log. A No to
  // either keeps the dialog where it is.
  dialog.OnBarcodeEdited(0, "changed");
  dialog.OnOcrEdited("changed too");
  boxes_.answers = {IDNO};
  EXPECT_FALSE(dialog.OnNext());
  EXPECT_EQ(dialog.Index(), 1);
  boxes_.answers = {IDYES, IDNO};
  EXPECT_FALSE(dialog.OnOK()) << "the barcode question answered, the OCR one declined";
  EXPECT_TRUE(dialog.ChangeEnabled());
  boxes_.answers = {IDYES};
  EXPECT_TRUE(dialog.OnNext());
  EXPECT_EQ(dialog.Index(), 2);
  EXPECT_EQ(dialog.Line(0), "3");
  EXPECT_FALSE(dialog.NextEnabled());
  EXPECT_TRUE(dialog.OnNext()) << "on the last page next does nothing";
  EXPECT_EQ(dialog.Index(), 2);
  // One move in all: neither the declined attempts nor the call on the last page reached the host.
  EXPECT_EQ(host_.moves, std::vector<int>{1});
}

TEST_F(DataLogCorrect, SwitchedOffLogsAreReadOnlyAndAReferenceLosesItsFirstPageSuffix) {
  const std::string page = Page("s.tif", "S1", "");
  // The logs know the page by its plain path while the host now adds "(1)". The dialog has to
  // strip that suffix, or the lookup of "S1" below would find no record.
  host_.pages[0] += "(1)";
  // Switched off only after the records exist. A log that is off can still be read, but its text
  // can't be changed.
  barcode_.SetEnable(0);
  ocr_.SetEnable(0);
  auto dialog = Open();
  EXPECT_EQ(dialog.PageReference(), page);
  EXPECT_EQ(dialog.Line(0), "S1");
  EXPECT_FALSE(dialog.ChangeAllowed());
  dialog.OnBarcodeEdited(0, "typed");
  EXPECT_FALSE(dialog.ChangeEnabled()) << "no flag while the edits are read-only";

  // Without any log the dialog must still open, with empty fields.
  CDataLogCorrectDialog noLogs(host_, nullptr, nullptr, 1, 0);
  noLogs.OnInitDialog();
  EXPECT_EQ(noLogs.Line(0), "");
  EXPECT_EQ(noLogs.OcrText(), "");
}

}  // namespace
}  // namespace vorta3

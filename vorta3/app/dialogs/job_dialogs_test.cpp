// The job tool's, the job editor's and the batch dialog's job variant rules
// without a display: the list of jobs and their details, deleting, titles,
// what OK stores in the job file and where the driver's tags go, a job file
// or tag file that cannot be written, and the record the job variant edits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "vorta3/app/dialogs/dialog_test_support.h"
#include "vorta3/app/dialogs/job_edit_dialog.h"
#include "vorta3/app/dialogs/job_scan_batch_file_dialog.h"
#include "vorta3/app/dialogs/job_tool_dialog.h"
#include "vorta3/services/pages/app_folders.h"
#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3 {
namespace {

namespace fs = std::filesystem;
using dialog_testing::RecordingBoxes;
using T = CJobToolDialog;
using E = CJobEditDialog;

// Returns the whole file byte for byte. A missing file reads as an empty string, so a match with a
// non-empty text also proves that the file exists.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream closes on return, so the code under test finds all the
// bytes on disk.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The tests share one job file object with a current job number. Job, Key and Tags each move that
// number and leave it moved, so a test sets the job again before it opens an editor.
class JobDialogsTest : public dialog_testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    data_ = folder_ / "jobs";
    fs::create_directories(data_);
    // The empty printer query means that this job file has no default printer to offer.
    jobs_ = std::make_unique<CJobFile>(data_.string() + "/", CJobFile::PrinterQuery());
    // The parked tags lie outside the jobs folder, so they cannot be mistaken for a job's own tag
    // file.
    parked_ = (folder_ / "parked.dat").string();
  }
  // Stores `keys` in job `job`.
  void Job(int job, std::initializer_list<std::pair<const char*, std::string>> keys) {
    jobs_->SetJobNo(job);
    // A failed ASSERT leaves this helper only; the test is marked as failed but runs on.
    for (const auto& [key, value] : keys) ASSERT_EQ(jobs_->WriteString(key, value), 0);
  }
  // A key that was not stored reads as an empty string, which the tests use to show that nothing
  // was written.
  std::string Key(int job, const char* key) {
    jobs_->SetJobNo(job);
    return jobs_->ReadString(key);
  }
  // The tool works on jobs_ itself, so opening it also moves the current job to startJob.
  T Tool(int startJob) {
    T tool;
    tool.SetJobFile(jobs_.get(), startJob);
    tool.OnInitDialog();
    return tool;
  }
  // The path depends on the current job as well as on the stem, so the number has to be set first.
  std::string Tags(const char* stem, int job) {
    jobs_->SetJobNo(job);
    return jobs_->TagFilePath(stem);
  }
  std::string Text(int id) { return GetLocalize().GetMessageText(id); }

  fs::path data_;
  std::unique_ptr<CJobFile> jobs_;
  std::string parked_;
  RecordingBoxes boxes_;
};

// ---- job tool -------------------------------------------------------------------------------

TEST_F(JobDialogsTest, TheListShowsEveryJobWithItsTitleAndFunction) {
  Job(1, {{"Title", "Invoices"}, {"Function", "440"}});
  Job(5, {{"Title", "Mail"}, {"Function", "441"}});
  Job(7, {{"Title", "No function"}});
  Job(9, {{"Title", "Zero"}, {"Function", "0"}});
  Job(11, {{"Function", "442"}});  // no title: no job
  // A function that is not a number leaves the function column blank but does not hide the title.
  Job(12, {{"Title", "Damaged"}, {"Function", "44x"}});
  const T tool = Tool(1);
  // The list has a row for each job number from 1 to 99, used or not, so job n sits at index n -
  // 1.
  ASSERT_EQ(tool.Rows().size(), 99u);
  EXPECT_EQ(tool.Rows()[0].number, "01");
  EXPECT_EQ(tool.Rows()[98].number, "99");
  struct Case {
    int job;
    const char* title;
    // The function codes 440, 441 and 442 show as texts 489, 490 and 491. A missing, zero or
    // damaged code shows as an empty string.
    std::string function;
  } const cases[] = {{1, "Invoices", Text(489)}, {5, "Mail", Text(490)}, {7, "No function", ""},
                     {9, "Zero", ""},            {11, "", ""},            {12, "Damaged", ""},
                     {2, "", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(tool.Rows()[static_cast<size_t>(c.job - 1)].title, c.title) << c.job;
    EXPECT_EQ(tool.Rows()[static_cast<size_t>(c.job - 1)].function, c.function) << c.job;
  }
  EXPECT_EQ(JobFunctionName(442), Text(491));
  EXPECT_EQ(JobFunctionName(443), "");
  // The way back from name to code gives -1 for a name that belongs to no function.
  EXPECT_EQ(JobFunctionCode(Text(490)), 441);
  EXPECT_EQ(JobFunctionCode(""), -1);
  // The three widths add up to 495, which leaves 5 of the 500 unused.
  EXPECT_EQ(T::ColumnWidths(500), (std::array<int, 3>{58, 258, 179}));
}

TEST_F(JobDialogsTest, DetailsShowTheMainSettingsOfEachFunction) {
  Job(3, {{"Title", "Folder"}, {"Function", "440"}, {"ScanFile_FileName", "/scans/doc.pdf"},
          {"ScanFile_FileFormatIndex", "2"}});
  Job(4, {{"Title", "Mail"}, {"Function", "441"}, {"ScanMail_FileName", "page"}, {"ScanMail_FileFormatIndex", "9"}});
  // The printer's name stands at the start of the block and the zeros after it end it: 12
  // characters are read out of the 40 bytes.
  std::vector<std::uint8_t> devMode(40, 0);
  const std::string name = "Office laser";
  std::copy(name.begin(), name.end(), devMode.begin());
  jobs_->SetJobNo(6);
  ASSERT_EQ(jobs_->WriteInt("DEVMODE_SIZE", 40), 0);
  ASSERT_EQ(jobs_->WriteStruct("DEVMODE_DATA", devMode), 0);
  Job(6, {{"Title", "Print"}, {"Function", "442"}});
  // A name filling all 32 bytes has no NUL: it ends at the field's end.
  std::vector<std::uint8_t> full(32, 'P');
  jobs_->SetJobNo(8);
  ASSERT_EQ(jobs_->WriteInt("DEVMODE_SIZE", 32), 0);
  ASSERT_EQ(jobs_->WriteStruct("DEVMODE_DATA", full), 0);
  Job(8, {{"Title", "Full"}, {"Function", "442"}});
  // Damaged printer blocks show no printer.
  Job(10, {{"Title", "Short"}, {"Function", "442"}, {"DEVMODE_SIZE", "50"}, {"DEVMODE_DATA", "4142"}});
  // The declared size is far larger than the data behind it, so it must not be used as a length to
  // read. The next job's size is negative for the same reason.
  Job(13, {{"Title", "Huge"}, {"Function", "442"}, {"DEVMODE_SIZE", "99999999"}, {"DEVMODE_DATA", "4142"}});
  Job(14, {{"Title", "Negative"}, {"Function", "442"}, {"DEVMODE_SIZE", "-4"}});
  Job(15, {{"Title", "No printer"}, {"Function", "442"}});
  const T tool = Tool(3);
  // Start job 3 is row 2, and the tool has set the job file back from job 15, the last one written
  // above.
  EXPECT_EQ(tool.FocusRow(), 2);
  EXPECT_EQ(jobs_->GetJobNo(), 3);
  // Format index 2 reads as pdf. Job 4 below has index 9, which falls back to tif.
  EXPECT_EQ(tool.Details(), Text(623) + "/scans/doc.pdf\r\n" + Text(624) + "pdf\r\n");
  const std::pair<int, std::string> cases[] = {
      {4, Text(623) + "page\r\n" + Text(624) + "tif\r\n"},
      {6, Text(625) + "Office laser\r\n"},
      {8, Text(625) + std::string(32, 'P') + "\r\n"},
      {10, Text(625) + "\r\n"},
      {13, Text(625) + "\r\n"},
      {14, Text(625) + "\r\n"},
      {15, Text(625) + "\r\n"},
      {2, ""}};
  // ShowDetails takes a row, hence job - 1. Job 2 holds nothing and gives no text, while a printer
  // job without a usable block still gets its label.
  for (const auto& [job, details] : cases) EXPECT_EQ(tool.ShowDetails(job - 1), details) << job;
}

TEST_F(JobDialogsTest, TheFocusMakesTheCurrentJobAndAClickBesideTheRowsJobZero) {
  Job(2, {{"Title", "Two"}, {"Function", "441"}});
  T tool = Tool(5);
  EXPECT_FALSE(tool.DeleteEnabled());  // job 5 holds nothing
  // Row 1 is job 2, which holds a title, so deleting becomes possible.
  tool.OnFocusRow(1);
  EXPECT_EQ(jobs_->GetJobNo(), 2);
  EXPECT_TRUE(tool.DeleteEnabled());
  EXPECT_NE(tool.Details(), "");
  // Row -1 stands for a click beside the rows. It selects job 0, which has no row, so details and
  // deleting go away together.
  tool.OnClick(-1);
  EXPECT_EQ(jobs_->GetJobNo(), 0);
  EXPECT_EQ(tool.Details(), "");
  EXPECT_FALSE(tool.DeleteEnabled());
  // Opened on job 0: no row, job 0, no details.
  const T fromZero = Tool(0);
  EXPECT_EQ(fromZero.FocusRow(), -1);
  EXPECT_EQ(jobs_->GetJobNo(), 0);
  EXPECT_EQ(fromZero.Details(), "");
}

TEST_F(JobDialogsTest, EditNeedsAChosenRowAndShowsTheStoredJobAfterwards) {
  T tool = Tool(0);
  bool ran = false;
  // With no row chosen the callback must not run; ran would turn true if it did.
  EXPECT_FALSE(tool.OnEdit([&] { return ran = true; }));
  EXPECT_FALSE(ran);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], Text(T::kTextChooseJob));
  tool.OnFocusRow(6);
  // The callback plays the editor: it stores job 7 while the tool is open. Its true return makes
  // the tool read the row again.
  EXPECT_TRUE(tool.OnEdit([&] {
    EXPECT_EQ(jobs_->GetJobNo(), 7);
    Job(7, {{"Title", "Seven"}, {"Function", "442"}});
    return true;
  }));
  EXPECT_EQ(tool.Rows()[6].title, "Seven");
  EXPECT_EQ(tool.Rows()[6].function, Text(491));
  EXPECT_TRUE(tool.DeleteEnabled());
  // A cancelled editor leaves the row alone.
  tool.OnFocusRow(7);
  // Job 8 really is stored here, yet its row stays blank, because a false return skips the
  // rereading.
  EXPECT_FALSE(tool.OnEdit([&] {
    Job(8, {{"Title", "Not shown"}});
    return false;
  }));
  EXPECT_EQ(tool.Rows()[7].title, "");
}

TEST_F(JobDialogsTest, DeleteRemovesTheSectionAndTheTagFilesAtOnce) {
  Job(4, {{"Title", "Four"}, {"Function", "440"}, {"ScanFile_FileName", "/x"}});
  Job(5, {{"Title", "Five"}, {"Function", "441"}});
  Write(Tags("SetScanFile", 4), "file tags");
  Write(Tags("SetScanCmn", 4), "common tags");
  Write(Tags("SetScanPrint", 4), "print tags");  // not the job tool's
  T tool = Tool(4);
  // Deleting takes effect without a further step: the row is emptied, the keys are gone and two
  // tag files are removed.
  tool.OnDelete();
  EXPECT_TRUE(boxes_.shown.empty());
  // The row itself stays with its number, so the link between row and job number holds for the
  // other 98 jobs.
  EXPECT_EQ(tool.Rows()[3].number, "04");
  EXPECT_EQ(tool.Rows()[3].title, "");
  EXPECT_EQ(tool.Rows()[3].function, "");
  EXPECT_EQ(tool.Details(), "");
  EXPECT_FALSE(tool.DeleteEnabled());
  EXPECT_EQ(Key(4, "ScanFile_FileName"), "");
  EXPECT_FALSE(fs::exists(Tags("SetScanFile", 4)));
  EXPECT_FALSE(fs::exists(Tags("SetScanCmn", 4)));
  EXPECT_TRUE(fs::exists(Tags("SetScanPrint", 4)));
  // The neighbouring job's section has to survive the removal.
  EXPECT_EQ(Key(5, "Title"), "Five");
}

TEST_F(JobDialogsTest, ATagFileThatCannotBeRemovedIsReported) {
  Job(4, {{"Title", "Four"}, {"Function", "440"}});
  // A folder where the tag file should be cannot be unlinked.
  fs::create_directories(fs::path(Tags("SetScanFile", 4)) / "inside");
  T tool = Tool(4);
  tool.OnDelete();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], Text(T::kTextNotDeleted));
  // The folder has content, so even a removal that accepts empty folders fails on it and leaves it
  // in place.
  EXPECT_TRUE(fs::exists(fs::path(Tags("SetScanFile", 4)) / "inside"));
}

// ---- job editor -----------------------------------------------------------------------------

TEST_F(JobDialogsTest, TitlesAreCheckedAndCutByCharacters) {
  struct Case {
    std::string typed;
    bool closes;
    std::string kept;
    int message;  // 0: none
  };
  const std::string e = "\xC3\xA9";  // one character in two bytes
  std::string e64, e65;
  // e64 is 64 characters in 128 bytes. A limit counted in bytes would refuse it, and a cut at byte
  // 64 would leave 32 characters.
  for (int i = 0; i < 64; ++i) e64 += e;
  e65 = e64 + e;
  // A title that is too long is cut to 64 characters and the editor stays open, so the user sees
  // what is left. A leading blank empties the title as it is typed, so OK reports it as missing.
  const Case cases[] = {{std::string(64, 'a'), true, std::string(64, 'a'), 0},
                        {std::string(65, 'a'), false, std::string(64, 'a'), E::kTextTitleTooLong},
                        {e64, true, e64, 0},
                        {e65, false, e64, E::kTextTitleTooLong},
                        {"", false, "", E::kTextNoTitle},
                        {" leading blank", false, "", E::kTextNoTitle},
                        {"inner blank", true, "inner blank", 0}};
  for (const Case& c : cases) {
    // The boxes are cleared in each round, so a count of one means a message from this case alone.
    boxes_.shown.clear();
    jobs_->SetJobNo(20);
    E editor(*jobs_, parked_);
    editor.OnInitDialog();
    editor.OnTitleChanged(c.typed);
    EXPECT_EQ(editor.OnOK(), c.closes) << c.typed;
    EXPECT_EQ(editor.Title(), c.kept) << c.typed;
    if (c.message == 0) {
      EXPECT_TRUE(boxes_.shown.empty()) << c.typed;
      EXPECT_EQ(Key(20, "Title"), c.kept) << c.typed;
    } else {
      ASSERT_EQ(boxes_.shown.size(), 1u) << c.typed;
      EXPECT_EQ(boxes_.shown[0], Text(c.message)) << c.typed;
    }
  }
}

TEST_F(JobDialogsTest, ANewJobIsAScanToFolderJobWithItsDefaults) {
  jobs_->SetJobNo(12);
  E editor(*jobs_, parked_);
  // Job 12 has no stored function, and a value outside the known codes selects entry 0, scan to
  // folder.
  editor.OnInitDialog();
  EXPECT_EQ(editor.NumberText(), "12");
  EXPECT_EQ(editor.FunctionIndex(), 0);
  EXPECT_EQ(editor.Title(), "");
  editor.OnTitleChanged("Receipts");
  ASSERT_TRUE(editor.OnOK());
  EXPECT_EQ(Key(12, "Title"), "Receipts");
  EXPECT_EQ(Key(12, "Function"), "440");
  // These are the same fallbacks the editor uses: the picture folder, then the temporary folder,
  // then nothing. The name is appended without a slash, so the folder has to end in one.
  const std::string folder = GetMyPicturePath().value_or(GetTempFolder().value_or(""));
  EXPECT_EQ(Key(12, "ScanFile_FileName"), folder + "ScanToPC");
  // The test sets none of these values. They come from reading the record of an empty job, and OK
  // writes them out with the rest of it.
  const std::pair<const char*, const char*> defaults[] = {
      {"ScanFile_FileFormatIndex", "2"}, {"ScanFile_MultiPage", "1"}, {"ScanFile_PagesPerFile", "2"},
      {"Jpeg_Quality", "75"},            {"Pdf_CompType", "1"},       {"Tiff_CompBinary", "4"},
      {"Schema_dwFlag", "256"},          {"MultiStream_Mode1", "4352"}};
  for (const auto& [key, value] : defaults) EXPECT_EQ(Key(12, key), value) << key;
  // The key names the tag file's path although no tags were parked and no such file was written.
  EXPECT_EQ(Key(12, "ScanFile_ScannerSetting"), Tags("SetScanFile", 12));
  EXPECT_EQ(Key(12, "Common_MultiPage"), "");  // only the function's group
}

TEST_F(JobDialogsTest, AFolderJobTurnedMailJobKeepsItsOldKeysAndMovesItsTags) {
  Job(5, {{"Title", "Folder"}, {"Function", "440"}, {"ScanFile_FileName", "/scans/a.tif"}});
  Write(Tags("SetScanFile", 5), "driver tags");
  {
    jobs_->SetJobNo(5);
    E editor(*jobs_, parked_);
    editor.OnInitDialog();
    EXPECT_EQ(Read(parked_), "driver tags");  // parked while editing
    // Entry 1 is code 441. From here on the tags belong to the common tag file instead of the
    // folder job's.
    editor.OnChooseFunction(1);
    EXPECT_EQ(editor.DetailsFunction(), 441);
    ASSERT_TRUE(editor.OnOK());
    EXPECT_FALSE(fs::exists(parked_));
  }
  EXPECT_EQ(Key(5, "Function"), "441");
  // Storing writes the chosen function's keys and leaves the other group alone, so the old path is
  // still there if the job is turned back.
  EXPECT_EQ(Key(5, "ScanFile_FileName"), "/scans/a.tif");
  // The mail name was empty, so storing the job fills in this default.
  EXPECT_EQ(Key(5, "ScanMail_FileName"), "ScanToMail");
  EXPECT_EQ(Key(5, "Common_MultiPage"), "1");
  EXPECT_EQ(Key(5, "ScanContinue_BatchIndex"), "0");
  EXPECT_EQ(Key(5, "Common_ScannerSetting"), Tags("SetScanCmn", 5));
  EXPECT_EQ(Read(Tags("SetScanCmn", 5)), "driver tags");
  // The tags are copied to their new place, and the old function's file is left as it was.
  EXPECT_EQ(Read(Tags("SetScanFile", 5)), "driver tags");
}

// A new printer job gets the default printer; without one its other keys
// are still stored.
TEST_F(JobDialogsTest, ANewPrinterJobTakesTheDefaultPrinter) {
  std::vector<std::uint8_t> mode(48, 0);
  const std::string name = "Default";
  std::copy(name.begin(), name.end(), mode.begin());
  // The query hands out a block of 48 bytes that begins with the printer's name, and a second
  // block of one byte.
  CJobFile withPrinter(data_.string() + "/", [&]() -> std::optional<CJobFile::DefaultPrinter> {
    return CJobFile::DefaultPrinter{std::make_shared<const std::vector<std::uint8_t>>(mode),
                                    std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1})};
  });
  withPrinter.SetJobNo(10);
  {
    // The default printer enters the record while the editor opens, before the printer function is
    // chosen. The job file object therefore needs its query from the start.
    E editor(withPrinter, parked_);
    editor.OnInitDialog();
    editor.OnTitleChanged("Print");
    editor.OnChooseFunction(2);
    ASSERT_TRUE(editor.OnOK());
  }
  // Key reads through jobs_, a second object on the same folder, so the block must have got beyond
  // the object that stored it.
  EXPECT_EQ(Key(10, "DEVMODE_SIZE"), "48");
  T tool = Tool(10);
  EXPECT_EQ(tool.Details(), Text(625) + "Default\r\n");
  jobs_->SetJobNo(11);
  E editor(*jobs_, parked_);
  editor.OnInitDialog();
  editor.OnTitleChanged("No printer");
  editor.OnChooseFunction(2);
  ASSERT_TRUE(editor.OnOK());
  EXPECT_EQ(Key(11, "Function"), "442");
  EXPECT_EQ(Key(11, "Common_PagesPerFile"), "2");
  // Without a default printer the printer block is left out, and OK still succeeds with the other
  // keys.
  EXPECT_EQ(Key(11, "DEVMODE_SIZE"), "");
}

TEST_F(JobDialogsTest, CancelStoresNothingAndStaleParkedTagsNeverReachAJob) {
  Job(6, {{"Title", "Six"}, {"Function", "440"}});
  // Comparing the whole file byte for byte also catches a rewrite that leaves the title alone.
  const std::string before = Read(data_ / "VortaJob.ini");
  Write(parked_, "left by an editor that was killed");
  {
    jobs_->SetJobNo(6);
    E editor(*jobs_, parked_);
    // Opening drops the stale file first and then parks the job's own tags. The other order would
    // throw away the tags just parked.
    editor.OnInitDialog();
    EXPECT_FALSE(fs::exists(parked_));  // job 6 has no tag file
    editor.OnTitleChanged("Changed");
    editor.OnCancel();
  }
  EXPECT_EQ(Read(data_ / "VortaJob.ini"), before);
  EXPECT_FALSE(fs::exists(Tags("SetScanFile", 6)));
  // An editor closed without OK or Cancel drops the parked tags too.
  Write(Tags("SetScanFile", 6), "tags");
  {
    // This time the block ends with neither OK nor Cancel, so removing the parked file is left to
    // the destructor.
    jobs_->SetJobNo(6);
    E editor(*jobs_, parked_);
    editor.OnInitDialog();
    EXPECT_TRUE(fs::exists(parked_));
  }
  EXPECT_FALSE(fs::exists(parked_));
  // Parking makes a copy, so dropping the parked file does not touch the job's own tags.
  EXPECT_EQ(Read(Tags("SetScanFile", 6)), "tags");
}

TEST_F(JobDialogsTest, ADamagedFunctionOpensOnTheFirstEntry) {
  Job(7, {{"Title", "Seven"}, {"Function", "abc"}});
  jobs_->SetJobNo(7);
  E editor(*jobs_, parked_);
  editor.OnInitDialog();
  EXPECT_EQ(editor.FunctionIndex(), 0);
  // Asking for the details replaces the unknown code by that of the selected entry, here 440, so
  // the details match the list.
  EXPECT_EQ(editor.DetailsFunction(), 440);
  ASSERT_TRUE(editor.OnOK());
  EXPECT_EQ(Key(7, "Function"), "440");
}

// A job file whose writes fail at one key.
class FailingJobFile final : public CJobFile {
 public:
  FailingJobFile(const std::string& folder, std::string failingKey)
      : CJobFile(folder, PrinterQuery()), failingKey_(std::move(failingKey)) {}
  // The other write methods have to come through this override for the failure to reach them. The
  // test below counts on that for Function, which the editor stores with WriteInt.
  int WriteString(std::string_view key, std::string_view text) override {
    return key == failingKey_ ? -1 : CJobFile::WriteString(key, text);
  }

 private:
  std::string failingKey_;
};

TEST_F(JobDialogsTest, AJobThatCannotBeStoredIsReportedAndLeftAsItWas) {
  Job(8, {{"Title", "Eight"}, {"Function", "440"}, {"ScanFile_FileName", "/old"}});
  Write(Tags("SetScanFile", 8), "old tags");
  const std::string before = Read(data_ / "VortaJob.ini");
  // The keys fail at different depths. The record is written first, then the title, then the
  // function, so a failure at Function comes after all the others were accepted and still must
  // leave no trace.
  for (const char* key : {"ScanFile_FileName", "Schema_Reset", "Title", "Function"}) {
    boxes_.shown.clear();
    FailingJobFile failing(data_.string() + "/", key);
    failing.SetJobNo(8);
    E editor(failing, parked_);
    editor.OnInitDialog();
    editor.OnTitleChanged("New title");
    // The new name differs from the stored one, so a half-stored job would show up in the
    // comparison below.
    editor.m_File.FileName = "/new";
    EXPECT_FALSE(editor.OnOK()) << key;
    ASSERT_EQ(boxes_.shown.size(), 1u) << key;
    EXPECT_EQ(boxes_.shown[0], Text(E::kTextNotSaved)) << key;
    EXPECT_EQ(Read(data_ / "VortaJob.ini"), before) << key;
    // The tags are copied after the keys are stored, so a failed store does not reach them.
    EXPECT_EQ(Read(Tags("SetScanFile", 8)), "old tags") << key;
  }
}

TEST_F(JobDialogsTest, TagsThatCannotBeMovedStayParkedForTheNextOk) {
  Job(9, {{"Title", "Nine"}, {"Function", "441"}});
  Write(Tags("SetScanCmn", 9), "tags");
  jobs_->SetJobNo(9);
  E editor(*jobs_, parked_);
  editor.OnInitDialog();
  // The parked text now differs from the job's own tags, which shows later which of the two came
  // back.
  Write(parked_, "changed tags");
  // A folder in the tag file's place: the copy cannot be renamed over it.
  fs::remove(Tags("SetScanCmn", 9));
  fs::create_directories(fs::path(Tags("SetScanCmn", 9)) / "inside");
  // The keys are already stored at this point and only the tags fail. The second OK stores the
  // same keys again and then copies the tags.
  EXPECT_FALSE(editor.OnOK());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], Text(E::kTextNotSaved));
  EXPECT_EQ(Read(parked_), "changed tags");
  // Once the folder is out of the way, the same editor can finish with the tags it kept.
  fs::remove_all(Tags("SetScanCmn", 9));
  EXPECT_TRUE(editor.OnOK());
  EXPECT_EQ(Read(Tags("SetScanCmn", 9)), "changed tags");
  EXPECT_FALSE(fs::exists(parked_));
}

// Two copies of the program each editing a job park their driver tags apart,
// in private folders of their own that go when the editors end.
TEST_F(JobDialogsTest, TwoEditorsSideBySideKeepTheirDriverTagsApart) {
  Job(3, {{"Title", "Three"}, {"Function", "440"}});
  Job(4, {{"Title", "Four"}, {"Function", "440"}});
  Write(Tags("SetScanFile", 3), "tags of three");
  Write(Tags("SetScanFile", 4), "tags of four");
  CJobFile otherCopy(data_.string() + "/", CJobFile::PrinterQuery());
  fs::path parkedFolders[2];
  {
    jobs_->SetJobNo(3);
    otherCopy.SetJobNo(4);
    // Without a path argument each editor makes a private folder and parks its tags there.
    E first(*jobs_);
    E second(otherCopy);
    first.OnInitDialog();
    second.OnInitDialog();
    // An empty path would mean that the private folder could not be made, and the comparison of
    // the two paths would prove nothing.
    ASSERT_FALSE(first.DriverTagsFile().empty());
    ASSERT_NE(first.DriverTagsFile(), second.DriverTagsFile());
    EXPECT_EQ(Read(first.DriverTagsFile()), "tags of three");
    EXPECT_EQ(Read(second.DriverTagsFile()), "tags of four");
    for (int i = 0; i < 2; ++i) {
      parkedFolders[i] = fs::path(i == 0 ? first.DriverTagsFile() : second.DriverTagsFile()).parent_path();
      EXPECT_EQ(parkedFolders[i].parent_path().string() + "/", GetTempFolder().value_or("")) << "the private folder";
      // The mask keeps the nine read, write and execute bits and drops the special ones. What
      // remains must be 0700, access for the owner alone.
      EXPECT_EQ(fs::status(parkedFolders[i]).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    // Only the second editor's tags change, so a mix-up would show in either job's file after both
    // OKs.
    Write(second.DriverTagsFile(), "changed tags of four");
    ASSERT_TRUE(first.OnOK());
    EXPECT_EQ(Read(second.DriverTagsFile()), "changed tags of four") << "the first editor's OK leaves them";
    ASSERT_TRUE(second.OnOK());
  }
  EXPECT_EQ(Read(Tags("SetScanFile", 3)), "tags of three");
  EXPECT_EQ(Read(Tags("SetScanFile", 4)), "changed tags of four");
  // The paths were copied out of the block because the editors, and their folders with them, are
  // gone by now.
  for (const fs::path& folder : parkedFolders) EXPECT_FALSE(fs::exists(folder)) << folder;
}

// ---- the batch dialog's job variant ---------------------------------------------------------

class JobBatchDialogTest : public JobDialogsTest {
 protected:
  static ScanSettingServices Services() {
    return dialog_testing::FixedScanner({0, 1, 200}, [] { return false; }, [] { return false; });
  }
  // The two callbacks note the path of each load and save instead of touching a file, so the tests
  // can count them and check their order by list.
  DriverTagFile Recorder() {
    return {[this](const fs::path& p) { loaded_.push_back(p.string()); },
            [this](const fs::path& p) { saved_.push_back(p.string()); }};
  }
  // Reads job 3, which has no keys, to give the remaining fields their defaults, and then sets
  // values the tests can recognise. It leaves job 3 as the current one.
  ScanFileSetting Record() {
    ScanFileSetting r;
    jobs_->SetJobNo(3);
    jobs_->ReadSettingFile(r);
    r.FileName = "/scans/doc.pdf";
    r.FileFormatIndex = 2;
    r.Bunkatsu = {1, 1};
    r.Kaiten = {1, 2};
    r.MultiPage = 2;
    r.PagesPerFile = 7;
    r.BatchIndex = 2;
    r.BatchSeparateItemValue = 1;
    r.Pdf = {2, 3, 1, 0};
    r.Jpeg = {90, 0, 60};
    r.Tiff = {1, 7, 6};
    r.MultiStream.Enable = 1;
    return r;
  }
  std::vector<std::string> loaded_, saved_;
};

TEST_F(JobBatchDialogTest, TheRecordComesInAndGoesBackWithTheConfirmedPath) {
  // These scanner flags are the ones under which the record's multi-stream setting survives
  // loading.
  CJobScanBatchFileDialog dialog(parked_, Services(), {true, false, false}, Recorder());
  const ScanFileSetting record = Record();
  dialog.SetSetting(record);
  dialog.LoadSettings();
  EXPECT_EQ(loaded_, std::vector<std::string>{parked_});
  // The first number of Bunkatsu and Kaiten is the switch the dialog shows; the page count of 7
  // becomes text for its edit field.
  EXPECT_EQ(dialog.m_nSplitOn, 1);
  EXPECT_EQ(dialog.m_nRotateOn, 1);
  EXPECT_EQ(dialog.m_nMultiPage, 2);
  EXPECT_EQ(dialog.m_strPagesPerFile, "7");
  EXPECT_EQ(dialog.m_nMultiStream, 1);
  EXPECT_EQ(dialog.m_nFileType, 2);
  EXPECT_EQ(dialog.m_Pdf, record.Pdf);
  EXPECT_EQ(dialog.m_Lists.m_nSeparateItemValue, 1);
  // Nothing of General is read or written.
  EXPECT_EQ(Stored("MultiPage"), -12345);
  dialog.m_nFileType = 0;
  dialog.m_Tiff = {4, 6, 7};
  dialog.m_nRotateOn = 0;
  // The path goes in without an extension and comes back changed: file type 0 adds .tif, and the
  // record gets the same full path.
  std::string path = "/out/batch";
  ASSERT_TRUE(dialog.OnFileNameOK(path));
  EXPECT_EQ(path, "/out/batch.tif");
  const ScanFileSetting& after = dialog.GetSetting();
  EXPECT_EQ(after.FileName, "/out/batch.tif");
  EXPECT_EQ(after.FileFormatIndex, 0);
  EXPECT_EQ(after.Tiff, (TiffSetting{4, 6, 7}));
  EXPECT_EQ(after.Kaiten, (EnableType{0, 2}));  // the type stays the record's
  EXPECT_EQ(after.PagesPerFile, 7);
  EXPECT_EQ(after.BatchIndex, 2);
  // The JPEG values were not edited in the dialog, so they must come back exactly as they went in.
  EXPECT_EQ(after.Jpeg, record.Jpeg);
  EXPECT_EQ(saved_, std::vector<std::string>{parked_});
  EXPECT_EQ(Stored("MultiPage"), -12345);
  EXPECT_EQ(Stored("Rotate"), -12345);
}

TEST_F(JobBatchDialogTest, MultiStreamNeedsAScannerThatHasIt) {
  // Each scanner differs from the accepted state, true, false, false, in exactly one flag, so each
  // flag is shown to matter by itself.
  const BatchScannerState scanners[] = {{false, false, false}, {true, true, false}, {true, false, true}};
  for (const BatchScannerState& scanner : scanners) {
    CJobScanBatchFileDialog dialog(parked_, Services(), scanner, Recorder());
    // The record asks for multi-stream, so the 0 below comes from the scanner's state.
    dialog.SetSetting(Record());
    dialog.LoadSettings();
    EXPECT_EQ(dialog.m_nMultiStream, 0);
  }
}

TEST_F(JobBatchDialogTest, StreamsSplitByPagesLeaveNoSeparation) {
  CJobScanBatchFileDialog dialog(parked_, Services(), {true, false, false}, Recorder());
  ScanFileSetting record = Record();
  record.MultiPage = 0;
  // MultiPage stays 0 in both rounds and only Multi2 changes: 0 leaves the page count out of use,
  // 2 brings it into use. The dialog is reused, so loading has to replace the earlier state.
  for (int multi2 : {0, 2}) {
    record.MultiStream.Multi2 = multi2;
    dialog.SetSetting(record);
    dialog.LoadSettings();
    EXPECT_EQ(dialog.PagesPerFileInUse(), multi2 == 2) << multi2;
  }
}

TEST_F(JobBatchDialogTest, InClientModeTheDriverSettingsFileIsNeverUsed) {
  CJobScanBatchFileDialog dialog(parked_, Services(), {true, false, false}, Recorder());
  // The mode is set before LoadSettings, the first call that would otherwise load the file.
  dialog.m_bClientMode = true;
  dialog.SetSetting(Record());
  dialog.LoadSettings();
  dialog.BeforeScannerDialog();
  dialog.AfterScannerDialog();
  std::string path = "/out/x.pdf";
  ASSERT_TRUE(dialog.OnFileNameOK(path));
  EXPECT_TRUE(loaded_.empty());
  EXPECT_TRUE(saved_.empty());
  // Outside client mode the driver dialog reads and writes it.
  CJobScanBatchFileDialog program(parked_, Services(), {true, false, false}, Recorder());
  // LoadSettings is not called on this dialog, so the one load comes from opening the driver
  // dialog and the one save from closing it.
  program.BeforeScannerDialog();
  program.AfterScannerDialog();
  EXPECT_EQ(loaded_, std::vector<std::string>{parked_});
  EXPECT_EQ(saved_, std::vector<std::string>{parked_});
}

TEST_F(JobBatchDialogTest, TheDriversJpegQualityBringsItsQualityType) {
  CJobScanBatchFileDialog dialog(parked_, Services(), {true, false, false}, Recorder());
  dialog.SetSetting(Record());
  dialog.LoadSettings();
  // The qualities 90, 75 and 10 belong to types 0, 1 and 2. A value that matches none of them,
  // such as 33, becomes type 3.
  const std::pair<int, int> cases[] = {{90, 0}, {75, 1}, {10, 2}, {33, 3}};
  for (const auto& [quality, type] : cases) {
    dialog.TakeJpegQuality(quality);
    EXPECT_EQ(dialog.m_Jpeg.Quality, quality);
    EXPECT_EQ(dialog.m_Jpeg.QType, type) << quality;
  }
  // The record's 60 is still there even after 33 was taken as a quality of its own.
  EXPECT_EQ(dialog.m_Jpeg.Option, 60) << "the user's own quality stays";
  EXPECT_EQ(Stored("JPEG_Value"), -12345);
}

TEST_F(JobBatchDialogTest, TheFormatButtonsFollowTheFileType) {
  struct Case {
    int type;
    bool format, jpeg;
    FormatSettings opens;
  } const cases[] = {{0, true, true, FormatSettings::kTiff},
                     {1, false, false, FormatSettings::kNone},
                     {2, true, true, FormatSettings::kPdf},
                     {3, false, true, FormatSettings::kNone}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSettingsEnabled(c.type), c.format) << c.type;
    EXPECT_EQ(JpegSettingsEnabled(c.type), c.jpeg) << c.type;
    EXPECT_EQ(FormatSettingsOf(c.type), c.opens) << c.type;
  }
}

}  // namespace
}  // namespace vorta3

// The scan command catalogue: what is enabled when, the stop and continue
// switches, and the barcode-separation options.
#include <gtest/gtest.h>

#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/app/scan/pipeline/batch_pipeline.h"
#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3::scancommands::testing {
namespace {

TEST(ScanCommandCatalogue, IdleRule) {
  EXPECT_TRUE(IsEnabledWhenIdle(0));
  for (int state : {1, 2, 3, 4, 5, 6, 7}) EXPECT_FALSE(IsEnabledWhenIdle(state)) << state;
}

}  // namespace
}  // namespace vorta3::scancommands::testing

namespace vorta3::scancommands::testing {
namespace {

using ScanCommands = ScanCommandTest;

TEST_F(ScanCommands, EnabledWhenIdleStopWhileScanningContinueToggles) {
  Start();
  for (int command : {ID_SCAN_PAGE, ID_SCAN_BATCH}) EXPECT_TRUE(commands_->IsCommandEnabled(command)) << command;
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_SCAN_STOP));
  app_->m_nScanContinue = 1;
  EXPECT_TRUE(commands_->IsCommandChecked(ID_SCAN_CONTINUE));
  commands_->OnCommand(ID_SCAN_CONTINUE);
  EXPECT_FALSE(commands_->IsCommandChecked(ID_SCAN_CONTINUE));
  commands_->OnCommand(ID_SCAN_CONTINUE);
  EXPECT_TRUE(commands_->IsCommandChecked(ID_SCAN_CONTINUE));
  // While a scan runs only the stop is on, and it reaches the yield callback.
  app_->SetScanState(kScanBatchToFiles);
  for (int command : {ID_SCAN_PAGE, ID_SCAN_BATCH, ID_SCAN_CONTINUE})
    EXPECT_FALSE(commands_->IsCommandEnabled(command)) << command;
  EXPECT_TRUE(commands_->IsCommandEnabled(ID_SCAN_STOP));
  commands_->OnCommand(ID_SCAN_STOP);
  EXPECT_TRUE(session_->StopRequested());
  EXPECT_EQ(app_->Yield("test"), kYieldCancel);
  EXPECT_EQ(app_->Yield("test"), 0);  // once per scan
  // A second batch while one runs does nothing.
  commands_->OnCommand(ID_SCAN_BATCH);
  EXPECT_EQ(dialogs_.batchFileQuestions, 0);
  app_->SetScanState(kScanIdle);
}

// A cancelled save dialog scans nothing and leaves the program idle.
TEST_F(ScanCommands, CancelledSaveDialogScansNothing) {
  Feed("sheets 3 kind=bw\n");
  Load();
  Start();
  dialogs_.path.clear();
  commands_->OnScanBatch();
  EXPECT_EQ(dialogs_.batchFileQuestions, 1);
  EXPECT_TRUE(Files(folder_ / "out").empty());
  EXPECT_EQ(app_->m_nScanState, 0);
  EXPECT_TRUE(boxes_.shown.empty());
}

// The edited page files are kept or reverted before a scan starts a new
// document; a Cancel there scans nothing, and a new document forgets the
// page files' undo state.
TEST_F(ScanCommands, ACancelledKeepOrRevertQuestionScansNothing) {
  struct Guard final : IPageEditGuard {
    int SaveOrRevertEdits() override { return ++asked, answer; }
    void ResetPageUndo() override { ++pageResets; }
    void ResetLogUndo() override { ++logResets; }
    int answer = -1, asked = 0, pageResets = 0, logResets = 0;
  } guard;
  Feed("sheets 3 kind=bw\n");
  Load();
  Start();
  app_->SetEditGuard(&guard);
  commands_->OnScanBatch();
  EXPECT_EQ(dialogs_.batchFileQuestions, 0);
  commands_->OnScanPage();
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(guard.asked, 2);
  EXPECT_EQ(guard.pageResets, 0);
  guard.answer = 0;
  commands_->OnScanPage();
  EXPECT_EQ(Listed().size(), 1u);
  EXPECT_GE(guard.pageResets, 1);
  EXPECT_EQ(guard.logResets, 1);
  app_->SetEditGuard(nullptr);
}

// The one-page scan: one temporary "~~$" TIFF page, the only page of the
// document; the next one-page scan deletes it first.
TEST_F(ScanCommands, OnePageScanGivesOneTemporaryPage) {
  Feed("sheets 3 kind=bw\n");
  Load();
  Start();
  commands_->OnScanPage();
  auto listed = Listed();
  ASSERT_EQ(listed.size(), 1u);
  const std::filesystem::path first = listed[0];
  EXPECT_EQ(first.filename().string().rfind("~~$", 0), 0u) << first;
  EXPECT_EQ(PageCount(first), 1);
  EXPECT_EQ(app_->m_nScanState, 0);
  commands_->OnScanPage();
  listed = Listed();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_NE(listed[0], first.string());
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_TRUE(boxes_.shown.empty());
}

// A writer that refuses the page (a file compression it does not know):
// shown once, recorded, nothing named or listed, the batch stopped.
TEST_F(ScanCommands, AWriterRefusingThePageStopsTheBatchWithNothingListed) {
  Feed("sheets 3 kind=bw\n");
  Load();
  Profile("TIFFCOMP_B", 12345);  // no such compression
  Profile("MultiPage", 0);
  Start();
  dialogs_.path = (folder_ / "out" / "doc.tif").string();
  commands_->OnScanBatch();
  EXPECT_LT(run_->m_nLastScanError, 0);
  EXPECT_EQ(boxes_.shown.size(), 1u);
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(Files(folder_ / "out").empty());
  EXPECT_EQ(g_OutputPipe.entry, nullptr);
  EXPECT_EQ(app_->m_nScanState, 0);
}

// The kit cannot name the conversion pipe (here: no scanner in the chain):
// the batch ends with that failure recorded -- never with the status of the
// unlinking after it -- and the collector loaded for the barcode log is
// unloaded again.
TEST_F(ScanCommands, AFailedConversionPipeIsRecordedAndTheChainTakenApart) {
  Profile("BarcodeLogFileEnable", 1);
  Start();
  run_->m_nScanState = kScanBatchToFiles;
  run_->m_csOutputFolder = (folder_ / "out").string();
  run_->m_csFileTitle = "doc";
  run_->m_csExt = "tif";
  session_->m_Barcode.SetDriverBarcode(1);
  ASSERT_EQ(g_ScannerDriver.entry, nullptr);
  EXPECT_LT(ScanBatch(*session_), 0);
  EXPECT_EQ(run_->m_nLastScanError, PIX_ERR_HANDLE);
  EXPECT_EQ(g_BarcodeFilter.entry, nullptr);
  EXPECT_EQ(g_OutputPipe.entry, nullptr);
  EXPECT_NE(Log().find("ScanBatch End: PixAutoPipeIsis"), std::string::npos);
}

}  // namespace
}  // namespace vorta3::scancommands::testing

namespace vorta3::scancommands::testing {
namespace {

// A stored job's batch: its folder, name, type and page grouping, no save
// dialog; a job whose folder is gone says so and scans nothing.
TEST_F(ScanCommands, AStoredJobScansIntoItsOwnOutput) {
  CJobFile jobs((folder_ / "data").string() + "/", {});
  ScanFileSetting job;
  job.FileName = (folder_ / "out" / "job.tif").string();
  job.FileFormatIndex = 0;  // TIFF
  job.MultiPage = 2;
  job.PagesPerFile = 3;
  job.Jpeg.Quality = 80;
  job.Tiff = {4, 6, 6};
  jobs.SetJobNo(2);
  ASSERT_GE(jobs.WriteSettingFile(job), 0);
  Feed("sheets 7 kind=bw\n");
  Load();
  Start();
  commands_->SetJobFile(&jobs);
  app_->m_nJobNo = 2;
  run_->m_nJobRun = kJobScanToFolder;
  commands_->OnScanBatch();
  EXPECT_EQ(dialogs_.batchFileQuestions, 0);
  EXPECT_EQ(run_->m_nLastScanError, 0);
  EXPECT_EQ(run_->m_nJobRun, 0);
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(PageCount(files[0]), 3);
  EXPECT_EQ(PageCount(files[2]), 1);

  job.FileName = (folder_ / "gone" / "job.tif").string();
  ASSERT_GE(jobs.WriteSettingFile(job), 0);
  Feed("sheets 2 kind=bw\n");
  Load();
  run_->m_nJobRun = kJobScanToFolder;
  commands_->OnScanBatch();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].rfind((folder_ / "gone").string() + "\n", 0), 0u) << boxes_.shown[0];
  EXPECT_EQ(run_->m_nJobRun, 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "gone"));
  EXPECT_EQ(app_->m_nScanState, 0);
}

}  // namespace
}  // namespace vorta3::scancommands::testing

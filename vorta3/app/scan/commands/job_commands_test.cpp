// The job tool and Run Job commands, and the OCR settings command, with
// SimScanner: what they wait for, what they leave as the current job, the
// driver's own tags around the job tool, and a job made in the job editor
// that runs and writes its files.
#include "vorta3/app/scan/commands/job_commands.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "vorta3/app/dialogs/job_edit_dialog.h"
#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/app/scan/commands/settings_commands.h"
#include "vorta3/services/ocr/textlift_library.h"
#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3::scancommands::testing {
namespace {

// Plays the user at the job tool. It notes the job it was opened on, then runs inTool, which can
// edit jobs and driver tags at the point where OnJobTool waits for the real dialog.
class RecordingJobDialogs final : public IJobDialogs {
 public:
  void JobTool(CJobFile& jobs, int job) override {
    started.push_back(job);
    if (inTool) inTool(jobs);
  }
  std::vector<int> started;
  std::function<void(CJobFile&)> inTool;
};

// Runs CJobCommands on a job file in the test's folder. The host's callbacks only record, so a
// test sees what would be posted or shown and must start a scan itself.
class JobCommandsTest : public ScanCommandTest {
 protected:
  void StartJobs() {
    Start();
    jobs_ = std::make_unique<CJobFile>((folder_ / "data").string() + "/", CJobFile::PrinterQuery());
    // Sets the flag that IsCommandEnabled reads for Run Job; it has to be refreshed after titles
    // change behind the commands' back.
    jobs_->CheckNoTitle();
    commands_->SetJobFile(jobs_.get());
    JobCommandHost host;
    host.chosenJob = [this] { return chosen_; };
    host.showJobs = [this](int job) { shown_.push_back(job); };
    host.postCommand = [this](int command) { posted_.push_back(command); };
    group_ = std::make_unique<CJobCommands>(*app_, *run_, *jobs_, dialogs_, host);
  }
  // Leaves the job file on `job`. A null function writes no Function entry, which is not the same
  // as a damaged one.
  void Store(int job, const char* title, const char* function) {
    jobs_->SetJobNo(job);
    ASSERT_EQ(jobs_->WriteString("Title", title), 0);
    if (function) {
      ASSERT_EQ(jobs_->WriteString("Function", function), 0);
    }
  }
  void TearDown() override {
    // The group holds references to the application and the run, so it goes before the base class
    // takes its turn.
    group_.reset();
    ScanCommandTest::TearDown();
  }
  static intptr_t Resolution() {
    intptr_t value = 0;
    EXPECT_GE(VorPixTagGetLong(&g_ScannerDriver, TAG_XRESOLUTION, 0, &value), 0);
    return value;
  }

  RecordingJobDialogs dialogs_;
  std::unique_ptr<CJobFile> jobs_;
  std::unique_ptr<CJobCommands> group_;
  int chosen_ = 1;
  std::vector<int> shown_, posted_;
};

TEST_F(JobCommandsTest, TheJobToolLeavesTheJobLastInFocusAndTheDriverAsItWas) {
  Feed("sheets 1 kind=bw\n");
  Load();
  StartJobs();
  app_->m_nJobNo = 4;
  app_->m_nScanState = 1;
  EXPECT_FALSE(group_->IsCommandEnabled(ID_JOB_TOOL));
  // OnCommand checks the state again itself, so a command sent while it is disabled opens nothing.
  group_->OnCommand(ID_JOB_TOOL);
  EXPECT_TRUE(dialogs_.started.empty());
  app_->m_nScanState = 0;
  EXPECT_FALSE(group_->IsCommandEnabled(ID_RUN_JOB)) << "no job has a title";
  // The driver's own value. The tool changes it to 200 below, and 300 must be back afterwards
  // because OnJobTool saves the tags before the dialog and loads them after it.
  Set(TAG_XRESOLUTION, 300);
  dialogs_.inTool = [this](CJobFile& jobs) {
    EXPECT_EQ(jobs.GetJobNo(), 4);
    // The settings dialogs load a job's tags into the driver.
    Set(TAG_XRESOLUTION, 200);
    Store(9, "Nine", "440");
    // Stands for the focus moving to job 9 in the tool; OnJobTool reads this number back as the
    // application's current job.
    jobs.SetJobNo(9);
  };
  group_->OnCommand(ID_JOB_TOOL);
  EXPECT_EQ(dialogs_.started, std::vector<int>{4});
  EXPECT_EQ(app_->m_nJobNo, 9);
  EXPECT_EQ(shown_, std::vector<int>{9});
  EXPECT_EQ(Resolution(), 300);
  // Job 9 got the first title inside the tool, and OnJobTool checks the titles again after it.
  EXPECT_TRUE(group_->IsCommandEnabled(ID_RUN_JOB)) << "the new job can run";
}

TEST_F(JobCommandsTest, RunJobStartsTheCommandOfTheChosenJobsFunction) {
  Feed("sheets 1 kind=bw\n");
  Load();
  StartJobs();
  Store(1, "Folder", "440");
  Store(2, "Mail", "441");
  Store(3, "Printer", "442");
  Store(4, "No function", nullptr);
  // Ends in the letter O, not a zero, so it does not name a known function. Like the missing entry
  // and 443, it must end in the message and not in a scan.
  Store(5, "Damaged", "44O");
  Store(6, "Other", "443");
  jobs_->CheckNoTitle();
  const std::pair<int, int> runs[] = {{1, ID_SCAN_BATCH}, {2, ID_SCAN_MAIL}, {3, ID_SCAN_PRINT}};
  for (const auto& [job, command] : runs) {
    posted_.clear();
    chosen_ = job;
    group_->OnCommand(ID_RUN_JOB);
    EXPECT_EQ(posted_, std::vector<int>{command}) << job;
    // Run Job has moved the job file to the chosen job, so this reads that job's function.
    EXPECT_EQ(run_->m_nJobRun, jobs_->ReadInt("Function")) << job;
    EXPECT_EQ(app_->m_nJobNo, job);
  }
  for (int job : {4, 5, 6}) {
    posted_.clear();
    boxes_.shown.clear();
    chosen_ = job;
    group_->OnCommand(ID_RUN_JOB);
    EXPECT_TRUE(posted_.empty()) << job;
    // A value left here would let a later scan take itself for this job.
    EXPECT_EQ(run_->m_nJobRun, 0) << job;
    ASSERT_EQ(boxes_.shown.size(), 1u) << job;
    EXPECT_EQ(boxes_.shown[0], " What's Job ? ") << job;
  }
}

// A job made in the job editor runs with SimScanner and writes the files
// its record names.
TEST_F(JobCommandsTest, AJobMadeInTheEditorRunsAndWritesItsFiles) {
  Feed("sheets 5 kind=bw\n");
  Load();
  StartJobs();
  dialogs_.inTool = [this](CJobFile& jobs) {
    jobs.SetJobNo(3);
    CJobEditDialog editor(jobs, (folder_ / "run" / "parked.dat").string());
    editor.OnInitDialog();
    editor.OnTitleChanged("Contracts");
    editor.m_File.FileName = (folder_ / "out" / "contract.tif").string();
    editor.m_File.FileFormatIndex = 0;
    editor.m_File.MultiPage = 2;
    editor.m_File.PagesPerFile = 2;
    ASSERT_TRUE(editor.OnOK());
  };
  // Opens the recording dialog, whose inTool fills in and stores job 3 through the real editor's
  // model.
  group_->OnCommand(ID_JOB_TOOL);
  ASSERT_EQ(app_->m_nJobNo, 3);
  chosen_ = 3;
  group_->OnCommand(ID_RUN_JOB);
  ASSERT_EQ(posted_, std::vector<int>{ID_SCAN_BATCH});
  // The posted command was only recorded, so the batch scan is called directly; m_nJobRun still
  // tells it that a job runs.
  commands_->OnScanBatch();
  EXPECT_EQ(run_->m_nLastScanError, 0);
  EXPECT_EQ(dialogs_.started.size(), 1u);
  const auto files = Files(folder_ / "out");
  // Five sheets at two pages a file: 2 + 2 + 1 makes three files.
  ASSERT_EQ(files.size(), 3u);
  for (const auto& file : files) EXPECT_EQ(file.extension(), ".tif");
  EXPECT_EQ(run_->m_nJobRun, 0) << "the run is over";
}

// ---- OCR settings ------------------------------------------------------------------------

class OcrDialogs final : public ISettingsDialogs {
 public:
  std::optional<std::string> SelectScanner(const std::string&) override { return std::nullopt; }
  void ScannerSettings(PIXM_PAGE) override {}
  void OutputSettings(int) override {}
  void DataLogSettings(bool) override {}
  void FolderCapacitySettings() override {}
  void MultiStreamSettings() override {}
  bool OcrSettings(const std::string&) override {
    // The language is written before the answer is known, so a cancel only keeps the old one if
    // the command puts it back.
    ++shown;
    // The dialog stores the language as the user picks it.
    vd::platform::WriteProfileInt("General", "OCRLanguage", 8);
    return confirm;
  }
  bool confirm = false;
  int shown = 0;
};

TEST_F(JobCommandsTest, CancelledOcrSettingsKeepTheLanguage) {
  Start();
  OcrDialogs dialogs;
  CSettingsCommands settings(*app_, *session_, dialogs);
  // OcrLibrary() is shared by the whole program, so the test unloads it here and again at the end
  // and does not depend on what ran before.
  OcrLibrary().Unload();
  EXPECT_FALSE(settings.IsCommandEnabled(ID_OCR_SETTINGS)) << "no OCR library";
  ASSERT_TRUE(OcrLibrary().Load(vd::platform::LibraryFolder() / "textlift_standin"));
  app_->m_nScanState = 1;
  EXPECT_FALSE(settings.IsCommandEnabled(ID_OCR_SETTINGS));
  app_->m_nScanState = 0;
  ASSERT_TRUE(settings.IsCommandEnabled(ID_OCR_SETTINGS));
  Profile("OCRLanguage", 3);
  settings.OnCommand(ID_OCR_SETTINGS);
  // The dialog wrote 8 and returned false, so the 3 from before must stand.
  EXPECT_EQ(vd::platform::GetProfileInt("General", "OCRLanguage", 0), 3);
  dialogs.confirm = true;
  settings.OnCommand(ID_OCR_SETTINGS);
  EXPECT_EQ(vd::platform::GetProfileInt("General", "OCRLanguage", 0), 8);
  EXPECT_EQ(dialogs.shown, 2);
  OcrLibrary().Unload();
}

}  // namespace
}  // namespace vorta3::scancommands::testing

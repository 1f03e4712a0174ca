// Scan to printer and scan to mail from beginning to end: SimScanner sheets
// through the batch machinery, printed into a PDF file or handed to a fake
// mail program that records what it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QPageSize>
#include <QPrinter>

#include <fstream>
#include <sstream>

#include "testing/file_size_limit.h"
#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/app/scan/commands/scan_output_commands.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/app/shell/app_ports_test_support.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/print/print_job.h"
#include "vorta3/services/print/printer_record.h"
#include "vorta3/services/print/printer_record_test_support.h"
#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3::scancommands::testing {
namespace {

namespace fs = std::filesystem;

QApplication& App() {
  static int argc = 1;
  static char name[] = "vorta3_scan_output_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

class AlwaysOk final : public IScanSettingsQuestion {
 public:
  bool AskScanSettings(int mode) override {
    modes.push_back(mode);
    return answer;
  }
  bool answer = true;
  std::vector<int> modes;
};

class ScanOutputTest : public ScanCommandTest {
 protected:
  void SetUp() override {
    ScanCommandTest::SetUp();
    App();
    pdf_ = folder_ / "out" / "printed.pdf";
    printer_ = std::make_unique<print::CPrintState>([this](const print::PrinterRecord&) {
      auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(QString::fromStdString(pdf_.string()));
      printer->setResolution(300);
      printer->setPageSize(QPageSize(QPageSize::A4));
      return printer;
    });
    mail_ = std::make_unique<mail::CMailSender>(folder_ / "mail");
    fs::create_directories(folder_ / "bin");
    if (const char* old = std::getenv("PATH")) oldPath_ = old;
    ::setenv("PATH", ((folder_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override {
    output_.reset();
    mail_.reset();
    printer_.reset();
    ::setenv("PATH", oldPath_.c_str(), 1);
    ScanCommandTest::TearDown();
  }
  void StartOutput() {
    Start();
    output_ = std::make_unique<CScanOutputCommands>(*app_, *run_, *session_, *commands_, *printer_, *mail_);
    output_->SetQuestion(&question_);
  }
  void SelectPrinter() {
    print::PrinterRecord record;
    record.device = "Test Printer";
    record.driver = "pdf";
    record.port = "file";
    app_->m_hDevMode = std::make_shared<const std::vector<uint8_t>>(print::MakeDevMode(record));
    app_->m_hDevNames = std::make_shared<const std::vector<uint8_t>>(print::MakeDevNames(record));
  }
  // Fake desktop mail tools: every attachment's path and size, one per line.
  void InstallMailProgram(bool handler = true) {
    const auto script = [](const fs::path& path, const std::string& body) {
      std::ofstream(path) << "#!/bin/sh\n" << body;
      ::chmod(path.c_str(), 0700);
    };
    script(folder_ / "bin" / "xdg-mime", handler ? "echo mail.desktop\n" : "exit 0\n");
    script(folder_ / "bin" / "xdg-email",
           "while [ $# -gt 0 ]; do if [ \"$1\" = --attach ]; then shift; printf '%s %s\\n' \"$(wc -c < \"$1\")\" \"$1\" >> '" +
               (folder_ / "mailed.txt").string() + "'; fi; shift; done\ntouch '" + (folder_ / "mailed.ran").string() +
               "'\n");
  }
  std::vector<std::pair<std::string, long>> Mailed() const {
    std::vector<std::pair<std::string, long>> out;
    std::ifstream in(folder_ / "mailed.txt");
    // "<size> <path>": the path may hold blanks.
    for (long size = 0; in >> size;) {
      std::string path;
      std::getline(in >> std::ws, path);
      out.emplace_back(path, size);
    }
    return out;
  }

  fs::path pdf_;
  std::string oldPath_;
  AlwaysOk question_;
  std::unique_ptr<print::CPrintState> printer_;
  std::unique_ptr<mail::CMailSender> mail_;
  std::unique_ptr<CScanOutputCommands> output_;
};

TEST_F(ScanOutputTest, EverySheetIsPrintedAsItArrives) {
  Feed("sheets 3 kind=bw\n");
  Load();
  StartOutput();
  SelectPrinter();
  output_->OnCommand(ID_SCAN_PRINT);
  EXPECT_EQ(run_->m_nLastScanError, 0);
  EXPECT_EQ(question_.modes, std::vector<int>{2});
  EXPECT_EQ(PageCount(pdf_), 3);
  // The pages sit in one temporary multi-page TIFF that the page list shows.
  const auto listed = Listed();
  ASSERT_EQ(listed.size(), 3u);
  std::string file = listed[0];
  int page = 0;
  ExtractPageNumber(file, page);
  EXPECT_EQ(PageCount(file), 3);
  const auto temps = GetTempFileList();
  EXPECT_NE(std::find(temps.begin(), temps.end(), file), temps.end());
  EXPECT_EQ(app_->m_nScanState, 0);
}

// Printing that fails is told, whether the printer does not open or the
// document cannot be written whole (the disk fills up: here a file-size
// limit): nothing is scanned for a printer that does not open, and pages
// scanned for a print that failed stay in the page list.
TEST_F(ScanOutputTest, APrintThatFailsIsTold) {
  const struct {
    const char* what;
    bool opens;
    std::size_t listed;
  } cases[] = {{"the printer does not open", false, 0}, {"the file cannot be written whole", true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    printer_ = std::make_unique<print::CPrintState>([this, &c](const print::PrinterRecord&) -> std::unique_ptr<QPrinter> {
      if (!c.opens) return nullptr;
      auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(QString::fromStdString(pdf_.string()));
      return printer;
    });
    Feed("sheets 2 kind=bw\n");
    Load();
    StartOutput();
    SelectPrinter();
    boxes_.shown.clear();
    SetAppLogLevel(0);  // the debug log would reach the limit first
    {
      vd::test::FileSizeLimit limit(512 * 1024);
      output_->OnCommand(ID_SCAN_PRINT);
    }
    EXPECT_EQ(boxes_.shown, std::vector<std::string>{GetLocalize().GetMessageText(870)});
    EXPECT_EQ(Listed().size(), c.listed);
    EXPECT_FALSE(fs::exists(pdf_));
    ScanMaybeUnload();
  }
}

// A stored job's printer page keeps the printer, the duplex and the colour
// chosen for it in the program's printer record; the job's run prints with
// them, whatever printer the program has chosen since. A job stored with an
// old device-mode block still reads and prints with what that block holds.
TEST_F(ScanOutputTest, AStoredJobPrintsOnThePrinterAsItWasSetUp) {
  print::PrinterRecord versioned;
  versioned.device = "Job Printer";
  versioned.driver = "cups";
  versioned.port = "ipp://printer.local/job";
  versioned.duplex = 3;
  versioned.colour = 1;
  print::PrinterRecord old;
  old.device = "Old Laser";
  old.driver = "drv";
  old.port = "port";
  old.copies = 2;
  const struct {
    const char* what;
    const print::PrinterRecord& record;
    std::vector<uint8_t> devMode;
  } cases[] = {{"the versioned record", versioned, print::MakeDevMode(versioned)},
               {"an old device-mode block", old, print::testing::OldDevMode(old)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<print::PrinterRecord> used;
    printer_ = std::make_unique<print::CPrintState>([this, &used](const print::PrinterRecord& record) {
      used.push_back(record);
      auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(QString::fromStdString(pdf_.string()));
      return printer;
    });
    CJobFile jobs((folder_ / "data").string() + "/", {});
    jobs.SetJobNo(1);
    ScanCommonSetting common;
    common.Print.hDevMode = std::make_shared<const std::vector<uint8_t>>(c.devMode);
    common.Print.hDevNames = std::make_shared<const std::vector<uint8_t>>(print::MakeDevNames(c.record));
    common.Print.ScannerSettingFile = (folder_ / "data" / "SetScanPrint01.dat").string();
    ASSERT_EQ(jobs.WriteSettingCommon(common), 0);

    Feed("sheets 2 kind=bw\n");
    Load();
    StartOutput();
    SelectPrinter();  // the program's own choice, without duplex or colour
    commands_->SetJobFile(&jobs);
    app_->m_nJobNo = 1;
    run_->m_nJobRun = 1;
    output_->OnCommand(ID_SCAN_PRINT);
    commands_->SetJobFile(nullptr);
    EXPECT_EQ(run_->m_nLastScanError, 0);
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].device, c.record.device);
    EXPECT_EQ(used[0].duplex, c.record.duplex);
    EXPECT_EQ(used[0].colour, c.record.colour);
    EXPECT_EQ(used[0].copies, c.record.copies);
    EXPECT_EQ(PageCount(pdf_), 2);
    ScanMaybeUnload();
  }
}

// A Cancel at the question to keep or revert the edited page files scans
// nothing, for the printer as for mail.
TEST_F(ScanOutputTest, ACancelledKeepOrRevertQuestionScansNothing) {
  struct Guard final : IPageEditGuard {
    int SaveOrRevertEdits() override { return ++asked, -1; }
    void ResetPageUndo() override {}
    void ResetLogUndo() override {}
    int asked = 0;
  } guard;
  Feed("sheets 2 kind=bw\n");
  Load();
  StartOutput();
  SelectPrinter();
  app_->SetEditGuard(&guard);
  output_->OnCommand(ID_SCAN_PRINT);
  output_->OnCommand(ID_SCAN_MAIL);
  app_->SetEditGuard(nullptr);
  EXPECT_EQ(guard.asked, 2);
  EXPECT_TRUE(question_.modes.empty());
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(app_->m_nScanState, 0);
}

TEST_F(ScanOutputTest, NoPrinterOrNoMailProgramScansNothing) {
  Feed("sheets 2 kind=bw\n");
  Load();
  StartOutput();
  output_->OnCommand(ID_SCAN_PRINT);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], GetLocalize().GetMessageText(70));
  InstallMailProgram(false);
  output_->OnCommand(ID_SCAN_MAIL);
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[1], GetLocalize().GetMessageText(276));
  EXPECT_TRUE(question_.modes.empty());
  EXPECT_EQ(g_PageManager.GetCount(), 0);
  EXPECT_FALSE(fs::exists(folder_ / "mailed.ran"));
}

// Scans to the printer and to mail keep the machine awake from their start
// to their end and put the brightness window away before they scan.
TEST_F(ScanOutputTest, PrinterAndMailScansKeepTheMachineAwakeAndPutTheBrightnessWindowAway) {
  for (const int command : {ID_SCAN_PRINT, ID_SCAN_MAIL}) {
    SCOPED_TRACE(command);
    Feed("sheets 1 kind=bw\n");
    Load();
    InstallMailProgram();
    Profile("ScanMail_Fmt", 0);
    StartOutput();
    SelectPrinter();
    {
      shell_testing::AppPortsWatch watch(*app_);
      output_->OnCommand(command);
      EXPECT_EQ(run_->m_nLastScanError, 0);
      EXPECT_EQ(watch.events, (std::vector<std::string>{"awake", "hidden", "asleep"}));
    }
    output_.reset();
    TearDown();
    SetUp();
  }
}

TEST_F(ScanOutputTest, MailSendsEveryFileOnceFromAPrivateCopy) {
  Feed("sheets 3 kind=bw\n");
  Load();
  InstallMailProgram();
  Profile("ScanMail_Fmt", 0);
  vd::platform::WriteProfileString("General", "ScanMail_Fil", std::string_view("mail scan.tif"));
  Profile("MultiPage", 0);
  StartOutput();
  output_->OnCommand(ID_SCAN_MAIL);
  EXPECT_EQ(run_->m_nLastScanError, 0);
  EXPECT_EQ(question_.modes, std::vector<int>{1});
  const auto mailed = Mailed();
  ASSERT_EQ(mailed.size(), 3u);
  for (const auto& [path, size] : mailed) {
    EXPECT_TRUE(fs::path(path).is_absolute());
    EXPECT_GT(size, 0);
    EXPECT_TRUE(fs::exists(path)) << "attachment gone before the mail program is done";
  }
  // The scan's files are temporary and the next scan removes them; the
  // attachments are copies that stay.
  for (const std::string& file : Listed()) {
    const auto temps = GetTempFileList();
    EXPECT_NE(std::find(temps.begin(), temps.end(), file), temps.end()) << file;
  }
}

TEST_F(ScanOutputTest, ReachingTheSizeLimitExactlyRemovesThatPageAndMailsTheRest) {
  Feed("sheets 5 kind=bw\n");
  Load();
  InstallMailProgram();
  Profile("ScanMail_Fmt", 0);
  vd::platform::WriteProfileString("General", "ScanMail_Fil", std::string_view("limit.tif"));
  Profile("MultiPage", 0);
  StartOutput();
  // Every sheet is alike, so every file has one size: learn it from a first mail.
  output_->OnCommand(ID_SCAN_MAIL);
  const auto first = Mailed();
  ASSERT_EQ(first.size(), 5u);
  const long size = first[0].second;
  fs::remove(folder_ / "mailed.txt");

  Feed("sheets 5 kind=bw\n");
  Load();
  app_->m_nScanMailMaxSize = static_cast<int>(2 * size);
  output_->OnCommand(ID_SCAN_MAIL);
  const auto mailed = Mailed();
  ASSERT_EQ(mailed.size(), 1u) << "the second page reached the limit exactly and goes";
  EXPECT_EQ(g_PageManager.GetCount(), 1);
  bool limitShown = false;
  for (const std::string& text : boxes_.shown)
    limitShown |= text == GetLocalize().FormatMessageText(275, {static_cast<int>(2 * size) / 1000000});
  EXPECT_TRUE(limitShown);
}

TEST_F(ScanOutputTest, MailAsksToScanOnAndMailsEveryPass) {
  Feed("sheets 3 kind=bw\n");
  Load();
  InstallMailProgram();
  Profile("ScanMail_Fmt", 0);
  vd::platform::WriteProfileString("General", "ScanMail_Fil", std::string_view("passes.tif"));
  Profile("MultiPage", 0);
  StartOutput();
  app_->m_nScanContinue = 1;
  dialogs_.continues = 0;  // stop at the first question
  output_->OnCommand(ID_SCAN_MAIL);
  EXPECT_EQ(dialogs_.continueQuestions, 1);
  EXPECT_EQ(Mailed().size(), 3u) << "stopping at the question still mails the pages";
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front();

  // One more pass on the feeder that is empty by then: that pass has no
  // paper, which the user is told, and the mail scan ends as failed.
  fs::remove(folder_ / "mailed.txt");
  Feed("sheets 3 kind=bw\n");
  Load();
  dialogs_.continueQuestions = 0;
  dialogs_.continues = 1;
  output_->OnCommand(ID_SCAN_MAIL);
  EXPECT_EQ(dialogs_.continueQuestions, 1);
  EXPECT_EQ(run_->m_nLastScanError, PIX_ERR_NOPAPER);
  EXPECT_EQ(boxes_.shown.size(), 1u);
  EXPECT_TRUE(Mailed().empty());
  boxes_.shown.clear();

  // With scanning on switched off nothing is asked.
  fs::remove(folder_ / "mailed.txt");
  Feed("sheets 2 kind=bw\n");
  Load();
  app_->m_nScanContinue = 0;
  dialogs_.continueQuestions = 0;
  output_->OnCommand(ID_SCAN_MAIL);
  EXPECT_EQ(dialogs_.continueQuestions, 0);
  EXPECT_EQ(Mailed().size(), 2u);
}

}  // namespace
}  // namespace vorta3::scancommands::testing

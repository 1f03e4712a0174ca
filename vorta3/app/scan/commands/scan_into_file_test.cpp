// Pages scanned into the file of the current page with the SimScanner:
// appended behind the current page or replacing pages from it on, the list
// renumbered, and the whole scan undone from the backup taken before it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

#include "platform/profile.h"
#include "testing/files.h"
#include "testing/tool_run.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/edit/edit_kill_support.h"
#include "vorta3/app/edit/pdf_edit_access.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/app/shell/app_ports_test_support.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pdf/com_pdf_engine.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/pdf/pdf_test_support.h"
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
  // The edit commands over the scan's own data logs, as the program has
  // them, each log a file of the case's own with a row "row n" for every
  // page of `file`.
  void WithEditsAndLogs(const std::string& file, int pages) {
    for (CDataLogFile* log : Logs()) {
      const fs::path path = folder_ / (log == &session_->m_Barcode ? "barcodelog.csv" : "ocrlog.csv");
      fs::remove(path);
      log->SetFilePath(path.string());
      log->SetEnable(1);
      for (int page = 1; page <= pages; ++page)
        EXPECT_EQ(log->WriteLine(PageRef(file, page), "row " + std::to_string(page)), 0);
    }
    edits_ = std::make_unique<CEditCommands>(*app_, session_->m_Barcode, session_->m_Ocr);
    app_->SetEditGuard(edits_.get());
  }
  std::vector<CDataLogFile*> Logs() { return {&session_->m_Barcode, &session_->m_Ocr}; }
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

// The add-pages and replace-pages dialogs come before anything else: what
// the user chooses there is where the pages go, and Cancel scans nothing,
// changes nothing and leaves nothing to undo.
TEST_F(ScanIntoFile, TheDialogChoosesWhereThePagesGoAndCancelScansNothing) {
  struct Case {
    const char* name;
    int command;
    bool ok;
    int chosenPosition;  // what the user picks in the add dialog (-1: nothing)
    std::vector<int> widths;  // of the file's pages afterwards; 0 for a scanned page
  } const cases[] = {
      {"append, cancelled", ID_APPEND_PAGE, false, 0, {41, 42, 43}},
      {"replace, cancelled", ID_REPLACE_PAGE, false, -1, {41, 42, 43}},
      {"append in front of page 2", ID_APPEND_PAGE, true, 0, {41, 0, 0, 42, 43}},
      {"append at the end", ID_APPEND_PAGE, true, 2, {41, 42, 43, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feed("sheets 2 kind=bw\n");
    Load();
    Start();
    WithEdits();
    const std::string file = OpenThreePages();
    const std::string before = vd::test::ReadFile(file);
    app_->m_nFirstPage = 1;  // page 2 is shown
    app_->m_nScanContinue = 0;
    vd::platform::WriteProfileInt("General", "AddPage", 1);
    dialogs_.intoFileQuestions.clear();
    dialogs_.intoFileAnswer = c.ok;
    dialogs_.beforeIntoFile = [&] {
      if (c.chosenPosition >= 0) vd::platform::WriteProfileInt("General", "AddPage", c.chosenPosition);
    };
    commands_->OnCommand(c.command);
    EXPECT_EQ(dialogs_.intoFileQuestions, std::vector<bool>{c.command == ID_REPLACE_PAGE});
    std::vector<int> widths = Widths(file);
    for (int& w : widths) w = w > 1000 ? 0 : w;
    EXPECT_EQ(widths, c.widths);
    if (!c.ok) {
      EXPECT_EQ(vd::test::ReadFile(file), before);
      EXPECT_TRUE(edits_->EditedFiles().empty());
      EXPECT_EQ(Listed().size(), 3u);
    }
    EXPECT_EQ(app_->m_nScanState, 0);
    TearDown();
    SetUp();
  }
}

// Every scan keeps the machine awake from its start to its end and puts the
// brightness window away before it scans.
TEST_F(ScanIntoFile, EveryScanKeepsTheMachineAwakeAndPutsTheBrightnessWindowAway) {
  for (const int command : {ID_SCAN_PAGE, ID_SCAN_BATCH, ID_APPEND_PAGE, ID_REPLACE_PAGE}) {
    SCOPED_TRACE(command);
    Feed("sheets 1 kind=bw\n");
    Load();
    Start();
    WithEdits();
    OpenThreePages();
    app_->m_nScanContinue = 0;
    dialogs_.path = (folder_ / "out" / "batch.tif").string();
    {
      shell_testing::AppPortsWatch watch(*app_);
      commands_->OnCommand(command);
      EXPECT_EQ(run_->m_nLastScanError, 0);
      EXPECT_EQ(watch.events, (std::vector<std::string>{"awake", "hidden", "asleep"}));
    }
    TearDown();
    SetUp();
  }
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
TEST_F(ScanIntoFile, AKillAtEveryStepLeavesTheFileAndTheLogsWhole) {
  for (const int where : {1, 2}) {  // after the current page, at the end
    for (const bool replace : {false, true}) {
      if (replace && where == 2) continue;
      SCOPED_TRACE(std::string(replace ? "replace" : "append") + (where == 2 ? " at the end" : ""));
      Feed("sheets 2 kind=bw\n");
      Load();
      Start();
      g_PageManager.RemoveAll();
      const std::string file = OpenThreePages();
      WithEditsAndLogs(file, 3);
      app_->m_nFirstPage = 1;
      vd::platform::WriteProfileInt("General", "AddPage", where);
      app_->m_nScanContinue = 0;
      edit_testing::KillEverywhereRun run;
      run.Watch({file, session_->m_Barcode.GetFilePath(), session_->m_Ocr.GetFilePath()});
      run.Run([&] { commands_->OnCommand(replace ? ID_REPLACE_PAGE : ID_APPEND_PAGE); });
      TearDown();
      SetUp();
    }
  }
}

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
      vd::test::RunInChild(
          [&] {
            commands_->OnCommand(replace ? ID_REPLACE_PAGE : ID_APPEND_PAGE);
            return 0;
          },
          killAfter);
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

// Folvex under the scan, with a named step after each change it makes to a
// file, so the kill tests also stop a scan between two of its pages.
class SteppingFolvex final : public CComPdfEngine {
 public:
  int InsertPagesRetry(std::string_view target, std::string_view tUser, std::string_view tOwner, int after,
                       std::string_view source, std::string_view sUser, std::string_view sOwner, int first,
                       int count, int bookmarks) override {
    const int done =
        CComPdfEngine::InsertPagesRetry(target, tUser, tOwner, after, source, sUser, sOwner, first, count, bookmarks);
    edit::EditStep("pages inserted");
    return done;
  }
  int ReplacePagesRetry(std::string_view target, std::string_view tUser, std::string_view tOwner, int first,
                        std::string_view source, std::string_view sUser, std::string_view sOwner, int firstSource,
                        int count, int merge) override {
    const int done = CComPdfEngine::ReplacePagesRetry(target, tUser, tOwner, first, source, sUser, sOwner,
                                                      firstSource, count, merge);
    edit::EditStep("pages replaced");
    return done;
  }
};

// Pages scanned into a PDF of the program's own, edited by Folvex; the
// scan's data logs are the ones the edit commands back up, as in the program.
class ScanIntoPdf : public ScanIntoFile {
 protected:
  void SetUp() override {
    ScanIntoFile::SetUp();
    ASSERT_TRUE(pdftest::RegisterFolvex(folder_ / "home"));
    g_PdfAccess.SetEngine(std::make_unique<SteppingFolvex>());
    g_PdfAccess.Register();
    constexpr int kEdits = kPdfCanInsert | kPdfCanReplace;
    ASSERT_EQ(g_PdfAccess.GetCapabilities() & kEdits, kEdits) << "Folvex edits pages";
  }
  void TearDown() override {
    if (app_) app_->SetPdfAccess(nullptr);
    pagefiles::SetPdfPageAccess(nullptr);
    pagefiles::SetPdfPageImageReader(nullptr);
    g_PdfAccess.SetEngine(nullptr);
    ScanIntoFile::TearDown();
  }
  // A three-page PDF of page widths 400, 410, 420 (points at 100 dpi: 288,
  // 295, 302) listed as the document.
  std::string OpenThreePdfPages() {
    const fs::path pdf = folder_ / "out" / "doc.pdf";
    std::vector<std::string> pieces;
    for (int i = 0; i < 3; ++i) {
      const fs::path piece = folder_ / ("p" + std::to_string(i) + ".pdf");
      EXPECT_TRUE(pdftest::MakeOwnPdf(piece, 1, 400 + 10 * i, 300, 100));
      pieces.push_back(piece.string());
    }
    EXPECT_TRUE(pdftest::MakeOwnPdf(pdf, 1, 400, 300, 100));
    app_->SetPdfAccess(&g_PdfAccess);
    for (int i = 1; i < 3; ++i)
      EXPECT_NE(g_PdfAccess.ZELInsertPages(pdf.string(), i, pieces[static_cast<std::size_t>(i)], 1, 1, 0), 0);
    app_->AddFilePages(pdf.string());
    app_->RefreshPageListState();
    return pdf.string();
  }
  void WithPdfEdits(const std::string& file) {
    WithEditsAndLogs(file, 3);
    port_ = std::make_unique<CPdfEditAccess>(g_PdfAccess);
    edits_->SetPdf(port_.get());
  }
  std::vector<int> PdfWidths(const std::string& pdf) {
    std::vector<int> widths;
    const vd::test::ToolRun r = vd::test::RunTool({"pdfinfo", "-f", "1", "-l", "999", pdf});
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (const auto at = line.find(" size: "); line.starts_with("Page ") && at != std::string::npos)
        widths.push_back(std::atoi(line.c_str() + at + 7));
    return widths;
  }
  // A fresh program over the three-page PDF with page 2 shown; two sheets
  // in the feeder go in after it (append) or over it (replace), one pass.
  std::string ScanIntoPageTwo() {
    Feed("sheets 2 kind=bw\n");
    Load();
    Start();
    g_PageManager.RemoveAll();
    const std::string file = OpenThreePdfPages();
    WithPdfEdits(file);
    app_->m_nFirstPage = 1;
    vd::platform::WriteProfileInt("General", "AddPage", 1);
    app_->m_nScanContinue = 0;
    return file;
  }
  std::unique_ptr<CPdfEditAccess> port_;
};

// Two sheets scanned into the PDF with page 2 shown, by where the pages go.
// Pages are told apart by their widths in points (0: a scanned page), and
// the logs' rows by their texts ("-": none).
TEST_F(ScanIntoPdf, PagesGoWhereAskedAndTheLogsFollow) {
  const struct {
    const char* name;
    int command, where;  // where: General\AddPage
    std::vector<int> widths;
    std::vector<std::string> rows;
  } cases[] = {
      {"before page 2", ID_APPEND_PAGE, 0, {288, 0, 0, 295, 302}, {"row 1", "-", "-", "row 2", "row 3"}},
      {"after page 2", ID_APPEND_PAGE, 1, {288, 295, 0, 0, 302}, {"row 1", "row 2", "-", "-", "row 3"}},
      {"at the end", ID_APPEND_PAGE, 2, {288, 295, 302, 0, 0}, {"row 1", "row 2", "row 3", "-", "-"}},
      {"over pages 2 and 3", ID_REPLACE_PAGE, 1, {288, 0, 0}, {"row 1", "-", "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = ScanIntoPageTwo();
    ASSERT_EQ(PdfWidths(file), (std::vector<int>{288, 295, 302}));
    vd::platform::WriteProfileInt("General", "AddPage", c.where);
    ASSERT_TRUE(commands_->IsCommandEnabled(c.command));
    commands_->OnCommand(c.command);
    EXPECT_EQ(run_->m_nLastScanError, 0);
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front();
    EXPECT_TRUE(pdftest::QpdfCheck(file));
    std::vector<int> widths = PdfWidths(file);
    for (int& w : widths)
      if (w != 288 && w != 295 && w != 302) w = 0;
    EXPECT_EQ(widths, c.widths);
    std::vector<std::string> listed;
    for (std::size_t p = 1; p <= c.widths.size(); ++p) listed.push_back(file + "(" + std::to_string(p) + ")");
    EXPECT_EQ(Listed(), listed);
    // The scan read no barcode or text; the older pages' rows follow them.
    for (CDataLogFile* log : Logs()) {
      std::vector<std::string> rows;
      for (int p = 1; p <= static_cast<int>(c.widths.size()); ++p) {
        std::string text;
        rows.push_back(log->GetString(PageRef(file, p), text, 256) == 0 ? text : "-");
      }
      EXPECT_EQ(rows, c.rows);
    }
    // Undo puts the file back as it was before the scan.
    edits_->OnUndo();
    EXPECT_EQ(PdfWidths(file), (std::vector<int>{288, 295, 302}));
    EXPECT_EQ(Listed().size(), 3u);
    TearDown();
    SetUp();
  }
}

// A child scanning into the PDF is killed at each named step and at
// moments spread over the scan: the PDF and both logs are each in a state
// the unkilled scan passes through, and qpdf checks the PDF.
TEST_F(ScanIntoPdf, AKillLeavesThePdfAndTheLogsWhole) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "append");
    const std::string file = ScanIntoPageTwo();
    edit_testing::KillEverywhereRun run;
    run.Watch({file, session_->m_Barcode.GetFilePath(), session_->m_Ocr.GetFilePath()});
    run.Run([&] { commands_->OnCommand(replace ? ID_REPLACE_PAGE : ID_APPEND_PAGE); });
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace vorta3::scancommands::testing

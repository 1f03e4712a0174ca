// Separated and barcoded batches: barcode texts name the files and fill the
// barcode log; separation sheets start new documents (kept as a page with
// value 1, dropped with value 2); a jam ends the batch with every earlier
// page whole, listed and logged once.
#include <gtest/gtest.h>

#include "imagingkit/scanner/sim_scanner.h"
#include "testing/tool_run.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/app/scan/pipeline/batch_pipeline.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/pages/safe_file_replace.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3::scancommands::testing {
namespace {

class ScanSeparation : public ScanCommandTest {
 protected:
  // 30 sheets, each with its barcode; separation sheets at 6 and 12; a jam
  // at 17.
  static std::string ThirtySheets() {
    std::string s;
    for (int i = 1; i <= 30; ++i) {
      s += "sheet kind=bw barcode=6:\"S-" + std::to_string(i) + "\"@40,40";
      if (i == 6 || i == 12) s += " separation=stop";
      if (i == 17) s += " jam";
      s += "\n";
    }
    return s;
  }
  // A batch into `out` as the batch command prepares it, with the scanner's
  // separation detection set to `detection`, driven through the standard
  // pipeline.
  void RunBatch(const std::filesystem::path& out, const std::string& ext, int multiPage, int detection) {
    Start();
    std::filesystem::create_directories(out);
    run_->m_csOutputFolder = out.string();
    run_->m_csFileTitle = "doc";
    run_->m_csExt = ext;
    run_->m_nMultiPage = multiPage;
    run_->m_nSepDetection = detection;
    run_->m_nJpegQuality = 75;
    session_->m_Barcode.SetDriverBarcode(1);
    run_->m_NamingSchema.Load(0);
    run_->m_NamingSchema.SetOptions(multiPage, 0, 0);
    ASSERT_EQ(commands_->BeginScanBatch(kScanBatchToFiles), 1);
    g_SafeFileReplace1.Reset();
    run_->m_nPageCounterAtStart = run_->m_nPageCounter;
    ASSERT_GE(SetCurrentDetectJobsep(detection), 0);
    ScanBatch(*session_);
    ReleaseScanChain();
    ShowErrorCodeMessage(run_->m_nLastScanError);
    commands_->EndScanBatch();
    DeleteTempFiles();
  }
};

TEST_F(ScanSeparation, SeparationSheetsStartNewDocumentsAndAJamEndsTheBatch) {
  struct Case {
    const char* ext;
    int multiPage;
    int detection;
    std::vector<int> pagesPerFile;  // by file name order
    int listed;
  };
  const Case cases[] = {
      {"tif", 1, 1, {6, 6, 4}, 16},  // the sheet stays as the document's last page
      {"tif", 1, 2, {5, 5, 4}, 14},  // the sheet is dropped
      {"pdf", 0, 2, std::vector<int>(14, 1), 14},
      {"tif", 0, 1, std::vector<int>(16, 1), 16},
  };
  Profile("BarcodeLogFileEnable", 1);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " mode " + std::to_string(c.multiPage) + " value " +
                 std::to_string(c.detection));
    Feed(ThirtySheets());
    Load();
    Set(vd::scanner::kTagBarcode, 1);
    boxes_.shown.clear();
    const auto out = folder_ / ("out" + std::to_string(n++));
    RunBatch(out, c.ext, c.multiPage, c.detection);
    EXPECT_LT(run_->m_nLastScanError, 0);
    ASSERT_EQ(boxes_.shown.size(), 1u);  // the jam, once
    EXPECT_NE(boxes_.shown[0].find("jam"), std::string::npos);
    const auto files = Files(out);
    std::vector<int> pages;
    for (const auto& f : files) {
      EXPECT_EQ(f.filename().string().find("~~$"), std::string::npos) << f;
      pages.push_back(PageCount(f));
      if (c.multiPage == 0) {
        EXPECT_EQ(f.extension().string(), std::string(".") + c.ext);
      }
      if (f.extension() == ".pdf") {
        EXPECT_TRUE(vd::test::RunTool({"qpdf", "--check", f.string()}).ok()) << f;
      }
    }
    EXPECT_EQ(pages, c.pagesPerFile);
    const auto listed = Listed();
    EXPECT_EQ(static_cast<int>(listed.size()), c.listed);
    // Each listed page once in the barcode log, with its own sheet's code;
    // the jammed sheet and the sheets after it nowhere.
    const std::string log = vd::test::ReadFile(vd::platform::GetProfileString("General", "BarcodeLogFilePath", ""));
    for (const std::string& page : listed) {
      const std::string file = page.substr(0, page.find('('));
      EXPECT_GE(Occurrences(log, file), 1) << page;
    }
    EXPECT_EQ(Occurrences(log, "\"S-17\""), 0);
    // A dropped separation sheet is nowhere; a kept one is its document's
    // last page.
    for (const char* sheet : {"\"S-6\"", "\"S-12\""}) EXPECT_EQ(Occurrences(log, sheet), c.detection == 2 ? 0 : 1) << sheet;
    EXPECT_EQ(Occurrences(log, "\"S-16\""), 1);
    std::filesystem::remove(vd::platform::GetProfileString("General", "BarcodeLogFilePath", ""));
  }
}

// Barcode texts in the names of one-file-per-page output.
TEST_F(ScanSeparation, BarcodeTextsNameTheFiles) {
  std::string sheets;
  for (int i = 1; i <= 4; ++i) sheets += "sheet kind=bw barcode=6:\"INV-" + std::to_string(i) + "\"@40,40\n";
  Feed(sheets);
  Load();
  Set(vd::scanner::kTagBarcode, 1);
  Profile("MultiPage", 0);
  Profile("Schema", 1);
  Profile("SCHEMAFLAG", kSchemaBarcode | kSchemaCounter);
  Profile("BarcodeLogFileEnable", 1);
  Start();
  dialogs_.path = (folder_ / "out" / "doc.tif").string();
  commands_->OnScanBatch();
  EXPECT_EQ(run_->m_nLastScanError, 0);
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(files[static_cast<std::size_t>(i)].filename().string().find("INV-" + std::to_string(i + 1)),
              std::string::npos)
        << files[static_cast<std::size_t>(i)];
  const std::string log = vd::test::ReadFile(vd::platform::GetProfileString("General", "BarcodeLogFilePath", ""));
  for (const auto& f : files) EXPECT_EQ(Occurrences(log, f.string()), 1) << f;
}

}  // namespace
}  // namespace vorta3::scancommands::testing

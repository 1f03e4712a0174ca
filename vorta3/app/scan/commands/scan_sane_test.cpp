// Fifty sheets from SANE's frontend tester: five feeder loads of ten, the
// feeder refilled while the continue question is open, every pass going on
// into the same output.
#include <gtest/gtest.h>

#include "imagingkit/scanner/sane_test_config.h"
#include "vorta3/app/scan/commands/scan_test_support.h"

namespace vorta3::scancommands::testing {
namespace {

class ScanSane : public ScanCommandTest {
 protected:
  // The base SetUp runs first because it installs the SimScanner enumerator, which is then
  // replaced by a list holding only the SANE tester. A skip here also keeps the test body from
  // running.
  void SetUp() override {
    ScanCommandTest::SetUp();
    if (!vd::scanner::testing::UseProjectSaneConfig()) GTEST_SKIP() << "SANE frontend tester not available";
    GetPxnScanner().SetEnumerator([] { return std::vector<PxnEntry>{{"Frontend Tester", "sane:test:0"}}; });
  }
  // Five loads of ten through the continue loop.
  void ScanFiftySheets(const std::filesystem::path& out, const char* name, int filterIndex, int bits) {
    // One pass runs before the first question and four more follow a yes, so five passes of ten
    // sheets give the 50 listed pages. The fifth question finds the script used up and is answered
    // no, hence five questions for four continues.
    ScanMaybeUnload();
    ASSERT_EQ(GetPxnScanner().SetReqPxn("sane:test:0"), 1);
    ASSERT_EQ(ScanMaybeLoad(), 0);
    Set(TAG_SCANTYPE, 1);  // the feeder: ten sheets
    Set(TAG_XRESOLUTION, 300);
    Set(TAG_SAMPLESPERPIXEL, 1);
    Set(TAG_BITSPERSAMPLE, bits);
    Start();
    std::filesystem::create_directories(out);
    dialogs_.path = (out / name).string();
    dialogs_.filterIndex = filterIndex;
    dialogs_.continues = 4;
    dialogs_.continueQuestions = 0;
    // Setting the source again refills the tester's feeder.
    dialogs_.beforeContinue = [] { Set(TAG_SCANTYPE, 1); };
    // SetUp stored ScanContinue as 0, so the profile and the running application object are both
    // switched on; the object exists only after Start().
    Profile("ScanContinue", 1);
    app_->m_nScanContinue = 1;
    commands_->OnScanBatch();
    EXPECT_EQ(run_->m_nLastScanError, 0);
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front();
    EXPECT_EQ(dialogs_.continueQuestions, 5);
    EXPECT_EQ(Listed().size(), 50u);
  }
};

TEST_F(ScanSane, FiftySheetsIntoG4PageFiles) {
  Profile("MultiPage", 0);
  ScanFiftySheets(folder_ / "out", "sane.tif", 1, 1);
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 50u);
  for (std::size_t i = 0; i < files.size(); ++i) {
    char expected[32];
    // Files() sorts by name, and the four-digit padding makes that the page order: index 0 is
    // sane0001.tif, index 49 is sane0050.tif.
    std::snprintf(expected, sizeof expected, "sane%04zu.tif", i + 1);
    EXPECT_EQ(files[i].filename().string(), expected);
    const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", files[i].string()});
    EXPECT_NE(info.out.find("CCITT Group 4"), std::string::npos) << files[i];
    EXPECT_NE(info.out.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << files[i];
  }
}

TEST_F(ScanSane, FiftySheetsIntoFilesOfSevenPages) {
  Profile("MultiPage", 2);
  Profile("PagesPerFile", 7);
  ScanFiftySheets(folder_ / "out", "sane.tif", 1, 1);
  const auto files = Files(folder_ / "out");
  // 50 pages at 7 per file make seven full files and one of a single page. Loads end at multiples
  // of ten, so the second file, pages 8 to 14, needs sheets from two loads.
  ASSERT_EQ(files.size(), 8u);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(PageCount(files[i]), i + 1 < files.size() ? 7 : 1) << files[i];
    const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", files[i].string()});
    // The compression is named once per TIFF directory, so the two counts match only if every page
    // is G4.
    EXPECT_EQ(Occurrences(info.out, "CCITT Group 4"), PageCount(files[i])) << files[i];
  }
}

TEST_F(ScanSane, FiftySheetsIntoJpegFiles) {
  Profile("MultiPage", 0);
  ScanFiftySheets(folder_ / "out", "sane.jpg", 4, 8);
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 50u);
  for (const auto& f : files) {
    EXPECT_EQ(f.extension(), ".jpg");
    // djpeg has to decode the whole picture; the output is thrown away and only its success
    // counts.
    EXPECT_TRUE(vd::test::RunTool({"djpeg", "-outfile", "/dev/null", f.string()}).ok()) << f;
  }
}

}  // namespace
}  // namespace vorta3::scancommands::testing

// Batches into files from beginning to end: sheets from a SimScanner script
// through the batch command, the pipeline and the page step into named
// files, the page list and the data logs; failures that end a batch keep
// every page before them.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "testing/tool_run.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/services/pages/tiff_page_count.h"

namespace vorta3::scancommands::testing {
namespace {

[[maybe_unused]] int TiffPages(const std::filesystem::path& file) {
  const vd::test::ToolRun r = vd::test::RunTool({"tiffinfo", file.string()});
  int pages = 0;
  for (std::size_t at = r.out.find("TIFF Directory"); at != std::string::npos; at = r.out.find("TIFF Directory", at + 1))
    ++pages;
  return pages;
}

using ScanBatchTiff = ScanCommandTest;

TEST_F(ScanBatchTiff, OneFilePerPageNamesEveryPageAndListsIt) {
  Feed("sheets 6 kind=bw\n");
  Load();
  Start();
  Profile("MultiPage", 0);
  dialogs_.path = (folder_ / "out" / "scan.tif").string();
  commands_->OnScanBatch();
  EXPECT_EQ(run_->m_nLastScanError, 0);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front();
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 6u);
  const auto listed = Listed();
  ASSERT_EQ(listed.size(), 6u);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(listed[i], files[i].string());
    EXPECT_EQ(files[i].filename().string().rfind("~~$", 0), std::string::npos) << files[i];
    const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", files[i].string()});
    EXPECT_NE(info.out.find("CCITT Group 4"), std::string::npos) << info.out;
  }
  EXPECT_EQ(app_->m_nScanState, 0);
}

}  // namespace
}  // namespace vorta3::scancommands::testing

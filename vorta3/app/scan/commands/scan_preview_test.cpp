// A preview page scanned for the OCR area with SimScanner: the page comes
// back, the scanner's options stay as they were, and a scanner without
// paper asks and scans nothing when the user declines.
#include "vorta3/services/scanner/scan_preview.h"

#include <gtest/gtest.h>

#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/services/scanner/scan_options.h"

namespace vorta3::scancommands::testing {
namespace {

using ScanPreview = ScanCommandTest;

TEST_F(ScanPreview, APageComesBackAndTheScannerKeepsItsOptions) {
  Feed("sheets 2 kind=bw\n");
  Load();
  Set(1293, 1);  // scan-ahead: off for the preview, back on after it
  PIXM_PAGE page = nullptr;
  ASSERT_EQ(ScanPreviewPage(page), 0);
  ASSERT_NE(page, nullptr);
  intptr_t width = 0, scanAhead = 0;
  EXPECT_GE(VorPixmPageGet(page, 256, &width), 0);
  EXPECT_GT(width, 0);
  VorPixmPageFree(page);
  ASSERT_GE(VorPixTagGetLong(&g_ScannerDriver, 1293, 0, &scanAhead), 0);
  EXPECT_EQ(scanAhead, 1) << "the scanner's options are taken back";
}

TEST_F(ScanPreview, WithoutPaperTheUserIsAskedAndNoScansNothing) {
  Feed("sheets 0\n");
  Load();
  PIXM_PAGE page = nullptr;
  EXPECT_LT(ScanPreviewPage(page), 0);
  EXPECT_EQ(page, nullptr);
  ASSERT_EQ(boxes_.shown.size(), 1u) << "asked whether to scan without paper";
}

}  // namespace
}  // namespace vorta3::scancommands::testing

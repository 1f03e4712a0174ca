// Scanning through the facade into kit pages: SANE's frontend tester and
// SimScanner scripts, each page through a pipe ending in the page sink.
#include <gtest/gtest.h>

#include <vector>

#include "imagingkit/scanner/sane_test_config.h"
#include "imagingkit/scanner/scanner_catalogue.h"
#include "imagingkit/scanner/sim_scanner.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/kit/kit_test_env.h"

namespace vorta3 {

namespace {

using vd::scanner::SimTag;

struct PageAttrs {
  intptr_t width = 0, length = 0, bits = 0, samples = 0, photometric = 0, xres = 0;
};

int g_yields = 0;
int g_cancel_at = -1;
int Yield() {
  ++g_yields;
  return g_yields == g_cancel_at ? PIX_ERR_CANCEL : 0;
}

class KitScan : public vorta3::kit_testing::LoggedTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(vd::scanner::testing::UseProjectSaneConfig()); }
  void SetUp() override {
    LoggedTest::SetUp();
    ASSERT_EQ(VorPixdfltInit(), PIX_OK);
    ASSERT_EQ(VorPixmInitialize(), PIX_OK);
    ASSERT_EQ(vd::scanner::RegisterScannerDrivers(), PIX_OK);
    ASSERT_EQ(VorPixDrvLoad(0, "PIXMISIS", &g_PageSink, 0), PIX_OK);
    g_yields = 0;
    g_cancel_at = -1;
  }
  void TearDown() override {
    for (PIXM_PAGE p : pages_) VorPixmPageFree(p);
    VorPixDrvLink(&g_ScannerDriver, nullptr);
    VorPixDrvUnloadPipe(&g_OutputPipe);
    VorPixDrvUnload(&g_OutputPipe);
    VorPixDrvUnload(&g_ScannerDriver);
    VorPixDrvUnload(&g_PageSink);
    VorPixmDone();
    VorPixdfltDone();
    LoggedTest::TearDown();
  }
  void LoadScanner(const char* driver) {
    ASSERT_EQ(VorPixDrvLoad(0, driver, &g_ScannerDriver, 0), PIX_OK);
    ASSERT_EQ(VorPixDrvInitialize(&g_ScannerDriver, driver, nullptr), PIX_OK);
    // The pipe between scanner and page sink: colour order and inversion
    // filters pass the page on; here the plain pipe with no filter.
    ASSERT_EQ(VorPixDrvLink(&g_ScannerDriver, &g_PageSink), PIX_OK);
    ASSERT_EQ(VorPixTagSetPointer(&g_ScannerDriver, TAG_YIELDPROC, 0, reinterpret_cast<void*>(&Yield)),
              PIX_OK);
  }
  // One zone into a new kit page; the page is kept when the zone delivered it.
  pix_status ScanPage() {
    PIXM_PAGE page = nullptr;
    if (VorPixmPageNew(&page) < 0) return PIX_ERR_NOMEM;
    VorPixDrvInitialize(&g_PageSink, nullptr, page);
    char zone[8192];
    const pix_status s = VorPixRunZone(&g_ScannerDriver, zone, sizeof zone);
    intptr_t length = 0;
    if ((s >= 0 || PixStatusCode(s) == PIX_ERR_JOB_SEPARATION) &&
        VorPixmPageGet(page, TAG_IMAGELENGTH, &length) >= 0 && length > 0) {
      pages_.push_back(page);
    } else {
      VorPixmPageFree(page);
    }
    return s;
  }
  PageAttrs Attrs(size_t i) {
    PageAttrs a;
    PIXM_PAGE p = pages_.at(i);
    VorPixmPageGet(p, TAG_IMAGEWIDTH, &a.width);
    VorPixmPageGet(p, TAG_IMAGELENGTH, &a.length);
    VorPixmPageGet(p, TAG_BITSPERSAMPLE, &a.bits);
    VorPixmPageGet(p, TAG_SAMPLESPERPIXEL, &a.samples);
    VorPixmPageGet(p, TAG_PHOTOMETRICINTERPRETATION, &a.photometric);
    VorPixmPageGet(p, TAG_XRESOLUTION, &a.xres);
    return a;
  }
  void Set(uint32_t tag, intptr_t value) {
    ASSERT_EQ(VorPixTagSetLong(&g_ScannerDriver, tag, 0, value), PIX_OK) << tag;
  }

  std::vector<PIXM_PAGE> pages_;
};

TEST_F(KitScan, SaneTesterFeederGivesTenPagesWithTheFormatSetByTag) {
  LoadScanner("sane:test:0");
  Set(TAG_SCANTYPE, 1);  // the feeder
  Set(TAG_SAMPLESPERPIXEL, 1);
  Set(TAG_BITSPERSAMPLE, 1);
  Set(TAG_XRESOLUTION, 150);
  pix_status s = PIX_OK;
  for (int i = 0; i < 20 && (s = ScanPage()) == PIX_OK; ++i) {
  }
  // The empty feeder ends the batch with a paper-out status, which is the
  // normal end of a batch: nothing is shown.
  EXPECT_EQ(s, PIX_ERR_FEEDER_EMPTY);
  EXPECT_TRUE(port_.shown.empty());
  ASSERT_EQ(pages_.size(), 10u);
  for (size_t i = 0; i < pages_.size(); ++i) {
    const PageAttrs a = Attrs(i);
    EXPECT_EQ(a.bits, 1);
    EXPECT_EQ(a.samples, 1);
    EXPECT_EQ(a.photometric, PIX_PHOTOMETRIC_WHITE_IS_ZERO);
    EXPECT_EQ(a.xres & 0xFFFF, 150);  // numerator low, denominator high
    EXPECT_EQ(a.xres >> 16, 1);
    EXPECT_NEAR(a.width, 472, 1);  // 80 mm
    EXPECT_NEAR(a.length, 590, 1);  // 100 mm
  }
}

TEST_F(KitScan, SimScannerStreamsSeparationAndBarcodes) {
  ASSERT_EQ(vd::scanner::RegisterSimScannerScript(
                "SIMSCAN",
                "sheet barcode=6:\"P-1\"\n"
                "sheet separation=stop\n"
                "sheet\n"),
            PIX_OK);
  LoadScanner("SIMSCAN");
  Set(TAG_PAGESIZE, 2);
  Set(TAG_XRESOLUTION, 100);
  Set(TAG_SCANTYPE, 4);  // both sides
  Set(SimTag::kTagFrontStreams, 2);
  Set(TAG_STREAM, 2);
  Set(TAG_BITSPERSAMPLE, 8);  // the secondary front stream in grey
  Set(TAG_STREAM, 1);
  Set(SimTag::kTagSeparationMode, 2);
  // Sheet 1: front primary, front secondary, back primary.
  const int16_t order[] = {1, 2, -1};
  for (int16_t stream : order) {
    intptr_t current = 0;
    ASSERT_EQ(VorPixTagGetLong(&g_ScannerDriver, TAG_STREAM, 0, &current), PIX_OK);
    EXPECT_EQ(current, stream);
    ASSERT_EQ(ScanPage(), PIX_OK);
  }
  EXPECT_EQ(Attrs(0).bits, 1);
  EXPECT_EQ(Attrs(1).bits, 8);
  EXPECT_EQ(Attrs(2).bits, 1);
  // Sheet 2 stops at the separation sheet silently; the sheet is a page.
  const pix_status sep = ScanPage();
  EXPECT_EQ(PixStatusCode(sep), PIX_ERR_JOB_SEPARATION);
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_EQ(pages_.size(), 4u);
  intptr_t found = 0;
  // The maker gate keeps tag 1448 from another maker's scanner: this one is the maker's.
  SetDiruroScannerQuery([] { return true; });
  ASSERT_EQ(VorPixTagGetLong(&g_ScannerDriver, SimTag::kTagSeparationFound, 0, &found), PIX_OK);
  EXPECT_EQ(found, 1);
  SetDiruroScannerQuery(nullptr);
}

TEST_F(KitScan, SimScannerJamAndCancelKeepWhatWasScanned) {
  ASSERT_EQ(vd::scanner::RegisterSimScannerScript("SIMJAM", "sheets 2\nsheet jam\nsheets 3\n"),
            PIX_OK);
  LoadScanner("SIMJAM");
  Set(TAG_PAGESIZE, 2);
  Set(TAG_XRESOLUTION, 300);
  ASSERT_EQ(ScanPage(), PIX_OK);
  ASSERT_EQ(ScanPage(), PIX_OK);
  const pix_status jam = ScanPage();
  EXPECT_EQ(PixStatusCode(jam), PIX_ERR_SCANNER);
  ASSERT_EQ(port_.shown.size(), 1u);  // the facade showed the jam
  EXPECT_EQ(pages_.size(), 2u);       // the jammed sheet is no page; the two before stay
  // The user stops during the next page: the yield callback cancels it.
  g_cancel_at = g_yields + 3;
  EXPECT_EQ(ScanPage(), PIX_ERR_CANCEL);
  EXPECT_EQ(pages_.size(), 2u);
  EXPECT_EQ(port_.shown.size(), 1u);  // the user's own stop is no error
  g_cancel_at = -1;
  // The next batch goes on with the sheets left.
  ASSERT_EQ(ScanPage(), PIX_OK);
  ASSERT_EQ(ScanPage(), PIX_OK);
  EXPECT_EQ(ScanPage(), PIX_ERR_FEEDER_EMPTY);
  EXPECT_EQ(port_.shown.size(), 1u);  // still only the jam
  EXPECT_EQ(pages_.size(), 4u);
  for (size_t i = 0; i < pages_.size(); ++i) EXPECT_EQ(Attrs(i).length, 2480) << i;  // 210 mm
}

}  // namespace

}  // namespace vorta3

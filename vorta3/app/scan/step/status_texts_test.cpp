// Status texts, image properties and the scan-setting read-outs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/profile.h"
#include "vorta3/app/scan/step/status_texts.h"
#include "vorta3/app/scan/step/step_test_support.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/scanner/scan_test_support.h"

namespace vorta3 {
namespace {

using scanstep::testing::ScanStepTest;

TEST(ScanStepStatus, ResolutionOfAPackedFraction) {
  struct Case {
    std::uint32_t numerator, denominator;
    int dpi;
  };
  // 200 over 3 shows that the fraction is cut off, 400 over 0 that a zero denominator counts as 1,
  // and 65535 is the largest numerator 16 bits can hold.
  const Case cases[] = {{300, 1, 300}, {600, 2, 300}, {200, 3, 66}, {400, 0, 400}, {0, 5, 0}, {65535, 1, 65535}};
  for (const Case& c : cases)
    EXPECT_EQ(ResolutionDpi(c.numerator | (c.denominator << 16)), c.dpi) << c.numerator << "/" << c.denominator;
}

TEST(ScanStepStatus, MailListHoldsEachFileOnce) {
  CPageManager pages;
  std::vector<std::string> list;
  EXPECT_EQ(CollectPageFiles(pages, list), 0);
  EXPECT_TRUE(list.empty());
  // The third page of a.tif comes after b.jpg, so pages of one file need not be neighbours to be
  // merged. A.tif stays apart because case counts. Each file keeps the place of its first page.
  for (const char* ref : {"/s/a.tif(1)", "/s/a.tif(2)", "/s/b.jpg", "/s/a.tif(3)", "/s/A.tif"}) pages.AddPath(ref);
  EXPECT_EQ(CollectPageFiles(pages, list), 0);
  EXPECT_EQ(list, (std::vector<std::string>{"/s/a.tif", "/s/b.jpg", "/s/A.tif"}));
}

TEST(ScanStepStatus, PageNumberOfTheActiveWindow) {
  CVorta3App app;
  CPageManager pages;
  for (const char* ref : {"a", "b", "c", "d", "e"}) pages.AddPath(ref);
  // The index counts from 0 and the text from 1, so 2 is shown as page 3.
  app.m_nFirstPage = 2;
  EXPECT_EQ(GetPageNumberText(app, pages), "3/5");
}

TEST_F(ScanStepTest, PdfScanSettingsFromTheProfile) {
  int docType = -1, language = -1;
  LoadPdfScanSettings(docType, language);
  EXPECT_EQ(docType, 0) << "compression 1 by default";
  // Compared as unsigned because the top bit is set, which makes the int negative.
  EXPECT_EQ(static_cast<unsigned>(language), 0x80000002u) << "language 1, no text layer by default";
  vd::platform::WriteProfileInt("General", "PDF_Compress", 2);
  vd::platform::WriteProfileInt("General", "PDF_Language", 8);
  vd::platform::WriteProfileInt("General", "PDF_OCRInfo", 1);
  // The second call must see the values just written, so the settings are read from the profile
  // each time.
  LoadPdfScanSettings(docType, language);
  EXPECT_EQ(docType, 3);
  EXPECT_EQ(language, 260);
}

TEST_F(ScanStepTest, PdfJpegSetting) {
  EXPECT_TRUE(IsPdfJpegEnabled()) << "on by default";
  vd::platform::WriteProfileInt("General", "PDF_Jpeg", 0);
  EXPECT_FALSE(IsPdfJpegEnabled());
  // Any value other than 0 means on, not just 1.
  vd::platform::WriteProfileInt("General", "PDF_Jpeg", 2);
  EXPECT_TRUE(IsPdfJpegEnabled());
}

// Needs g_ScannerDriver to have no entry. The old text must give way to the dashes although
// nothing is read, and the repaint still comes, exactly once.
TEST(ScanStepStatus, NoScannerShowsDashes) {
  ScannerStatusTexts texts;
  texts.imageType = "old";
  int repaints = 0;
  RefreshScannerStatus(texts, [&] { ++repaints; });
  EXPECT_EQ(texts.imageType, "---");
  EXPECT_EQ(texts.resolution, "---");
  EXPECT_EQ(texts.pageSize, "---");
  EXPECT_EQ(repaints, 1);
}

class ScanStepScannerStatus : public services::testing::ScannerFixture {};

TEST_F(ScanStepScannerStatus, ImageTypeAndResolutionOfTheLoadedScanner) {
  Load(services::testing::kSimDriver);
  struct Case {
    int samples, bits, text;
  };
  // Samples and bits choose the message: 3 by 8 gives text 223 and 1 by 8 gives 222.
  for (const Case c : {Case{3, 8, 223}, Case{1, 8, 222}}) {
    // A negative result means that the driver refused the value, and the comparison below would
    // then test the wrong format.
    ASSERT_GE(VorPixTagSetLong(&g_ScannerDriver, TAG_SAMPLESPERPIXEL, 0, c.samples), 0);
    ASSERT_GE(VorPixTagSetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, c.bits), 0);
    ScannerStatusTexts texts;
    RefreshScannerStatus(texts);
    EXPECT_EQ(texts.imageType, GetLocalize().GetMessageText(c.text)) << c.samples << "x" << c.bits;
    // Dashes here would mean that the driver was taken as not loaded; an empty text would mean
    // that both ways of reading the resolution failed.
    EXPECT_NE(texts.resolution, "---");
    EXPECT_FALSE(texts.resolution.empty());
    EXPECT_FALSE(texts.pageSize.empty());
    EXPECT_NE(texts.pageSize, "---");
  }
}

TEST_F(ScanStepScannerStatus, ImagePropertiesOfAPage) {
  // The page library must be initialised before a page is made, and the page is freed before
  // VorPixmDone closes the library.
  ASSERT_EQ(VorPixmInitialize(), PIX_OK);
  PIXM_PAGE page = nullptr;
  ASSERT_EQ(VorPixmPageNew(&page), PIX_OK);
  VorPixmPageSet(page, TAG_SAMPLESPERPIXEL, 3);
  VorPixmPageSet(page, TAG_BITSPERSAMPLE, 8);
  VorPixmPageSet(page, TAG_IMAGEWIDTH, 2480);
  VorPixmPageSet(page, TAG_IMAGELENGTH, 3508);
  // Packed as 600 over 2, so that the expected 300 proves the division; a reader taking only the
  // numerator would give 600.
  VorPixmPageSet(page, TAG_XRESOLUTION, PixmPackRational(600, 2));
  const ImageProperties p = ReadImageProperties(page);
  EXPECT_EQ(p.samplesPerPixel, 3);
  EXPECT_EQ(p.bitsPerSample, 8);
  EXPECT_EQ(p.width, 2480);
  EXPECT_EQ(p.length, 3508);
  EXPECT_EQ(p.dpi, 300);
  VorPixmPageFree(page);
  VorPixmDone();
}

}  // namespace
}  // namespace vorta3

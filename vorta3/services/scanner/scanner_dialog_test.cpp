// The preview callback the driver's dialog draws through, request by request.
#include "vorta3/services/scanner/scanner_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "vorta3/services/scanner/scan_test_support.h"

namespace vorta3 {

namespace {

struct PreviewPage {
  PIXM_PAGE page = nullptr;
  PreviewPage(int32_t width, int32_t length, int32_t samples, int32_t bits) {
    EXPECT_EQ(PixmPageNew(&page), PIX_OK);
    const std::pair<uint32_t, intptr_t> tags[] = {
        {TAG_IMAGEWIDTH, width}, {TAG_IMAGELENGTH, length}, {TAG_SAMPLESPERPIXEL, samples},
        {TAG_BITSPERSAMPLE, bits}, {TAG_PHOTOMETRICINTERPRETATION, 1}, {TAG_COMPRESSION, 1},
        {TAG_XRESOLUTION, PixmPackRational(300, 1)}, {TAG_YRESOLUTION, PixmPackRational(150, 2)}};
    for (const auto& [tag, value] : tags) EXPECT_EQ(PixmPageSet(page, tag, value), PIX_OK);
    const std::size_t line = (static_cast<std::size_t>(width) * samples * bits + 7) / 8;
    std::vector<uint8_t> bytes(line * length, 0);  // black
    EXPECT_EQ(PixmPageStore(page, bytes.data(), bytes.size()), PIX_OK);
    EXPECT_EQ(PixmPageEnd(page), PIX_OK);
  }
  ~PreviewPage() { PixmPageFree(page); }
};

TEST(PreviewCallback, RequestsInTurn) {
  PreviewPage grey(40, 30, 1, 8);
  // Without a page, or before "begin", the driver is told there is none.
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(1), nullptr, nullptr), kPreviewNoPage);
  intptr_t zoom = 2;
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(4, 4096), &zoom, grey.page), kPreviewNoPage);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(2), nullptr, grey.page), 0) << "nothing to end";

  ASSERT_EQ(DrvDialogPaintCallback(PixPreviewRequest(1), nullptr, grey.page), 0);
  int32_t width = 0, length = 0;
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(3, 256), &width, grey.page), 0);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(3, 257), &length, grey.page), 0);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(length, 30);
  PixRational x{}, y{};
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(3, 282), &x, grey.page), 0);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(3, 283), &y, grey.page), 0);
  EXPECT_EQ(x.numerator, 300);
  EXPECT_EQ(x.denominator, 1);
  EXPECT_EQ(y.numerator, 150);
  EXPECT_EQ(y.denominator, 2);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(3, 258), &width, grey.page), PIX_ERR_TAG_UNKNOWN);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(3, 256), nullptr, grey.page), PIX_ERR_PARAM);

  // Paint the black page into a white surface.
  std::vector<uint32_t> pixels(20 * 10, 0xFFFFFFFFu);
  PixSurface surface{pixels.data(), 20, 10, 20 * 4};
  PixPreviewPaint record{0, &surface, {0, 0, 20, 10}, {0, 0, 20, 10}};
  ASSERT_EQ(DrvDialogPaintCallback(PixPreviewRequest(5), &record, grey.page), 0);
  EXPECT_EQ(pixels[5 * 20 + 5] & 0xFFFFFFu, 0u);
  PixPreviewPaint nowhere{0, nullptr, {0, 0, 1, 1}, {0, 0, 1, 1}};
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(5), &nowhere, grey.page), PIX_ERR_PARAM);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(9), nullptr, grey.page), kPreviewUnknownRequest);

  // A second "begin" replaces the settings; "end" frees them once.
  PreviewPage bilevel(16, 8, 1, 1);
  ASSERT_EQ(DrvDialogPaintCallback(PixPreviewRequest(1), nullptr, bilevel.page), 0);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(2), nullptr, nullptr), 0);
  EXPECT_EQ(DrvDialogPaintCallback(PixPreviewRequest(5), &record, grey.page), kPreviewNoPage);
}

class ScannerDialog : public vorta3::services::testing::ScannerFixture {};

// The driver's answer comes back, and the open flag is down afterwards.
TEST_F(ScannerDialog, ShowsTheDriversDialog) {
  Load(vorta3::services::testing::kSimDriver);
  PreviewPage page(10, 10, 1, 8);
  const pix_status s = ShowScannerDialog(nullptr, page.page);
  EXPECT_EQ(s, PIX_ERR_UNSUPPORTED) << "the virtual scanner has no dialog of its own";
  EXPECT_FALSE(IsScannerDialogOpen());
}

}  // namespace

}  // namespace vorta3

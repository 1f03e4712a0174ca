// A caller's mapping with origins of its own moves the whole page: paths,
// images and text drawn on a context whose viewport origin is moved land
// where the same page drawn without the move, shifted, lands.
#include <gtest/gtest.h>

#include <string>

#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_page.h"
#include "folvex/render/testing/render_page_raster.h"
#include "platform/gdi/gdi.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

namespace gdi = vd::gdi;

// The 144-point page drawn at 72 dpi on a 200 x 200 surface whose viewport
// origin is (dx, dy).
testing::Raster DrawMoved(const testing::OpenedTestPage& page, testing::TestDevice device, int dx, int dy) {
  constexpr int kSide = 200;
  testing::Raster r{kSide, kSide, std::vector<uint32_t>(kSide * kSide, 0xFFFFFFFF)};
  const gdi::GdiDeviceCaps caps = device == testing::TestDevice::kScreen ? gdi::GdiScreenCaps(kSide, kSide, 72)
                                                                         : gdi::GdiRasterPrinterCaps(kSide, kSide, 72, 0);
  const gdi::HDC hdc = gdi::GdiCreateSurfaceDC({r.rgb.data(), kSide, kSide, kSide * 4}, caps);
  gdi::SetMapMode(hdc, gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(hdc, 144 * 20, 144 * 20, nullptr);
  gdi::SetViewportExtEx(hdc, 144, 144, nullptr);
  gdi::SetViewportOrgEx(hdc, dx, dy, nullptr);
  {
    auto dc = PdfGdiRenderDc::Borrow(hdc);
    EXPECT_EQ(PdfRenderPage(page.page(), page.content(), dc.get(), nullptr, 100, 0, nullptr), 0);
  }
  gdi::DeleteDC(hdc);
  for (uint32_t& v : r.rgb) v &= 0xFFFFFF;
  return r;
}

TEST(CallerOrigin, PathsAndImagesMoveTogether) {
  const std::string content =
      "1 0 0 rg 10 10 40 30 re f 0 0 1 RG 4 w 60 20 m 130 60 l S q 40 0 0 40 80 90 cm /Im Do Q "
      "0 g 10 100 m 50 130 l 30 140 l h f";
  const testing::OpenedTestPage page(
      vd::test::TestPath("origin.pdf").string(),
      testing::BuildImagePagePdf(144, content,
                                 vd::test::PdfStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                                     "/BitsPerComponent 8 /ColorSpace /DeviceRGB",
                                                     std::string("\x00\xC0\x00\x00\xC0\x00\x00\xC0\x00\x00\xC0\x00", 12))));
  ASSERT_TRUE(page.ok());
  constexpr int kDx = 37, kDy = 23;
  for (const testing::TestDevice device : {testing::TestDevice::kScreen, testing::TestDevice::kRasterPrinter}) {
    SCOPED_TRACE(static_cast<int>(device));
    const testing::Raster still = DrawMoved(page, device, 0, 0);
    const testing::Raster moved = DrawMoved(page, device, kDx, kDy);
    int differ = 0, inked = 0;
    for (int y = 0; y + kDy < still.h; ++y) {
      for (int x = 0; x + kDx < still.w; ++x) {
        inked += still.At(x, y) != 0xFFFFFF ? 1 : 0;
        differ += still.At(x, y) != moved.At(x + kDx, y + kDy) ? 1 : 0;
      }
    }
    EXPECT_GT(inked, 1000);
    EXPECT_LT(differ, inked / 100) << differ << " of " << inked;
  }
}

}  // namespace
}  // namespace folvex

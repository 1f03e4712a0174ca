// The page entry on the platform's drawing context: the spine's own calls
// (mappings, saved levels, the offscreen shading and its blit) on a real
// surface, with recorded painting.
#include <gtest/gtest.h>

#include <vector>

#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_page.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "platform/gdi/gdi_test_surface.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

namespace gdi = vd::gdi;

TEST(RenderPageOnGdi, ShadingBlitsItsOffscreenOntoThePageAndTheMappingComesBack) {
  testing::TestPageSpec spec;
  spec.contents = {"q 0 0 10 10 re f Q /Sh2 sh q"};  // ends inside q as well
  spec.mediaBox = "[0 0 100 100]";
  testing::OpenedTestPage opened((vd::test::TestFolder() / "gdi.pdf").string(), testing::BuildTestPagePdf(spec));
  ASSERT_TRUE(opened.ok());
  vd::test::TestSurface page(100, 100);
  page.Fill(0x000000);
  // The caller's mapping: 1/20 point a logical unit, one pixel a point.
  gdi::SetMapMode(page.dc(), gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(page.dc(), 2000, 2000, nullptr);
  gdi::SetViewportExtEx(page.dc(), 100, 100, nullptr);
  const int level = gdi::SaveDC(page.dc());
  auto dc = PdfGdiRenderDc::Borrow(page.dc());
  auto log = std::make_shared<testing::RenderLog>();
  testing::RecordingPaint paint(log);
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), dc.get(), &paint, 100, 0, nullptr), 0);
  EXPECT_EQ(log->Joined("shade"), "shade type 2 offscreen 100x100");
  // The shading's white offscreen bitmap reached the page.
  EXPECT_EQ(page.Rgb(50, 50), 0xFFFFFFu);
  EXPECT_EQ(page.Rgb(99, 0), 0xFFFFFFu);
  // Mapping and saved levels as the caller left them.
  EXPECT_EQ(gdi::GetMapMode(page.dc()), gdi::MM_ANISOTROPIC);
  gdi::SIZE ext{};
  gdi::GetWindowExtEx(page.dc(), &ext);
  EXPECT_EQ(ext.cx, 2000);
  EXPECT_EQ(gdi::SaveDC(page.dc()), level + 1);
}

TEST(RenderPageOnGdi, APrinterKeepsItsMappingAndLevels) {
  testing::TestPageSpec spec;
  spec.contents = {"q 1 0 0 1 5 5 cm 0 0 m 0.01 0 l S Q q q /Sh3 sh Q"};
  testing::OpenedTestPage opened((vd::test::TestFolder() / "printer.pdf").string(), testing::BuildTestPagePdf(spec));
  ASSERT_TRUE(opened.ok());
  std::vector<uint32_t> pixels(300 * 300, 0xFFFFFFFF);
  const gdi::HDC hdc = gdi::GdiCreateSurfaceDC({pixels.data(), 300, 300, 300 * 4}, gdi::GdiRasterPrinterCaps(300, 300, 300, 0));
  ASSERT_NE(hdc, gdi::HDC{});
  gdi::SetMapMode(hdc, gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(hdc, 240, 240, nullptr);  // 12 points over 50 dots
  gdi::SetViewportExtEx(hdc, 50, 50, nullptr);
  const int level = gdi::SaveDC(hdc);
  auto dc = PdfGdiRenderDc::Borrow(hdc);
  auto log = std::make_shared<testing::RenderLog>();
  testing::RecordingPaint paint(log);
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), dc.get(), &paint, 100, 0, nullptr), 0);
  // A segment shorter than a printer dot (0.24 point) is lengthened to one.
  EXPECT_EQ(log->Joined("paint"), "paint 1 kind 3 pts 0,0/6 0.24,0/2 fill g:000000 stroke G:000000 ctm [1 0 0 1 5 5]");
  EXPECT_EQ(log->Joined("shade"), "shade type 3 direct 200x200");
  EXPECT_EQ(gdi::GetMapMode(hdc), gdi::MM_ANISOTROPIC);
  gdi::SIZE ext{};
  gdi::GetViewportExtEx(hdc, &ext);
  EXPECT_EQ(ext.cx, 50);
  EXPECT_EQ(gdi::SaveDC(hdc), level + 1);
  dc.reset();
  gdi::DeleteDC(hdc);
}

}  // namespace
}  // namespace folvex

// The page entry on the platform's drawing context: the spine's own calls
// (mappings, saved levels, the offscreen shading and its blit) on a real
// surface, with recorded painting.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace folvex

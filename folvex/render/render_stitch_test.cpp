// Rectangles filled edge to edge with an image: on a raster printer they
// reach a pixel and a half into the image so no paper shows between them;
// on a screen they stay where the page puts them.
#include <gtest/gtest.h>

#include <string>

#include "folvex/render/testing/render_page_raster.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

// A 144-point page: a grey image over x 36..108, y 36..72, a blue rectangle
// sitting on its top edge (same left edge), a red one against its right
// side (same bottom edge) and a green one touching nothing.
std::string StitchPage(const std::string& matrixBeforeImage = "") {
  const std::string content = "q " + matrixBeforeImage + " 72 0 0 36 36 36 cm /Im Do Q "
                              "0 0 1 rg 36 72 72 36 re f 1 0 0 rg 108 36 20 36 re f 0 1 0 rg 120 100 10 10 re f";
  return testing::BuildImagePagePdf(144, content,
                                    vd::test::PdfStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                                        "/BitsPerComponent 8 /ColorSpace /DeviceGray",
                                                        std::string(4, '\x80')));
}

TEST(StitchToImage, APrinterGrowsTouchingRectanglesIntoTheImage) {
  const testing::OpenedTestPage page(vd::test::TestPath("stitch.pdf").string(), StitchPage());
  ASSERT_TRUE(page.ok());
  constexpr int kDpi = 600;
  // Device pixel of page point (x, y).
  const auto px = [](double v) { return static_cast<int>(v * kDpi / 72); };
  int status = -1;
  const testing::Raster printer =
      testing::DrawPageRaster(page, kDpi, testing::TestDevice::kRasterPrinter, nullptr, &status);
  EXPECT_EQ(status, 0);
  const testing::Raster screen = testing::DrawPageRaster(page, kDpi, testing::TestDevice::kScreen);
  // Pixels of a colour down a column and along a row.
  const auto down = [](const testing::Raster& r, int x, uint32_t rgb) {
    int n = 0;
    for (int y = 0; y < r.h; ++y) n += r.At(x, y) == rgb ? 1 : 0;
    return n;
  };
  const auto along = [](const testing::Raster& r, int y, uint32_t rgb) {
    int n = 0;
    for (int x = 0; x < r.w; ++x) n += r.At(x, y) == rgb ? 1 : 0;
    return n;
  };
  struct Seam {
    const char* what;
    int printer, screen;
  };
  const Seam seams[] = {
      {"blue rectangle on the image's top", down(printer, px(70), 0x0000FF), down(screen, px(70), 0x0000FF)},
      {"red rectangle against the image's right side", along(printer, px(144 - 50), 0xFF0000),
       along(screen, px(144 - 50), 0xFF0000)},
      {"green rectangle touching nothing", down(printer, px(125), 0x00FF00), down(screen, px(125), 0x00FF00)},
  };
  // A pixel and a half into the image: one or two rows more than the page
  // gives the rectangle; untouched ones as on the screen.
  EXPECT_GE(seams[0].printer - seams[0].screen, 1) << seams[0].what;
  EXPECT_LE(seams[0].printer - seams[0].screen, 2) << seams[0].what;
  EXPECT_GE(seams[1].printer - seams[1].screen, 1) << seams[1].what;
  EXPECT_LE(seams[1].printer - seams[1].screen, 2) << seams[1].what;
  EXPECT_EQ(seams[2].printer, seams[2].screen) << seams[2].what;
  // The image is still there beyond the seam.
  EXPECT_EQ(printer.At(px(70), px(144 - 60)), 0x808080u);
}

TEST(StitchToImage, NothingMovesUnderATurnedImage) {
  // The same image turned about its corner: its box is no longer upright.
  const testing::OpenedTestPage page(vd::test::TestPath("turned.pdf").string(),
                                     StitchPage("0.9962 0.0872 -0.0872 0.9962 0 0 cm"));
  ASSERT_TRUE(page.ok());
  const testing::Raster printer = testing::DrawPageRaster(page, 600, testing::TestDevice::kRasterPrinter);
  // The blue rectangle keeps its bottom edge.
  const testing::Raster screen = testing::DrawPageRaster(page, 600, testing::TestDevice::kScreen);
  const auto blue = [](const testing::Raster& r) {
    int n = 0;
    for (int y = 0; y < r.h; ++y) n += r.At(70 * 600 / 72, y) == 0x0000FFu ? 1 : 0;
    return n;
  };
  EXPECT_EQ(blue(printer), blue(screen));
}

}  // namespace
}  // namespace folvex

// Image masks painted with pattern colours: the pattern shows exactly where
// the mask paints, as the same cells filled as rectangles show it, and as
// pdftoppm draws the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/render/testing/render_page_raster.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

// A 4 x 4 mask, one byte a row (high bits first), 0 painted.
constexpr unsigned char kMaskRows[4] = {0x60, 0x90, 0x90, 0x60};

bool Painted(int row, int col) { return ((kMaskRows[row] >> (7 - col)) & 1) == 0; }

// A page of 144 points (whole pixels at 72 and 150 dpi) whose content paints in the pattern /P (object 5) with
// a mask image /Im (object 6) or with its painted cells as rectangles.
std::string MaskPage(const std::string& pattern, const std::string& colour, bool asRectangles) {
  std::string content = "/Pattern cs " + colour + " /P scn ";
  if (asRectangles) {
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) {
        if (Painted(row, col)) {
          content += std::to_string(10 + 20 * col) + " " + std::to_string(10 + 20 * (3 - row)) + " 20 20 re ";
        }
      }
    }
    content += "f";
  } else {
    content += "q 80 0 0 80 10 10 cm /Im Do Q";
  }
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 144] /Resources << /Pattern << /P 5 0 R >> /XObject << /Im "
      "6 0 R >> >> /Contents 4 0 R >>",
      vd::test::PdfStream("", "0 0.5 0 rg 0 45 100 10 re f " + content),
      pattern,
      vd::test::PdfStream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ImageMask true /BitsPerComponent 1",
                          std::string(reinterpret_cast<const char*>(kMaskRows), 4)),
  });
}

struct PatternCase {
  const char* what;
  std::string pattern;
  std::string colour;  // the components before the name, for an uncoloured pattern
};

std::vector<PatternCase> Patterns() {
  return {
      {"coloured tiling",
       vd::test::PdfStream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                           "/Resources << >>",
                           "1 0 0 rg 0 0 5 5 re f 0 0 1 rg 5 5 5 5 re f"),
       ""},
      {"uncoloured tiling",
       vd::test::PdfStream("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8 "
                           "/Resources << >>",
                           "0 0 4 4 re f"),
       "/Pattern [/Pattern /DeviceRGB] cs 0.8 0 0.8"},
      {"shading",
       "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function "
       "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>",
       ""},
  };
}

TEST(ImageMaskPattern, ThePatternShowsWhereTheMaskPaintsAsInFilledCells) {
  struct Drawing {
    testing::TestDevice device;
    int dpi;
  };
  // At 1800 dpi the mask's area is painted in more than one band.
  const Drawing drawings[] = {{testing::TestDevice::kScreen, 72},
                              {testing::TestDevice::kScreen, 150},
                              {testing::TestDevice::kRasterPrinter, 300},
                              {testing::TestDevice::kScreen, 1800}};
  for (const PatternCase& c : Patterns()) {
    for (const auto& [device, dpi] : drawings) {
      SCOPED_TRACE(::testing::Message() << c.what << " at " << dpi << " dpi, device " << static_cast<int>(device));
      const std::string folder = vd::test::TestPath("").string();
      const testing::OpenedTestPage mask(folder + "mask.pdf", MaskPage(c.pattern, c.colour, false));
      const testing::OpenedTestPage cells(folder + "cells.pdf", MaskPage(c.pattern, c.colour, true));
      ASSERT_TRUE(mask.ok());
      ASSERT_TRUE(cells.ok());
      int status = -1;
      const testing::Raster ours = testing::DrawPageRaster(mask, dpi, device, nullptr, &status);
      EXPECT_EQ(status, 0);
      const testing::Raster reference = testing::DrawPageRaster(cells, dpi, device);
      EXPECT_LT(testing::WrongShare(ours, reference, 16), 0.005);
      // The page where the mask does not paint: the green band crosses
      // unpainted cells; and the pattern where it does.
      const auto at = [&](double x, double y) { return ours.At(int(x * dpi / 72), int((144 - y) * dpi / 72)); };
      EXPECT_EQ(at(15, 50), 0x008000u);
      int patterned = 0;
      for (int y = 11; y < 29; ++y) {
        for (int x = 11; x < 29; ++x) patterned += at(x, y) != 0xFFFFFFu ? 1 : 0;
      }
      EXPECT_GT(patterned, 50);
    }
  }
}

TEST(ImageMaskPattern, PagesAsPdftoppmDrawsThem) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // The shading, where no tile phase can differ.
  const PatternCase c = Patterns()[2];
  for (const int dpi : {72, 150}) {
    SCOPED_TRACE(dpi);
    const std::string path = vd::test::TestPath("shaded-mask.pdf").string();
    const testing::OpenedTestPage mask(path, MaskPage(c.pattern, c.colour, false));
    ASSERT_TRUE(mask.ok());
    const testing::Raster ref = testing::PdftoppmRaster(path, dpi);
    ASSERT_FALSE(ref.rgb.empty());
    EXPECT_LT(testing::WrongShare(testing::DrawPageRaster(mask, dpi), ref, 16), 0.005);
  }
}

}  // namespace
}  // namespace folvex

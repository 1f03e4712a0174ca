// Image masks painted with pattern colours: the pattern shows exactly where
// the mask paints, as the same cells filled as rectangles show it, and as
// pdftoppm draws the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/render/render_math.h"
#include "folvex/render/testing/render_page_raster.h"
#include "platform/decimal_text.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

// A 4 x 4 mask, one byte a row (high bits first), 0 painted.
constexpr unsigned char kMaskRows[4] = {0x60, 0x90, 0x90, 0x60};

bool Painted(int row, int col) { return ((kMaskRows[row] >> (7 - col)) & 1) == 0; }

// Where the mask goes: its unit square onto (10, 10) .. (90, 90) upright
// or turned a quarter either way (the mask looks the same turned), or
// skewed.
constexpr const char* kUpright = "80 0 0 80 10 10";
constexpr const char* kTurnedLeft = "0 80 -80 0 90 10";
constexpr const char* kTurnedRight = "0 -80 80 0 10 90";
constexpr const char* kSkewed = "80 0 12 80 4 10";

// A page of 144 points (whole pixels at 72 and 150 dpi) whose content paints in the pattern /P (object 5) with
// a mask image /Im (object 6) or with its painted cells as rectangles, placed as `place` says.
std::string MaskPage(const std::string& pattern, const std::string& colour, bool asRectangles,
                     const std::string& place = kUpright) {
  std::string content = "/Pattern cs " + colour + " /P scn q " + place + " cm ";
  if (asRectangles) {
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) {
        if (Painted(row, col)) {
          content += vd::platform::FormatFixed(0.25 * col, 6) + " " + vd::platform::FormatFixed(0.25 * (3 - row), 6) +
                     " 0.25 0.25 re ";
        }
      }
    }
    content += "f Q";
  } else {
    content += "/Im Do Q";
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

TEST(ImageMaskPattern, TurnedAndSkewedMasksShowThePatternInBothModes) {
  // The old mode has no world transform to turn a blit by: the mask is
  // turned in its bits, or copied pixel by pixel when skewed.
  struct Row {
    const char* what;
    const char* place;
    int mode;
  } rows[] = {
      {"upright, old mode", kUpright, 2},          {"turned left, old mode", kTurnedLeft, 2},
      {"turned right, old mode", kTurnedRight, 2}, {"skewed, old mode", kSkewed, 2},
      {"turned left", kTurnedLeft, 1},             {"skewed", kSkewed, 1},
  };
  for (const PatternCase& c : Patterns()) {
    for (const Row& r : rows) {
      for (const int dpi : {72, 150}) {
        SCOPED_TRACE(::testing::Message() << c.what << ", " << r.what << " at " << dpi << " dpi");
        PdfScopedTransformMode scoped(static_cast<int16_t>(r.mode));
        const std::string folder = vd::test::TestPath("").string();
        const testing::OpenedTestPage mask(folder + "mask.pdf", MaskPage(c.pattern, c.colour, false, r.place));
        const testing::OpenedTestPage cells(folder + "cells.pdf", MaskPage(c.pattern, c.colour, true, r.place));
        ASSERT_TRUE(mask.ok());
        ASSERT_TRUE(cells.ok());
        int status = -1;
        const testing::Raster ours = testing::DrawPageRaster(mask, dpi, testing::TestDevice::kScreen, nullptr, &status);
        EXPECT_EQ(status, 0);
        const testing::Raster reference = testing::DrawPageRaster(cells, dpi);
        // Cells' edges drawn as paths and as a turned bitmap may fall a pixel apart.
        EXPECT_LT(testing::WrongShare(ours, reference, 16), 0.01);
        const auto at = [&](double x, double y) { return ours.At(int(x * dpi / 72), int((144 - y) * dpi / 72)); };
        if (r.place != kSkewed) {
          // The green band crosses unpainted cells; a corner cell shows the pattern.
          EXPECT_EQ(at(15, 50), 0x008000u);
          int patterned = 0;
          for (int y = 11; y < 29; ++y) {
            for (int x = 11; x < 29; ++x) patterned += at(x, y) != 0xFFFFFFu ? 1 : 0;
          }
          EXPECT_GT(patterned, 50);
        }
      }
    }
  }
}

TEST(ImageMaskPattern, PagesAsPdftoppmDrawsThem) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // The shading, where no tile phase can differ.
  const PatternCase c = Patterns()[2];
  struct Row {
    const char* place;
    int mode;
  } rows[] = {{kUpright, 1}, {kUpright, 2}, {kTurnedLeft, 2}, {kTurnedRight, 2}, {kSkewed, 2}};
  for (const Row& r : rows) {
    for (const int dpi : {72, 150}) {
      SCOPED_TRACE(::testing::Message() << r.place << ", mode " << r.mode << " at " << dpi << " dpi");
      PdfScopedTransformMode scoped(static_cast<int16_t>(r.mode));
      const std::string path = vd::test::TestPath("shaded-mask.pdf").string();
      const testing::OpenedTestPage mask(path, MaskPage(c.pattern, c.colour, false, r.place));
      ASSERT_TRUE(mask.ok());
      const testing::Raster ref = testing::PdftoppmRaster(path, dpi);
      ASSERT_FALSE(ref.rgb.empty());
      EXPECT_LT(testing::WrongShare(testing::DrawPageRaster(mask, dpi), ref, 16), 0.005);
    }
  }
}

}  // namespace
}  // namespace folvex

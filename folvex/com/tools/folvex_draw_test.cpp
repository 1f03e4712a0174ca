// folvex_draw as a whole process: a turned, cropped page with an annotation
// against pdftoppm's pixels, every page of a file, PNG output and the
// command lines it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "folvex/render/testing/render_page_raster.h"
#include "folvex/render/testing/render_raster.h"
#include "platform/decimal_text.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using folvex::testing::Raster;

// Two pages of 300 x 200 points: the first turned by `rotate`, cropped to
// [20 10 280 190], with coloured rectangles and a square annotation whose
// appearance is a blue block; the second plain.
std::string TurnedCroppedPage(int rotate) {
  const std::string content =
      "1 0 0 rg 20 10 100 60 re f 0 0.6 0 rg 200 120 80 70 re f 0 0 0 rg 140 90 20 20 re f";
  return vd::test::MakePdfFile(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /CropBox [20 10 280 190] /Rotate " +
           std::to_string(rotate) + " /Contents 4 0 R /Annots [5 0 R] >>",
       vd::test::PdfStream("", content),
       "<< /Type /Annot /Subtype /Square /Rect [40 120 100 170] /F 4 /AP << /N 7 0 R >> >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 8 0 R >>",
       vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 60 50]", "0 0 1 rg 0 0 60 50 re f"),
       vd::test::PdfStream("", "0 0 0 rg 10 10 30 30 re f")});
}

Raster Drawn(const fs::path& file, int page, int dpi) {
  const fs::path out = file.string() + "-" + std::to_string(page) + "-" + std::to_string(dpi) + ".ppm";
  const auto run = vd::test::RunTool({VD_FOLVEX_DRAW, "-r", std::to_string(dpi), "-p", std::to_string(page),
                                      file.string(), out.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return folvex::testing::ReadPpm(vd::test::ReadFile(out.string()));
}

TEST(FolvexDraw, DrawsTheVisibleBoxTurnedWithItsAnnotationsAsPdftoppmDoes) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  for (const int rotate : {0, 90, 180, 270}) {
    const fs::path file = vd::test::TestPath("turned" + std::to_string(rotate) + ".pdf");
    vd::test::WriteFile(file, TurnedCroppedPage(rotate));
    for (const int dpi : {72, 100}) {
      SCOPED_TRACE(::testing::Message() << "rotate " << rotate << " at " << dpi << " dpi");
      const Raster ours = Drawn(file, 1, dpi);
      const Raster ref = folvex::testing::PdftoppmRaster(file.string(), dpi);
      ASSERT_FALSE(ref.rgb.empty());
      EXPECT_EQ(ours.w, ref.w);
      EXPECT_EQ(ours.h, ref.h);
      EXPECT_LT(folvex::testing::WrongShare(ours, ref, 16), 0.005);
    }
  }
}

TEST(FolvexDraw, EveryPageAndPngOutput) {
  const fs::path file = vd::test::TestPath("two.pdf");
  vd::test::WriteFile(file, TurnedCroppedPage(90));
  const fs::path prefix = vd::test::TestPath("every");
  const auto all = vd::test::RunTool({VD_FOLVEX_DRAW, "-r", "72", "-p", "all", file.string(), prefix.string()});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  const Raster first = folvex::testing::ReadPpm(vd::test::ReadFile(prefix.string() + "-1.ppm"));
  const Raster second = folvex::testing::ReadPpm(vd::test::ReadFile(prefix.string() + "-2.ppm"));
  EXPECT_EQ(first.w, 180);  // the crop box turned
  EXPECT_EQ(first.h, 260);
  EXPECT_EQ(second.w, 100);
  EXPECT_EQ(second.h, 50);
  EXPECT_EQ(second.At(20, 20), 0x000000u);
  EXPECT_EQ(second.At(80, 20), 0xFFFFFFu);
  const fs::path png = vd::test::TestPath("page.png");
  ASSERT_EQ(vd::test::RunTool({VD_FOLVEX_DRAW, "-p", "2", file.string(), png.string()}).exit_code, 0);
  EXPECT_EQ(vd::test::ReadFile(png.string()).substr(1, 3), "PNG");
}

// A page of 16 x 4 points: a 1-bit image of 8 x 8 samples, white with a
// black line one sample wide (column 3), halved onto 4 x 4 points; the same
// samples as an image mask painted red beside it; and an 8 x 4 grey ramp
// shown at its own size.
std::string ScanLinePage() {
  const std::string rows = "EF EF EF EF EF EF EF EF>";
  const std::string content = "q 4 0 0 4 0 0 cm BI /W 8 /H 8 /BPC 1 /CS /G /F /AHx ID " + rows +
                              " EI Q 1 0 0 rg q 4 0 0 4 4 0 cm BI /W 8 /H 8 /IM true /F /AHx ID " + rows +
                              " EI Q q 8 0 0 4 8 0 cm BI /W 8 /H 4 /BPC 8 /CS /G /F /AHx ID "
                              "00 10 20 30 40 50 60 70 80 90 A0 B0 C0 D0 E0 F0 "
                              "00 10 20 30 40 50 60 70 80 90 A0 B0 C0 D0 E0 F0> EI Q";
  return vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 16 4] /Contents 4 0 R >>",
                                vd::test::PdfStream("", content)});
}

TEST(FolvexDraw, ReducedImagesAverageOnColourSurfacesAndKeepTheirStrokesOnOneBitOnes) {
  const fs::path file = vd::test::TestPath("scan-line.pdf");
  vd::test::WriteFile(file, ScanLinePage());
  for (const char* bits : {"24", "32", "1"}) {
    SCOPED_TRACE(::testing::Message() << bits << " bits");
    const fs::path out = vd::test::TestPath(std::string("scan-line-") + bits + ".ppm");
    const auto run = vd::test::RunTool({VD_FOLVEX_DRAW, "-r", "72", "-b", bits, file.string(), out.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const Raster page = folvex::testing::ReadPpm(vd::test::ReadFile(out.string()));
    ASSERT_EQ(page.w, 16);
    ASSERT_EQ(page.h, 4);
    const bool mono = std::string(bits) == "1";
    for (int y = 0; y < 4; ++y) {
      // The line's column: its half share of the two samples each pixel
      // covers on colour; on one bit the nearest sample, the line's own.
      EXPECT_EQ(page.At(1, y), mono ? 0x000000u : 0x7F7F7Fu) << "row " << y;
      for (const int x : {0, 2, 3}) EXPECT_EQ(page.At(x, y), 0xFFFFFFu) << x << "," << y;
      if (mono) continue;
      // The mask paints its nearest samples: all red, or none.
      EXPECT_EQ(page.At(5, y), 0xFF0000u) << "row " << y;
      for (const int x : {4, 6, 7}) EXPECT_EQ(page.At(x, y), 0xFFFFFFu) << x << "," << y;
      // Not reduced: each sample on its own pixel.
      for (int x = 0; x < 8; ++x) EXPECT_EQ(page.At(8 + x, y), 0x101010u * static_cast<uint32_t>(x + 8 * (y % 2)));
    }
  }
}

// Each column of a page w points wide, one pixel at 72 dpi, filled with a
// colour of its own whose red, green and blue all differ.
uint32_t ColumnColour(int x) {
  const auto level = [x](uint32_t from, uint32_t step) { return (from + step * static_cast<uint32_t>(x)) % 256; };
  return level(0x10, 11) << 16 | level(0x20, 7) << 8 | level(0x30, 5);
}

TEST(FolvexDraw, EveryPixelOfEveryRowWidthKeepsItsColourInThePpm) {
  // Rows are turned from blue-green-red several pixels at a time: widths
  // around those steps and their ends, on both colour depths.
  for (const int w : {1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 16, 17, 23}) {
    std::string content;
    for (int x = 0; x < w; ++x) {
      const uint32_t c = ColumnColour(x);
      content += vd::platform::FormatFixed((c >> 16) / 255.0, 6) + " " + vd::platform::FormatFixed((c >> 8 & 0xFF) / 255.0, 6) +
                 " " + vd::platform::FormatFixed((c & 0xFF) / 255.0, 6) + " rg " + std::to_string(x) + " 0 1 2 re f\n";
    }
    const fs::path file = vd::test::TestPath("columns" + std::to_string(w) + ".pdf");
    vd::test::WriteFile(file, vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                                                         std::to_string(w) + " 2] /Contents 4 0 R >>",
                                                     vd::test::PdfStream("", content)}));
    for (const char* bits : {"24", "32"}) {
      SCOPED_TRACE(::testing::Message() << w << " pixels wide, " << bits << " bits");
      const fs::path out = vd::test::TestPath("columns.ppm");
      const auto run = vd::test::RunTool({VD_FOLVEX_DRAW, "-r", "72", "-b", bits, file.string(), out.string()});
      ASSERT_EQ(run.exit_code, 0) << run.err;
      const Raster page = folvex::testing::ReadPpm(vd::test::ReadFile(out.string()));
      ASSERT_EQ(page.w, w);
      ASSERT_EQ(page.h, 2);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < w; ++x) EXPECT_EQ(page.At(x, y), ColumnColour(x)) << x << "," << y;
      }
    }
  }
}

TEST(FolvexDraw, RefusesWhatItCannotDraw) {
  const fs::path file = vd::test::TestPath("refused.pdf");
  vd::test::WriteFile(file, TurnedCroppedPage(0));
  const fs::path out = vd::test::TestPath("refused.ppm");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit;
  };
  const Case cases[] = {
      {"no output named", {file.string()}, 2},
      {"a resolution of 0", {"-r", "0", file.string(), out.string()}, 2},
      {"page 0", {"-p", "0", file.string(), out.string()}, 2},
      {"a depth of 8 bits", {"-b", "8", file.string(), out.string()}, 2},
      {"a page past the last", {"-p", "3", file.string(), out.string()}, 1},
      {"a file that is no PDF", {VD_FOLVEX_DRAW, out.string()}, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{VD_FOLVEX_DRAW};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = vd::test::RunTool(args);
    EXPECT_EQ(run.exit_code, c.exit) << c.what << ": " << run.err;
  }
}

}  // namespace

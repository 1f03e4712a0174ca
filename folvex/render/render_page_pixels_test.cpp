// Whole pages drawn by PdfRenderPage with the production painting on the
// platform's drawing context, against pdftoppm and Ghostscript without
// antialiasing: hand-written pages (fills, strokes, dashes, clips, page
// rotations, a CropBox, forms, images, shadings, tiling patterns), a page
// ps2pdf makes from PostScript and one cairo makes, at 72 and 150 dpi, on a
// screen and on a raster printer.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>
#include <vector>

#include "folvex/render/render_page.h"
#include "folvex/render/testing/render_page_raster.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

using testing::Raster;
using testing::TestDevice;

// A pixel is wrong when a channel is off by more than kChannelTolerance
// outside the one-pixel band round the reference's edges; at most
// kWrongShare of a page may be wrong.
constexpr int kChannelTolerance = 16;
constexpr double kWrongShare = 0.005;

// A one-page file: content, resources and more objects from number 5 on.
std::string PageFile(const std::string& content, const std::string& resources = "<< >>",
                     const std::vector<std::string>& more = {}, const std::string& pageExtra = "",
                     const std::string& mediaBox = "[0 0 144 216]") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Resources " + resources + " /Contents 4 0 R " +
          pageExtra + " >>",
      vd::test::PdfStream("", content),
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return vd::test::MakePdfFile(objects);
}

// Fills (both rules), strokes with each cap and join, dashes, curves and a
// clip, over a 144 x 216 point page.
const std::string kVectorContent =
    "0.9 0.9 0.2 rg 10 10 124 40 re f "
    "0 0 1 RG 6 w 0 J 0 j 20 70 m 60 110 l 100 70 l S "
    "1 J 1 j 0 0.5 0 RG 20 90 m 60 130 l 100 90 l S "
    "2 J 2 j 0.6 0 0 RG 20 110 m 60 150 l 100 110 l S "
    "1 0 0 rg 30 160 m 110 160 l 50 210 l 70 140 l 90 210 l h f* "
    "0 0.6 0.6 rg 100 170 m 140 170 l 120 205 l 100 170 l 140 190 l h f "
    "0 g 2 w [6 3] 0 d 5 60 m 139 60 l S [] 0 d "
    "0.2 0.2 0.8 RG 3 w 10 130 m 40 100 90 180 130 130 c S "
    "q 70 20 60 25 re W n 0.2 0.7 0.2 rg 40 0 120 60 re f Q "
    "0 0 0 RG 1 w 5 5 134 206 re S ";

struct PageCase {
  const char* name;
  std::string pdf;
};

// Shaded pages compare by the mean channel difference instead.
constexpr double kShadeMeanTolerance = 6;
enum class Measure { kEdges, kMeanColour };

// Compares our drawing of the file, on a screen and on a raster printer, with
// pdftoppm's (and the screen's with Ghostscript's when asked) at 72 and 150 dpi.
void ExpectLikeReferences(const PageCase& c, bool ghostscript, Measure measure = Measure::kEdges) {
  SCOPED_TRACE(c.name);
  const std::string path = (vd::test::TestFolder() / (std::string(c.name) + ".pdf")).string();
  testing::OpenedTestPage opened(path, c.pdf);
  ASSERT_TRUE(opened.ok());
  const auto expectLike = [measure](const Raster& ours, const Raster& ref) {
    if (measure == Measure::kEdges) {
      EXPECT_LE(testing::WrongShare(ours, ref, kChannelTolerance), kWrongShare);
    } else {
      EXPECT_LE(testing::MeanDifference(ours, ref), kShadeMeanTolerance);
    }
  };
  for (const int dpi : {72, 150}) {
    SCOPED_TRACE(dpi);
    const Raster ref = testing::PdftoppmRaster(path, dpi);
    ASSERT_FALSE(ref.rgb.empty());
    for (const auto& [device, name] : {std::pair{TestDevice::kScreen, "screen"},
                                       std::pair{TestDevice::kRasterPrinter, "printer"}}) {
      SCOPED_TRACE(name);
      int status = -1;
      const Raster ours = testing::DrawPageRaster(opened, dpi, device, nullptr, &status);
      EXPECT_EQ(status, 0);
      vd::test::WriteFile(path + "-" + name + std::to_string(dpi) + ".ppm", testing::PpmBytes(ours));
      expectLike(ours, ref);
      if (ghostscript && device == TestDevice::kScreen) {
        SCOPED_TRACE("against gs");
        expectLike(ours, testing::GhostscriptRaster(path, dpi));
      }
    }
  }
}

TEST(PagePixels, HandWrittenVectorPagesMatchPdftoppmAndGhostscript) {
  const std::vector<PageCase> cases = {
      {"vectors", PageFile(kVectorContent)},
      {"rotate90", PageFile(kVectorContent, "<< >>", {}, "/Rotate 90")},
      {"rotate180", PageFile(kVectorContent, "<< >>", {}, "/Rotate 180")},
      {"rotate270", PageFile(kVectorContent, "<< >>", {}, "/Rotate 270")},
      {"cropbox", PageFile(kVectorContent, "<< >>", {}, "/CropBox [0 72 144 216]")},
      // Corners given upper-right first are the same boxes.
      {"reversedboxes", PageFile(kVectorContent, "<< >>", {}, "/CropBox [144 216 0 72]", "[144 216 0 0]")},
  };
  for (const PageCase& c : cases) ExpectLikeReferences(c, true);
}

// The same kind of page as PostScript, turned into PDF by ps2pdf.
const char kPostScript[] = R"(%!PS
<< /PageSize [144 216] >> setpagedevice
0.9 0.9 0.2 setrgbcolor 10 10 124 40 rectfill
0 0 1 setrgbcolor 6 setlinewidth 0 setlinecap 0 setlinejoin
newpath 20 70 moveto 60 110 lineto 100 70 lineto stroke
1 setlinecap 1 setlinejoin 0 0.5 0 setrgbcolor
newpath 20 90 moveto 60 130 lineto 100 90 lineto stroke
2 setlinecap 2 setlinejoin 0.6 0 0 setrgbcolor
newpath 20 110 moveto 60 150 lineto 100 110 lineto stroke
1 0 0 setrgbcolor newpath 30 160 moveto 110 160 lineto 50 210 lineto 70 140 lineto 90 210 lineto closepath eofill
0 setgray 2 setlinewidth [6 3] 0 setdash newpath 5 60 moveto 139 60 lineto stroke [] 0 setdash
0.2 0.2 0.8 setrgbcolor 3 setlinewidth newpath 10 130 moveto 40 100 90 180 130 130 curveto stroke
gsave newpath 70 20 60 25 rectclip 0.2 0.7 0.2 setrgbcolor 40 0 120 60 rectfill grestore
gsave 100 180 translate 30 rotate 0.5 0 0.5 setrgbcolor 4 setlinewidth newpath 0 0 20 0 360 arc stroke grestore
showpage
)";

TEST(PagePixels, Ps2pdfCairoAndShadingPatternPagesMatchPdftoppmAndGhostscript) {
  const auto folder = vd::test::TestFolder();
  vd::test::WriteFile((folder / "page.ps").string(), kPostScript);
  ASSERT_TRUE(vd::test::RunToolChecked({"ps2pdf", (folder / "page.ps").string(), (folder / "ps2pdf.pdf").string()}));

  // cairo: fills under both rules, dashed and joined strokes, curves, a
  // clip and a page turned with a matrix.
  const std::string cairoPath = (folder / "cairo.pdf").string();
  {
    cairo_surface_t* surface = cairo_pdf_surface_create(cairoPath.c_str(), 144, 216);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.1, 0.4, 0.9);
    cairo_rectangle(cr, 10, 10, 124, 40);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
    cairo_move_to(cr, 30, 56), cairo_line_to(cr, 110, 56), cairo_line_to(cr, 50, 6 + 100);
    cairo_line_to(cr, 70, 76), cairo_line_to(cr, 90, 106), cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_line_width(cr, 5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double dashes[] = {8, 4};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_set_source_rgb(cr, 0, 0.5, 0);
    cairo_move_to(cr, 10, 130), cairo_curve_to(cr, 40, 100, 90, 180, 130, 130);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_save(cr);
    cairo_rectangle(cr, 20, 150, 60, 40);
    cairo_clip(cr);
    cairo_translate(cr, 50, 170), cairo_rotate(cr, 0.4);
    cairo_set_source_rgb(cr, 0.6, 0.2, 0.7);
    cairo_rectangle(cr, -40, -15, 80, 30);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 5.5, 5.5, 133, 205);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
  }
  // cairo's gradients become shading patterns filling paths.
  const std::string gradientPath = (folder / "gradient.pdf").string();
  {
    cairo_surface_t* surface = cairo_pdf_surface_create(gradientPath.c_str(), 144, 216);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* linear = cairo_pattern_create_linear(10, 10, 130, 90);
    cairo_pattern_add_color_stop_rgb(linear, 0, 1, 0.8, 0);
    cairo_pattern_add_color_stop_rgb(linear, 1, 0, 0.2, 0.9);
    cairo_set_source(cr, linear);
    cairo_move_to(cr, 10, 10), cairo_line_to(cr, 134, 30), cairo_line_to(cr, 70, 100), cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(linear);
    cairo_pattern_t* radial = cairo_pattern_create_radial(72, 160, 5, 72, 160, 50);
    cairo_pattern_add_color_stop_rgb(radial, 0, 0.9, 0, 0.2);
    cairo_pattern_add_color_stop_rgb(radial, 1, 0.1, 0.7, 0.3);
    cairo_set_source(cr, radial);
    cairo_rectangle(cr, 20, 115, 104, 90);
    cairo_fill(cr);
    cairo_pattern_destroy(radial);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
  }
  ExpectLikeReferences({"ps2pdf-page", vd::test::ReadFile((folder / "ps2pdf.pdf").string())}, true);
  ExpectLikeReferences({"gradient-page", vd::test::ReadFile(gradientPath)}, false, Measure::kMeanColour);
  // Shading patterns as fill and stroke colours, one placed by its Matrix.
  const std::string axial = "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true]"
                            " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.8 0] /C1 [0 0.2 0.9] /N 1 >>";
  ExpectLikeReferences(
      {"shading-patterns",
       PageFile("/Pattern cs /P1 scn 10 10 m 134 30 l 70 100 l h f /P2 scn 20 115 104 90 re f "
                "/Pattern CS /P1 SCN 8 w 10 110 m 134 210 l S",
                "<< /Pattern << /P1 5 0 R /P2 6 0 R >> >>",
                {"<< /PatternType 2 /Shading << " + axial + " >> >>",
                 "<< /PatternType 2 /Matrix [0.5 0.5 -0.5 0.5 40 120] /Shading << " + axial + " >> >>"})},
      false, Measure::kMeanColour);
  ExpectLikeReferences({"cairo-page", vd::test::ReadFile(cairoPath)}, true);
}

// A form (drawn in the fill colour and line width in force at its Do), an
// image, a clipped shading, coloured tiling patterns (one over a coloured
// background that shows through what the cells leave unpainted, one turned
// and scaled, one with a negative step), an uncoloured one in two colours,
// and a path painted and clipped by W f.
const std::string kObjectsContent =
    "0 0.5 0 rg 0.6 0 0.6 RG 4 w q 1 0 0 1 10 150 cm /Fm1 Do Q "
    "q 60 0 0 40 75 160 cm /Im1 Do Q "
    "q 10 80 60 60 re W n /Sh1 sh Q "
    "0.9 0.8 0.3 rg 75 75 65 70 re f /Pattern cs /P1 scn 80 80 55 60 re f "
    "/CsP cs 0.8 0.2 0.6 /P2 scn 10 10 60 30 re f 0 0 1 /P2 scn 10 45 60 25 re f "
    "/Pattern cs /P3 scn 80 10 55 30 re f /P4 scn 80 45 55 25 re f "
    "q 0 0 1 rg 20 100 m 60 100 l 40 140 l h W f 1 0 0 rg 0 95 80 50 re f Q ";

std::vector<std::string> ObjectsResources() {
  const std::string cell = "1 0 0 rg 0 0 5 5 re f 0 0 1 rg 5 5 5 5 re f 0 g 0 9 m 9 0 l S";
  return {
      vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "0 0 40 40 re f 5 45 m 45 5 l S"),
      vd::test::PdfStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                          "/BitsPerComponent 8",
                          std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 12)),
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 80 70 140] /Function << /FunctionType 2 /Domain [0 1]"
      " /C0 [1 1 0] /C1 [0 0.4 1] /N 1 >> /Extend [true true] >>",
      vd::test::PdfStream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 12"
                          " /YStep 12 /Resources << >>",
                          cell),
      vd::test::PdfStream("/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 8 8] /XStep 8"
                          " /YStep 8 /Resources << >>",
                          "0 0 4 8 re f"),
      vd::test::PdfStream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10"
                          " /YStep 10 /Matrix [1.5 0.8 -0.8 1.5 3 2] /Resources << >>",
                          cell),
      vd::test::PdfStream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep -14"
                          " /YStep 11 /Resources << >>",
                          cell),
  };
}

const std::string kObjectsResources =
    "<< /XObject << /Fm1 5 0 R /Im1 6 0 R >> /Shading << /Sh1 7 0 R >> /Pattern << /P1 8 0 R /P2 9 0 R"
    " /P3 10 0 R /P4 11 0 R >> /ColorSpace << /CsP [/Pattern /DeviceRGB] >> >>";

TEST(PagePixels, FormsImagesShadingsAndTilingPatternsMatchPdftoppm) {
  const std::vector<PageCase> cases = {
      {"objects", PageFile(kObjectsContent, kObjectsResources, ObjectsResources())},
      {"objects90", PageFile(kObjectsContent, kObjectsResources, ObjectsResources(), "/Rotate 90")},
  };
  for (const PageCase& c : cases) ExpectLikeReferences(c, false);
}

// Shadings written as dictionaries in the /Shading table, as pgf and beamer
// write them, and a shading pattern written in the /Pattern table, whose
// shading is given in place too; an ExtGState given in place sets the width
// of the frame drawn round them.
TEST(PagePixels, ShadingsAndShadingPatternsGivenInPlaceMatchPdftoppm) {
  const std::string axial =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 10 130 10] /Function << /FunctionType 2 /Domain [0 1]"
      " /C0 [1 0.2 0] /C1 [0 0.3 1] /N 1 >> /Extend [true true] >>";
  const std::string radial =
      "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [72 150 0 72 150 40] /Function << /FunctionType 2"
      " /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> /Extend [false true] >>";
  const std::string resources = "<< /Shading << /Sh1 " + axial + " /Sh2 " + radial +
                                " >> /Pattern << /P1 << /PatternType 2 /Shading " + axial +
                                " /Matrix [1 0 0 1 0 60] >> >> /ExtGState << /G1 << /LW 6 >> >> >>";
  const std::string content =
      "q 10 10 124 40 re W n /Sh1 sh Q "
      "/Pattern cs /P1 scn 10 60 124 50 re f "
      "q 20 120 104 80 re W n /Sh2 sh Q "
      "/G1 gs 0 0 0 RG 8 118 128 84 re S";
  ExpectLikeReferences({"inplace-shadings", PageFile(content, resources)}, false, Measure::kMeanColour);
}

// A raster printer at printer resolutions: the vector page with hairlines
// (width 0 and a width far below a printer dot), which stay one dot wide.
TEST(PagePixels, RasterPrintersAt300And600DpiMatchPdftoppm) {
  const std::string content = kVectorContent + "0 w 0 0 1 RG 10 205 m 134 205 l S 0.01 w 10 210 m 134 195 l S";
  const std::string path = (vd::test::TestFolder() / "printer.pdf").string();
  testing::OpenedTestPage opened(path, PageFile(content));
  ASSERT_TRUE(opened.ok());
  for (const int dpi : {300, 600}) {
    SCOPED_TRACE(dpi);
    int status = -1;
    const Raster printer = testing::DrawPageRaster(opened, dpi, TestDevice::kRasterPrinter, nullptr, &status);
    EXPECT_EQ(status, 0);
    const Raster ref = testing::PdftoppmRaster(path, dpi);
    EXPECT_LE(testing::WrongShare(printer, ref, kChannelTolerance), kWrongShare);
    // The hairline's row holds ink all along it.
    const int row = (216 - 205) * dpi / 72;
    int inked = 0;
    for (int x = 12 * dpi / 72; x < 132 * dpi / 72; ++x) {
      bool any = false;
      for (int dy = -1; dy <= 1; ++dy) any = any || printer.At(x, row + dy) != 0xFFFFFF;
      inked += any;
    }
    EXPECT_EQ(inked, 120 * dpi / 72);
  }
}

// An image drawn smaller than its pixels keeps its detail as the mean on a
// screen, reduced first when the caller asks for that (bit 29 of its
// control flags), else by the blit in HALFTONE: a one-pixel grey
// checkerboard of 200 x 200 pixels shown 50 points wide comes out mid-grey
// at 72 dpi, as pdftoppm shows it. On a colour printer each device pixel
// takes the nearest sample's black or white.
TEST(PagePixels, ImagesDrawnSmallerAreAveragedOnScreens) {
  std::string checker;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) checker += static_cast<char>((x + y) % 2 ? 0xFF : 0x00);
  }
  const std::string pdf =
      PageFile("q 50 0 0 50 20 20 cm /Im1 Do Q q 100 0 0 60 20 100 cm /Im1 Do Q", "<< /XObject << /Im1 5 0 R >> >>",
               {vd::test::PdfStream("/Type /XObject /Subtype /Image /Width 200 /Height 200 /ColorSpace /DeviceGray"
                                    " /BitsPerComponent 8",
                                    checker)});
  const std::string path = (vd::test::TestFolder() / "shrunk.pdf").string();
  testing::OpenedTestPage opened(path, pdf);
  ASSERT_TRUE(opened.ok());
  const Raster ref = testing::PdftoppmRaster(path, 72);
  struct Row {
    const char* what;
    TestDevice device;
    int32_t flags;
    bool averaged;
  } rows[] = {
      {"screen, asked", TestDevice::kScreen, 1 << 29, true},
      {"screen, not asked", TestDevice::kScreen, 0, true},
      {"printer, asked", TestDevice::kRasterPrinter, 1 << 29, false},
  };
  for (const Row& r : rows) {
    const Raster ours = testing::DrawPageRaster(opened, 72, r.device, nullptr, nullptr, r.flags);
    for (const auto& [x, y] : {std::pair{45, 170}, std::pair{30, 190}, std::pair{70, 70}, std::pair{100, 100}}) {
      const int grey = static_cast<int>(ours.At(x, y) & 0xFF);
      if (r.averaged) {
        EXPECT_GT(grey, 100) << r.what << " " << x << "," << y;
        EXPECT_LT(grey, 155) << r.what << " " << x << "," << y;
      } else {
        EXPECT_TRUE(grey == 0 || grey == 0xFF) << r.what << " " << x << "," << y;
      }
    }
    if (r.averaged) {
      EXPECT_LE(testing::MeanDifference(ours, ref), 2.0) << r.what;
    }
  }
}

}  // namespace
}  // namespace folvex

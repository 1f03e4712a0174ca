// Pages with annotations drawn through DrawEx: appearances against
// pdftoppm on pages turned every way, the direct drawings and the cases
// where we draw differently on purpose by their pixels, and hostile
// annotations that must end quickly.

#include "folvex/com/folvex_com_test_support.h"
#include "folvex/com/folvex_draw_test_support.h"
#include "folvex/render/testing/render_page_raster.h"
#include "testing/number_locale.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;
namespace fs = std::filesystem;

// A page of 300 x 300 points with a black bar, the annotations given (each
// a dictionary text, numbered from 4 on) and more objects after them.
std::string AnnotPage(const std::vector<std::string>& annots, const std::vector<std::string>& more,
                      const std::string& pageExtra = "") {
  std::string list;
  for (size_t i = 0; i < annots.size(); ++i) list += std::to_string(5 + i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Annots [" + list + "] " + pageExtra +
          " >>",
      vd::test::PdfStream("", "0 g 20 200 200 20 re f 0 0.6 0.6 rg 20 250 30 30 re f")};
  objects.insert(objects.end(), annots.begin(), annots.end());
  objects.insert(objects.end(), more.begin(), more.end());
  return vd::test::MakePdfFile(objects);
}

std::string Appearance(const std::string& bbox, const std::string& content, const std::string& extra = "") {
  return vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox " + bbox + " " + extra, content);
}

// Annotations that all carry appearances; objects 5..14 are the
// annotations, 15 on their streams and the parent field.
std::string AppearancePage(const std::string& pageExtra) {
  return AnnotPage(
      {"<< /Type /Annot /Subtype /Square /Rect [30 30 90 80] /C [1 0 0] /AP << /N 15 0 R >> >>",
       "<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [120 30 140 50] /AS /Off /AP << /N << /On 16 0 R /Off 17 0 R "
       ">> >> >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [160 30 220 50] /AP << /N 18 0 R >> >>",
       "<< /Type /Annot /Subtype /Widget /Parent 19 0 R /Rect [230 30 270 50] /AP << /N 20 0 R >> >>",
       "<< /Type /Annot /Subtype /Square /F 2 /Rect [30 100 90 150] /AP << /N 21 0 R >> >>",
       "<< /Type /Annot /Subtype /Highlight /Rect [40 190 150 230] /C [1 1 0] /BS << /W 0 >> /QuadPoints [50 226 140 "
       "226 50 194 140 194] /AP << /N 22 0 R >> >>",
       "<< /Type /Annot /Subtype /Stamp /Rect [200 100 250 130] /AP << /N 23 0 R >> >>",
       "<< /Type /Annot /Subtype /Ink /Rect [120 100 180 130] /InkList [[0 0 300 300]] /C [0 0 0] /AP << /N 24 0 R "
       ">> >>",
       "<< /Type /Annot /Subtype /Link /Rect [100 240 200 290] /Border [0 0 0] >>",
       "<< /Type /Annot /Subtype /Text /Rect [240 240 270 270] /F 24 /AP << /N 25 0 R >> >>"},
      {Appearance("[0 0 60 50]", "1 0 0 RG 4 w 2 2 56 46 re S"), Appearance("[0 0 20 20]", "0 0 1 rg 0 0 20 20 re f"),
       Appearance("[0 0 20 20]", "0 1 0 rg 5 5 10 10 re f"), Appearance("[0 0 60 20]", "0.5 0 0.5 rg 0 0 60 20 re f"),
       "<< /FT /Tx /T (parent) /Kids [8 0 R] >>", Appearance("[0 0 40 20]", "0 0.5 0 rg 0 0 40 20 re f"),
       Appearance("[0 0 60 50]", "0 g 0 0 60 50 re f"),
       Appearance("[0 0 110 40]", "/G0 gs 1 1 0 rg 0 0 110 40 re f",
                  "/Resources << /ExtGState << /G0 << /BM /Multiply >> >> >>"),
       // Its BBox does not start at the origin.
       Appearance("[10 10 60 40]", "0 0 1 rg 10 10 50 30 re f"),
       // Half the rectangle's size: drawn twice as large.
       Appearance("[0 0 30 15]", "1 0.5 0 rg 0 0 30 15 re f"),
       Appearance("[0 0 30 30]", "0.8 0 0 rg 0 0 30 30 re f 0 0 0.8 rg 0 20 10 10 re f")},
      pageExtra);
}

// A pixel of a 300 x 300 page at 72 dpi that must have a colour: a point
// in user space of the upright page.
struct Probe {
  const char* what;
  int x, y;
  uint32_t rgb;
};

void ExpectProbes(const Raster& ours, std::initializer_list<Probe> probes) {
  for (const Probe& p : probes) EXPECT_EQ(ours.At(p.x, 300 - p.y), p.rgb) << p.what;
}

class AnnotDrawing : public FolvexCom {
 protected:
  // The first page of file (w x h points as shown) drawn through DrawEx at dpi.
  Raster DrawFirstPage(const fs::path& file, int w, int h, int dpi) {
    auto doc = NewDoc();
    auto page = FirstPage(doc.get(), file);
    EXPECT_TRUE(page);
    if (!page) return {};
    const int zoom = dpi * 100 / 72;
    ProgramDc dc(w * dpi / 72, h * dpi / 72, zoom);
    EXPECT_TRUE(dc.ok());
    const Drawn drawn = Draw(page.get(), dc.dc(), zoom);
    EXPECT_EQ(drawn.result, 1);
    EXPECT_EQ(drawn.lastError, 0);
    return dc.Pixels();
  }
};

TEST_F(AnnotDrawing, AppearancesAsPdftoppmDrawsThemOnEveryTurn) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  for (const int rotate : {0, 90, 180, 270}) {
    const fs::path file = vd::test::TestPath("appearances" + std::to_string(rotate) + ".pdf");
    vd::test::WriteFile(file, AppearancePage("/Rotate " + std::to_string(rotate)));
    for (const int dpi : {72, 150}) {
      SCOPED_TRACE(::testing::Message() << "rotate " << rotate << " at " << dpi << " dpi");
      const Raster ours = DrawFirstPage(file, 300, 300, dpi);
      const Raster ref = folvex::testing::PdftoppmRaster(file.string(), dpi);
      ASSERT_FALSE(ref.rgb.empty());
      EXPECT_LT(folvex::testing::WrongShare(ours, ref, 16), 0.005);
    }
  }
}

// Where user-space point (x, y) of the 300 x 300 page shows at 72 dpi for
// a turn (clockwise on screen).
std::pair<int, int> Shown(int rotate, int x, int y) {
  switch (rotate) {
    case 90: return {y, x};
    case 180: return {300 - x, y};
    case 270: return {300 - y, 300 - x};
    default: return {x, 300 - y};
  }
}

TEST_F(AnnotDrawing, WhatWeDrawOnPurposeDifferently) {
  // Pixels at 72 dpi on the upright page; each a point in user space.
  const fs::path file = vd::test::TestPath("appearances-probe.pdf");
  vd::test::WriteFile(file, AppearancePage(""));
  const Raster ours = DrawFirstPage(file, 300, 300, 72);
  ExpectProbes(ours, {
      {"check box shows its Off state only", 130, 40, 0x00FF00},
      {"check box Off state leaves the On fill out", 122, 32, 0xFFFFFF},
      {"text field", 190, 40, 0x800080},
      {"widget whose parent is a text field", 250, 40, 0x008000},
      {"hidden square", 60, 125, 0xFFFFFF},
      {"highlight tints the page", 60, 225, 0xFFFF00},
      {"highlight leaves the black bar black", 60, 210, 0x000000},
      {"link never drawn", 150, 265, 0xFFFFFF},
      {"appearance with a BBox off the origin", 225, 115, 0x0000FF},
      {"appearance scaled to its rectangle", 175, 125, 0xFF8000},
  });
}

TEST_F(AnnotDrawing, NoRotateKeepsTheAppearanceUprightAboutItsUpperLeftCorner) {
  // The Text annotation at [240 240 270 270] (flags 24: NoRotate) has a blue
  // mark in its upper-left corner on a red ground.
  for (const int rotate : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotate);
    const fs::path file = vd::test::TestPath("norotate" + std::to_string(rotate) + ".pdf");
    vd::test::WriteFile(file, AppearancePage("/Rotate " + std::to_string(rotate)));
    const Raster ours = DrawFirstPage(file, 300, 300, 72);
    // The upper-left corner (240, 270) stays where the page shows it, the
    // mark stays in the upper left on screen and the ground runs 30 to the
    // right and down.
    const auto [cx, cy] = Shown(rotate, 240, 270);
    EXPECT_EQ(ours.At(cx + 5, cy + 5), 0x0000CCu);
    EXPECT_EQ(ours.At(cx + 25, cy + 25), 0xCC0000u);
    EXPECT_EQ(ours.At(cx + 15, cy + 5), 0xCC0000u);
  }
}

TEST_F(AnnotDrawing, DirectDrawingsWithoutAppearances) {
  const fs::path file = vd::test::TestPath("direct.pdf");
  vd::test::WriteFile(
      file, AnnotPage({"<< /Type /Annot /Subtype /Square /Rect [30 30 90 80] /C [1 0 0] /IC [0 0 1] /BS << /W 4 >> >>",
                       "<< /Type /Annot /Subtype /Circle /Rect [100 30 160 80] /C [0 1 0] /BS << /W 2.9 >> >>",
                       "<< /Type /Annot /Subtype /Line /Rect [0 0 300 300] /L [170 30 230 30] /C [0 0 1] /BS << /W 6 "
                       ">> >>",
                       "<< /Type /Annot /Subtype /Ink /Rect [0 0 300 300] /InkList [[240 30 280 30] [240 60 280 60]] "
                       "/C [1 0 1] /BS << /W 4 >> >>",
                       "<< /Type /Annot /Subtype /Underline /Rect [0 0 300 300] /QuadPoints [30 120 90 120 30 100 90 "
                       "100] /C [1 0 0] /BS << /W 4 >> >>",
                       "<< /Type /Annot /Subtype /StrikeOut /Rect [0 0 300 300] /QuadPoints [100 120 160 120 100 100 "
                       "160 100] /C [0 0 1] /BS << /W 4 >> >>",
                       "<< /Type /Annot /Subtype /Highlight /Rect [0 0 300 300] /QuadPoints [40 225 150 225 40 195 150 "
                       "195] /C [1 1 0] >>",
                       "<< /Type /Annot /Subtype /FreeText /Rect [170 100 230 140] /C [0 1 1] >>",
                       "<< /Type /Annot /Subtype /Underline /Rect [0 0 300 300] /QuadPoints [30 160 90 160 30 140 90 "
                       "140 30 180 90 180 30 170 90 170] /C [1 0 0] >>",
                       "<< /Type /Annot /Subtype /Square /F 2 /Rect [240 100 280 140] /C [1 0 0] /IC [1 0 0] >>",
                       "<< /Type /Annot /Subtype /Text /Rect [240 150 280 190] /Name /Comment /C [1 0 0] >>"},
                      {}));
  const Raster ours = DrawFirstPage(file, 300, 300, 72);
  ExpectProbes(ours, {
      {"square filled with /IC", 60, 55, 0x0000FF},
      {"square stroked with /C on its rectangle", 30, 55, 0xFF0000},
      {"square stroke reaches half its width outside", 29, 55, 0xFF0000},
      {"circle stroke at its right", 160, 55, 0x00FF00},
      {"circle has no fill without /IC", 130, 55, 0xFFFFFF},
      {"circle corner stays empty", 102, 32, 0xFFFFFF},
      {"line", 200, 30, 0x0000FF},
      {"ink first path", 260, 30, 0xFF00FF},
      {"ink second path", 260, 60, 0xFF00FF},
      {"ink paths are not joined", 260, 45, 0xFFFFFF},
      {"underline along the bottom edge", 60, 100, 0xFF0000},
      {"underline leaves the top", 60, 118, 0xFFFFFF},
      {"strike-out through the middle", 130, 110, 0x0000FF},
      {"highlight tints white", 60, 222, 0xFFFF00},
      {"highlight over black stays black", 60, 210, 0x000000},
      {"free text filled with /C", 200, 120, 0x00FFFF},
      {"underline of two quadrilaterals draws nothing", 60, 140, 0xFFFFFF},
      {"hidden square", 260, 120, 0xFFFFFF},
      {"text without appearance draws no icon", 260, 170, 0xFFFFFF},
  });
}

TEST_F(AnnotDrawing, DirectDrawingsFollowAPageBoxAwayFromTheOrigin) {
  // The visible box starts at (50, 50): every direct drawing is placed in
  // the page's user space as its content is.
  const fs::path file = vd::test::TestPath("cropped.pdf");
  vd::test::WriteFile(
      file, AnnotPage({"<< /Subtype /Square /Rect [100 100 150 150] /C [1 0 0] /IC [0 0 1] >>",
                       "<< /Subtype /Line /Rect [0 0 300 300] /L [160 120 240 120] /C [0 1 0] /BS << /W 6 >> >>",
                       "<< /Subtype /FreeText /Rect [100 200 150 240] /C [1 0 1] >>",
                       "<< /Subtype /Ink /Rect [0 0 300 300] /InkList [[160 220 240 220]] /C [0 0 0] /BS << /W 6 >> >>"},
                      {}, "/CropBox [50 50 250 250]"));
  const Raster ours = DrawFirstPage(file, 200, 200, 72);
  // User point (x, y) shows at (x - 50, 250 - y).
  const auto at = [&](int x, int y) { return ours.At(x - 50, 250 - y); };
  EXPECT_EQ(at(125, 125), 0x0000FFu);
  EXPECT_EQ(at(200, 120), 0x00FF00u);
  EXPECT_EQ(at(125, 220), 0xFF00FFu);
  EXPECT_EQ(at(200, 220), 0x000000u);
  EXPECT_EQ(at(125, 160), 0xFFFFFFu);
}

TEST_F(AnnotDrawing, MoviePosterStandsUprightInItsBorder) {
  // A poster of two pixels, blue then green, in a red border 2 wide.
  const std::string poster = vd::test::PdfStream(
      "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
      std::string("\x00\x00\xFF\x00\xFF\x00", 6));
  for (const int rotate : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotate);
    const fs::path file = vd::test::TestPath("movie" + std::to_string(rotate) + ".pdf");
    vd::test::WriteFile(file, AnnotPage({"<< /Subtype /Movie /Rect [100 100 160 140] /C [1 0 0] /Border [0 0 2] "
                                         "/Movie << /F (clip.mov) /Poster 6 0 R >> >>",
                                         poster},
                                        {}, "/Rotate " + std::to_string(rotate)));
    const Raster ours = DrawFirstPage(file, 300, 300, 72);
    // The rectangle's corners as the page shows them, and its box on screen.
    const auto [ax, ay] = Shown(rotate, 100, 100);
    const auto [bx, by] = Shown(rotate, 160, 140);
    const int left = std::min(ax, bx), right = std::max(ax, bx), top = std::min(ay, by), bottom = std::max(ay, by);
    const int middle = (top + bottom) / 2;
    EXPECT_EQ(ours.At(left + 5, middle), 0x0000FFu);
    EXPECT_EQ(ours.At(right - 5, middle), 0x00FF00u);
    EXPECT_EQ(ours.At(left - 1, middle), 0xFF0000u);
    EXPECT_EQ(ours.At(right, middle), 0xFF0000u);
  }
}

// Pages whose drawing makes or reads real numbers (a poster placed in a
// rectangle of fractions, a shading, a scaled appearance) give the same
// pixels, and a full save the same bytes, in the C locale and with a decimal
// comma.
TEST_F(AnnotDrawing, RealNumbersDrawAndSaveAlikeInEveryLocale) {
  const std::string poster = vd::test::PdfStream(
      "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
      std::string("\x00\x00\xFF\x00\xFF\x00", 6));
  const std::string movie =
      "<< /Subtype /Movie /Rect [100.5 100.25 170.75 140.5] /C [1 0 0] /Border [0 0 1.5] "
      "/Movie << /F (clip.mov) /Poster 6 0 R >> >>";
  const std::string shading =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20.5 0 279.25 0] /Extend [true true] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.25 0.5 0.75] /C1 [0.9 0.1 0.3] /N 1.5 >> >>";
  const struct {
    const char* what;
    std::string file;
  } pages[] = {
      {"a movie poster", AnnotPage({movie, poster}, {})},
      {"a movie poster on a turned page", AnnotPage({movie, poster}, {}, "/Rotate 90")},
      {"a shading and a scaled appearance",
       AnnotPage({"<< /Subtype /Square /Rect [30.5 30.25 90.75 80.5] /AP << /N 6 0 R >> >>"},
                 {Appearance("[0 0 60.5 50.25]", "q /Sh0 sh Q 0.2 0.4 0.6 rg 2.5 2.5 40.25 30.75 re f",
                             "/Matrix [0.75 0 0 1.25 0 0] /Resources << /Shading << /Sh0 7 0 R >> >>"),
                  shading})},
  };
  for (size_t i = 0; i < std::size(pages); ++i) {
    SCOPED_TRACE(pages[i].what);
    const fs::path file = vd::test::TestPath("reals" + std::to_string(i) + ".pdf");
    vd::test::WriteFile(file, pages[i].file);
    const auto drawn = vd::test::InCAndDecimalComma([&] { return DrawFirstPage(file, 300, 300, 150).rgb; });
    ASSERT_FALSE(drawn.c.empty());
    EXPECT_EQ(std::count_if(drawn.c.begin(), drawn.c.end(), [](uint32_t p) { return p == 0x0000FFu; }) > 0, i < 2)
        << "the poster's blue half";
    EXPECT_TRUE(drawn.c == drawn.comma) << "pixels differ with a decimal comma";
    const auto saved = vd::test::InCAndDecimalComma([&] {
      const fs::path out = vd::test::TestPath("reals" + std::to_string(i) + "-saved.pdf");
      auto doc = NewDoc();
      RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0},
                          {"full save", "Save", {"i:1", "s:" + out.string()}, "1", 0}});
      return vd::test::ReadFile(out);
    });
    EXPECT_FALSE(saved.c.empty());
    EXPECT_EQ(saved.c, saved.comma);
  }
}

TEST_F(AnnotDrawing, HighlightAppearancesTintTextAndImagesUnderThem) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // Highlights whose appearances paint with an image and with a nested form
  // over the black bar: multiplied (pdftoppm) or ANDed (we), the bar stays
  // black and the paper turns yellow.
  const std::string yellow = vd::test::PdfStream(
      "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
      std::string("\xFF\xFF\x00", 3));
  for (const int rotate : {0, 90}) {
    SCOPED_TRACE(rotate);
    const fs::path file = vd::test::TestPath("tint" + std::to_string(rotate) + ".pdf");
    vd::test::WriteFile(
        file, AnnotPage({"<< /Subtype /Highlight /Rect [30 190 100 230] /C [1 1 0] /BS << /W 0 >> /QuadPoints [40 "
                         "226 90 226 40 194 90 194] /AP << /N 7 0 R >> >>",
                         "<< /Subtype /Highlight /Rect [120 190 190 230] /C [1 1 0] /BS << /W 0 >> /QuadPoints [130 "
                         "226 180 226 130 194 180 194] /AP << /N 9 0 R >> >>"},
                        {Appearance("[0 0 70 40]", "q /G gs 70 0 0 40 0 0 cm /Y Do Q",
                                    "/Resources << /XObject << /Y 8 0 R >> /ExtGState << /G << /BM /Multiply >> >> >>"),
                         yellow,
                         Appearance("[0 0 70 40]", "/G gs /F Do",
                                    "/Resources << /XObject << /F 10 0 R >> /ExtGState << /G << /BM /Multiply >> >> "
                                    ">>"),
                         Appearance("[0 0 70 40]", "1 1 0 rg 0 0 70 40 re f")},
                        "/Rotate " + std::to_string(rotate)));
    for (const int dpi : {72, 150}) {
      SCOPED_TRACE(dpi);
      const Raster ours = DrawFirstPage(file, 300, 300, dpi);
      const Raster ref = folvex::testing::PdftoppmRaster(file.string(), dpi);
      ASSERT_FALSE(ref.rgb.empty());
      EXPECT_LT(folvex::testing::WrongShare(ours, ref, 16), 0.005);
    }
  }
}

TEST_F(AnnotDrawing, HostileAnnotationsDrawThePageAndTheSoundAppearance) {
  const fs::path file = vd::test::TestPath("hostile.pdf");
  vd::test::WriteFile(
      file,
      AnnotPage({"<< /Subtype /Square /Rect [0 0 1e30 1e30] /AP << /N 9 0 R >> >>",
                 "<< /Subtype /Square /Rect [-1e38 -1e38 1e38 1e38] /AP << /N 10 0 R >> >>",
                 "<< /Subtype /Square /Rect [10 10 20 20] /AP << /N 11 0 R >> >>",
                 "<< /Subtype /Ink /Rect [0 0 1 1] /C [1 0 0] /BS << /W 1e30 >> /InkList [[0 0 1e30 1e30 -1e30 5]] >>"},
                {Appearance("[0 0 1e-30 1e-30]", "0 g 0 0 1 1 re f"),
                 Appearance("[0 0 10 10]", "0 g 0 0 10 10 re f", "/Matrix [1e30 0 0 1e30 0 0]"),
                 // An appearance that draws itself.
                 Appearance("[0 0 10 10]", "/X Do 0 g 0 0 10 10 re f", "/Resources << /XObject << /X 11 0 R >> >>")}));
  const Raster ours = DrawFirstPage(file, 300, 300, 72);
  // The page's own content is still there, and so is the square of the
  // appearance that draws itself (drawn once, its own Do refused).
  EXPECT_EQ(ours.At(100, 90), 0x000000u);
  EXPECT_EQ(ours.At(15, 285), 0x000000u);
}

}  // namespace
}  // namespace folvex::com

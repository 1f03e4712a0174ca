// Text on the page: pages made by cairo (embedded TrueType and CFF subsets,
// Identity-H), by ps2pdf (standard-14 fonts, a Type 3 font) and by hand
// (WinAnsi, /Differences, Symbol, every render mode, Tz/Tc/Tw/Ts, TJ),
// drawn through the platform's drawing context and compared with
// pdftoppm's aliased rendering; glyph placement against the PDF widths;
// hostile fonts and strings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_painter.h"
#include "folvex/render/render_text_japanese_faces.h"
#include "folvex/render/render_text_old.h"
#include "folvex/render/render_text_show.h"
#include "folvex/render/render_text_string.h"
#include "folvex/resources/res_font.h"
#include "folvex/resources/res_font_builtin.h"
#include "folvex/resources/res_font_registry.h"
#include "folvex/resources/res_readers.h"
#include "folvex/resources/res_records.h"
#include "folvex/render/testing/render_raster.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "folvex/resources/res_font_test_files.h"
#include "platform/gdi/gdi_test_surface.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

namespace gdi = vd::gdi;
using testing::Raster;
using testing::ReadPpm;

// Glyph edges fall on different pixels when two rasterisers place the same
// outline a fraction of a pixel apart, and our glyphs are hinted (a stem's
// edge moves to the pixel grid) where pdftoppm's are not; both smooth them
// with grey. A pixel whose neighbourhood of kEdgeBand pixels each way in
// pdftoppm's page is not all one colour lies in the edge band and is not
// compared; of the inked pixels (ours or pdftoppm's) outside the band, at
// most this share may differ.
constexpr int kEdgeBand = 2;
constexpr double kTextDifferingShare = 0.02;
// Channels further apart than this differ.
constexpr int kChannelTolerance = 8;

bool Differs(uint32_t a, uint32_t b) { return testing::ChannelsDiffer(a, b, kChannelTolerance); }

bool Ink(uint32_t v) { return v != 0xFFFFFF; }

bool InEdgeBand(const Raster& ref, int x, int y) {
  for (int dy = -kEdgeBand; dy <= kEdgeBand; ++dy) {
    for (int dx = -kEdgeBand; dx <= kEdgeBand; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= ref.w || ny >= ref.h) continue;
      if (ref.At(nx, ny) != ref.At(x, y)) return true;
    }
  }
  return false;
}

struct Comparison {
  size_t inked = 0, differing = 0, oursInk = 0, refInk = 0;
  double Share() const { return inked == 0 ? 0 : static_cast<double>(differing) / static_cast<double>(inked); }
};

Comparison Compare(const Raster& ours, const Raster& ref) {
  Comparison c;
  for (int y = 0; y < ref.h; ++y) {
    for (int x = 0; x < ref.w; ++x) {
      c.oursInk += Ink(ours.At(x, y)) ? 1 : 0;
      c.refInk += Ink(ref.At(x, y)) ? 1 : 0;
      if (InEdgeBand(ref, x, y)) continue;
      if (!Ink(ours.At(x, y)) && !Ink(ref.At(x, y))) continue;
      ++c.inked;
      if (Differs(ours.At(x, y), ref.At(x, y))) ++c.differing;
    }
  }
  return c;
}

Raster DrawOurs(const testing::OpenedTestPage& opened, double pointsW, double pointsH, int dpi) {
  const int w = static_cast<int>(std::ceil(pointsW * dpi / 72 - 0.001)), h = static_cast<int>(std::ceil(pointsH * dpi / 72 - 0.001));
  vd::test::TestSurface surface(w, h);
  surface.Fill(0xFFFFFF);
  gdi::SetGraphicsMode(surface.dc(), gdi::GM_ADVANCED);
  gdi::SetMapMode(surface.dc(), gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(surface.dc(), static_cast<int>(std::lround(pointsW * 20)), static_cast<int>(std::lround(pointsH * 20)), nullptr);
  gdi::SetViewportExtEx(surface.dc(), static_cast<int>(std::lround(pointsW * dpi / 72)), static_cast<int>(std::lround(pointsH * dpi / 72)), nullptr);
  auto dc = PdfGdiRenderDc::Borrow(surface.dc());
  PdfRenderPainter paint;
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), dc.get(), &paint, dpi * 100 / 72, 0, nullptr), 0);
  dc.reset();
  Raster r{w, h, {}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) r.rgb.push_back(surface.Rgb(x, y));
  }
  return r;
}

// Our page and pdftoppm's at dpi, compared; pdftoppm draws refPdf when
// one is given (the page as it should look), else the same file.
struct OursAndReference {
  Raster ours, ref;
};

// Our page and pdftoppm's at dpi, of one size; pdftoppm draws refPdf when
// one is given (the page as it should look), else the same file. None when
// either could not be drawn.
std::optional<OursAndReference> DrawWithPdftoppm(const std::filesystem::path& pdf, const std::string& name, double w,
                                                 double h, int dpi, const std::filesystem::path& refPdf = {}) {
  testing::OpenedTestPage opened(pdf.string(), vd::test::ReadFile(pdf.string()));
  EXPECT_TRUE(opened.ok()) << name;
  if (!opened.ok()) return std::nullopt;
  const auto out = vd::test::TestFolder() / (name + "-" + std::to_string(dpi));
  EXPECT_TRUE(vd::test::RunToolChecked({"pdftoppm", "-aa", "yes", "-aaVector", "no", "-r", std::to_string(dpi),
                                        "-f", "1", "-l", "1", "-singlefile", (refPdf.empty() ? pdf : refPdf).string(),
                                        out.string()}));
  OursAndReference both{DrawOurs(opened, w, h, dpi), ReadPpm(vd::test::ReadFile(out.string() + ".ppm"))};
  vd::test::WriteFile(out.string() + "-ours.ppm", testing::PpmBytes(both.ours));  // for a look when a comparison fails
  EXPECT_EQ(both.ref.w, both.ours.w) << name;
  EXPECT_EQ(both.ref.h, both.ours.h) << name;
  if (both.ref.w != both.ours.w || both.ref.h != both.ours.h) return std::nullopt;
  return both;
}

// Our page and pdftoppm's at dpi, compared (see DrawWithPdftoppm).
Comparison CompareFileWithPdftoppm(const std::filesystem::path& pdf, const std::string& name, double w, double h,
                                   int dpi, const std::filesystem::path& refPdf = {}) {
  const std::optional<OursAndReference> both = DrawWithPdftoppm(pdf, name, w, h, dpi, refPdf);
  if (!both) return {1, 1};
  return Compare(both->ours, both->ref);
}

Comparison CompareWithPdftoppm(const std::string& pdfBytes, const std::string& name, double w, double h, int dpi) {
  const auto pdf = vd::test::TestFolder() / (name + ".pdf");
  vd::test::WriteFile(pdf.string(), pdfBytes);
  return CompareFileWithPdftoppm(pdf, name, w, h, dpi);
}

// A page of w x h points showing content, its fonts /F1, /F2, ... given
// as dictionaries (objects 4 on; more objects may follow them).
std::string TextPage(const std::string& content, const std::vector<std::string>& fonts, int w = 300, int h = 200,
                     const std::vector<std::string>& more = {}) {
  std::string fontTable;
  for (size_t i = 0; i < fonts.size(); ++i) {
    fontTable += "/F" + std::to_string(i + 1) + " " + std::to_string(4 + i) + " 0 R ";
  }
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) +
          "] /Resources << /Font << " + fontTable + ">> >> /Contents " + std::to_string(4 + fonts.size()) +
          " 0 R >>"};
  for (const std::string& f : fonts) objects.push_back(f);
  objects.push_back(vd::test::PdfStream("", content));
  for (const std::string& m : more) objects.push_back(m);
  return vd::test::MakePdfFile(objects);
}

// The same page with its font dictionaries written in place in the /Font
// table; the content is object 4 and more objects follow it from 5.
std::string TextPageFontsInPlace(const std::string& content, const std::vector<std::string>& fonts, int w, int h,
                                 const std::vector<std::string>& more = {}) {
  std::string fontTable;
  for (size_t i = 0; i < fonts.size(); ++i) fontTable += "/F" + std::to_string(i + 1) + " " + fonts[i] + " ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) +
          "] /Resources << /Font << " + fontTable + ">> >> /Contents 4 0 R >>",
      vd::test::PdfStream("", content)};
  objects.insert(objects.end(), more.begin(), more.end());
  return vd::test::MakePdfFile(objects);
}

std::string Std14(const std::string& name, const std::string& extra = "/Encoding /WinAnsiEncoding") {
  return "<< /Type /Font /Subtype /Type1 /BaseFont /" + name + " " + extra + " >>";
}

// /Widths of width for every printable ASCII code.
std::string EvenWidths(int width) {
  std::string w = "/FirstChar 32 /LastChar 126 /Widths [";
  for (int c = 32; c <= 126; ++c) w += std::to_string(width) + " ";
  return w + "]";
}

// HeiseiKakuGo-W5 as a CIDFont of the Japanese collection without a
// program, with the proportional widths of its Latin CIDs.
const char* const kKakuGoCid =
    "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5 /CIDSystemInfo << /Registry (Adobe) "
    "/Ordering (Japan1) /Supplement 2 >> /DW 1000 /W [1 [278 278 355 556 556 889 667 191 333 333 389 584 278 333 278 "
    "278 556 556 556 556 556 556 556 556 556 556 278 278 584 584 584 556 1015 667 667 722 722 667 611 778 722 278 500 "
    "667 556 833 722 778 667 778 722 667 611 722 667 944 667 667 611]] /FontDescriptor << /Type /FontDescriptor "
    "/FontName /HeiseiKakuGo-W5 /Flags 4 /FontBBox [0 -141 1000 859] /ItalicAngle 0 /Ascent 859 /Descent -141 "
    "/CapHeight 709 /StemV 69 >> >>";

void ExpectClose(const Comparison& c, const std::string& name) {
  EXPECT_GT(c.refInk, 0u) << name << ": pdftoppm drew nothing";
  EXPECT_GT(c.oursInk, c.refInk / 2) << name << ": we drew too little";
  EXPECT_LT(c.oursInk, c.refInk * 2) << name << ": we drew too much";
  EXPECT_LT(c.Share(), kTextDifferingShare) << name << ": " << c.differing << " of " << c.inked << " inked pixels differ";
}

TEST(TextPixels, StandardFontsMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string content =
      "BT /F1 18 Tf 20 160 Td (Hello, world! WinAnsi \\223quotes\\224) Tj ET\n"
      "BT /F2 16 Tf 20 130 Td (Times Roman text 123) Tj ET\n"
      "BT /F3 14 Tf 20 100 Td (Courier fixed) Tj ET\n"
      "BT /F1 12 Tf 20 70 Td 150 Tz 2 Tc 6 Tw (Scaled and spaced words) Tj ET\n"
      "BT /F2 14 Tf 20 40 Td [(Ker) -200 (ning) 300 (T) 80 (o)] TJ 4 Ts (risen) Tj ET\n";
  const std::string pdf = TextPage(content, {Std14("Helvetica"), Std14("Times-Roman"), Std14("Courier")});
  for (const int dpi : {72, 150}) ExpectClose(CompareWithPdftoppm(pdf, "std14", 300, 200, dpi), "std14");
}

// Each render mode shows a word in red fill and blue stroke; the clipping
// modes are followed by a green square that shows only inside the glyphs.
std::string RenderModesPage() {
  std::string content = "1 0 0 rg 0 0 1 RG 1 w\n";
  for (int mode = 0; mode < 8; ++mode) {
    const int y = 370 - mode * 45;
    content += "q BT /F1 40 Tf " + std::to_string(mode) + " Tr 20 " + std::to_string(y) + " Td (Mode" +
               std::to_string(mode) + ") Tj ET\n";
    if (mode >= 4) content += "0 0.6 0 rg 20 " + std::to_string(y - 10) + " 200 40 re f\n";
    content += "Q\n";
  }
  return TextPage(content, {Std14("Helvetica-Bold")}, 300, 400);
}

TEST(TextPixels, EveryRenderModeMatchesPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string pdf = RenderModesPage();
  for (const int dpi : {72, 150}) ExpectClose(CompareWithPdftoppm(pdf, "modes", 300, 400, dpi), "modes");
}

TEST(TextPixels, FillThenStrokeInOneColourIsDrawnAsPdftoppmDrawsTheBoldFonts) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // Words made bold by a stroke of the fill's colour, and the same words
  // filled in the bold fonts, which is how they are drawn. Each glyph is
  // placed on its own, as the fonts' widths differ.
  std::string glyphs;
  const auto word = [&glyphs](int font, int size, int y, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      glyphs += "BT /F" + std::to_string(font) + " " + std::to_string(size) + " Tf " +
                std::to_string(20 + static_cast<int>(i) * size * 3 / 4) + " " + std::to_string(y) + " Td (" +
                std::string(text.substr(i, 1)) + ") Tj ET ";
    }
  };
  word(1, 12, 170, "Headings made bold");
  word(2, 12, 140, "Hello, world");
  word(1, 40, 80, "Outlined");
  word(2, 28, 30, "Serif");
  const std::string stroked =
      TextPage("0 0 0.8 rg 0 0 0.8 RG 0.5 w 2 Tr " + glyphs, {Std14("Helvetica"), Std14("Times-Roman")});
  const std::string bold = TextPage("0 0 0.8 rg " + glyphs, {Std14("Helvetica-Bold"), Std14("Times-Bold")});
  const auto folder = vd::test::TestFolder();
  vd::test::WriteFile((folder / "same-colour.pdf").string(), stroked);
  vd::test::WriteFile((folder / "bold.pdf").string(), bold);
  for (const int dpi : {72, 150}) {
    ExpectClose(CompareFileWithPdftoppm(folder / "same-colour.pdf", "same-colour", 300, 200, dpi, folder / "bold.pdf"),
                "same-colour");
  }
}

TEST(TextPixels, TheOldTransformModePlacesEveryGlyphWherePdftoppmDoes) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // No world transform: each glyph at its own device point, in a font of
  // the device size turned with the line; squeezed, turned, spaced and
  // kerned lines, and the outlines of every render mode; mirrored and
  // skewed lines, which no font shows, as glyph bitmaps.
  PdfScopedTransformMode oldMode(2);
  const std::string lines =
      "BT /F1 18 Tf 20 360 Td (Hello, world! WinAnsi \\223quotes\\224) Tj ET\n"
      "BT /F2 16 Tf 20 330 Td 150 Tz 2 Tc 6 Tw (Scaled and spaced words) Tj ET\n"
      "BT /F2 14 Tf 20 300 Td [(Ker) -200 (ning) 300 (T) 80 (o)] TJ 4 Ts (risen) Tj ET\n"
      "BT /F1 24 Tf 0.866 0.5 -0.5 0.866 40 140 Tm (Turned 30) Tj ET\n"
      "BT /F1 24 Tf 0 1 -1 0 280 100 Tm (Upward) Tj ET\n"
      "BT /F2 24 Tf -1 0 0 1 260 240 Tm (Mirrored) Tj ET\n"
      "BT /F2 24 Tf 1 0 0.5 1 40 200 Tm (Skewed line) Tj ET\n"
      "BT /F1 20 Tf 1 0 0 -1 150 30 Tm (Upside) Tj ET\n";
  const std::string pdf = TextPage(lines, {Std14("Helvetica"), Std14("Times-Roman")}, 300, 400);
  for (const int dpi : {72, 150}) ExpectClose(CompareWithPdftoppm(pdf, "old-lines", 300, 400, dpi), "old-lines");
  const std::string modesPdf = RenderModesPage();
  for (const int dpi : {72, 150}) ExpectClose(CompareWithPdftoppm(modesPdf, "old-modes", 300, 400, dpi), "old-modes");
}

TEST(TextPixels, DifferencesSymbolAndTurnedTextMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string content =
      "BT /F1 36 Tf 20 250 Td (ABCabc) Tj ET\n"
      "BT /F2 36 Tf 20 200 Td (abgdp) Tj ET\n"
      "BT /F3 30 Tf 0.866 0.5 -0.5 0.866 150 20 Tm (Turned 30) Tj ET\n"
      "BT /F3 30 Tf -1 0 0 1 390 120 Tm (Mirrored) Tj ET\n"
      "BT /F3 30 Tf 1 0 0.4 1 20 20 Tm (Slanted) Tj ET\n";
  const std::string pdf =
      TextPage(content,
               {Std14("Times-Roman", "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /Aring /ccedilla "
                                     "/Oslash 97 /yen /sterling] >>"),
                "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", Std14("Helvetica-Bold")},
               400, 300);
  for (const int dpi : {72, 150}) ExpectClose(CompareWithPdftoppm(pdf, "differences", 400, 300, dpi), "differences");
}

// Nimbus Roman (fonts-urw-base35) as an embedded Type 1 program whose own
// encoding puts glyphs at control codes, as pdfTeX's Computer Modern fonts
// hold ff, fi, fl and Greek letters at 11..13 and below: B at 8, Q at 9,
// A at 11, fi at 12, fl at 13, and the lower-case letters at their ASCII
// codes. Empty when the font is not installed.
std::string TexLikeType1Program() {
  std::string t1 = vd::test::ReadFile("/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1");
  const std::string standard = "/Encoding StandardEncoding def";
  const size_t at = t1.find(standard);
  if (at == std::string::npos) return {};
  std::string own = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                    "dup 8 /B put\ndup 9 /Q put\ndup 11 /A put\ndup 12 /fi put\ndup 13 /fl put\n";
  for (char c = 'a'; c <= 'z'; ++c) own += "dup " + std::to_string(int{c}) + " /" + std::string(1, c) + " put\n";
  own += "readonly def";
  t1.replace(at, standard.size(), own);
  return t1;
}

TEST(TextPixels, ControlCodesAFontsOwnEncodingDrawsShowTheirGlyphsAsPdftoppmDrawsThem) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string program = TexLikeType1Program();
  ASSERT_FALSE(program.empty()) << "fonts-urw-base35 is not installed";
  const std::string marker = "currentfile eexec\n";
  const size_t clear = program.find(marker) + marker.size();
  const size_t zeros = program.find("0000000000", clear);
  ASSERT_NE(zeros, std::string::npos);
  const std::string fontFile =
      vd::test::PdfStream("/Length1 " + std::to_string(clear) + " /Length2 " + std::to_string(zeros - clear) +
                              " /Length3 " + std::to_string(program.size() - zeros),
                          program);
  // Each code is shown on its own, escaped the ways pdfTeX and others write
  // it; the words use the ligature codes inside them.
  const std::string content =
      "BT /F1 30 Tf 20 150 Td (\\b) Tj 40 0 Td (\\t) Tj 40 0 Td (\\013) Tj 40 0 Td (\\f) Tj 40 0 Td (\\r) Tj ET\n"
      "BT /F1 30 Tf 20 100 Td (\\014) Tj 40 0 Td (\\015) Tj 40 0 Td (\\010) Tj 40 0 Td (\\011) Tj ET\n"
      "BT /F1 30 Tf 20 50 Td (a) Tj 40 0 Td (\\014) Tj 40 0 Td (b) Tj ET\n";
  const std::string font =
      "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusRoman-Regular /FontDescriptor << /Type /FontDescriptor "
      "/FontName /NimbusRoman-Regular /Flags 4 /FontBBox [-168 -281 1000 924] /ItalicAngle 0 /Ascent 683 "
      "/Descent -217 /CapHeight 662 /StemV 84 /FontFile 6 0 R >> >>";
  const std::string pdf = TextPage(content, {font}, 300, 200, {fontFile});
  for (const int dpi : {72, 150}) ExpectClose(CompareWithPdftoppm(pdf, "tex-codes", 300, 200, dpi), "tex-codes");
}

TEST(TextPixels, TrueTypeFontsWithoutAnEncodingDrawTheirBytesAsTheWinAnsiCharacters) {
  // Bytes read by the face's charset draw what the same codes read as
  // WinAnsi characters do, upright, turned and mirrored, in both modes.
  const std::string content =
      "BT /F1 24 Tf 20 250 Td (Bytes of Arial \\200\\206\\351) Tj ET\n"
      "BT /F1 24 Tf 0.866 0.5 -0.5 0.866 40 80 Tm (Turned) Tj ET\n"
      "BT /F1 24 Tf -1 0 0 1 380 160 Tm (Mirrored) Tj ET\n"
      "BT /F1 24 Tf 2 Tr 1 w 200 40 Td (Outlined) Tj ET\n";
  const auto draw = [&](const std::string& font, const std::string& name) {
    const std::string pdf = TextPage(content, {font}, 400, 300);
    testing::OpenedTestPage opened((vd::test::TestFolder() / (name + ".pdf")).string(), pdf);
    EXPECT_TRUE(opened.ok());
    return opened.ok() ? DrawOurs(opened, 400, 300, 150) : Raster{};
  };
  const std::string arial = "<< /Type /Font /Subtype /TrueType /BaseFont /Arial ";
  for (const int16_t mode : {1, 2}) {
    PdfScopedTransformMode transformMode(mode);
    const Raster bytes = draw(arial + ">>", "bytes"), characters = draw(arial + "/Encoding /WinAnsiEncoding >>", "winansi");
    EXPECT_GT(Compare(bytes, bytes).oursInk, 5000u) << mode;
    EXPECT_TRUE(bytes.rgb == characters.rgb) << mode;
  }
}

TEST(TextPixels, CairoEmbeddedTrueTypeAndCffSubsetsMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const auto pdf = vd::test::TestFolder() / "cairo.pdf";
  ASSERT_TRUE(fonttest::MakeCairoFontFile(pdf, 1));
  for (const int dpi : {72, 150}) ExpectClose(CompareFileWithPdftoppm(pdf, "cairo", 300, 200, dpi), "cairo");
}

TEST(TextPixels, DocumentsEmbeddingDifferentProgramsAsTheSameObjectEachDrawTheirOwn) {
  // Two documents alike but for the TrueType program they embed (the same
  // object number in both), open together and drawn in turns: each draws
  // its own program every time, however often the other was drawn between.
  const std::string sans = vd::test::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  const std::string mono = vd::test::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
  if (sans.empty() || mono.empty()) GTEST_SKIP() << "Liberation fonts are not installed";
  const auto page = [](const std::string& program) {
    const std::string font = "<< /Type /Font /Subtype /TrueType /BaseFont /Embedded " + EvenWidths(600) +
                             " /Encoding /WinAnsiEncoding /FontDescriptor << /Type /FontDescriptor /FontName "
                             "/Embedded /Flags 32 /FontFile2 6 0 R >> >>";
    return TextPage("BT /F1 24 Tf 20 100 Td (Wide minimum) Tj ET", {font}, 300, 200,
                    {vd::test::PdfStream("/Length1 " + std::to_string(program.size()), program)});
  };
  testing::OpenedTestPage a((vd::test::TestFolder() / "embeds-sans.pdf").string(), page(sans));
  testing::OpenedTestPage b((vd::test::TestFolder() / "embeds-mono.pdf").string(), page(mono));
  ASSERT_TRUE(a.ok() && b.ok());
  const Raster a1 = DrawOurs(a, 300, 200, 72), b1 = DrawOurs(b, 300, 200, 72);
  const Raster a2 = DrawOurs(a, 300, 200, 72), b2 = DrawOurs(b, 300, 200, 72);
  EXPECT_GT(Compare(a1, a1).oursInk, 500u);
  EXPECT_TRUE(a1.rgb != b1.rgb) << "both drew one program";
  EXPECT_TRUE(a2.rgb == a1.rgb);
  EXPECT_TRUE(b2.rgb == b1.rgb);
}

TEST(TextPixels, Ps2pdfStandardAndType3FontsMatchPdftoppm) {
  for (const char* tool : {"pdftoppm", "ps2pdf"}) {
    if (!vd::test::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // A Type 3 font of two glyphs (a square and a triangle) beside
  // standard fonts, through Ghostscript's PDF writer.
  const std::string ps = R"(%!PS
<< /PageSize [300 200] >> setpagedevice
/Helvetica findfont 18 scalefont setfont 20 160 moveto (Ghostscript Helvetica) show
/Times-Italic findfont 16 scalefont setfont 20 130 moveto (Times italic words) show
8 dict begin
/FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def
/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
Encoding 97 /square put Encoding 98 /triangle put
/CharProcs 3 dict def
CharProcs begin
/.notdef { } def
/square { 0 0 moveto 800 0 lineto 800 800 lineto 0 800 lineto closepath fill } def
/triangle { 0 0 moveto 800 0 lineto 400 800 lineto closepath fill } def
end
/BuildGlyph { 1000 0 0 0 1000 1000 setcachedevice exch /CharProcs get exch get exec } def
/BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def
currentdict end /Shapes exch definefont pop
/Shapes findfont 30 scalefont setfont 20 60 moveto (abba ab) show
showpage
)";
  const auto psFile = vd::test::TestFolder() / "type3.ps";
  const auto pdf = vd::test::TestFolder() / "type3.pdf";
  vd::test::WriteFile(psFile.string(), ps);
  ASSERT_TRUE(vd::test::RunToolChecked({"ps2pdf", psFile.string(), pdf.string()}));
  for (const int dpi : {72, 150}) ExpectClose(CompareFileWithPdftoppm(pdf, "ps2pdf", 300, 200, dpi), "ps2pdf");
}

// A Type 3 font (object 4) of a glyph-space unit of 1/1000: "a" a square
// and "b" a triangle declaring their boxes (d1), "c" a diamond drawn as an
// image mask, "d" a bar that declares no box (d0) and sets its own colour.
// Its procedures are objects first.. first + 3.
std::string Shapes3Font(int first) {
  const auto ref = [first](int k) { return std::to_string(first + k) + " 0 R"; };
  return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
         "/CharProcs << /a " + ref(0) + " /b " + ref(1) + " /c " + ref(2) + " /d " + ref(3) +
         " >> /Encoding << /Type /Encoding /Differences [97 /a /b /c /d] >> /FirstChar 97 /LastChar 100 "
         "/Widths [1000 1000 1000 1000] /Resources << >> >>";
}
std::vector<std::string> Shapes3Procedures() {
  return {vd::test::PdfStream("", "1000 0 0 0 800 800 d1 0 0 800 800 re f"),
          vd::test::PdfStream("", "1000 0 0 0 800 800 d1 0 0 m 800 0 l 400 800 l h f"),
          vd::test::PdfStream("", "1000 0 0 0 800 800 d1 q 800 0 0 800 0 0 cm BI /IM true /W 8 /H 8 /BPC 1 "
                                  "ID \x18\x3C\x7E\xFF\xFF\x7E\x3C\x18 EI Q"),
          vd::test::PdfStream("", "1000 0 d0 0 0 1 rg 0 300 900 200 re f")};
}

// The first and last column holding ink, -1 for both when there is none.
std::pair<int, int> InkColumns(const Raster& r) {
  std::pair<int, int> columns{-1, -1};
  for (int x = 0; x < r.w; ++x) {
    for (int y = 0; y < r.h; ++y) {
      if (!Ink(r.At(x, y))) continue;
      if (columns.first < 0) columns.first = x;
      columns.second = x;
      break;
    }
  }
  return columns;
}

// Font dictionaries written in place in the /Font table rather than as
// objects of their own: a standard font, one embedding a TrueType program
// and a Type 3 font, each drawn as pdftoppm draws it.
TEST(TextPixels, FontsWrittenInPlaceInTheFontTableMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string sans = vd::test::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  if (sans.empty()) GTEST_SKIP() << "Liberation fonts are not installed";
  const std::string embedded = "<< /Type /Font /Subtype /TrueType /BaseFont /Embedded " + EvenWidths(600) +
                               " /Encoding /WinAnsiEncoding /FontDescriptor << /Type /FontDescriptor /FontName "
                               "/Embedded /Flags 32 /FontFile2 5 0 R >> >>";
  std::vector<std::string> more = {vd::test::PdfStream("/Length1 " + std::to_string(sans.size()), sans)};
  for (const std::string& procedure : Shapes3Procedures()) more.push_back(procedure);
  const std::string content =
      "BT /F1 18 Tf 20 160 Td (Helvetica in place) Tj ET\n"
      "BT /F2 20 Tf 20 110 Td (Embedded minimum) Tj ET\n"
      "1 0 0 rg BT /F3 30 Tf 20 40 Td (abcdab) Tj ET\n";
  const std::string pdf =
      TextPageFontsInPlace(content, {Std14("Helvetica"), embedded, Shapes3Font(6)}, 300, 200, more);
  for (const int dpi : {72, 150}) ExpectClose(CompareWithPdftoppm(pdf, "fonts-in-place", 300, 200, dpi), "fonts-in-place");
}

// A simple font's /Widths from FirstChar on, eight glyphs of width 1200
// (twice Courier's own): the glyphs stand where pdftoppm sets them, also
// when FirstChar is negative and the array starts below code 0.
TEST(TextPixels, WidthsFromANegativeFirstCharSpaceTheGlyphsAsPdftoppmDoes) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  for (const int first : {-2, -100, 0, 77}) {
    SCOPED_TRACE(first);
    std::string widths = "/FirstChar " + std::to_string(first) + " /LastChar 127 /Widths [";
    for (int c = first; c <= 127; ++c) widths += "1200 ";
    widths += "]";
    const std::string pdf =
        TextPage("BT /F1 12 Tf 8 12 Td (MMMMMMMM) Tj ET", {Std14("Courier", "/Encoding /WinAnsiEncoding " + widths)},
                 160, 40);
    const std::string name = "widths-from-" + std::to_string(first);
    const auto file = vd::test::TestFolder() / (name + ".pdf");
    vd::test::WriteFile(file.string(), pdf);
    const std::optional<OursAndReference> both = DrawWithPdftoppm(file, name, 160, 40, 72);
    ASSERT_TRUE(both);
    const auto ours = InkColumns(both->ours), ref = InkColumns(both->ref);
    // Eight advances of 14.4 points: the last glyph ends past x = 110.
    EXPECT_GT(ref.second, 110);
    EXPECT_NEAR(ours.first, ref.first, 2);
    EXPECT_NEAR(ours.second, ref.second, 2);
  }
}

TEST(TextPixels, Type3GlyphsDrawnOnceAsMasksMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string content =
      "1 0 0 rg BT /F1 30 Tf 20 240 Td (abcdab) Tj ET\n"
      "0 0.5 0 rg BT /F1 18 Tf 150 Tz 20 200 Td (cabbad) Tj ET\n"
      "0 0 1 rg BT /F1 24 Tf 0.866 0.5 -0.5 0.866 60 60 Tm (abcab) Tj ET\n"
      "BT /F1 24 Tf -1 0 0 1 380 40 Tm (acab) Tj ET\n";
  const std::string pdf = TextPage(content, {Shapes3Font(6)}, 400, 300, Shapes3Procedures());
  for (const int dpi : {72, 150}) ExpectClose(CompareWithPdftoppm(pdf, "type3masks", 400, 300, dpi), "type3masks");
}

TEST(TextPixels, AType3GlyphThatDeclaresItsBoxIsPaintedInTheTextsColour) {
  // "a" declares its box and sets red: a shape, blue like the text, drawn
  // small (kept as a mask) and large (drawn by its procedure); "d"
  // declares none and keeps its own colour.
  const std::string font =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 6 0 R /d 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /a 100 /d] >> "
      "/FirstChar 97 /LastChar 100 /Widths [1000 0 0 1000] /Resources << >> >>";
  const std::vector<std::string> procedures = {
      vd::test::PdfStream("", "1000 0 0 0 800 800 d1 1 0 0 rg 0 0 800 800 re f"),
      vd::test::PdfStream("", "1000 0 d0 1 0 0 rg 0 0 800 800 re f")};
  const std::string pdf =
      TextPage("0 0 1 rg BT /F1 40 Tf 10 1800 Td (ad) Tj ET BT /F1 1500 Tf 10 10 Td (a) Tj ET", {font}, 2000, 2000,
               procedures);
  testing::OpenedTestPage opened((vd::test::TestFolder() / "type3shape.pdf").string(), pdf);
  ASSERT_TRUE(opened.ok());
  const Raster r = DrawOurs(opened, 2000, 2000, 9);
  // At 9 dpi a pixel is 8 points; y counts down from the top.
  EXPECT_EQ(r.At(3, 23), 0x0000FFu);    // the small a
  EXPECT_EQ(r.At(8, 23), 0xFF0000u);    // the d
  EXPECT_EQ(r.At(80, 170), 0x0000FFu);  // the large a
}

TEST(TextPixels, FormsInsideAType3GlyphThatDeclaresItsBoxTakeTheTextsColourToo) {
  // "a" declares its box and draws a form (red, left half) that draws a
  // form of its own (green, right half): both are parts of the shape, blue
  // like the text, whether the glyph is kept as a mask (small) or drawn by
  // its procedure (over the mask bound).
  const std::string font =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
      "/Widths [1000] /Resources << /XObject << /Fm 7 0 R >> >> >>";
  const std::vector<std::string> objects = {
      vd::test::PdfStream("", "1000 0 0 0 800 800 d1 /Fm Do"),
      vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Resources << /XObject << /Fn 8 0 R "
                          ">> >>",
                          "1 0 0 rg 0 0 400 800 re f /Fn Do"),
      vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000]", "0 1 0 rg 400 0 400 800 re f")};
  const std::string pdf =
      TextPage("0 0 1 rg BT /F1 40 Tf 10 1340 Td (a) Tj ET BT /F1 1500 Tf 10 10 Td (a) Tj ET", {font}, 1400, 1400,
               objects);
  testing::OpenedTestPage opened((vd::test::TestFolder() / "type3forms.pdf").string(), pdf);
  ASSERT_TRUE(opened.ok());
  const Raster r = DrawOurs(opened, 1400, 1400, 72);
  // A pixel a point; y counts down from the top.
  EXPECT_EQ(r.At(15, 40), 0x0000FFu);   // the small a, left half
  EXPECT_EQ(r.At(35, 40), 0x0000FFu);   // and right half
  EXPECT_EQ(r.At(300, 900), 0x0000FFu); // the large a, left half
  EXPECT_EQ(r.At(900, 900), 0x0000FFu); // and right half
}

TEST(TextPlacement, AType3GlyphProcedureRunsOncePerGlyphAndSize) {
  // Memory contexts are made only for the masks: one per glyph with a box
  // and size; the d0 glyph is drawn by its procedure each time.
  const std::string content = "BT /F1 30 Tf 20 240 Td (abcabcabc) Tj (cba) Tj ET BT /F1 20 Tf 20 100 Td (aab) Tj ET "
                              "1 0 0 rg BT /F1 30 Tf 20 40 Td (dada) Tj ET";
  const std::string pdf = TextPage(content, {Shapes3Font(6)}, 400, 300, Shapes3Procedures());
  testing::OpenedTestPage opened((vd::test::TestFolder() / "type3once.pdf").string(), pdf);
  ASSERT_TRUE(opened.ok());
  auto log = std::make_shared<testing::RenderLog>();
  testing::RecordingDc dc(log);
  // A point a pixel.
  dc.SetMapMode(kPdfMmAnisotropic);
  dc.SetWindowExtEx(8000, 6000, nullptr);
  dc.SetViewportExtEx(400, 300, nullptr);
  PdfRenderPainter paint;
  PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr);
  size_t memoryDcs = 0, masksPainted = 0;
  for (const std::string& line : log->lines) {
    memoryDcs += line == "CreateCompatibleDC" ? 1 : 0;
    // Masks are copied from their own size.
    if (line.starts_with("StretchBlt ")) {
      std::istringstream in(line.substr(11));
      int x = 0, y = 0, w = 0, h = 0;
      std::string from, size;
      in >> x >> y >> w >> h >> from >> size;
      EXPECT_EQ(size, std::to_string(w) + "x" + std::to_string(h)) << line;
      ++masksPainted;
    }
  }
  // a, b, c at 30 points, a and b at 20 points.
  EXPECT_EQ(memoryDcs, 5u);
  EXPECT_EQ(masksPainted, 12u + 3u + 2u);
}

// A Type 0 font of the Japanese collection without a program.
std::string JapaneseFont(const std::string& base, const std::string& cmap, const std::string& descendant) {
  return "<< /Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /" + cmap + " /DescendantFonts [" +
         descendant + "] >>";
}

// pdftoppm draws every font of the Japanese collection it lacks with one
// Gothic face, where HeiseiMin-W3 is drawn here with IPAMincho as the
// aliases say; the pages compared use HeiseiKakuGo-W5 (IPAGothic in both).
// Japanese text in the Heisei fonts through Shift-JIS and UCS-2 CMaps,
// across and down.
std::string JapanesePage() {
  const std::string cid = [](const std::string& base) {
    return "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /" + base +
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 /FontDescriptor << "
           "/Type /FontDescriptor /FontName /" + base +
           " /Flags 6 /FontBBox [0 -141 1000 859] /ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 709 "
           "/StemV 69 >> >>";
  }("HeiseiMin-W3");
  const std::string gothic = [](std::string c) {
    for (size_t at; (at = c.find("HeiseiMin-W3")) != std::string::npos;) c.replace(at, 12, "HeiseiKakuGo-W5");
    return c;
  }(cid);
  // "Nihongo no moji" in Shift-JIS and in UCS-2, across and down.
  const std::string content =
      "BT /F1 28 Tf 20 240 Td <93fa967b8cea82cc95b68e9a> Tj ET\n"
      "BT /F2 28 Tf 20 190 Td <65e5672c8a9e306e65875b57> Tj ET\n"
      "BT /F3 24 Tf 300 280 Td <93fa967b8cea82cc95b68e9a> Tj ET\n"
      "BT /F4 24 Tf 360 280 Td <65e5672c8a9e306e65875b57> Tj ET\n";
  return TextPage(content,
               {JapaneseFont("HeiseiKakuGo-W5", "90ms-RKSJ-H", gothic), JapaneseFont("HeiseiKakuGo-W5", "UniJIS-UCS2-H", gothic),
                JapaneseFont("HeiseiKakuGo-W5", "90ms-RKSJ-V", gothic), JapaneseFont("HeiseiKakuGo-W5", "UniJIS-UCS2-V", gothic)},
               400, 300);
}

TEST(TextPixels, JapaneseCMapsWithTheHeiseiFontsMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string pdf = JapanesePage();
  for (const int dpi : {72, 150}) ExpectClose(CompareWithPdftoppm(pdf, "japanese", 400, 300, dpi), "japanese");
}

// The fonts a form gives its fields are made in memory and named by a
// form drawn on the page; the file saved incrementally (and in full) holds
// them: the tools read it cleanly, and the page opened again draws their
// text as pdftoppm does.
TEST(TextPixels, FontsMadeInMemoryAreWrittenByBothSavesAndDrawnAfterReopening) {
  if (!vd::test::HaveTool("pdftoppm") || !vd::test::HaveTool("qpdf")) GTEST_SKIP() << "pdftoppm or qpdf is not installed";
  const std::string formText = "BT /Helv 24 Tf 20 150 Td (Form fonts) Tj ET\n"
                               "BT /ZaDb 24 Tf 20 100 Td (4 5 6) Tj ET\n"
                               "BT /HeiGo 28 Tf 20 40 Td <65e5672c8a9e> Tj ET\n";
  const std::string formDict = "<< /Type /XObject /Subtype /Form /BBox [0 0 300 200]";
  for (const int32_t flags : {kPdfSaveIncremental, kPdfSaveFull}) {
    const std::string name = flags == kPdfSaveFull ? "memfonts-full" : "memfonts-incremental";
    SCOPED_TRACE(name);
    const auto path = vd::test::TestFolder() / (name + ".pdf");
    vd::test::WriteFile(path.string(),
                        vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << "
                                               "/XObject << /Fm 5 0 R >> >> /Contents 4 0 R >>",
                                               vd::test::PdfStream("", "/Fm Do"),
                                               vd::test::PdfStream(formDict.substr(3), "")}));
    {
      PdfDocumentOwner doc;
      ASSERT_EQ(savetest::Open(path, "", doc.get()), 0);
      std::unique_lock<std::mutex> hold(doc->lock);  // the form engine's hold while it edits
      PdfResourceStore store;
      std::string fonts;
      const std::pair<const char*, PdfSharedResource*> made[] = {
          {"/Helv", PdfFontAddStandard(doc.get(), &store, nullptr, "/Helvetica", "/Helv")},
          {"/ZaDb", PdfFontAddStandard(doc.get(), &store, nullptr, "/ZapfDingbats", "/ZaDb")},
          {"/HeiGo", PdfFontAddJapaneseCID(doc.get(), &store, nullptr, "/HeiseiKakuGo-W5", "/HeiGo")}};
      for (const auto& [resource, font] : made) {
        ASSERT_NE(font, nullptr) << resource;
        fonts += std::string(resource) + " " + std::to_string(font->ref.number) + " 0 R ";
      }
      // The form now draws its text with them.
      PdfDocPutObject(doc.get(), 5, formDict + " /Resources << /Font << " + fonts + ">> >> >>", true,
                      std::vector<uint8_t>(formText.begin(), formText.end()));
      hold.unlock();
      ASSERT_EQ(PdfDocSave(doc.get(), path.string(), flags), 0);
    }
    savetest::ExpectQpdfClean(path);
    const std::string list = savetest::ToolOutput({"pdffonts", path.string()});
    for (const char* font : {"Helvetica ", "ZapfDingbats ", "HeiseiKakuGo-W5-UniJIS-UCS2-H "}) {
      EXPECT_NE(list.find(font), std::string::npos) << list;
    }
    for (const int dpi : {72, 150}) ExpectClose(CompareFileWithPdftoppm(path, name, 300, 200, dpi), name);
  }
}

// Punctuation, brackets, the long vowel mark and the ellipsis have
// vertical forms in the substituted Gothic face; down the page they are
// drawn with them, as pdftoppm draws them.
std::string VerticalFormsPage() {
  // Down: a bracket, "nihon", the long vowel mark, a full stop, a bracket,
  // a comma, parentheses and an ellipsis; across the same for contrast.
  const std::string text = "<300c65e5672c30fc3002300d3001ff08ff092026>";
  const std::string content = "BT /F1 24 Tf 40 380 Td " + text + " Tj ET\nBT /F2 24 Tf 100 30 Td " + text + " Tj ET\n";
  return TextPage(content,
                                   {JapaneseFont("HeiseiKakuGo-W5", "UniJIS-UCS2-V", kKakuGoCid),
                                    JapaneseFont("HeiseiKakuGo-W5", "UniJIS-UCS2-H", kKakuGoCid)},
                                   400, 400);
}

TEST(TextPixels, VerticalFormsOfSubstitutedFontsMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string pdf = VerticalFormsPage();
  for (const int dpi : {72, 150}) ExpectClose(CompareWithPdftoppm(pdf, "vertforms", 400, 400, dpi), "vertforms");
}

TEST(TextPixels, JapaneseTextAcrossAndDownInTheOldTransformModeMatchesPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  PdfScopedTransformMode oldMode(2);
  const std::string japanese = JapanesePage(), forms = VerticalFormsPage();
  for (const int dpi : {72, 150}) {
    ExpectClose(CompareWithPdftoppm(japanese, "old-japanese", 400, 300, dpi), "old-japanese");
    ExpectClose(CompareWithPdftoppm(forms, "old-vertforms", 400, 400, dpi), "old-vertforms");
  }
}

// The ink of one glyph cell: how much and its centre, in device pixels.
struct CellInk {
  size_t count = 0;
  double x = 0, y = 0;
};

// The ink of r inside the page rectangle [x0, x1] x [y0, y1] (points, y up).
CellInk InkOf(const Raster& r, int dpi, double x0, double x1, double y0, double y1, double pageHeight) {
  CellInk c;
  const double k = dpi / 72.0;
  for (int y = std::max(0, static_cast<int>((pageHeight - y1) * k)); y < std::min(r.h, static_cast<int>((pageHeight - y0) * k)); ++y) {
    for (int x = std::max(0, static_cast<int>(x0 * k)); x < std::min(r.w, static_cast<int>(x1 * k)); ++x) {
      if (!Ink(r.At(x, y))) continue;
      ++c.count;
      c.x += x;
      c.y += y;
    }
  }
  if (c.count != 0) c.x /= static_cast<double>(c.count), c.y /= static_cast<double>(c.count);
  return c;
}

TEST(TextPixels, SkewedAndMirroredVerticalLinesInTheOldTransformModeSetEachFormWherePdftoppmDoes) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // Glyph bitmaps of vertical lines no font can show: the vertical forms
  // (brackets, the long vowel mark, the full stop and comma set in the
  // corner, parentheses, the ellipsis, arrows, box drawing) stand in their
  // cells where pdftoppm sets them: each cell's ink centre within a pixel
  // and a half, its ink within a fifth.
  PdfScopedTransformMode oldMode(2);
  const std::string text = "<300c65e5672c30fc3002300d3001ff08ff09202621922500>";
  constexpr int kGlyphs = 12;
  constexpr double kSize = 24, kPageHeight = 400;
  struct Line {
    const char* matrix;
    double left, right;  // the line's cells across
    double top;          // the first cell's top edge; each next cell kSize below (above when upside down)
    bool upward;
  };
  const Line lines[] = {{"1 0 0.2 1 120 370", 40, 140, 370, false},
                        {"-1 0 0 1 250 370", 220, 280, 370, false},
                        {"1 0 0 -1 350 30", 320, 380, 30 + kSize, true}};
  std::string content;
  for (const Line& l : lines) content += std::string("BT /F1 24 Tf ") + l.matrix + " Tm " + text + " Tj ET\n";
  const std::string pdf = TextPage(content, {JapaneseFont("HeiseiKakuGo-W5", "UniJIS-UCS2-V", kKakuGoCid)}, 400, 400);
  const auto file = vd::test::TestFolder() / "old-vert-turned.pdf";
  vd::test::WriteFile(file.string(), pdf);
  testing::OpenedTestPage opened(file.string(), pdf);
  ASSERT_TRUE(opened.ok());
  constexpr int kDpi = 150;
  const auto out = vd::test::TestFolder() / "old-vert-turned";
  ASSERT_TRUE(vd::test::RunToolChecked({"pdftoppm", "-aa", "no", "-aaVector", "no", "-r", std::to_string(kDpi),
                                        "-singlefile", file.string(), out.string()}));
  const Raster ref = ReadPpm(vd::test::ReadFile(out.string() + ".ppm"));
  const Raster ours = DrawOurs(opened, 400, kPageHeight, kDpi);
  for (const Line& l : lines) {
    for (int i = 0; i < kGlyphs; ++i) {
      const double top = l.upward ? l.top + kSize * i : l.top - kSize * i;
      const CellInk a = InkOf(ref, kDpi, l.left, l.right, top - kSize, top, kPageHeight);
      const CellInk b = InkOf(ours, kDpi, l.left, l.right, top - kSize, top, kPageHeight);
      ASSERT_GT(a.count, 0u) << l.matrix << " glyph " << i << ": pdftoppm drew nothing there";
      EXPECT_NEAR(static_cast<double>(b.count), static_cast<double>(a.count), a.count / 5.0) << l.matrix << " glyph " << i;
      EXPECT_NEAR(b.x, a.x, 1.5) << l.matrix << " glyph " << i;
      EXPECT_NEAR(b.y, a.y, 1.5) << l.matrix << " glyph " << i;
    }
  }
}

// A page of 300 x h points whose text is in Helvetica-Bold (/F1), with
// more resource entries and the objects they name (6 on) after its content.
std::string PaintedTextPage(const std::string& content, int h, const std::string& resources,
                            const std::vector<std::string>& more) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 " + std::to_string(h) + "] /Resources << /Font << /F1 4 0 R >> " +
          resources + " >> /Contents 5 0 R >>",
      Std14("Helvetica-Bold"),
      vd::test::PdfStream("", content),
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return vd::test::MakePdfFile(objects);
}

// Our drawings of page and of same (the page drawn otherwise) must be the
// same pixels; then page against pdftoppm's, or nothing without pdftoppm.
std::optional<Comparison> SameAsAndLikePdftoppm(const std::string& name, const std::string& page,
                                                const std::string& same, double w, double h, int dpi) {
  testing::OpenedTestPage a((vd::test::TestFolder() / (name + ".pdf")).string(), page);
  testing::OpenedTestPage b((vd::test::TestFolder() / (name + "-same.pdf")).string(), same);
  EXPECT_TRUE(a.ok() && b.ok());
  if (!a.ok() || !b.ok()) return std::nullopt;
  EXPECT_EQ(DrawOurs(a, w, h, dpi).rgb, DrawOurs(b, w, h, dpi).rgb);
  if (!vd::test::HaveTool("pdftoppm")) return std::nullopt;
  return CompareWithPdftoppm(page, name + "-ref", w, h, dpi);
}

TEST(TextPixels, TextFilledWithATilingPatternShowsTheTileInsideTheGlyphs) {
  // A checker cell of 8 points. Text filled with it must paint exactly what
  // the same glyphs as a clip (Tr 7) let a pattern-filled page show; its ink
  // covers what pdftoppm's does (the tiles' phase is the path fills' own).
  const std::string cell = "0 0 1 rg 0 0 4 4 re 4 4 4 4 re f 1 0 0 rg 4 0 4 4 re 0 4 4 4 re f";
  const auto page = [&](const std::string& content) {
    return PaintedTextPage(content, 120, "/Pattern << /P1 6 0 R >>",
                           {vd::test::PdfStream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 "
                                                "8 8] /XStep 8 /YStep 8 /Resources << >>",
                                                cell)});
  };
  const auto c = SameAsAndLikePdftoppm("pattern", page("/Pattern cs /P1 scn BT /F1 72 Tf 10 30 Td (Tiles) Tj ET"),
                                       page("BT /F1 72 Tf 7 Tr 10 30 Td (Tiles) Tj ET /Pattern cs /P1 scn 0 0 300 120 re f"),
                                       300, 120, 150);
  if (!c) GTEST_SKIP() << "pdftoppm is not installed";
  EXPECT_GT(c->refInk, 1000u);
  EXPECT_NEAR(static_cast<double>(c->oursInk), static_cast<double>(c->refInk), c->refInk * 0.05);
}

TEST(TextPixels, TextFilledWithAShadingPatternShowsTheShadingInsideTheGlyphs) {
  // An axial shading from red to blue as the fill of large glyphs: the
  // same pixels as the glyphs as a clip (Tr 7) over a page-wide fill with
  // the pattern, and the gradient where pdftoppm draws it.
  const auto page = [&](const std::string& content) {
    return PaintedTextPage(
        content, 120, "/Pattern << /P1 6 0 R >>",
        {"<< /Type /Pattern /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 0]"
         " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >> >>"});
  };
  const auto c = SameAsAndLikePdftoppm("shade-text", page("/Pattern cs /P1 scn BT /F1 72 Tf 10 30 Td (Shade) Tj ET"),
                                       page("BT /F1 72 Tf 7 Tr 10 30 Td (Shade) Tj ET /Pattern cs /P1 scn 0 0 300 120 re f"),
                                       300, 120, 150);
  if (!c) GTEST_SKIP() << "pdftoppm is not installed";
  EXPECT_GT(c->refInk, 1000u);
  // The glyphs clip the shading without grey edges, pdftoppm's have them.
  EXPECT_NEAR(static_cast<double>(c->oursInk), static_cast<double>(c->refInk), c->refInk * 0.1);
  EXPECT_LT(c->Share(), 0.05) << c->differing << " of " << c->inked << " inked pixels differ";
}

TEST(TextPixels, PatternsImagesAndShadingsInsideATextObjectLeaveItsTextDrawn) {
  // MetaPost (mpattern) chooses the pattern of pattern-filled text between
  // BT and ET, and sets a plain colour for the text after it in the same
  // text object. Each page must look as the same drawing with the pattern,
  // image or shading outside the text object does, and as pdftoppm draws it.
  const auto page = [&](const std::string& content) {
    return PaintedTextPage(
        content, 140,
        "/Pattern << /P1 6 0 R /P2 << /PatternType 2 /Shading 7 0 R >> >> /XObject << /Im1 8 0 R >> "
        "/Shading << /Sh1 9 0 R >>",
        {vd::test::PdfStream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] /XStep 8 "
                             "/YStep 8 /Matrix [0.707 -0.707 0.707 0.707 0 0] /Resources << >>",
                             "0 0 1 rg 0 0 4 4 re 4 4 4 4 re f 1 0 0 rg 4 0 4 4 re 0 4 4 4 re f"),
         "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 0] /Function << /FunctionType 2 /Domain [0 1]"
         " /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >>",
         vd::test::PdfStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                             "/BitsPerComponent 8 /Filter /ASCIIHexDecode",
                             "FF0000 00A000 0000FF 000000>"),
         "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [250 40 0 250 40 25] /Function << /FunctionType 2"
         " /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> /Extend [false false] >>"});
  };
  const std::string tiles = "BT /F1 60 Tf 10 75 Td (Tiles) Tj ET";
  const std::string after = "BT /F1 60 Tf 10 15 Td (after) Tj ET";
  // Without q and Q round them, which would restore the context as it was.
  // The image fills the unit square at the page's corner, the shading a
  // disc right of the text.
  const std::string image = "/Im1 Do";
  const std::string shade = "/Sh1 sh";
  struct Case {
    const char* what;
    std::string inside, outside;
  };
  const Case cases[] = {
      {"tiling pattern", "BT /F1 60 Tf 10 75 Td /Pattern cs /P1 scn (Tiles) Tj 0 g 0 -60 Td (after) Tj ET",
       "q /Pattern cs /P1 scn " + tiles + " Q " + after},
      {"shading pattern", "BT /F1 60 Tf 10 75 Td /Pattern cs /P2 scn (Tiles) Tj 0 g 0 -60 Td (after) Tj ET",
       "q /Pattern cs /P2 scn " + tiles + " Q " + after},
      {"image", "BT /F1 60 Tf 10 75 Td (Tiles) Tj " + image + " 0 -60 Td (after) Tj ET", tiles + " " + image + " " + after},
      {"shading", "BT /F1 60 Tf 10 75 Td (Tiles) Tj " + shade + " 0 -60 Td (after) Tj ET", tiles + " " + shade + " " + after},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cmp = SameAsAndLikePdftoppm(std::string("in-text-") + c.what, page(c.inside), page(c.outside), 300, 140, 100);
    if (!cmp) continue;
    EXPECT_GT(cmp->refInk, 3000u);
    EXPECT_NEAR(static_cast<double>(cmp->oursInk), static_cast<double>(cmp->refInk), cmp->refInk * 0.1);
  }
}

// ---- glyph placement, as the recording context sees it ------------------------------

// Records what ExtTextOut is asked and the transform it is asked under.
class TextRecordingDc : public testing::RecordingDc {
 public:
  using RecordingDc::RecordingDc;
  struct Shown {
    PdfMatrix world;
    int32_t x = 0, y = 0;
    std::u16string text;  // the bytes one to a unit, for ExtTextOutA
    std::vector<int32_t> dx;
    bool bytes = false;
  };
  uint32_t CreateFontIndirect(const PdfLogFont& font) override {
    fonts.push_back(font);
    return 0x9000 + static_cast<uint32_t>(fonts.size());
  }
  bool ExtTextOut(int32_t x, int32_t y, uint32_t, std::u16string_view text, std::span<const int32_t> dx) override {
    shown.push_back({state_.world, x, y, std::u16string(text), std::vector<int32_t>(dx.begin(), dx.end())});
    return true;
  }
  bool ExtTextOutA(int32_t x, int32_t y, uint32_t, std::string_view bytes, std::span<const int32_t> dx) override {
    std::u16string units;
    for (const char b : bytes) units.push_back(static_cast<uint8_t>(b));
    shown.push_back({state_.world, x, y, units, std::vector<int32_t>(dx.begin(), dx.end()), true});
    return true;
  }
  // With glyphBitmaps every glyph renders as a row of 8 inked pixels; what is
  // painted from bitmaps is kept (box size and rows).
  bool GetGlyphBitmap(char16_t value, uint32_t, const std::array<double, 4>&, PdfGlyphBitmap* out) override {
    if (!glyphBitmaps) return false;
    bitmapsOf.push_back(value);
    *out = PdfGlyphBitmap{8, 1, 0, 1, {0xFF, 0, 0, 0}};
    return true;
  }
  struct Painted {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bits;
  };
  int StretchDIBits(int32_t, int32_t, int32_t w, int32_t h, int32_t, int32_t, int32_t, int32_t,
                    std::span<const uint8_t> bits, const PdfDib&, uint32_t) override {
    painted.push_back({w, h, std::vector<uint8_t>(bits.begin(), bits.end())});
    return h;
  }
  std::vector<Shown> shown;
  std::vector<PdfLogFont> fonts;
  bool glyphBitmaps = false;
  std::u16string bitmapsOf;
  std::vector<Painted> painted;
};

// Every glyph origin the recorded calls give, in points of the default
// space (y up).
std::vector<std::pair<double, double>> GlyphOrigins(const TextRecordingDc& dc, double pageHeight) {
  std::vector<std::pair<double, double>> out;
  for (const auto& s : dc.shown) {
    double x = s.x;
    for (size_t i = 0; i < s.text.size(); ++i) {
      const PdfMatrix& w = s.world;
      const double lx = x * w.a + s.y * w.c + w.e, ly = x * w.b + s.y * w.d + w.f;
      out.emplace_back(lx / 20, pageHeight - ly / 20);
      if (i < s.dx.size()) x += s.dx[i];
    }
  }
  return out;
}

struct RecordedText {
  std::shared_ptr<testing::RenderLog> log = std::make_shared<testing::RenderLog>();
  TextRecordingDc dc{log};
  void Draw(const std::string& pdf, const std::string& name) {
    testing::OpenedTestPage opened((vd::test::TestFolder() / (name + ".pdf")).string(), pdf);
    ASSERT_TRUE(opened.ok());
    log->on = false;
    PdfRenderPainter paint;
    PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr);
  }
};

TEST(TextPlacement, IntegerAdvancesCarryTheirRounding) {
  // A device advance of 10.4 logical units a glyph: 10, 10, 11, 10.
  RecordedText r;
  r.Draw(TextPage("BT /F1 1 Tf (AAAA) Tj ET", {Std14("Helvetica", "/Encoding /WinAnsiEncoding " + EvenWidths(520))}),
         "carry");
  ASSERT_EQ(r.dc.shown.size(), 1u);
  EXPECT_EQ(r.dc.shown[0].dx, (std::vector<int32_t>{10, 10, 11, 10}));
}

TEST(TextPlacement, GlyphOriginsFollowThePdfArithmetic) {
  // Widths 500, size 12, Tz 150, Tc 1, Tw 5, a TJ kerning of -500 after A,
  // then a Tj that goes on where the TJ ended, then a ' on the next line.
  RecordedText r;
  r.Draw(TextPage("BT /F1 12 Tf 14 TL 1 0 0 1 10 100 Tm 150 Tz 1 Tc 5 Tw [(A) -500 (B C)] TJ (D) Tj (E) ' ET",
                  {Std14("Helvetica", "/Encoding /WinAnsiEncoding " + EvenWidths(500))}),
         "origins");
  const auto origins = GlyphOrigins(r.dc, 200);
  // A at 0; A advances ((500 + 500) / 1000 * 12 + 1) * 1.5 = 19.5; B and C
  // (6 + 1) * 1.5 = 10.5; the space (6 + 1 + 5) * 1.5 = 18.
  const std::vector<std::pair<double, double>> expected = {
      {10, 100}, {29.5, 100}, {40, 100}, {58, 100}, {68.5, 100}, {10, 86}};
  ASSERT_EQ(origins.size(), expected.size());
  // One device pixel at 72 dpi is a point.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(origins[i].first, expected[i].first, 0.1) << i;
    EXPECT_NEAR(origins[i].second, expected[i].second, 0.1) << i;
  }
}

TEST(TextPlacement, TrueTypeFontsWithoutAnEncodingGiveTheContextTheirBytes) {
  // "A", a tab, a quote, a dagger and e-acute: a substituted TrueType font without an
  // encoding hands its codes over as bytes (tabs as spaces), one call a run,
  // or one a byte in the old transform mode; with an encoding, and for a
  // Type 1 font (its built-in encoding reads 0x27 as a right quote, 0xE9
  // as O slash and has no 0x86), characters.
  struct Case {
    const char* name;
    std::string font;
    int16_t mode;
    bool bytes;
    std::u16string text;
  };
  const std::string arial = "<< /Type /Font /Subtype /TrueType /BaseFont /Arial ";
  const Case cases[] = {
      {"bytes", arial + ">>", 1, true, u"A '\u0086\u00E9"},
      {"bytes-old", arial + ">>", 2, true, u"A '\u0086\u00E9"},
      {"winansi", arial + "/Encoding /WinAnsiEncoding >>", 1, false, u"A '\u2020\u00E9"},
      {"winansi-old", arial + "/Encoding /WinAnsiEncoding >>", 2, false, u"A '\u2020\u00E9"},
      {"type1", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", 1, false, u"A \u2019\u0086\u00D8"},
  };
  for (const Case& c : cases) {
    PdfScopedTransformMode mode(c.mode);
    RecordedText r;
    r.Draw(TextPage("BT /F1 12 Tf 10 100 Td <41092786e9> Tj ET", {c.font}), c.name);
    std::u16string shown;
    for (const auto& s : r.dc.shown) {
      shown += s.text;
      EXPECT_EQ(s.bytes, c.bytes) << c.name;
    }
    EXPECT_EQ(shown, c.text) << c.name;
    EXPECT_EQ(r.dc.shown.size(), c.mode == 2 ? 5u : 1u) << c.name;
  }
}

// A Type 0 font of HeiseiKakuGo-W5 whose /Encoding is object 6, a CMap
// stream: ASCII as one-byte codes onto the collection's proportional
// Latin CIDs, two-byte codes through 90ms-RKSJ-H below it.
std::string EmbeddedCMapFont(const std::string& cidFont) {
  return "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding 6 0 R /DescendantFonts [" + cidFont +
         "] >>";
}
std::string EmbeddedCMapStream(const std::string& wmode) {
  return vd::test::PdfStream(
      "/Type /CMap /CMapName /Mixed /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> " + wmode,
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /90ms-RKSJ-H usecmap " + wmode + " def\n"
      "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
      "1 begincidrange <20> <7E> 1 endcidrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end");
}

TEST(TextPlacement, AnEmbeddedCMapCutsCodesOfMixedLengthsAndMapsThemToCids) {
  RecordedText r;
  // "AB", then the two-byte "nihon", then "C".
  r.Draw(TextPage("BT /F1 12 Tf 10 100 Td <414293fa967b43> Tj ET", {EmbeddedCMapFont(kKakuGoCid)}, 300, 200,
                  {EmbeddedCMapStream("")}),
         "cmapstream");
  std::u16string text;
  std::vector<int32_t> dx;
  for (const auto& s : r.dc.shown) text += s.text, dx.insert(dx.end(), s.dx.begin(), s.dx.end());
  EXPECT_EQ(text, u"AB\u65E5\u672CC");
  // The one-byte codes take the CIDs' proportional widths (667 for A and
  // B), the two-byte ones DW: in 1/20 point at 12 points.
  ASSERT_EQ(dx.size(), 5u);
  EXPECT_NEAR(dx[0], 667 * 12 * 20 / 1000.0, 1);
  EXPECT_NEAR(dx[2], 1000 * 12 * 20 / 1000.0, 1);
}

TEST(TextPixels, EmbeddedCMapsAcrossAndDownMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  for (const std::string wmode : {"", "/WMode 1"}) {
    const std::string content = wmode.empty() ? "BT /F1 28 Tf 20 140 Td <414293fa967b8cea43> Tj ET"
                                              : "BT /F1 28 Tf 150 260 Td <93fa967b8cea> Tj ET";
    const std::string pdf = TextPage(content, {EmbeddedCMapFont(kKakuGoCid)}, 300, 300, {EmbeddedCMapStream(wmode)});
    for (const int dpi : {72, 150}) ExpectClose(CompareWithPdftoppm(pdf, "cmapstream", 300, 300, dpi), "cmapstream " + wmode);
  }
}

// Drawing a page makes its embedded TrueType fonts ready in the
// document's registry; a printer keeps them pinned to the page until its
// pages are unregistered, a screen pins nothing.
TEST(TextPlacement, PrintedPagesKeepTheirEmbeddedFontsUntilTheirPagesAreUnregistered) {
  const auto path = vd::test::TestFolder() / "registry-pages.pdf";
  ASSERT_TRUE(fonttest::MakeCairoFontFile(path, 2));
  PdfDocumentOwner doc;
  ASSERT_EQ(savetest::Open(path, "", doc.get()), 0);
  PdfResInstallReaders(doc.get());
  PdfPageCache pages(doc.get());
  for (const bool printer : {false, true}) {
    SCOPED_TRACE(printer ? "printer" : "screen");
    PdfFontRegistry registry;
    std::vector<int32_t> entries;
    for (int32_t index = 0; index < 2; ++index) {
      const PdfPageContent* content = nullptr;
      ASSERT_EQ(pages.Acquire(index, &content), 0);
      testing::RecordingDc dc(std::make_shared<testing::RenderLog>());
      if (printer) dc.caps.technology = kPdfDtRasPrinter;
      EXPECT_EQ(PdfRenderPage(doc->catalog->pages.items[static_cast<size_t>(index)].get(), content, &dc, nullptr, 100,
                              0, nullptr, &registry),
                0);
      for (const PdfResourceEntry& row : *content->resources->tables[kPdfResFont]) {
        const auto& font = dynamic_cast<const PdfResFontRecord&>(*row.record()).font;
        if (font.subtype != kPdfFontTrueType && font.subtype != kPdfFontType0) continue;
        const int32_t entry = registry.Find(&font);
        EXPECT_GE(entry, 0) << row.name;
        EXPECT_EQ(registry.PinCount(entry), printer ? index + 1 : 0) << row.name;
        entries.push_back(entry);
      }
      ASSERT_EQ(pages.Release(index), 0);
    }
    EXPECT_FALSE(entries.empty());
    EXPECT_EQ(registry.Limit(), 0);
    // The glyph runs activated the fonts and ended their uses; a screen
    // gave them back with its page, a printer keeps them.
    for (const int32_t entry : entries) EXPECT_EQ(registry.UseCount(entry), 0);
    EXPECT_EQ(registry.Registered(), printer ? static_cast<int32_t>(std::set<int32_t>(entries.begin(), entries.end()).size()) : 0);
    // The second page gives its pins back, then every page.
    ASSERT_EQ(PdfFontUnregisterPages(&registry, doc.get(), &pages, 1, 1), 0);
    for (const int32_t entry : entries) EXPECT_EQ(registry.PinCount(entry), printer ? 1 : 0);
    ASSERT_EQ(PdfFontUnregisterPages(&registry, doc.get(), &pages, 0, -1), 0);
    for (const int32_t entry : entries) EXPECT_EQ(registry.PinCount(entry), 0);
    EXPECT_EQ(registry.Registered(), 0);
  }
}

// The logical font of a page's only font, the font given as a dictionary.
PdfLogFont LogFontOf(const std::string& fontDict) {
  testing::OpenedTestPage opened((vd::test::TestFolder() / "logfont.pdf").string(),
                                 TextPage("BT /F1 12 Tf ET", {fontDict}));
  EXPECT_TRUE(opened.ok()) << fontDict;
  if (!opened.ok()) return {};
  for (const PdfResourceEntry& e : *opened.content()->resources->tables[kPdfResFont]) {
    if (const auto* rec = dynamic_cast<const PdfResFontRecord*>(e.shared->record.get())) {
      return PdfRenderFontLogFont(rec->font);
    }
  }
  ADD_FAILURE() << "no font in " << fontDict;
  return {};
}

TEST(TextPlacement, LogicalFontsOfPdfFontNames) {
  struct Case {
    std::string font;
    const char* face;
    int32_t weight;
    uint8_t italic;
    int32_t escapement;
  };
  const Case cases[] = {
      {Std14("Arial,Bold"), "Arial", 700, 0, 0},
      {Std14("Helvetica-BoldOblique"), "Helvetica", 700, 1, 0},
      {Std14("Times-Italic"), "Times", 400, 1, 0},
      {Std14("TimesNewRoman"), "TimesNewRoman", 400, 0, 0},
      {JapaneseFont("MS-Mincho", "90ms-RKSJ-V", "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MS-Mincho >>"),
       "@MSMincho", 400, 0, 2700},  // no family of that name: its dashes go
  };
  for (const Case& c : cases) {
    const PdfLogFont lf = LogFontOf(c.font);
    EXPECT_EQ(std::string(lf.faceName.data()), c.face) << c.font;
    EXPECT_EQ(lf.weight, c.weight) << c.font;
    EXPECT_EQ(lf.italic, c.italic) << c.font;
    EXPECT_EQ(lf.escapement, c.escapement) << c.font;
    EXPECT_EQ(lf.faceName.back(), '\0');
  }
}

// The system language as the locale variables give it, restored after.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* value) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    ::setenv("LC_ALL", value, 1);
  }
  ~ScopedLocale() {
    if (old_) ::setenv("LC_ALL", old_->c_str(), 1);
    else ::unsetenv("LC_ALL");
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(TextJapaneseFaces, TheTableHoldsEveryRowOnceWithinTheNameSize) {
  const auto table = PdfJapaneseFaceTable();
  EXPECT_EQ(table.size(), 314u);
  std::set<std::string_view> names;
  for (const PdfJapaneseFace& row : table) {
    EXPECT_TRUE(names.insert(row.pdfName).second) << row.pdfName;
    EXPECT_LE(row.pdfName.size(), 31u) << row.pdfName;
    EXPECT_FALSE(row.face.empty()) << row.pdfName;
  }
}

TEST(TextJapaneseFaces, PdfNamesMapToTheirFaces) {
  const std::pair<const char*, const char*> cases[] = {
      {"MS-Mincho", "ＭＳ 明朝"},
      {"MS-PMincho", "ＭＳ Ｐ明朝"},
      {"MS-PGothic", "ＭＳ Ｐゴシック"},
      {"MS-UIGothic", "MS UI Gothic"},
      {"AshibiL", "あしびL"},
      {"PKodemariM", "PこでまりM"},
      {"Tkln21DB", "ﾀｶﾗｲﾝ21DB"},
      {"PTkrmnU", "PﾀｶﾛﾏﾝU"},
      {"FGPMaruGothicCa-U", "FGP丸ｺﾞｼｯｸ体Ca-U"},
      {"FGHeiseiMincho-W5", "FG平成明朝体W5"},  // the ending's hyphen is the PDF name's only
      {"FGPHeiseiKakuGothic-W9", "FGP平成角ｺﾞｼｯｸ体W9"},
      {"FGPTakamaru-M", "FGPタカマルM"},
      {"FGsepil", "FG創英ポップイラスト"},
      {"FGTCGIL1", "Ｃ＆Ｇカットコレクション-1"},
      {"HGGothicE", "HGｺﾞｼｯｸE"},
      {"HGPGothicE", "HGPｺﾞｼｯｸE"},
      {"HGSGothicE", "HGSｺﾞｼｯｸE"},
      {"HGSSoeiKakugothicUB", "HGS創英角ｺﾞｼｯｸUB"},
      {"HGMaruGothicMPRO", "HG丸ｺﾞｼｯｸM-PRO"},
      // Rows without the variant, the vertical form and other spellings
      // are not in the table.
      {"FGPsepil", nullptr},
      {"MS-PUIGothic", nullptr},
      {"HGPSeikaishotaiPRO", nullptr},
      {"@MS-Mincho", nullptr},
      {"MS Mincho", nullptr},
      {"ms-mincho", nullptr},
      {"AshibiDB", nullptr},
      {"FGTakamaru-L", nullptr},
  };
  for (const auto& [name, face] : cases) {
    const auto found = PdfFontJapaneseFaceMap(name);
    if (face == nullptr) {
      EXPECT_FALSE(found.has_value()) << name;
    } else {
      EXPECT_EQ(found.value_or("(none)"), face) << name;
    }
  }
}

TEST(TextJapaneseFaces, OnAJapaneseSystemLogicalFontsTakeTheTablesFaces) {
  const auto cid = [](const std::string& base) {
    return JapaneseFont(base, "UniJIS-UCS2-H", "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /" + base + " >>");
  };
  struct Case {
    const char* locale;
    std::string font;
    const char* face;
  };
  const Case cases[] = {
      {"ja_JP.UTF-8", cid("MS-PGothic"), "ＭＳ Ｐゴシック"},
      {"ja_JP.UTF-8", Std14("HGSGothicE,Bold", ""), "HGSｺﾞｼｯｸE"},  // the style suffix cut first
      // A face longer than the logical font holds keeps whole characters.
      {"ja_JP.UTF-8", cid("FGPsemn13"), "FGP創英横太ブリリアン"},
      {"ja_JP.UTF-8", cid("FGUnknown-W3"), "FGUnknownW3"},
      {"ja_JP.UTF-8", JapaneseFont("MS-Mincho", "UniJIS-UCS2-V", "<< /Type /Font /Subtype /CIDFontType0 >>"),
       "@MSMincho"},
      {"en_US.UTF-8", cid("MS-PGothic"), "MSPGothic"},
      {"de_DE.UTF-8", cid("HGSGothicE"), "HGSGothicE"},
  };
  for (const Case& c : cases) {
    ScopedLocale locale(c.locale);
    const PdfLogFont lf = LogFontOf(c.font);
    EXPECT_EQ(std::string(lf.faceName.data()), c.face) << c.locale << " " << c.font;
    EXPECT_EQ(lf.faceName.back(), '\0');
  }
}

// MS-PMincho on a Japanese system is drawn with the face the table gives,
// which the drawing context finds installed as IPAPMincho: the page draws
// as the same text in IPAPMincho by name does (and not in the Gothic face
// a missing family falls back to).
TEST(TextPixels, AJapaneseFontNameDrawsWithTheTablesFace) {
  ScopedLocale locale("ja_JP.UTF-8");
  const auto page = [](const std::string& base) {
    return TextPage("BT /F1 36 Tf 20 80 Td <65e5672c8a9e6587> Tj ET",
                    {JapaneseFont(base, "UniJIS-UCS2-H",
                                  "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /" + base +
                                      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> "
                                      "/DW 1000 >>")});
  };
  const auto draw = [](const std::string& pdf, const std::string& name) {
    testing::OpenedTestPage opened((vd::test::TestFolder() / (name + ".pdf")).string(), pdf);
    EXPECT_TRUE(opened.ok()) << name;
    return opened.ok() ? DrawOurs(opened, 300, 200, 72) : Raster{};
  };
  const Raster mapped = draw(page("MS-PMincho"), "jface-mapped");
  const Raster mincho = draw(page("IPAPMincho"), "jface-mincho");
  const Raster gothic = draw(page("IPAPGothic"), "jface-gothic");
  const Comparison same = Compare(mapped, mincho), other = Compare(gothic, mincho);
  EXPECT_GT(same.refInk, 0u);
  EXPECT_EQ(same.differing, 0u) << same.oursInk << " inked here, " << same.refInk << " in IPAPMincho";
  EXPECT_GT(other.differing, 0u) << "the Gothic and Mincho faces drew alike";
}

// ---- hostile fonts and strings ------------------------------------------------------

// A Type 3 font (object 4) whose glyph "a" draws a square and shows the
// string (a) in the font itself (its own /Resources name it /T3), and
// whose glyph "b" has an undecodable procedure.
std::vector<std::string> SelfShowingType3() {
  return {vd::test::PdfStream("", "0 0 800 800 re f BT /T3 1 Tf (a) Tj ET"),
          vd::test::PdfStream("/Filter /FlateDecode", "not deflate data")};
}
std::string SelfShowingType3Font(int firstExtraObject) {
  return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
         "/CharProcs << /a " + std::to_string(firstExtraObject) + " 0 R /b " +
         std::to_string(firstExtraObject + 1) +
         " 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 "
         "/Widths [1000 1000] /Resources << /Font << /T3 4 0 R >> >> >>";
}

TEST(TextHostile, ASelfShowingType3GlyphIsDrawnOnceAndTheRestGoesOn) {
  // Objects: 4 the font, 5 the content, 6 and 7 the glyph procedures.
  const std::string pdf = TextPage("0 0 1 rg BT /F1 20 Tf 10 10 Td (abab) Tj ET 1 0 0 rg 150 150 20 20 re f",
                                   {SelfShowingType3Font(6)}, 200, 200, SelfShowingType3());
  testing::OpenedTestPage opened((vd::test::TestFolder() / "type3self.pdf").string(), pdf);
  ASSERT_TRUE(opened.ok());
  const Raster r = DrawOurs(opened, 200, 200, 72);
  // Both a's (the blue squares, in the text's fill colour) and the red
  // square after the text are drawn; the b's draw nothing.
  EXPECT_EQ(r.At(15, 185), 0x0000FFu);
  EXPECT_EQ(r.At(55, 185), 0x0000FFu);
  EXPECT_EQ(r.At(35, 185), 0xFFFFFFu);
  EXPECT_EQ(r.At(160, 40), 0xFF0000u);
}

// Where a raster has ink: its bounding box in pixels and how much.
struct InkBox {
  int left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max(), right = -1, bottom = -1;
  size_t count = 0;
};

InkBox InkBoxOf(const Raster& r) {
  InkBox b;
  for (int y = 0; y < r.h; ++y) {
    for (int x = 0; x < r.w; ++x) {
      if (!Ink(r.At(x, y))) continue;
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      ++b.count;
    }
  }
  return b;
}

TEST(TextHostile, BadProgramsHugeSizesAndBrokenStringsDrawWhatPdftoppmDraws) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // Each page is drawn whole (status 0) with its ink where pdftoppm puts
  // it, or none where pdftoppm draws none: the same rows within two pixels
  // and, unless the case says otherwise, the same start and the same width
  // and amount of ink. Where pdftoppm is no guide the case names the page
  // as it should look.
  struct Case {
    const char* name;
    std::string content;
    std::string font;
    std::string shouldLookLike = "";  // a font for the same content; empty: the page itself
    bool sameStart = true;  // false: codes with no glyph come first (advanced by the face's .notdef here, not at all there)
    bool sameFace = true;   // false: the substitute faces differ
  };
  const std::string garbageProgram =
      "<< /Type /Font /Subtype /TrueType /BaseFont /Broken /FirstChar 32 /LastChar 126 /Encoding /WinAnsiEncoding "
      "/FontDescriptor << /Type /FontDescriptor /FontName /Broken /Flags 32 /FontFile2 6 0 R >> >>";
  const Case cases[] = {
      {"garbage program", "BT /F1 20 Tf 10 100 Td (Still shown) Tj ET", garbageProgram, "", true, false},
      {"huge size", "BT /F1 1e30 Tf 10 100 Td (W) Tj (W) Tj ET", Std14("Helvetica")},
      {"huge matrix", "BT /F1 12 Tf 1e20 0 0 1e20 0 0 Tm (W) Tj ET", Std14("Helvetica")},
      {"singular matrix", "BT /F1 12 Tf 0 0 0 0 10 10 Tm (W) Tj 0 Tz (W) Tj ET", Std14("Helvetica")},
      {"odd hex runs", "BT /F1 12 Tf 10 100 Td [<1><1><1><1><1>] TJ <48 65 6C 6c 6F> Tj <4> Tj ET",
       Std14("Helvetica"), "", false, true},
      {"open strings", "BT /F1 12 Tf 10 100 Td [(abc <12 (x\\) -5e300 1e400 ] TJ (\\", Std14("Helvetica")},
      {"no font", "BT 10 100 Td (nothing) Tj [(nothing)] TJ ET", Std14("Helvetica")},
      // A width table that cannot be laid on the codes gives way to the
      // face's widths: the text is set as without one (pdftoppm piles it).
      {"negative FirstChar", "BT /F1 12 Tf 10 100 Td (ABC) Tj ET",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar -200 /LastChar 300 /Widths [500] >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {"long Differences names", "BT /F1 12 Tf 10 100 Td (ABC) Tj ET",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /" + std::string(3000, 'x') +
           " -1 /a 99999999999 /b] >> >>",
       "", false, true},
      {"many glyphs", "BT /F1 0.01 Tf (" + std::string(200000, 'i') + ") Tj ET", Std14("Helvetica")},
  };
  const std::vector<std::string> program = {vd::test::PdfStream("", std::string(300, '\x7f'))};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = TextPage(c.content, {c.font}, 200, 200, program);
    testing::OpenedTestPage opened((vd::test::TestFolder() / "hostile.pdf").string(), pdf);
    ASSERT_TRUE(opened.ok());
    const InkBox ours = InkBoxOf(DrawOurs(opened, 200, 200, 72));
    const auto refPdf = vd::test::TestFolder() / "hostile-ref.pdf";
    vd::test::WriteFile(refPdf.string(),
                        c.shouldLookLike.empty() ? pdf : TextPage(c.content, {c.shouldLookLike}, 200, 200, program));
    const auto refOut = vd::test::TestFolder() / "hostile-ref";
    // Text smoothed with grey as ours is.
    ASSERT_TRUE(vd::test::RunToolChecked({"pdftoppm", "-aa", "yes", "-aaVector", "no", "-r", "72", "-singlefile",
                                          refPdf.string(), refOut.string()}));
    const Raster ref = ReadPpm(vd::test::ReadFile(refOut.string() + ".ppm"));
    ASSERT_FALSE(ref.rgb.empty());
    const InkBox want = InkBoxOf(ref);
    EXPECT_EQ(ours.count == 0, want.count == 0) << ours.count << " inked here, " << want.count << " by pdftoppm";
    if (ours.count == 0 || want.count == 0) continue;
    EXPECT_NEAR(ours.top, want.top, 2);
    EXPECT_NEAR(ours.bottom, want.bottom, 2);
    if (c.sameStart) {
      EXPECT_NEAR(ours.left, want.left, 2);
    }
    if (c.sameFace) {
      EXPECT_NEAR(ours.right - ours.left, want.right - want.left, 2);
      EXPECT_NEAR(static_cast<double>(ours.count), static_cast<double>(want.count),
                  0.35 * static_cast<double>(want.count));
    } else {
      EXPECT_GT(ours.count, 100u);  // the refused program gives way to a substitute face
    }
  }
}

TEST(TextStrings, DecodingFollowsTheStringRules) {
  // A simple font with no glyph at the control codes, one whose own encoding
  // has glyphs at 8 and 11..13 (pdfTeX's fonts hold ff, fi, fl there), and
  // a composite font (every code kept).
  const PdfCodeGlyphs none;
  PdfCodeGlyphs tex;
  for (const int c : {8, 11, 12, 13}) tex.set(static_cast<size_t>(c));
  struct Case {
    const char* token;
    std::string codes;
    const PdfCodeGlyphs* glyphs;
  };
  const Case cases[] = {
      {"(a\\\\\\)b)", "a\\)b", &none},
      {"(\\101\\102)", "AB", &none},
      {"(\\0053)", std::string("\x05") + "3", &none},
      {"(a\nb)", "ab", &none},                     // a raw line feed: no glyph in a simple font
      {"(a\nb)", "a\nb", nullptr},                 // kept for a composite font
      {"(a\\\nb)", "ab", nullptr},                  // a backslash joins lines
      {"(\\n\\t\\q)", "q", &none},
      {"(\\n\\t\\q)", "\n\tq", nullptr},
      {"(a(b)c)", "a(b)c", &none},
      {"<48 65\n6C>", "Hel", &none},
      {"<4>", "\x40", &none},
      {"<zz41>", "A", &none},
      // Escaped codes give their byte; the font's glyphs decide what stays.
      {"(di\\013eren)", "dieren", &none},
      {"(di\\013eren)", "di\x0b" "eren", &tex},
      {"(\\014le \\015ow)", "\x0cle \x0dow", &tex},
      {"(\\f\\b\\t\\n\\r)", "\x0c\x08\x0d", &tex},
      {"(a\rb)", "ab", &none},                     // a raw line end is a line feed
      {"(\x0b" "a)", "\x0b" "a", &tex},            // a raw control byte the font has a glyph for
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PdfTextDecodeString(c.token, c.glyphs), c.codes) << c.token;
  }
  PdfTextCodes a;
  ASSERT_TRUE(PdfTextDecodeArray("[(AB) -250 (C)]", &none, &a));
  EXPECT_EQ(a.codes, "ABC");
  EXPECT_EQ(a.adjust, (std::vector<int32_t>{0, -250, 0}));
  ASSERT_TRUE(PdfTextDecodeArray("[50 (A) 100 200 (B)]", &none, &a));
  EXPECT_EQ(a.leading, 50);
  EXPECT_EQ(a.adjust, (std::vector<int32_t>{200, 0}));
  // Each element is sized by what it decodes to.
  ASSERT_TRUE(PdfTextDecodeArray("[<1><1><1><1><1>]", &none, &a));
  EXPECT_EQ(a.codes, std::string(5, '\x10'));
  EXPECT_FALSE(PdfTextDecodeArray("(x)", &none, &a));
}


// ---- the old transform mode's printer rules, as the recording context sees them ----

struct OldModeCase {
  const char* name;
  bool printer;
  const char* matrix;  // the line's Tm
  bool bitmaps;        // drawn from glyph bitmaps
  int32_t boxWidth;    // of each painted glyph (8 unless made bold)
};

RecordedText DrawOldMode(const OldModeCase& c, const std::string& pdf) {
  PdfScopedTransformMode oldMode(2);
  RecordedText r;
  r.dc.glyphBitmaps = true;
  if (c.printer) r.dc.caps.technology = kPdfDtRasPrinter;
  testing::OpenedTestPage opened((vd::test::TestFolder() / (std::string(c.name) + ".pdf")).string(), pdf);
  EXPECT_TRUE(opened.ok()) << c.name;
  if (!opened.ok()) return r;
  PdfRenderPainter paint;
  PdfRenderPage(opened.page(), opened.content(), &r.dc, &paint, 100, 0, nullptr);
  return r;
}

void ExpectPaintedBoxes(const RecordedText& r, const OldModeCase& c, int32_t glyphs) {
  if (!c.bitmaps) {
    EXPECT_TRUE(r.dc.painted.empty()) << c.name;
    return;
  }
  ASSERT_EQ(r.dc.painted.size(), static_cast<size_t>(glyphs)) << c.name;
  for (const auto& p : r.dc.painted) {
    EXPECT_EQ(p.width, c.boxWidth) << c.name;
    EXPECT_EQ(p.height, c.boxWidth == 8 ? 1 : 3) << c.name;
  }
}

TEST(TextOldMode, FillThenStrokeOnARasterPrinterIsFilledTextMadeBold) {
  // Line width 1: a skewed line's glyph bitmaps get trunc(1 / 0.48 + 1) = 3
  // bold copies each side, as many as the 8-pixel glyph allows (2);
  // upright and mirrored lines a weight-700 font.
  // A hairline still gets one copy each side.
  const OldModeCase cases[] = {
      {"mode2-screen", false, "1 0 0 1 20 100", false, 0},
      {"mode2-printer", true, "1 0 0 1 20 100", false, 0},
      {"mode2-printer-mirrored", true, "-1 0 0 1 200 100", true, 8},
      {"mode2-printer-skewed", true, "1 0 0.5 1 20 100", true, 16},
      {"mode2-printer-skewed-hairline", true, "1 0 0.5 1 20 100", true, 12},
  };
  for (const OldModeCase& c : cases) {
    const std::string width = std::string_view(c.name).ends_with("hairline") ? "0 w " : "1 w ";
    const RecordedText r = DrawOldMode(
        c, TextPage("BT /F1 24 Tf 2 Tr " + width + "1 0 0 RG " + c.matrix + " Tm (AB) Tj ET", {Std14("Helvetica")}));
    const std::string log = r.log->Joined();
    EXPECT_EQ(log.find("StrokeAndFillPath") != std::string::npos, !c.printer) << c.name;
    ASSERT_FALSE(r.dc.fonts.empty()) << c.name;
    const bool skewed = std::string_view(c.name).find("skewed") != std::string_view::npos;
    EXPECT_EQ(r.dc.fonts.back().weight, c.printer && !skewed ? 700 : 400) << c.name;
    ExpectPaintedBoxes(r, c, 2);
  }
}

TEST(TextModes, FillThenStrokeInOneColourIsFilledTextInAWeight700Font) {
  // Colours are alike when they give the same COLORREF, whatever their
  // space; patterns and the old transform mode's screens keep the outlines.
  struct Case {
    const char* name;
    int16_t transformMode;
    bool printer;
    const char* colours;
    bool bold;
  };
  const Case cases[] = {
      {"same-rgb", 1, false, "1 0 0 rg 1 0 0 RG", true},
      {"same-rgb-printer", 1, true, "1 0 0 rg 1 0 0 RG", true},
      {"same-grey-and-cmyk", 1, false, "0 g 0 0 0 1 K", true},
      {"different", 1, false, "1 0 0 rg 0 0 1 RG", false},
      {"same-old-mode-screen", 2, false, "1 0 0 rg 1 0 0 RG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfScopedTransformMode transforms(c.transformMode);
    RecordedText r;
    if (c.printer) r.dc.caps.technology = kPdfDtRasPrinter;
    testing::OpenedTestPage opened((vd::test::TestFolder() / (std::string(c.name) + ".pdf")).string(),
                                   TextPage(std::string(c.colours) + " BT /F1 24 Tf 2 Tr 1 w 20 100 Td (AB) Tj ET",
                                            {Std14("Helvetica")}));
    ASSERT_TRUE(opened.ok());
    PdfRenderPainter paint;
    ASSERT_EQ(PdfRenderPage(opened.page(), opened.content(), &r.dc, &paint, 100, 0, nullptr), 0);
    const std::string log = r.log->Joined();
    ASSERT_FALSE(r.dc.fonts.empty());
    EXPECT_EQ(r.dc.fonts.back().weight, c.bold ? 700 : 400);
    EXPECT_EQ(log.find("BeginPath") == std::string::npos, c.bold);
    EXPECT_EQ(log.find("Stroke") == std::string::npos, c.bold);
    EXPECT_FALSE(r.dc.shown.empty() && r.dc.painted.empty());
  }
}

TEST(TextOldMode, PrintersMakeBoldFontsBoldAgainWhereGlyphBitmapsTurnThem) {
  // A bold font drawn on a printer as turned glyph bitmaps gets one copy
  // each side (amount 0.24): 2 pixels left and right, a row above and below.
  const OldModeCase cases[] = {
      {"bold-printer-skewed", true, "1 0 0.5 1 20 100", true, 12},
      {"bold-screen-skewed", false, "1 0 0.5 1 20 100", true, 8},
      {"bold-printer-mirrored", true, "-1 0 0 1 200 100", true, 8},
      {"bold-printer-upright", true, "1 0 0 1 20 100", false, 0},
  };
  for (const OldModeCase& c : cases) {
    const RecordedText r = DrawOldMode(c, TextPage(std::string("BT /F1 24 Tf ") + c.matrix + " Tm (AB) Tj ET",
                                                   {Std14("Helvetica-Bold")}));
    ExpectPaintedBoxes(r, c, 2);
    if (c.boxWidth == 12 && !r.dc.painted.empty()) {
      // Rows of four bytes: copies at x 0 and 4 above and below, the glyph at 2.
      EXPECT_EQ(r.dc.painted[0].bits,
                (std::vector<uint8_t>{0xFF, 0xF0, 0, 0, 0x3F, 0xC0, 0, 0, 0xFF, 0xF0, 0, 0}));
    }
  }
  // A regular font stays as it is.
  const OldModeCase regular{"regular-printer-skewed", true, "1 0 0.5 1 20 100", true, 8};
  ExpectPaintedBoxes(DrawOldMode(regular, TextPage("BT /F1 24 Tf 1 0 0.5 1 20 100 Tm (AB) Tj ET", {Std14("Helvetica")})),
                     regular, 2);
}

TEST(TextOldMode, PrintersOfAJapaneseSystemDrawTheHalfwidthMiddleDotAsAGlyphBitmap) {
  // The katakana middle dot, the halfwidth one, then "A".
  const std::string pdf = TextPage(
      "BT /F1 24 Tf 20 100 Td <30FBFF650041> Tj ET",
      {"<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding /UniJIS-UCS2-H /DescendantFonts [" +
       std::string(kKakuGoCid) + "] >>"});
  struct Case {
    const char* locale;
    bool printer;
    bool asBitmap;
  };
  for (const Case& c : {Case{"ja_JP.UTF-8", true, true}, Case{"en_US.UTF-8", true, false},
                        Case{"ja_JP.UTF-8", false, false}}) {
    const std::string name = std::string("middle-dot-") + c.locale + (c.printer ? "-printer" : "-screen");
    SCOPED_TRACE(name);
    const ScopedLocale locale(c.locale);
    const RecordedText r = DrawOldMode(OldModeCase{name.c_str(), c.printer, "", false, 0}, pdf);
    std::u16string shown;
    for (const auto& s : r.dc.shown) shown += s.text;
    EXPECT_EQ(r.dc.bitmapsOf, c.asBitmap ? u"\uFF65" : u"");
    EXPECT_EQ(shown, c.asBitmap ? u"\u30FBA" : u"\u30FB\uFF65A");
  }
}

TEST(TextOldMode, BoldCopiesOfAGlyphBitmapStayWithinTheGlyphsWidth) {
  // A 9 x 1 glyph, all ink: amount a gives n = trunc(a / 0.48 + 1) copies,
  // at most a quarter of the width.
  const PdfGlyphBitmap glyph{9, 1, 3, 7, std::vector<uint8_t>{0xFF, 0x80, 0, 0}};
  struct Case {
    float amount;
    int32_t n;
  };
  for (const Case& c : {Case{0.24f, 1}, Case{0.5f, 2}, Case{1.0f, 2}, Case{-3.0f, 1},
                        Case{std::numeric_limits<float>::quiet_NaN(), 1}, Case{1.0e30f, 2}}) {
    const PdfGlyphBitmap bold = PdfGlyphBitmapEmbolden(glyph, c.amount);
    EXPECT_EQ(bold.width, 9 + 4 * c.n) << c.amount;
    EXPECT_EQ(bold.height, 3) << c.amount;
    EXPECT_EQ(bold.left, 3 - 2 * c.n) << c.amount;
    EXPECT_EQ(bold.top, 8) << c.amount;
    ASSERT_EQ(bold.bits.size(), 12u) << c.amount;
    // The middle row holds the glyph itself at 2n: bits 2n .. 2n + 8.
    const auto ink = [&](int x, int y) { return (bold.bits[static_cast<size_t>(y * 4 + x / 8)] >> (7 - x % 8)) & 1; };
    for (int x = 0; x < bold.width; ++x) {
      EXPECT_EQ(ink(x, 1), x >= 2 * c.n && x < 2 * c.n + 9 ? 1 : 0) << c.amount << " x " << x;
    }
    // The rows above and below: copies from 0 to 4n + 8.
    for (const int y : {0, 2}) {
      for (int x = 0; x < bold.width; ++x) EXPECT_EQ(ink(x, y), 1) << c.amount << " x " << x << " y " << y;
    }
  }
  // Too few rows for the size it claims: left as it is.
  const PdfGlyphBitmap shortRows{9, 5, 0, 0, std::vector<uint8_t>(8, 0xFF)};
  EXPECT_EQ(PdfGlyphBitmapEmbolden(shortRows, 1).width, 9);
}

}  // namespace
}  // namespace folvex

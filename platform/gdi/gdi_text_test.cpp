// Fonts and text of the drawing context: faces found by name (the aliases,
// programs added from memory), metrics and extents, where ExtTextOut puts
// its ink by alignment, advances and transform, glyph outlines joining an
// open path, and refused input: bad programs, huge sizes, long strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_limits.h"
#include "platform/gdi/gdi_test_surface.h"

namespace vd::gdi {
namespace {

using test::TestSurface;

HFONT MakeFont(const char* face, LONG height, LONG weight = FW_NORMAL, LONG escapement = 0) {
  LOGFONTA log;
  log.lfHeight = height;
  log.lfWeight = weight;
  log.lfEscapement = log.lfOrientation = escapement;
  std::snprintf(log.lfFaceName, sizeof log.lfFaceName, "%s", face);
  return CreateFontIndirectA(&log);
}

// The box round the pixels that are not white; left > right when none.
RECT InkBox(const TestSurface& s, int w, int h) {
  RECT box{w, h, -1, -1};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (s.Rgb(x, y) == 0xFFFFFF) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box;
}

struct TextFixture : ::testing::Test {
  TestSurface surface{400, 200};
  void SetUp() override {
    surface.Fill(0xFFFFFF);
    SetBkMode(surface.dc(), TRANSPARENT);
  }
};

TEST_F(TextFixture, FacesResolveThroughTheAliasesAndDrawInk) {
  // Every alias family draws something, each from its own face.
  // (The URW symbol faces hold their glyphs at the Symbol encoding's codes.)
  struct Case {
    const char* face;
    std::u16string text;
  };
  const Case cases[] = {{"Helvetica", u"Hello"},     {"Arial", u"Hello"},
                        {"Times New Roman", u"Hello"}, {"Courier", u"Hello"},
                        {"Symbol", u"ab"},  {"MS Mincho", u"\u65E5\u672C"},
                        {"HeiseiKakuGo-W5", u"\u65E5\u672C"}};
  for (const Case& c : cases) {
    surface.Fill(0xFFFFFF);
    const HFONT font = MakeFont(c.face, -40);
    ASSERT_NE(font, kNoHandle) << c.face;
    const HGDIOBJ old = SelectObject(surface.dc(), font);
    EXPECT_TRUE(TextOutW(surface.dc(), 10, 100, c.text.data(), static_cast<int>(c.text.size()))) << c.face;
    const RECT ink = InkBox(surface, 400, 200);
    EXPECT_LT(ink.left, ink.right) << c.face << " drew nothing";
    SelectObject(surface.dc(), old);
    DeleteObject(font);
  }
}

TEST_F(TextFixture, MetricsAndExtentsFollowTheHeight) {
  const HFONT font = MakeFont("Liberation Sans", -100);
  SelectObject(surface.dc(), font);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(surface.dc(), &tm));
  // Liberation Sans: ascender 1854, descender 434 of 2048 units.
  EXPECT_NEAR(tm.tmAscent, 91, 1);
  EXPECT_NEAR(tm.tmDescent, 21, 1);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GT(tm.tmAveCharWidth, 30);
  EXPECT_NE(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
  SIZE one, two;
  ASSERT_TRUE(GetTextExtentPoint32A(surface.dc(), "W", 1, &one));
  ASSERT_TRUE(GetTextExtentPoint32A(surface.dc(), "WW", 2, &two));
  EXPECT_EQ(two.cx, 2 * one.cx);
  EXPECT_EQ(one.cy, tm.tmHeight);
  DeleteObject(font);
}

TEST_F(TextFixture, AlignmentAndAdvancesPlaceTheInk) {
  const HFONT font = MakeFont("Liberation Sans", -50);
  SelectObject(surface.dc(), font);
  TEXTMETRICA tm;
  GetTextMetricsA(surface.dc(), &tm);
  // TA_TOP: the ink hangs below the reference; TA_BASELINE: it sits on it.
  SetTextAlign(surface.dc(), TA_TOP);
  TextOutA(surface.dc(), 20, 50, "H", 1);
  EXPECT_NEAR(InkBox(surface, 400, 200).bottom, 50 + tm.tmAscent, 2);
  surface.Fill(0xFFFFFF);
  SetTextAlign(surface.dc(), TA_BASELINE);
  TextOutA(surface.dc(), 20, 150, "H", 1);
  EXPECT_NEAR(InkBox(surface, 400, 200).bottom, 150, 1);
  // lpDx puts the second glyph where it says.
  surface.Fill(0xFFFFFF);
  const int dx[2] = {200, 0};
  ExtTextOutA(surface.dc(), 20, 150, 0, nullptr, "HH", 2, dx);
  const RECT both = InkBox(surface, 400, 200);
  surface.Fill(0xFFFFFF);
  TextOutA(surface.dc(), 20, 150, "H", 1);
  const RECT first = InkBox(surface, 400, 200);
  EXPECT_EQ(both.right - first.right, 200);
  DeleteObject(font);
}

TEST_F(TextFixture, GlyphsJoinAnOpenPathInsteadOfDrawing) {
  const HFONT font = MakeFont("Liberation Sans", -50);
  SelectObject(surface.dc(), font);
  ASSERT_TRUE(BeginPath(surface.dc()));
  ASSERT_TRUE(TextOutA(surface.dc(), 20, 150, "O", 1));
  ASSERT_TRUE(EndPath(surface.dc()));
  EXPECT_GT(GetPath(surface.dc(), nullptr, nullptr, 0), 8);  // two contours of curves
  const RECT none = InkBox(surface, 400, 200);
  EXPECT_GT(none.left, none.right);
  // The glyph as a clip: a fill shows only inside the O's ring.
  ASSERT_TRUE(SelectClipPath(surface.dc(), RGN_AND));
  const RECT all{0, 0, 400, 200};
  FillRect(surface.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const RECT ink = InkBox(surface, 400, 200);
  EXPECT_GT(ink.left, 15);
  EXPECT_LT(ink.right, 70);
  DeleteObject(font);
}

TEST_F(TextFixture, AnEscapementTurnsTheRun) {
  const HFONT font = MakeFont("Liberation Sans", -30, FW_NORMAL, 900);
  SelectObject(surface.dc(), font);
  TextOutA(surface.dc(), 200, 180, "IIIIII", 6);
  const RECT ink = InkBox(surface, 400, 200);
  EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);  // runs upwards
  DeleteObject(font);
}

// The ink of the surface inside box, as rows of 0/1 from its corner.
std::vector<std::string> InkRows(const TestSurface& s, const RECT& box) {
  std::vector<std::string> rows;
  for (int y = box.top; y < box.bottom; ++y) {
    std::string row;
    for (int x = box.left; x < box.right; ++x) row += s.Rgb(x, y) == 0xFFFFFF ? '0' : '1';
    rows.push_back(row);
  }
  return rows;
}

TEST_F(TextFixture, AnAtFaceStandsFullWidthGlyphsUprightInATurnedRun) {
  // The same character across and in the turned run of the "@" face: the
  // same upright ink; a Latin letter turns with the run.
  const HFONT across = MakeFont("MS Mincho", -60);
  SelectObject(surface.dc(), across);
  TextOutW(surface.dc(), 50, 120, u"\u65E5", 1);
  const RECT flat = InkBox(surface, 400, 200);
  const auto upright = InkRows(surface, flat);
  surface.Fill(0xFFFFFF);
  const HFONT down = MakeFont("@MS Mincho", -60, FW_NORMAL, 2700);
  SelectObject(surface.dc(), down);
  TextOutW(surface.dc(), 200, 20, u"\u65E5", 1);
  const RECT turned = InkBox(surface, 400, 200);
  EXPECT_EQ(InkRows(surface, turned), upright);
  surface.Fill(0xFFFFFF);
  TextOutW(surface.dc(), 200, 20, u"I", 1);
  const RECT letter = InkBox(surface, 400, 200);
  EXPECT_GT(letter.right - letter.left, letter.bottom - letter.top);  // an I lying down
  DeleteObject(across);
  DeleteObject(down);
}

TEST_F(TextFixture, AnAtFaceGivesTheVerticalFormsOfItsCharacters) {
  const HFONT across = MakeFont("MS Gothic", -60);
  const HFONT down = MakeFont("@MS Gothic", -60, FW_NORMAL, 2700);
  // A comma, the long vowel mark, a bracket, a letter, an ideograph and a
  // private-use character no face has.
  const char16_t text[] = u"\u3001\u30FC\u300CA\u65E5\uE000";
  uint16_t flat[6], upright[6];
  SelectObject(surface.dc(), across);
  ASSERT_EQ(GetGlyphIndicesW(surface.dc(), text, 6, flat, GGI_MARK_NONEXISTING_GLYPHS), 6u);
  SelectObject(surface.dc(), down);
  ASSERT_EQ(GetGlyphIndicesW(surface.dc(), text, 6, upright, 0), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(flat[i], upright[i]) << i;
    EXPECT_NE(upright[i], 0) << i;
  }
  EXPECT_EQ(flat[3], upright[3]);
  EXPECT_EQ(flat[4], upright[4]);
  EXPECT_EQ(flat[5], 0xFFFF);
  EXPECT_EQ(upright[5], 0);
  EXPECT_EQ(GetGlyphIndicesW(surface.dc(), text, -1, upright, 0), GDI_ERROR);
  // Drawn down the turned run, the long vowel mark stands as a vertical bar.
  TextOutW(surface.dc(), 200, 20, u"\u30FC", 1);
  const RECT mark = InkBox(surface, 400, 200);
  EXPECT_GT(mark.bottom - mark.top, 2 * (mark.right - mark.left));
  DeleteObject(across);
  DeleteObject(down);
}

// A 16.16 fixed-point number.
FIXED Fixed(double v) {
  const auto n = static_cast<int32_t>(v * 65536.0);
  return FIXED{static_cast<uint16_t>(n & 0xFFFF), static_cast<short>(n >> 16)};
}

// Text drawn on a screen surface (32 bits), a raster printer's page and a
// 1-bit DIB section: what each pixel shows, read back through GetPixel.
class TextTarget {
 public:
  enum Kind { kScreen, kPrinter, kOneBit };
  explicit TextTarget(Kind kind) : px_(static_cast<size_t>(kW) * kH, 0xFFFFFFFF) {
    if (kind == kOneBit) {
      dc_ = CreateCompatibleDC(kNoHandle);
      BITMAPINFO info{};
      info.bmiHeader.biWidth = kW;
      info.bmiHeader.biHeight = kH;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 1;
      info.bmiColors[1] = {0xFF, 0xFF, 0xFF, 0};
      void* bits = nullptr;
      bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, kNoHandle, 0);
      old_ = SelectObject(dc_, bitmap_);
      const RECT all{0, 0, kW, kH};
      FillRect(dc_, &all, GetStockObject(WHITE_BRUSH));
    } else {
      dc_ = GdiCreateSurfaceDC({px_.data(), kW, kH, kW * 4},
                               kind == kScreen ? GdiScreenCaps(kW, kH, 96) : GdiRasterPrinterCaps(kW, kH, 96, 0));
    }
    SetBkMode(dc_, TRANSPARENT);
  }
  ~TextTarget() {
    if (bitmap_ != kNoHandle) {
      SelectObject(dc_, old_);
      DeleteObject(bitmap_);
    }
    DeleteDC(dc_);
  }
  TextTarget(const TextTarget&) = delete;
  TextTarget& operator=(const TextTarget&) = delete;
  HDC dc() const { return dc_; }
  void Clear() {
    const RECT all{0, 0, kW, kH};
    FillRect(dc_, &all, GetStockObject(WHITE_BRUSH));
  }
  // The darkest channel of each row (255: the row is white).
  std::vector<int> RowDarkness() const {
    std::vector<int> rows(kH, 255);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const COLORREF c = GetPixel(dc_, x, y);
        rows[static_cast<size_t>(y)] =
            std::min({rows[static_cast<size_t>(y)], int{GetRValue(c)}, int{GetGValue(c)}, int{GetBValue(c)}});
      }
    }
    return rows;
  }
  // Pixels neither black nor white.
  int GreyPixels() const {
    int n = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const COLORREF c = GetPixel(dc_, x, y) & 0xFFFFFF;
        n += c != 0 && c != 0xFFFFFF;
      }
    }
    return n;
  }
  static constexpr int kW = 120, kH = 40;

 private:
  std::vector<uint32_t> px_;
  HDC dc_ = kNoHandle;
  HBITMAP bitmap_ = kNoHandle;
  HGDIOBJ old_ = kNoHandle;
};

// Rows holding a pixel darker than dark, and the runs of such rows (the
// bars of a glyph).
int InkedRows(const std::vector<int>& rows, int dark) {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](int v) { return v < dark; }));
}
int DarkBars(const std::vector<int>& rows, int dark) {
  int bars = 0;
  bool in = false;
  for (const int v : rows) {
    bars += v < dark && !in;
    in = v < dark;
  }
  return bars;
}

TEST(TextRasterising, ThinBarsOfSmallGlyphsKeepAPixelOnEveryKindOfTarget) {
  // A minus, an underscore and an equals sign at 6 to 14 pixels an em: each
  // bar is thinner than a pixel at the small sizes and must still show, in
  // black where glyphs are black and white, at least a fifth dark where
  // they are smoothed; from 8 pixels on both bars of an equals sign show,
  // from 11 pixels on apart.
  for (const TextTarget::Kind kind : {TextTarget::kScreen, TextTarget::kPrinter, TextTarget::kOneBit}) {
    TextTarget target(kind);
    const int dark = kind == TextTarget::kScreen ? 208 : 128;
    for (const char* face : {"Helvetica", "Times New Roman", "Courier"}) {
      for (LONG px = 6; px <= 14; ++px) {
        const HFONT font = MakeFont(face, -px);
        const HGDIOBJ old = SelectObject(target.dc(), font);
        for (const char16_t ch : {u'-', u'_', u'='}) {
          target.Clear();
          ASSERT_TRUE(TextOutW(target.dc(), 10, 10, &ch, 1));
          const std::vector<int> rows = target.RowDarkness();
          SCOPED_TRACE(::testing::Message() << "target " << kind << ", " << face << " at " << px << " px, "
                                            << static_cast<char>(ch));
          // Nimbus Mono's hints lay the equals sign's thin bars on one row
          // or on neighbouring rows up to 11 pixels.
          const bool bars = ch == u'=' && std::string_view(face) != "Courier";
          EXPECT_GE(InkedRows(rows, dark), bars && px >= 8 ? 2 : 1);
          if (bars && px >= 11) {
            EXPECT_EQ(DarkBars(rows, dark), 2);
          }
        }
        SelectObject(target.dc(), old);
        DeleteObject(font);
      }
    }
  }
}

TEST(TextRasterising, ScreenSurfacesSmoothGlyphsWithGreyAndOthersDrawThemBlackAndWhite) {
  for (const TextTarget::Kind kind : {TextTarget::kScreen, TextTarget::kPrinter, TextTarget::kOneBit}) {
    TextTarget target(kind);
    const HFONT font = MakeFont("Times New Roman", -16);
    const HGDIOBJ old = SelectObject(target.dc(), font);
    const std::u16string word = u"Smooth";
    ASSERT_TRUE(TextOutW(target.dc(), 5, 10, word.data(), static_cast<int>(word.size())));
    if (kind == TextTarget::kScreen) EXPECT_GT(target.GreyPixels(), 20);
    else EXPECT_EQ(target.GreyPixels(), 0) << "target " << kind;
    const std::vector<int> rows = target.RowDarkness();
    EXPECT_LT(*std::min_element(rows.begin(), rows.end()), 64);
    SelectObject(target.dc(), old);
    DeleteObject(font);
  }
}

TEST_F(TextFixture, GlyphBitmapsComeOneBitAPixelUnderTheirMatrix) {
  HFONT font = MakeFont("Helvetica", -40);
  SelectObject(surface.dc(), font);
  const MAT2 upright{Fixed(1), Fixed(0), Fixed(0), Fixed(1)};
  const MAT2 mirrored{Fixed(-1), Fixed(0), Fixed(0), Fixed(1)};
  // The size first, then the bits; an L's ink is its stem and its foot.
  GLYPHMETRICS m;
  const DWORD size = GetGlyphOutlineW(surface.dc(), u'L', GGO_BITMAP, &m, 0, nullptr, &upright);
  ASSERT_NE(size, GDI_ERROR);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(size % 4, 0u);
  EXPECT_GT(m.gmBlackBoxY, 20u);
  EXPECT_GT(m.gmptGlyphOrigin.y, 20);  // the box's top stands above the baseline
  std::vector<uint8_t> bits(size);
  EXPECT_EQ(GetGlyphOutlineW(surface.dc(), u'L', GGO_BITMAP, &m, size - 1, bits.data(), &upright), GDI_ERROR);
  ASSERT_EQ(GetGlyphOutlineW(surface.dc(), u'L', GGO_BITMAP, &m, size, bits.data(), &upright), size);
  const auto ink = [](const std::vector<uint8_t>& b, size_t stride, size_t x, size_t y) {
    return (b[y * stride + x / 8] >> (7 - x % 8) & 1) != 0;
  };
  const size_t stride = size / m.gmBlackBoxY;
  EXPECT_TRUE(ink(bits, stride, 1, 0));                                 // the stem's top, at the left
  EXPECT_FALSE(ink(bits, stride, m.gmBlackBoxX - 2, 0));                // nothing top right
  EXPECT_TRUE(ink(bits, stride, m.gmBlackBoxX - 2, m.gmBlackBoxY - 1));  // the foot's end
  // Mirrored: the stem at the right, the box left of the origin.
  GLYPHMETRICS mm;
  const DWORD mirroredSize = GetGlyphOutlineW(surface.dc(), u'L', GGO_BITMAP, &mm, 0, nullptr, &mirrored);
  ASSERT_NE(mirroredSize, GDI_ERROR);
  ASSERT_GT(mirroredSize, 0u);
  std::vector<uint8_t> flipped(mirroredSize);
  ASSERT_EQ(GetGlyphOutlineW(surface.dc(), u'L', GGO_BITMAP, &mm, mirroredSize, flipped.data(), &mirrored),
            mirroredSize);
  EXPECT_LT(mm.gmptGlyphOrigin.x, 0);
  const size_t mirroredStride = mirroredSize / mm.gmBlackBoxY;
  EXPECT_TRUE(ink(flipped, mirroredStride, mm.gmBlackBoxX - 2, 0));
  EXPECT_FALSE(ink(flipped, mirroredStride, 1, 0));
  // A space has no ink; other formats and hostile matrices are refused.
  EXPECT_EQ(GetGlyphOutlineW(surface.dc(), u' ', GGO_BITMAP, &m, 0, nullptr, &upright), 0u);
  EXPECT_EQ(GetGlyphOutlineW(surface.dc(), u'L', 2, &m, 0, nullptr, &upright), GDI_ERROR);
  const MAT2 huge{Fixed(30000), Fixed(0), Fixed(0), Fixed(30000)};
  EXPECT_EQ(GetGlyphOutlineW(surface.dc(), u'L', GGO_BITMAP, &m, 0, nullptr, &huge), GDI_ERROR);
  DeleteObject(font);
}

TEST_F(TextFixture, GlyphBitmapsOfSyntheticBoldFacesAreThickerAsTheirOutlinesAre) {
  // A regular program added from memory: bold is made up.
  std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", std::ios::binary);
  if (!in) GTEST_SKIP() << "Liberation Mono is not installed";
  const HANDLE32 added =
      GdiAddMemoryFont("KXT_regular", std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
  ASSERT_NE(added, kNoHandle);
  const auto inkOf = [&](LONG weight) {
    HFONT font = MakeFont("KXT_regular", -40, weight);
    HGDIOBJ old = SelectObject(surface.dc(), font);
    const MAT2 upright{Fixed(1), Fixed(0), Fixed(0), Fixed(1)};
    GLYPHMETRICS m;
    std::vector<uint8_t> bits(4096);
    const DWORD size =
        GetGlyphOutlineW(surface.dc(), u'L', GGO_BITMAP, &m, static_cast<DWORD>(bits.size()), bits.data(), &upright);
    SelectObject(surface.dc(), old);
    DeleteObject(font);
    EXPECT_NE(size, GDI_ERROR);
    size_t ink = 0;
    for (DWORD i = 0; i < size && size != GDI_ERROR; ++i) ink += static_cast<size_t>(__builtin_popcount(bits[i]));
    return ink;
  };
  const size_t regular = inkOf(FW_NORMAL), bold = inkOf(FW_BOLD);
  EXPECT_GT(regular, 0u);
  EXPECT_GT(bold, regular + regular / 10);
  GdiRemoveMemoryFont(added);
}

TEST_F(TextFixture, SystemFacesWithoutABoldOrItalicOfTheirOwnAreMadeBoldAndSlanted) {
  // IPAGothic and IPAMincho come in one weight and upright only: asked for
  // bold or italic they are emboldened or slanted by the context, as the
  // faces with a bold or italic of their own draw theirs.
  struct Case {
    const char* face;
    std::u16string text;
  };
  const Case cases[] = {{"MS Gothic", u"\u65E5\u672C"}, {"MS Mincho", u"\u65E5\u672C"}, {"Helvetica", u"Hello"}};
  const auto draw = [&](const char* face, const std::u16string& text, LONG weight, BYTE italic, TEXTMETRICA* tm) {
    LOGFONTA log;
    log.lfHeight = -60;
    log.lfWeight = weight;
    log.lfItalic = italic;
    std::snprintf(log.lfFaceName, sizeof log.lfFaceName, "%s", face);
    const HFONT font = CreateFontIndirectA(&log);
    const HGDIOBJ old = SelectObject(surface.dc(), font);
    surface.Fill(0xFFFFFF);
    EXPECT_TRUE(GetTextMetricsA(surface.dc(), tm));
    TextOutW(surface.dc(), 10, 100, text.data(), static_cast<int>(text.size()));
    SelectObject(surface.dc(), old);
    DeleteObject(font);
    std::vector<uint32_t> pixels;
    size_t ink = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 400; ++x) {
        pixels.push_back(surface.Rgb(x, y));
        ink += surface.Rgb(x, y) != 0xFFFFFF;
      }
    }
    return std::make_pair(ink, pixels);
  };
  for (const Case& c : cases) {
    TEXTMETRICA regularTm, boldTm, italicTm;
    const auto regular = draw(c.face, c.text, FW_NORMAL, 0, &regularTm);
    const auto bold = draw(c.face, c.text, FW_BOLD, 0, &boldTm);
    const auto italic = draw(c.face, c.text, FW_NORMAL, 1, &italicTm);
    EXPECT_GE(boldTm.tmWeight, FW_BOLD) << c.face;
    EXPECT_GT(bold.first, regular.first + regular.first / 10) << c.face;
    EXPECT_NE(italicTm.tmItalic, 0) << c.face;
    EXPECT_NE(italic.second, regular.second) << c.face << " italic drew upright";
  }
}

TEST_F(TextFixture, MemoryFontsAreUsedByNameAndRefusedWhenBroken) {
  std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", std::ios::binary);
  if (!in) GTEST_SKIP() << "Liberation Mono is not installed";
  std::vector<uint8_t> program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Bytes FreeType takes no face from, a cut program, a too long name: refused.
  EXPECT_EQ(GdiAddMemoryFont("KXT_bad", std::vector<uint8_t>(1000, 0x41)), kNoHandle);
  EXPECT_EQ(GdiAddMemoryFont("KXT_cut", std::vector<uint8_t>(program.begin(), program.begin() + 64)), kNoHandle);
  EXPECT_EQ(GdiAddMemoryFont(std::string(40, 'x'), program), kNoHandle);
  const HANDLE32 added = GdiAddMemoryFont("KXT_mono", program);
  ASSERT_NE(added, kNoHandle);
  const HFONT font = MakeFont("KXT_mono", -40);
  SelectObject(surface.dc(), font);
  SIZE i, m;
  GetTextExtentPoint32A(surface.dc(), "i", 1, &i);
  GetTextExtentPoint32A(surface.dc(), "m", 1, &m);
  EXPECT_EQ(i.cx, m.cx);  // the monospaced program, not a substitute
  EXPECT_TRUE(GdiRemoveMemoryFont(added));
  EXPECT_FALSE(GdiRemoveMemoryFont(added));
  DeleteObject(font);
}

TEST_F(TextFixture, HugeSizesAndLongStringsEndQuicklyWithAFailure) {
  const auto start = std::chrono::steady_clock::now();
  const HFONT huge = MakeFont("Liberation Sans", -2000000000);
  SelectObject(surface.dc(), huge);
  EXPECT_FALSE(TextOutA(surface.dc(), 0, 100, "W", 1));
  const HFONT small = MakeFont("Liberation Sans", -10);
  SelectObject(surface.dc(), small);
  std::u16string tooLong(kMaxTextCallChars + 1, u'x');
  EXPECT_FALSE(ExtTextOutW(surface.dc(), 0, 100, 0, nullptr, tooLong.data(), static_cast<UINT>(tooLong.size()), nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  DeleteObject(huge);
  DeleteObject(small);
}

}  // namespace
}  // namespace vd::gdi

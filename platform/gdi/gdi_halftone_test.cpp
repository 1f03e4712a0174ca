// HALFTONE reductions: each destination pixel the mean (rounded down) of
// the source pixels whose centres it covers, from DIBs of every depth, onto 32- and 24-bit
// surfaces, through clips and surface edges, with sums that do not
// overflow; enlarging stays a copy of the nearest pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/gdi/area_average.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_test_surface.h"

namespace vd::gdi {
namespace {

using Canvas = test::TestSurface;

// A top-down DIB of w × h pixels, rows padded to four bytes.
struct Dib {
  BITMAPINFO info;
  std::vector<uint8_t> bits;
  Dib(int w, int h, int bitCount) {
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biBitCount = static_cast<uint16_t>(bitCount);
    bits.assign(Stride() * static_cast<size_t>(h), 0);
  }
  size_t Stride() const {
    return (static_cast<size_t>(info.bmiHeader.biWidth) * info.bmiHeader.biBitCount + 31) / 32 * 4;
  }
  // 24 and 32 bits: a colour 0xRRGGBB; 1, 4 and 8 bits: a palette index.
  void Set(int x, int y, uint32_t v) {
    uint8_t* row = bits.data() + Stride() * static_cast<size_t>(y);
    switch (info.bmiHeader.biBitCount) {
      case 32:
      case 24: {
        uint8_t* p = row + static_cast<size_t>(x) * (info.bmiHeader.biBitCount / 8);
        p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8), p[2] = static_cast<uint8_t>(v >> 16);
        break;
      }
      case 8: row[x] = static_cast<uint8_t>(v); break;
      case 4: row[x / 2] = static_cast<uint8_t>(row[x / 2] | (v & 0xF) << (x % 2 ? 0 : 4)); break;
      default: row[x / 8] = static_cast<uint8_t>(row[x / 8] | (v & 1) << (7 - x % 8)); break;
    }
  }
  int Draw(HDC dc, int x, int y, int w, int h) const {
    return StretchDIBits(dc, x, y, w, h, 0, 0, info.bmiHeader.biWidth, -info.bmiHeader.biHeight, bits, &info,
                         DIB_RGB_COLORS, SRCCOPY);
  }
};

RGBQUAD Quad(uint32_t rgb) {
  return {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16), 0};
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", v);
  return text;
}

// One row of source values (24-bit colours) reduced across onto `to`
// pixels: the means each destination pixel should get.
struct ReduceRow {
  const char* what;
  std::vector<uint32_t> source;
  int to;
  std::vector<uint32_t> expected;
};

TEST(GdiHalftone, ReductionsTakeTheMeanOfThePixelsEachDestinationPixelCovers) {
  const std::vector<ReduceRow> rows = {
      {"2:1", {0x000000, 0xFFFFFF, 0x204060, 0x406080}, 2, {0x7F7F7F, 0x305070}},
      {"3:1", {0x000000, 0x000000, 0x0000FF, 0xFF0000, 0xFF0000, 0xFF0000}, 2, {0x000055, 0xFF0000}},
      // Five onto two: centres 0.5 and 1.5 fall in the first pixel (source
      // 0 to 2.5), 2.5, 3.5 and 4.5 in the second.
      {"5:2", {0x000000, 0x646464, 0x0A0A0A, 0x141414, 0x1E1E1E}, 2, {0x323232, 0x141414}},
      // Seven onto three: 0-2.33 takes 0 and 1, 2.33-4.67 takes 2, 3 and
      // 4, the rest 5 and 6.
      {"7:3", {10, 20, 30, 40, 50, 60, 70}, 3, {15, 40, 65}},
  };
  for (const ReduceRow& r : rows) {
    const int n = static_cast<int>(r.source.size());
    Dib dib(n, 2, 24);
    for (int x = 0; x < n; ++x) {
      dib.Set(x, 0, r.source[x]);
      dib.Set(x, 1, r.source[x]);
    }
    Canvas c(r.to, 1);
    SetStretchBltMode(c.dc(), HALFTONE);
    ASSERT_EQ(dib.Draw(c.dc(), 0, 0, r.to, 1), 2) << r.what;
    for (int x = 0; x < r.to; ++x) EXPECT_EQ(Hex(c.Rgb(x, 0)), Hex(r.expected[x])) << r.what << " pixel " << x;
  }
}

TEST(GdiHalftone, AOnePixelLineSurvivesAsGreyWhereTheNearestPixelsDropIt) {
  // 1-bit, 8 × 8 white with a black line at column 2 and at row 2: halved,
  // the nearest pixels (centres 1, 3, 5, 7) miss both.
  Dib dib(8, 8, 1);
  dib.info.bmiColors[1] = Quad(0xFFFFFF);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) dib.Set(x, y, x != 2 && y != 2);
  }
  struct Row {
    int mode;
    uint32_t line, crossing, paper;
  };
  for (const Row& r : {Row{HALFTONE, 0x7F7F7F, 0x3F3F3F, 0xFFFFFF}, Row{COLORONCOLOR, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}}) {
    Canvas c(4, 4);
    SetStretchBltMode(c.dc(), r.mode);
    ASSERT_EQ(dib.Draw(c.dc(), 0, 0, 4, 4), 8);
    EXPECT_EQ(Hex(c.Rgb(1, 3)), Hex(r.line)) << "mode " << r.mode << ", the column";
    EXPECT_EQ(Hex(c.Rgb(3, 1)), Hex(r.line)) << "mode " << r.mode << ", the row";
    EXPECT_EQ(Hex(c.Rgb(1, 1)), Hex(r.crossing)) << "mode " << r.mode << ", where they cross";
    EXPECT_EQ(Hex(c.Rgb(3, 3)), Hex(r.paper)) << "mode " << r.mode;
  }
}

TEST(GdiHalftone, SourcesOfEveryDepthAverageAlike) {
  // Each depth draws the same 4 × 2 picture: red and blue halves of each
  // pair of columns, over dark green and white rows.
  const uint32_t colours[] = {0xFF0000, 0x0000FF, 0x006400, 0xFFFFFF};
  const auto pixel = [&colours](int x, int y) { return y == 0 ? colours[x % 2] : colours[2 + x % 2]; };
  struct Row {
    const char* what;
    int bitCount;
  };
  for (const Row& r : {Row{"4 bits", 4}, Row{"8 bits", 8}, Row{"24 bits", 24}, Row{"32 bits", 32}}) {
    Dib dib(4, 2, r.bitCount);
    for (int i = 0; i < 4; ++i) dib.info.bmiColors[i] = Quad(colours[i]);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) dib.Set(x, y, r.bitCount >= 24 ? pixel(x, y) : static_cast<uint32_t>(2 * y + x % 2));
    }
    Canvas c(2, 1);
    SetStretchBltMode(c.dc(), HALFTONE);
    ASSERT_EQ(dib.Draw(c.dc(), 0, 0, 2, 1), 2) << r.what;
    // (FF0000 + 0000FF + 006400 + FFFFFF) / 4, rounded down.
    EXPECT_EQ(Hex(c.Rgb(0, 0)), Hex(0x7F587F)) << r.what;
    EXPECT_EQ(Hex(c.Rgb(1, 0)), Hex(0x7F587F)) << r.what;
  }
  // 1 bit: its two colours, in the proportion of its bits.
  Dib mono(4, 1, 1);
  mono.info.bmiColors[0] = Quad(0x000000);
  mono.info.bmiColors[1] = Quad(0xFF8000);
  mono.Set(0, 0, 1);
  Canvas c(1, 1);
  SetStretchBltMode(c.dc(), HALFTONE);
  ASSERT_EQ(mono.Draw(c.dc(), 0, 0, 1, 1), 1);
  EXPECT_EQ(Hex(c.Rgb(0, 0)), Hex(0x3F2000));
}

TEST(GdiHalftone, PaletteSourcesDrawAsTheirColoursAndPastAShortTableBlack) {
  // Read through their colour table where they lie, no longer turned into
  // 24 bits first: copied, enlarged and reduced alike.
  Dib dib(2, 1, 8);
  dib.info.bmiHeader.biClrUsed = 2;
  dib.info.bmiColors[0] = Quad(0x123456);
  dib.info.bmiColors[1] = Quad(0xABCDEF);
  dib.info.bmiColors[2] = Quad(0xFFFFFF);  // past the table's two entries
  dib.Set(0, 0, 1);
  dib.Set(1, 0, 2);
  for (const int mode : {COLORONCOLOR, HALFTONE}) {
    Canvas same(2, 1), wide(4, 1), reduced(1, 1);
    SetStretchBltMode(same.dc(), mode);
    SetStretchBltMode(wide.dc(), mode);
    SetStretchBltMode(reduced.dc(), mode);
    ASSERT_EQ(dib.Draw(same.dc(), 0, 0, 2, 1), 1);
    ASSERT_EQ(dib.Draw(wide.dc(), 0, 0, 4, 1), 1);
    ASSERT_EQ(dib.Draw(reduced.dc(), 0, 0, 1, 1), 1);
    EXPECT_EQ(Hex(same.Rgb(0, 0)), "ABCDEF") << "mode " << mode;
    EXPECT_EQ(Hex(same.Rgb(1, 0)), "000000") << "mode " << mode;
    EXPECT_EQ(Hex(wide.Rgb(1, 0)), "ABCDEF") << "mode " << mode;
    EXPECT_EQ(Hex(wide.Rgb(2, 0)), "000000") << "mode " << mode;
    EXPECT_EQ(Hex(reduced.Rgb(0, 0)), mode == HALFTONE ? "556677" : "000000") << "mode " << mode;
  }
}

TEST(GdiHalftone, EnlargingCopiesTheNearestPixelsAsColourOnColourDoes) {
  Dib dib(3, 2, 24);
  for (int i = 0; i < 6; ++i) dib.Set(i % 3, i / 3, 0x102030u * static_cast<uint32_t>(i + 1));
  Canvas halftone(7, 5), plain(7, 5);
  SetStretchBltMode(halftone.dc(), HALFTONE);
  SetStretchBltMode(plain.dc(), COLORONCOLOR);
  ASSERT_EQ(dib.Draw(halftone.dc(), 0, 0, 7, 5), 2);
  ASSERT_EQ(dib.Draw(plain.dc(), 0, 0, 7, 5), 2);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) EXPECT_EQ(halftone.Rgb(x, y), plain.Rgb(x, y)) << x << "," << y;
  }
}

// A memory DC holding a 24-bit DIB section of w × h white pixels.
class Surface24 {
 public:
  Surface24(int w, int h) : w_(w) {
    dc_ = CreateCompatibleDC(kNoHandle);
    BITMAPINFO info;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biBitCount = 24;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, kNoHandle, 0);
    previous_ = SelectObject(dc_, bitmap_);
    const RECT all{0, 0, w, h};
    FillRect(dc_, &all, GetStockObject(WHITE_BRUSH));
  }
  ~Surface24() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Surface24(const Surface24&) = delete;
  Surface24& operator=(const Surface24&) = delete;
  HDC dc() const { return dc_; }
  uint32_t Rgb(int x, int y) const {
    const auto* p = static_cast<const uint8_t*>(bits_) + ((static_cast<size_t>(w_) * 3 + 3) / 4 * 4) * y + x * 3;
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  }

 private:
  int w_;
  HDC dc_ = kNoHandle;
  HBITMAP bitmap_ = kNoHandle;
  HGDIOBJ previous_ = kNoHandle;
  void* bits_ = nullptr;
};

TEST(GdiHalftone, ClipsAndSurfaceEdgesCutTheMeansWithoutMovingThem) {
  // Columns of 0x10 · (x + 1) grey, halved from x = -1: destination pixel
  // k takes source columns 2k + 2 and 2k + 3.
  Dib dib(10, 2, 8);
  for (int i = 0; i < 256; ++i) dib.info.bmiColors[i] = Quad(0x010101u * static_cast<uint32_t>(i));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 10; ++x) dib.Set(x, y, static_cast<uint32_t>(0x10 * (x + 1)));
  }
  const auto grey = [](int column) { return 0x010101u * static_cast<uint32_t>(0x10 * (2 * column + 3) + 8); };
  Canvas c32(6, 2);
  Surface24 c24(6, 2);
  for (const HDC dc : {c32.dc(), c24.dc()}) {
    SetStretchBltMode(dc, HALFTONE);
    IntersectClipRect(dc, 0, 0, 3, 2);
    ASSERT_EQ(dib.Draw(dc, -1, 0, 5, 1), 2);
  }
  for (int x = 0; x < 6; ++x) {
    const uint32_t want = x < 3 ? grey(x) : 0xFFFFFF;  // clipped from 3 on
    EXPECT_EQ(Hex(c32.Rgb(x, 0)), Hex(want)) << "32 bits, pixel " << x;
    EXPECT_EQ(Hex(c24.Rgb(x, 0)), Hex(want)) << "24 bits, pixel " << x;
    EXPECT_EQ(Hex(c32.Rgb(x, 1)), "FFFFFF") << "32 bits, below the destination";
    EXPECT_EQ(Hex(c24.Rgb(x, 1)), "FFFFFF") << "24 bits, below the destination";
  }
}

TEST(GdiHalftone, HugeReductionsKeepTheirSumsWhole) {
  // Every pixel of each source onto one: sums of 255 over 17.6 and 67
  // million pixels pass 32 bits.
  struct Row {
    const char* what;
    int side, bitCount;
    uint32_t value;
  };
  for (const Row& r : {Row{"24 bits", 4200, 24, 0xFFFFFF}, Row{"24 bits, mid grey", 4200, 24, 0x808080},
                       Row{"1 bit", 8192, 1, 1}}) {
    Dib dib(r.side, r.side, r.bitCount);
    dib.info.bmiColors[1] = Quad(0xFFFFFF);
    if (r.bitCount == 1) {
      std::fill(dib.bits.begin(), dib.bits.end(), 0xFF);
    } else {
      for (size_t i = 0; i < dib.bits.size(); ++i) dib.bits[i] = static_cast<uint8_t>(r.value >> (8 * (i % 3)));
    }
    Canvas c(1, 1);
    c.Fill(0);
    SetStretchBltMode(c.dc(), HALFTONE);
    ASSERT_EQ(dib.Draw(c.dc(), 0, 0, 1, 1), r.side) << r.what;
    EXPECT_EQ(Hex(c.Rgb(0, 0)), Hex(r.bitCount == 1 ? 0xFFFFFF : r.value)) << r.what;
  }
  // Sources whose sums could pass 64 bits are refused (the blit falls back
  // to combining pixel by pixel); their pixels are never read.
  BitmapObj vast;
  vast.width = vast.height = std::numeric_limits<int>::max();
  vast.bitCount = 24;
  EXPECT_FALSE(AreaAverage::Make(vast, 0, 0, {{0, 1}}).has_value());
  vast.width = vast.height = 1 << 20;
  EXPECT_TRUE(AreaAverage::Make(vast, 0, 0, {{0, 1}}).has_value());
  EXPECT_FALSE(AreaAverage::Make(vast, 0, 0, {{0, (1 << 20) + 1}}).has_value()) << "a span past the source";
}

}  // namespace
}  // namespace vd::gdi

// Raster operations against their truth tables, and the blits: 1-bit
// sources and destinations, stretching modes, masks, DIB rows.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_test_surface.h"

namespace vd::gdi {
namespace {

using Canvas = test::TestSurface;

// Channel values that meet every combination of bits: pattern 0xF0,
// source 0xCC, destination 0xAA, here spread differently per channel.
constexpr uint32_t kP = 0xF00FF0;
// Red and blue carry the bytes F0, CC and AA, green their complements 0F, 33 and 55. Read bit by
// bit, the eight positions of one channel run through the eight combinations of pattern, source
// and destination, so a single blit exercises a whole truth table.
constexpr uint32_t kS = 0xCC33CC;
constexpr uint32_t kD = 0xAA55AA;

// The tests write colours as 0xRRGGBB, while a COLORREF keeps red in its low byte: 0x123456
// becomes 0x00563412.
COLORREF AsColorRef(uint32_t rgb) {
  return RGB(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

// The lambdas work on full 32-bit words, so a complement also sets the top byte. The test masks
// the result to 24 bits before comparing.
struct Rop2Row {
  int code;
  std::function<uint32_t(uint32_t, uint32_t)> expected;  // (pen, destination)
};

// Two binary inputs allow sixteen functions, and the table has a row for each. Column 0 checks the
// brush, column 3 the pen, and column 2 between them must keep the destination colour.
TEST(GdiRasterOps, BinaryOnesFollowTheirTruthTables) {
  const std::vector<Rop2Row> table = {
      {R2_BLACK, [](uint32_t, uint32_t) { return 0u; }},
      {R2_NOTMERGEPEN, [](uint32_t p, uint32_t d) { return ~(p | d); }},
      {R2_MASKNOTPEN, [](uint32_t p, uint32_t d) { return ~p & d; }},
      {R2_NOTCOPYPEN, [](uint32_t p, uint32_t) { return ~p; }},
      {R2_MASKPENNOT, [](uint32_t p, uint32_t d) { return p & ~d; }},
      {R2_NOT, [](uint32_t, uint32_t d) { return ~d; }},
      {R2_XORPEN, [](uint32_t p, uint32_t d) { return p ^ d; }},
      {R2_NOTMASKPEN, [](uint32_t p, uint32_t d) { return ~(p & d); }},
      {R2_MASKPEN, [](uint32_t p, uint32_t d) { return p & d; }},
      {R2_NOTXORPEN, [](uint32_t p, uint32_t d) { return ~(p ^ d); }},
      {R2_NOP, [](uint32_t, uint32_t d) { return d; }},
      {R2_MERGENOTPEN, [](uint32_t p, uint32_t d) { return ~p | d; }},
      {R2_COPYPEN, [](uint32_t p, uint32_t) { return p; }},
      {R2_MERGEPENNOT, [](uint32_t p, uint32_t d) { return p | ~d; }},
      {R2_MERGEPEN, [](uint32_t p, uint32_t d) { return p | d; }},
      {R2_WHITE, [](uint32_t, uint32_t) { return 0xFFFFFFu; }},
  };
  for (const Rop2Row& row : table) {
    // A fresh surface for each code keeps one operation's result from becoming the next one's
    // destination.
    Canvas c(4, 4);
    c.Fill(kD);
    const HBRUSH brush = CreateSolidBrush(AsColorRef(kP));
    const HPEN pen = CreatePen(PS_SOLID, 0, AsColorRef(kP));
    SelectObject(c.dc(), brush);
    // With the null pen selected, no outline can mix into the brush result or spill into column 2.
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    SetROP2(c.dc(), row.code);
    BeginPath(c.dc());
    // The right edge is exclusive for the fill, so it covers columns 0 and 1.
    Rectangle(c.dc(), 0, 0, 2, 4);
    EndPath(c.dc());
    ASSERT_TRUE(FillPath(c.dc()));  // the brush through the operation
    SelectObject(c.dc(), pen);
    MoveToEx(c.dc(), 3, 0, nullptr);
    // LineTo leaves out its end point, so ending at y = 4 paints rows 0 to 3. Width 0 gives a line
    // one pixel wide.
    ASSERT_TRUE(LineTo(c.dc(), 3, 4));  // and a cosmetic pen
    // For R2_NOTCOPYPEN, ~0xF00FF0 is 0xFF0FF00F, and the mask leaves 0x0FF00F, which is
    // comparable with what Rgb returns.
    const uint32_t want = row.expected(kP, kD) & 0xFFFFFF;
    EXPECT_EQ(c.Rgb(0, 1), want) << "R2 code " << row.code << " (brush)";
    EXPECT_EQ(c.Rgb(3, 1), want) << "R2 code " << row.code << " (pen)";
    EXPECT_EQ(c.Rgb(2, 1), kD) << "R2 code " << row.code << ": an untouched pixel";
    // Stock objects go back into the DC first, because GDI does not delete a pen or brush that is
    // still selected.
    SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(brush);
    DeleteObject(pen);
  }
}

// The name serves the failure messages, where a bare operation code would be hard to place.
struct Rop3Row {
  const char* name;
  DWORD rop;
  std::function<uint32_t(uint32_t, uint32_t, uint32_t)> expected;  // (pattern, source, destination)
};

// The red channel of a result equals the operation's index, bits 16 to 23 of its code. For
// PSDPxax, AA ^ F0 is 5A, & CC is 48, ^ F0 is B8; for DPa, F0 & AA is A0, as in 0x00A000C9. That
// gives a quick check when adding a row.
TEST(GdiRasterOps, TernaryOnesFollowTheirTruthTables) {
  const std::vector<Rop3Row> table = {
      {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
      {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
      {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
      {"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
      {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
      {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
      {"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
      {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
      {"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
      {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
      {"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
      {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
      {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
      {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
      {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFu; }},
      {"PSDPxax", PSDPxax, [](uint32_t p, uint32_t s, uint32_t d) { return ((d ^ p) & s) ^ p; }},
      {"DPa", 0x00A000C9, [](uint32_t p, uint32_t, uint32_t d) { return p & d; }},
  };
  for (const Rop3Row& row : table) {
    Canvas src(3, 3), dst(3, 3);
    src.Fill(kS);
    dst.Fill(kD);
    const HBRUSH brush = CreateSolidBrush(AsColorRef(kP));
    SelectObject(dst.dc(), brush);
    // The 2 × 2 target starts at (1, 1), so its two opposite corners are checked for the result
    // and (0, 0) for staying untouched. The source is one flat colour, so its offset does not
    // matter here.
    ASSERT_TRUE(BitBlt(dst.dc(), 1, 1, 2, 2, src.dc(), 0, 0, row.rop)) << row.name;
    EXPECT_EQ(dst.Rgb(1, 1), row.expected(kP, kS, kD) & 0xFFFFFF) << row.name;
    EXPECT_EQ(dst.Rgb(2, 2), row.expected(kP, kS, kD) & 0xFFFFFF) << row.name;
    EXPECT_EQ(dst.Rgb(0, 0), kD) << row.name << ": outside the rectangle";
    if (row.rop == PATINVERT || row.rop == DSTINVERT || row.rop == PATCOPY || row.rop == 0x00A000C9) {
      // Without a source, PatBlt does the same.
      Canvas again(3, 3);
      again.Fill(kD);
      // The same brush is now selected into two DCs. Both have to let go of it before the
      // DeleteObject at the end of the loop, hence the two separate returns to WHITE_BRUSH.
      SelectObject(again.dc(), brush);
      ASSERT_TRUE(PatBlt(again.dc(), 1, 1, 2, 2, row.rop)) << row.name;
      EXPECT_EQ(again.Rgb(1, 1), row.expected(kP, kS, kD) & 0xFFFFFF) << row.name;
      SelectObject(again.dc(), GetStockObject(WHITE_BRUSH));
    }
    SelectObject(dst.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
  }
}

TEST(GdiRasterOps, PatBltRefusesOperationsThatReadASource) {
  Canvas c(2, 2);
  EXPECT_FALSE(PatBlt(c.dc(), 0, 0, 2, 2, SRCCOPY));
  // A new surface starts out white, so white here means the refused call painted nothing. Later
  // tests lean on the same starting colour.
  EXPECT_EQ(c.Rgb(0, 0), 0xFFFFFFu);
}

// A memory DC holding a 1-bit DIB section of w × h, bits as rows of
// '0'/'1' text (top row first).
struct MonoDc {
  HDC dc = kNoHandle;
  HBITMAP bitmap = kNoHandle;
  HGDIOBJ previous = kNoHandle;
  // Points into the section's own memory, so it is valid until the destructor deletes the bitmap.
  // Tests read results through it without going through GDI.
  uint8_t* bits = nullptr;
  // The first row's length sets the width, so there must be at least one row and later rows must
  // not be longer.
  MonoDc(const std::vector<std::string>& rows) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = static_cast<int32_t>(rows[0].size());
    // A negative height asks for top-down storage, which lets row y of the text sit at row y of
    // the memory.
    info.bmiHeader.biHeight = -static_cast<int32_t>(rows.size());
    info.bmiHeader.biBitCount = 1;
    // Table entries are ordered blue, green, red, reserved: index 0 is black and index 1 white.
    info.bmiColors[0] = {0, 0, 0, 0};
    info.bmiColors[1] = {255, 255, 255, 0};
    void* p = nullptr;
    dc = CreateCompatibleDC(kNoHandle);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, 0, 0);
    bits = static_cast<uint8_t*>(p);
    previous = SelectObject(dc, bitmap);
    for (size_t y = 0; y < rows.size(); ++y) {
      for (size_t x = 0; x < rows[y].size(); ++x) {
        // DIB rows are padded to 4 bytes, so the fixed stride of 4 holds for widths up to 32. The
        // leftmost pixel is the top bit: x = 1 sets 0x40 in byte 0. The OR can only add ones, so
        // it relies on the new section being zeroed.
        if (rows[y][x] == '1') bits[y * 4 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  ~MonoDc() {
    // The bitmap has to leave the DC before it can be deleted, so the one found at construction
    // goes back first.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Mirrors the constructor's layout: x = 1 shifts by 6, which brings 0x40 down to the lowest bit.
  bool Bit(int x, int y) const { return (bits[y * 4 + x / 8] >> (7 - x % 8)) & 1; }
};

TEST(GdiBlits, OneBitSourcesTakeTheDestinationsTextAndBackgroundColours) {
  MonoDc mono({"0101"});
  Canvas c(4, 1);
  SetTextColor(c.dc(), RGB(255, 0, 0));
  SetBkColor(c.dc(), RGB(0, 255, 0));
  // The section's own table says black and white. Red and green on the destination DC show that
  // the blit takes its two colours from there instead.
  ASSERT_TRUE(BitBlt(c.dc(), 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(c.Rgb(0, 0), 0xFF0000u);  // 0: text colour
  EXPECT_EQ(c.Rgb(1, 0), 0x00FF00u);  // 1: background colour
  EXPECT_EQ(c.Rgb(2, 0), 0xFF0000u);
}

TEST(GdiBlits, PsdpxaxPaintsThePatternWhereTheSourceIsZero) {
  // The mask idiom: a 1-bit source blitted with text black, background
  // white: the brush lands where the source is 0, the page stays where it is 1.
  MonoDc mono({"0011"});
  Canvas c(4, 1);
  // At writes a full 32-bit pixel with the top byte set to FF; Rgb compares without that byte.
  for (int x = 0; x < 4; ++x) c.At(x, 0) = 0xFF123456;
  SetTextColor(c.dc(), RGB(0, 0, 0));
  SetBkColor(c.dc(), RGB(255, 255, 255));
  const HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(c.dc(), brush);
  // With S = 0, ((D ^ P) & S) ^ P comes down to P, the brush. With S all ones it is D ^ P ^ P,
  // which is D, so the page survives. This needs text black and background white, since other
  // colours would mix the two bit by bit.
  ASSERT_TRUE(BitBlt(c.dc(), 0, 0, 4, 1, mono.dc, 0, 0, PSDPxax));
  EXPECT_EQ(c.Rgb(0, 0), 0x0000FFu);
  EXPECT_EQ(c.Rgb(1, 0), 0x0000FFu);
  EXPECT_EQ(c.Rgb(2, 0), 0x123456u);
  EXPECT_EQ(c.Rgb(3, 0), 0x123456u);
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(GdiBlits, ColourToOneBitSetsOnesWhereTheSourceHasItsBackgroundColour) {
  Canvas src(3, 1);
  src.At(0, 0) = 0xFFFF0000;
  src.At(1, 0) = 0xFF00FF00;
  src.At(2, 0) = 0xFFFF0000;
  // The background colour that decides is the one of the source DC, here red, so the red pixels 0
  // and 2 become ones and the green one becomes zero.
  SetBkColor(src.dc(), RGB(255, 0, 0));
  // Starts as the exact inverse of the expected 101, so a blit that left the bits alone would fail
  // all three checks.
  MonoDc mono({"010"});
  ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 3, 1, src.dc(), 0, 0, SRCCOPY));
  EXPECT_TRUE(mono.Bit(0, 0));
  EXPECT_FALSE(mono.Bit(1, 0));
  EXPECT_TRUE(mono.Bit(2, 0));
}

TEST(GdiBlits, MaskBltTakesTheForegroundWhereTheMaskIsOne) {
  Canvas src(4, 1), dst(4, 1);
  for (int x = 0; x < 4; ++x) {
    src.At(x, 0) = 0xFF00FF00;
    dst.At(x, 0) = 0xFF0000FF;
  }
  MonoDc mask({"1010"});
  // MAKEROP4 takes the foreground operation first and the background one second. Where the mask is
  // 0, SRCAND gives 0x00FF00 & 0x0000FF = 0, a colour neither surface held before.
  ASSERT_TRUE(MaskBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, mask.bitmap, 0, 0, MAKEROP4(SRCCOPY, SRCAND)));
  EXPECT_EQ(dst.Rgb(0, 0), 0x00FF00u);  // SRCCOPY
  EXPECT_EQ(dst.Rgb(1, 0), 0x000000u);  // SRCAND: green & blue
  EXPECT_EQ(dst.Rgb(2, 0), 0x00FF00u);
  // A mask that is not 1-bit is refused and nothing changes.
  Canvas notMono(4, 1);
  // A bitmap compatible with the canvas takes on its colour format, so it cannot serve as a mask.
  const HBITMAP colour = CreateCompatibleBitmap(notMono.dc(), 4, 1);
  EXPECT_FALSE(MaskBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, colour, 0, 0, MAKEROP4(SRCCOPY, SRCAND)));
  EXPECT_EQ(dst.Rgb(1, 0), 0x000000u);
  DeleteObject(colour);
}

// Halving the width maps source pixels 0 and 1, black and white, onto the left result.
// BLACKONWHITE ANDs them to black, WHITEONBLACK ORs them to white, and COLORONCOLOR keeps one
// pixel, expected to be the white one. The right result comes from two white pixels in each mode.
TEST(GdiBlits, ShrinkingCombinesBlackOnWhiteAndDropsPixelsColourOnColour) {
  Canvas src(4, 1);
  src.At(0, 0) = 0xFF000000;  // black, white, white, white
  struct Row {
    int mode;
    uint32_t left, right;
  };
  for (const Row& row : {Row{COLORONCOLOR, 0xFFFFFF, 0xFFFFFF}, Row{BLACKONWHITE, 0x000000, 0xFFFFFF},
                         Row{WHITEONBLACK, 0xFFFFFF, 0xFFFFFF}}) {
    Canvas dst(2, 1);
    SetStretchBltMode(dst.dc(), row.mode);
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(dst.Rgb(0, 0), row.left) << "mode " << row.mode;
    EXPECT_EQ(dst.Rgb(1, 0), row.right) << "mode " << row.mode;
  }
}

TEST(GdiBlits, StretchingMirrorsForNegativeExtents) {
  Canvas src(2, 1), dst(2, 1);
  src.At(0, 0) = 0xFF111111;
  src.At(1, 0) = 0xFF222222;
  // Starting at x = 2 with width -2 covers the same columns 0 and 1, but walks them right to left,
  // so source pixel 0 lands in column 1.
  ASSERT_TRUE(StretchBlt(dst.dc(), 2, 0, -2, 1, src.dc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.Rgb(0, 0), 0x222222u);
  EXPECT_EQ(dst.Rgb(1, 0), 0x111111u);
}

// A positive height means the rows are stored bottom-up, which the callers' row order depends on.
BITMAPINFO Info24(int w, int h) {
  BITMAPINFO info;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biBitCount = 24;
  return info;
}

TEST(GdiBlits, StretchDIBitsReadsBottomUpRowsAndCountsTheSourceFromTheBottom) {
  // 1 × 3 bottom-up: stored rows are the bottom (red), middle (green), top (blue).
  const std::vector<uint8_t> bits = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  // A 24-bit pixel is stored blue, green, red, and a row of one pixel takes 3 bytes plus 1 of
  // padding. The 12 bytes are therefore three rows, beginning with 0, 0, 255 for red.
  const BITMAPINFO info = Info24(1, 3);
  Canvas whole(1, 3);
  ASSERT_EQ(StretchDIBits(whole.dc(), 0, 0, 1, 3, 0, 0, 1, 3, bits, &info, DIB_RGB_COLORS, SRCCOPY), 3);
  EXPECT_EQ(whole.Rgb(0, 0), 0x0000FFu);
  EXPECT_EQ(whole.Rgb(0, 1), 0x00FF00u);
  EXPECT_EQ(whole.Rgb(0, 2), 0xFF0000u);
  // srcY 0, one row: the bottom row.
  Canvas one(1, 1);
  // The return value counts scan lines, hence 1 here and 3 for the whole image.
  ASSERT_EQ(StretchDIBits(one.dc(), 0, 0, 1, 1, 0, 0, 1, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(one.Rgb(0, 0), 0xFF0000u);
}

TEST(GdiBlits, StretchDIBitsRefusesRowsThatAreNotThereAndDrawsNothing) {
  // Each case below breaks one thing. 47 bytes is one short of the 48 needed, while the 16-bit
  // case would need just 4 rows of 8 bytes, so there the depth and not the length is what gets
  // refused.
  const BITMAPINFO info = Info24(4, 4);  // 4 rows of 12 bytes
  struct Row {
    const char* what;
    size_t bytes;
    int bitCount;
    int width;
  };
  for (const Row& row : {Row{"short rows", 47, 24, 4}, Row{"no rows", 0, 24, 4}, Row{"16-bit", 48, 16, 4},
                         Row{"zero width", 48, 24, 0}, Row{"negative width", 48, 24, -4}}) {
    BITMAPINFO bad = info;
    bad.bmiHeader.biBitCount = static_cast<uint16_t>(row.bitCount);
    bad.bmiHeader.biWidth = row.width;
    // Zero bytes would draw as black, so a pixel that is still white shows that nothing was
    // painted.
    const std::vector<uint8_t> bits(row.bytes, 0);
    Canvas c(4, 4);
    EXPECT_EQ(StretchDIBits(c.dc(), 0, 0, 4, 4, 0, 0, 4, 4, bits, &bad, DIB_RGB_COLORS, SRCCOPY), 0) << row.what;
    EXPECT_EQ(c.Rgb(1, 1), 0xFFFFFFu) << row.what;
  }
}

TEST(GdiBlits, StretchDIBitsTakesOneBitDibsThroughTheirOwnColours) {
  BITMAPINFO info;
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = -1;
  info.bmiHeader.biBitCount = 1;
  info.bmiColors[0] = {0, 0, 255, 0};  // red
  info.bmiColors[1] = {255, 0, 0, 0};  // blue
  // 0x40 is 01000000, so the first pixel takes entry 0 and the second entry 1. The other three
  // bytes pad the row to 4.
  const std::vector<uint8_t> bits = {0x40, 0, 0, 0};  // 0 1
  Canvas c(2, 1);
  // Green is a decoy: were the bits coloured from the DC, as for a 1-bit source DC, the first
  // pixel would come out green instead of red.
  SetTextColor(c.dc(), RGB(0, 255, 0));
  ASSERT_EQ(StretchDIBits(c.dc(), 0, 0, 2, 1, 0, 0, 2, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(c.Rgb(0, 0), 0xFF0000u);
  EXPECT_EQ(c.Rgb(1, 0), 0x0000FFu);
}

TEST(GdiBlits, BlitsFollowTheClipAndTheMapping) {
  Canvas src(4, 4), dst(8, 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.At(x, y) = 0xFF000000;
  // Logical units of half a pixel, origin moved by (2, 2) pixels.
  SetMapMode(dst.dc(), MM_ANISOTROPIC);
  // The extents count only in a mapping mode that lets them be set, so SetMapMode comes first. Two
  // logical units to one pixel turn the 8 × 8 target into 4 × 4 pixels at device (2, 2), columns
  // and rows 2 to 5.
  SetWindowExtEx(dst.dc(), 2, 2, nullptr);
  SetViewportExtEx(dst.dc(), 1, 1, nullptr);
  SetViewportOrgEx(dst.dc(), 2, 2, nullptr);
  // Logical 6 maps to device 2 + 6 / 2 = 5, and that edge is exclusive, so column 5 is clipped
  // although the target reaches it. The bottom edge lies far below the canvas, leaving the rows
  // unclipped.
  IntersectClipRect(dst.dc(), 0, 0, 6, 100);  // device x 2..5
  ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 8, 8, src.dc(), 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(dst.Rgb(2, 2), 0u);
  EXPECT_EQ(dst.Rgb(4, 5), 0u);
  EXPECT_EQ(dst.Rgb(5, 2), 0xFFFFFFu) << "clipped";
  EXPECT_EQ(dst.Rgb(1, 2), 0xFFFFFFu) << "left of the destination";
  EXPECT_EQ(dst.Rgb(2, 6), 0xFFFFFFu) << "below the destination";
}

TEST(GdiBlits, FillRectLeavesOutTheRightAndBottomEdges) {
  Canvas c(6, 6);
  const HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
  // Covers x 1 to 3 and y 1 to 2. The checks take the first and last pixel inside, then the
  // neighbours just past the right and bottom edges.
  const RECT r{1, 1, 4, 3};
  EXPECT_EQ(FillRect(c.dc(), &r, brush), 1);
  EXPECT_EQ(c.Rgb(1, 1), 0u);
  EXPECT_EQ(c.Rgb(3, 2), 0u);
  EXPECT_EQ(c.Rgb(4, 2), 0xFFFFFFu);
  EXPECT_EQ(c.Rgb(3, 3), 0xFFFFFFu);
  DeleteObject(brush);
}

TEST(GdiBlits, FillRectSetsExactlyItsPixelsOnEveryDepth) {
  // Edges inside bytes and across them on a 1-bit section, grey and colour
  // on 24 and 32 bits; every pixel is checked against the rectangle.
  struct Case {
    uint16_t bits;
    COLORREF color;
    RECT rect;
  };
  // On 1 bit, 3 to 21 starts and ends inside bytes with a whole byte between, 8 to 16 is exactly
  // one byte, and 2 to 6 stays within one. The grey has three equal bytes and the colour three
  // different ones, which would expose a wrong byte order. The last case fills a full row.
  const Case cases[] = {{1, RGB(0, 0, 0), {3, 1, 21, 4}},       {1, RGB(0, 0, 0), {8, 0, 16, 5}},
                        {1, RGB(0, 0, 0), {2, 2, 6, 3}},        {24, RGB(0x80, 0x80, 0x80), {1, 1, 30, 4}},
                        {24, RGB(0x10, 0x20, 0xF0), {5, 0, 6, 5}}, {32, RGB(0x10, 0x20, 0xF0), {0, 1, 33, 2}}};
  // A width of 33 is one past a multiple of 8 and of 32, so 1-bit rows end in a partly used byte,
  // and both 1-bit and 24-bit rows carry padding.
  constexpr int kW = 33, kH = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, x " << c.rect.left << ".." << c.rect.right);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = kW;
    info.bmiHeader.biHeight = -kH;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = c.bits;
    // Matters for the 1-bit cases, whose table needs white for the background; entry 0 stays zero,
    // which is the black they fill with.
    info.bmiColors[1] = {0xFF, 0xFF, 0xFF, 0};
    void* bits = nullptr;
    const HDC mem = CreateCompatibleDC(kNoHandle);
    const HBITMAP dib = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, kNoHandle, 0);
    ASSERT_NE(dib, kNoHandle);
    const HGDIOBJ old = SelectObject(mem, dib);
    const RECT all{0, 0, kW, kH};
    // Paints the whole section white first, so pixels outside the rectangle have a known colour to
    // keep.
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const HBRUSH brush = CreateSolidBrush(c.color);
    EXPECT_EQ(FillRect(mem, &c.rect, brush), 1);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const bool inside = x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
        EXPECT_EQ(GetPixel(mem, x, y), inside ? c.color : RGB(0xFF, 0xFF, 0xFF)) << x << "," << y;
      }
    }
    SelectObject(mem, old);
    DeleteObject(brush);
    DeleteObject(dib);
    DeleteDC(mem);
  }
}

TEST(GdiBlits, DibPatternBrushesTileFromTheBrushOrigin) {
  // A 2 × 1 packed DIB: red, blue.
  std::vector<uint8_t> packed(40 + 8, 0);  // one row of 8 bytes (6 used)
  // The packed form is the 40-byte header followed directly by the rows, as 24-bit pixels need no
  // colour table. Two pixels take 6 bytes, padded to 8.
  dib::BITMAPINFOHEADER h;
  h.biWidth = 2;
  h.biHeight = 1;
  h.biBitCount = 24;
  dib::WriteInfoHeader(h, packed);
  const uint8_t row[6] = {0, 0, 255, 255, 0, 0};  // blue-green-red bytes: red, blue
  std::copy(row, row + 6, packed.begin() + 40);
  const HBRUSH brush = CreateDIBPatternBrushPt(packed, DIB_RGB_COLORS);
  ASSERT_NE(brush, kNoHandle);
  Canvas c(4, 1);
  SelectObject(c.dc(), brush);
  // With the origin at 1, pixel x takes pattern column (x - 1) mod 2: x = 0 gets column 1, blue,
  // and x = 1 gets column 0, red. An ignored origin would swap the colours.
  SetBrushOrgEx(c.dc(), 1, 0, nullptr);
  ASSERT_TRUE(PatBlt(c.dc(), 0, 0, 4, 1, PATCOPY));
  EXPECT_EQ(c.Rgb(0, 0), 0x0000FFu);
  EXPECT_EQ(c.Rgb(1, 0), 0xFF0000u);
  EXPECT_EQ(c.Rgb(2, 0), 0x0000FFu);
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
  // A packed DIB shorter than its header says is refused.
  EXPECT_EQ(CreateDIBPatternBrushPt(std::span(packed).first(45), DIB_RGB_COLORS), kNoHandle);
}

TEST(GdiBlits, MonochromeBitmapsFromWordAlignedRows) {
  // 10 × 2, rows of 2 bytes: 1100000011 / 0011111100.
  const uint8_t rows[4] = {0xC0, 0xC0, 0x3F, 0x00};
  BITMAP record;
  record.bmWidth = 10;
  record.bmHeight = 2;
  record.bmWidthBytes = 2;
  record.bmBitsPixel = 1;
  record.bmBits = const_cast<uint8_t*>(rows);
  const HBITMAP mono = CreateBitmapIndirect(&record);
  ASSERT_NE(mono, kNoHandle);
  const HDC mem = CreateCompatibleDC(kNoHandle);
  const HGDIOBJ old = SelectObject(mem, mono);
  Canvas c(10, 2);
  SetTextColor(c.dc(), RGB(0, 0, 0));
  SetBkColor(c.dc(), RGB(255, 255, 255));
  ASSERT_TRUE(BitBlt(c.dc(), 0, 0, 10, 2, mem, 0, 0, SRCCOPY));
  const char* want[2] = {"##......##", "..######.."};  // '#': a 1 bit, the background colour
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(c.Rgb(x, y), want[y][x] == '#' ? 0xFFFFFFu : 0u) << x << "," << y;
    }
  }
  // Ten pixels need 2 bytes, so a stride of 1 cannot hold a row and the record is refused.
  record.bmWidthBytes = 1;  // shorter than a row
  EXPECT_EQ(CreateBitmapIndirect(&record), kNoHandle);
  SelectObject(mem, old);
  DeleteObject(mono);
  DeleteDC(mem);
}

TEST(GdiBlits, ARotatedWorldTransformTurnsTheCopy) {
  Canvas src(2, 1), dst(3, 3);
  src.At(0, 0) = 0xFF111111;
  src.At(1, 0) = 0xFF222222;
  // World transforms are accepted only in the advanced graphics mode, so this has to come before
  // SetWorldTransform.
  SetGraphicsMode(dst.dc(), GM_ADVANCED);
  // The shift by 1 keeps the turned copy on the canvas; without it the copy would lie at x from -1
  // to 0. Source pixel 1, spanning x 1 to 2, lands at device (0, 1).
  const XFORM turn{0, 1, -1, 0, 1, 0};  // (x, y) → (1 - y, x)
  ASSERT_TRUE(SetWorldTransform(dst.dc(), &turn));
  ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(dst.Rgb(0, 0), 0x111111u);
  EXPECT_EQ(dst.Rgb(0, 1), 0x222222u);
  EXPECT_EQ(dst.Rgb(1, 0), 0xFFFFFFu);
}

TEST(GdiBlits, SetPixelAndGetPixelOnOneBitBitmapsUseTheirTwoColours) {
  MonoDc mono({"0000"});
  // SetPixel returns the colour really stored, and the near-white 250s settle on the table's
  // white.
  EXPECT_EQ(SetPixel(mono.dc, 1, 0, RGB(250, 250, 250)), RGB(255, 255, 255));
  EXPECT_TRUE(mono.Bit(1, 0));
  EXPECT_EQ(GetPixel(mono.dc, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mono.dc, 0, 0), RGB(0, 0, 0));
  // Column 9 lies outside the bitmap, which is 4 pixels wide.
  EXPECT_EQ(GetPixel(mono.dc, 9, 0), CLR_INVALID);
}

}  // namespace
}  // namespace vd::gdi

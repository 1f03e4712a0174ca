/*
 * Checks the rotation routines and the row flip. A table pairs each routine with its depth and
 * angle, and one test runs them all over random bits, comparing every pixel with a slow bit-by-bit
 * reader that shares no code with the routines. The same loop checks the cleared padding and the
 * refusals. A second test uses bitmaps small enough to verify by eye.
 */
#include "folvex/codecs/dib_rotate.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace folvex {
namespace {

using Routine = int (*)(const PdfDibBand&, int32_t, uint8_t*);

// The depth and angle are what the test computes the expected result from, so they must agree with
// the routine in the same entry.
struct Member {
  const char* name;
  Routine routine;
  int bpp;
  int turn;  // 90, 180, 270
};

const Member kMembers[] = {
    {"90/24", PdfDibRotate90Bpp24, 24, 90},   {"90/8", PdfDibRotate90Bpp8, 8, 90},
    {"90/4", PdfDibRotate90Bpp4, 4, 90},      {"90/2", PdfDibRotate90Bpp2, 2, 90},
    {"90/1", PdfDibRotate90Bpp1, 1, 90},      {"180/24", PdfDibRotate180Bpp24, 24, 180},
    {"180/8", PdfDibRotate180Bpp8, 8, 180},   {"180/4", PdfDibRotate180Bpp4, 4, 180},
    {"180/2", PdfDibRotate180Bpp2, 2, 180},   {"180/1", PdfDibRotate180Bpp1, 1, 180},
    {"270/24", PdfDibRotate270Bpp24, 24, 270}, {"270/8", PdfDibRotate270Bpp8, 8, 270},
    {"270/4", PdfDibRotate270Bpp4, 4, 270},   {"270/2", PdfDibRotate270Bpp2, 2, 270},
    {"270/1", PdfDibRotate270Bpp1, 1, 270},
};

// The naive reference: one pixel at a time through bit arithmetic.
uint32_t GetPixel(const std::vector<uint8_t>& bits, int32_t stride, int bpp, int32_t x, int32_t y) {
  uint32_t v = 0;
  for (int b = 0; b < bpp; ++b) {
    // Bits are numbered from the top of each byte: at 4 bits, pixel 3 of row 0 is bits 12 to 15,
    // the low half of byte 1. At 24 bits this puts the first byte highest, unlike the code under
    // test, which does not matter as both sides of the comparison are read this way.
    const int64_t bit = int64_t{y} * stride * 8 + int64_t{x} * bpp + b;
    v = v << 1 | ((bits[size_t(bit / 8)] >> (7 - bit % 8)) & 1);
  }
  return v;
}

// Offsets 3, 5 and 1 start inside a byte at 4, 2 and 1 bits, and the odd widths and heights leave
// a partly filled last byte at those depths.
TEST(DibRotate, EveryTurnMatchesThePixelByPixelReference) {
  std::mt19937 rng(3);
  for (const Member& m : kMembers)
    for (const auto& [x, width] : {std::pair{0, 8}, {0, 16}, {0, 13}, {3, 10}, {5, 1}, {1, 23}})
      for (const int32_t height : {1, 7, 8, 9, 17}) {
        SCOPED_TRACE(std::string(m.name) + " x " + std::to_string(x) + " w " + std::to_string(width) + " h " +
                     std::to_string(height));
        // Leaves at least three spare pixels to the right and rounds up to 4 bytes: x 3, width 10
        // at 1 bit needs 16 bits and gets 4 bytes.
        const int32_t stride = ((x + width + 3) * m.bpp + 31) / 32 * 4;
        // The band starts at row 2, so two rows lie before it and one after it.
        const int32_t rows = height + 3;
        std::vector<uint8_t> src(size_t(stride) * rows);
        for (auto& b : src) b = static_cast<uint8_t>(rng());
        const PdfDibBand band{src.data(), stride, rows, x, 2, width, height};
        const int32_t dstW = m.turn == 180 ? width : height, dstH = m.turn == 180 ? height : width;
        const int32_t need = (dstW * m.bpp + 7) / 8;
        // The two extra bytes give the padding check below something to find in every row.
        const int32_t dstStride = need + 2;
        // The filler is not zero, so both a stray write and a missed clearing show.
        std::vector<uint8_t> dst(size_t(dstStride) * dstH, 0xCD);
        EXPECT_EQ(m.routine(band, need - 1, dst.data()), 1);
        EXPECT_EQ(dst[0], 0xCD);  // nothing written
        // The exact buffer, no spare rows: the sanitizer sees any overrun.
        ASSERT_EQ(m.routine(band, dstStride, dst.data()), 0);
        for (int32_t sy = 0; sy < height; ++sy)
          for (int32_t sx = 0; sx < width; ++sx) {
            int32_t dx = 0, dy = 0;
            if (m.turn == 90) dx = sy, dy = width - 1 - sx;
            if (m.turn == 180) dx = width - 1 - sx, dy = height - 1 - sy;
            if (m.turn == 270) dx = height - 1 - sy, dy = sx;
            ASSERT_EQ(GetPixel(dst, dstStride, m.bpp, dx, dy), GetPixel(src, stride, m.bpp, x + sx, 2 + sy))
                << sx << "," << sy;
          }
        // Everything after the last pixel of a row is 0.
        for (int32_t dy = 0; dy < dstH; ++dy)
          for (int64_t bit = int64_t{dstW} * m.bpp; bit < int64_t{dstStride} * 8; ++bit)
            ASSERT_EQ((dst[size_t(dy) * dstStride + size_t(bit / 8)] >> (7 - bit % 8)) & 1, 0);
        // A rectangle outside the bits is refused.
        PdfDibBand outside = band;
        // The last row of the band now falls one row past the end of the bits.
        outside.y = rows - height + 1;
        EXPECT_EQ(m.routine(outside, dstStride, dst.data()), 1);
        outside = band;
        // Puts the right edge one pixel past the whole pixels a row can hold. At 24 bits with
        // stride 36 that is 12 pixels, so width 8 starts at 5 and ends at 13.
        outside.x = stride * 8 / m.bpp - width + 1;
        EXPECT_EQ(m.routine(outside, dstStride, dst.data()), 1);
      }
}

// The source rows are 1 2 3 and 4 5 6; the quarter turn reads its last column first, giving rows 3
// 6, 2 5 and 1 4.
TEST(DibRotate, SmallKnownCasesAndRowFlip) {
  const std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6};
  const PdfDibBand band{src.data(), 3, 2, 0, 0, 3, 2};
  std::vector<uint8_t> out(6);
  ASSERT_EQ(PdfDibRotate90Bpp8(band, 2, out.data()), 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{3, 6, 2, 5, 1, 4}));
  ASSERT_EQ(PdfDibRotate270Bpp8(band, 2, out.data()), 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{4, 1, 5, 2, 6, 3}));
  ASSERT_EQ(PdfDibRotate180Bpp8(band, 3, out.data()), 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(PdfDibRotate180Bpp8(band, 2, out.data()), 1);

  vd::dib::BITMAPINFOHEADER h;
  h.biWidth = 3;
  h.biHeight = 2;
  h.biBitCount = 1;
  // Three 1-bit pixels still take a 4-byte row, so this is two rows, and the flip swaps the
  // halves.
  const std::vector<uint8_t> bits = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(PdfDibCopyRowsFlipped(nullptr, &h, bits.data()), 8);
  std::vector<uint8_t> flipped(8);
  EXPECT_EQ(PdfDibCopyRowsFlipped(flipped.data(), &h, bits.data()), 8);
  EXPECT_EQ(flipped, (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
  EXPECT_EQ(PdfDibCopyRowsFlipped(flipped.data(), nullptr, bits.data()), 0);
}

}  // namespace
}  // namespace folvex

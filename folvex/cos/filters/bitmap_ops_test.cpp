/*
 * Checks row flipping and mirroring on small hand-written bitmaps, comparing whole buffers so that
 * the padding is covered too. Refused sizes and depths must return 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "folvex/cos/filters/filters.h"

namespace folvex {
namespace {

TEST(Bitmap, FlipsRows) {
  // 3 pixels of 8 bits: rows padded to 4 bytes.
  std::vector<uint8_t> bits = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
  // Rows 0 and 2 trade places, and the middle row stays.
  EXPECT_EQ(PdfBitmapFlipRows(bits, 3, 3, 8), 1);
  EXPECT_EQ(bits, (std::vector<uint8_t>{7, 8, 9, 0, 4, 5, 6, 0, 1, 2, 3, 0}));
  // Four rows of 4 bytes need 16 bytes, but the buffer has 12.
  EXPECT_EQ(PdfBitmapFlipRows(bits, 3, 4, 8), 0);  // more rows than bits
  EXPECT_EQ(PdfBitmapFlipRows({}, 3, 3, 8), 0);
  EXPECT_EQ(PdfBitmapFlipRows(bits, -3, 3, 8), 0);
}

TEST(Bitmap, MirrorsEveryDepth) {
  struct Case {
    int width;
    int bitCount;
    std::vector<uint8_t> row;
    std::vector<uint8_t> mirrored;
  };
  // Each entry is a single padded row of 4 or 8 bytes. Odd widths at 1 and 4 bits matter most, as
  // there the last byte is only partly used.
  const Case cases[] = {
      // 1 bit, width 9: the first pixel moves to the ninth place, pad bits stay 0.
      {9, 1, {0x80, 0x00, 0, 0}, {0x00, 0x80, 0, 0}},
      {9, 1, {0xC0, 0x80, 0, 0}, {0x81, 0x80, 0, 0}},
      {8, 1, {0x01, 0, 0, 0}, {0x80, 0, 0, 0}},
      {3, 4, {0x12, 0x30, 0, 0}, {0x32, 0x10, 0, 0}},
      {1, 4, {0x50, 0, 0, 0}, {0x50, 0, 0, 0}},
      {3, 8, {1, 2, 3, 0}, {3, 2, 1, 0}},
      {2, 24, {1, 2, 3, 4, 5, 6, 0, 0}, {4, 5, 6, 1, 2, 3, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bits = c.row;
    EXPECT_EQ(PdfBitmapMirror(bits, c.width, 1, c.bitCount), 1);
    EXPECT_EQ(bits, c.mirrored) << c.width << "x" << c.bitCount;
  }
  std::vector<uint8_t> bits(8, 0);
  // Eight bytes are enough for two pixels at either depth, so it is the depth itself that is
  // refused.
  EXPECT_EQ(PdfBitmapMirror(bits, 2, 1, 16), 0);
  EXPECT_EQ(PdfBitmapMirror(bits, 2, 1, 32), 0);
}

}  // namespace
}  // namespace folvex

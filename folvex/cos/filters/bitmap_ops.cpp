// Row flip and left-right mirror of device-independent bitmaps (rows padded
// to four bytes).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "folvex/cos/filters/filters.h"

namespace folvex {
namespace {

// Bytes of one padded row; 0 when the dimensions make no sense or the bits
// are too few.
uint64_t Stride(std::span<uint8_t> bits, int32_t width, int32_t height, int32_t bitCount) {
  // A negative height passes and counts by its magnitude, while a zero or negative width is
  // refused.
  if (bits.data() == nullptr || width <= 0 || height == 0 || bitCount <= 0 || bitCount > 32) return 0;
  // Bits are rounded up to whole 32-bit words, then counted in bytes: 9 pixels of 1 bit give (9 +
  // 31) / 32 * 4 = 4, 3 pixels of 24 bits give (72 + 31) / 32 * 4 = 12.
  const uint64_t stride = (static_cast<uint64_t>(bitCount) * static_cast<uint64_t>(width) + 31) / 32 * 4;
  // Widened before abs, since the lowest int32_t has no positive counterpart in 32 bits.
  const uint64_t rows = static_cast<uint64_t>(std::abs(static_cast<int64_t>(height)));
  // Dividing the size avoids a product that could overflow; the row pointers of both callers rely
  // on this check.
  if (stride == 0 || rows > bits.size() / stride) return 0;
  return stride;
}

// Bit b of the index moves to bit 7 - b, so 0xC0 maps to 0x03.
constexpr std::array<uint8_t, 256> MakeReversed() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
    t[static_cast<size_t>(i)] = static_cast<uint8_t>(r);
  }
  return t;
}
constexpr std::array<uint8_t, 256> kReversed = MakeReversed();

}  // namespace

int PdfBitmapFlipRows(std::span<uint8_t> bits, int32_t width, int32_t height, int32_t bitCount) {
  const uint64_t stride = Stride(bits, width, height, bitCount);
  if (stride == 0) return 0;
  const uint64_t rows = static_cast<uint64_t>(std::abs(static_cast<int64_t>(height)));
  // With an odd count the middle row stays put: 3 rows need one swap, of rows 0 and 2.
  for (uint64_t i = 0; i < rows / 2; ++i) {
    std::swap_ranges(bits.data() + i * stride, bits.data() + (i + 1) * stride, bits.data() + (rows - 1 - i) * stride);
  }
  return 1;
}

int PdfBitmapMirror(std::span<uint8_t> bits, int32_t width, int32_t height, int32_t bitCount) {
  // Stride lets other depths up to 32 through, so they must be refused here, before a row is
  // written.
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return 0;
  const uint64_t stride = Stride(bits, width, height, bitCount);
  if (stride == 0) return 0;
  const uint64_t rows = static_cast<uint64_t>(std::abs(static_cast<int64_t>(height)));
  const uint64_t w = static_cast<uint64_t>(width);
  std::vector<uint8_t> copy(static_cast<size_t>(stride));
  for (uint64_t r = 0; r < rows; ++r) {
    uint8_t* row = bits.data() + r * stride;
    // Pixels are written over the row while others are still to be read, so the 24 and 4 bit cases
    // read from this copy.
    std::memcpy(copy.data(), row, static_cast<size_t>(stride));
    switch (bitCount) {
      case 24:
        for (uint64_t i = 0; i < w; ++i) std::memcpy(row + 3 * i, copy.data() + 3 * (w - 1 - i), 3);
        break;
      case 8:
        std::reverse(row, row + w);
        break;
      case 4:
        for (uint64_t i = 0; i < w; ++i) {
          const uint64_t src = w - 1 - i;
          // The even pixel of a byte sits in the high nibble. For width 3, i = 0 takes pixel 2,
          // the high nibble of byte 1, so 0x12 0x30 becomes 0x32 0x10; an unused last nibble keeps
          // its value.
          const uint8_t v = (src & 1) ? (copy[src / 2] & 0x0F) : (copy[src / 2] >> 4);
          row[i / 2] = (i & 1) ? static_cast<uint8_t>((row[i / 2] & 0xF0) | v)
                               : static_cast<uint8_t>((row[i / 2] & 0x0F) | (v << 4));
        }
        break;
      case 1: {
        // Reverse the bits of the row's used bytes, then shift left so that
        // the pad bits stay at the end.
        const uint64_t used = (w + 7) / 8;
        const uint32_t shift = static_cast<uint32_t>(used * 8 - w);
        // The row still holds the source here, and copy is reused for the reversed bytes. Width 9
        // has used = 2 and shift = 7: 0xC0 0x80 turns into 0x01 0x03, and the loop below makes
        // that 0x81 0x80.
        for (uint64_t i = 0; i < used; ++i) copy[i] = kReversed[row[used - 1 - i]];
        for (uint64_t i = 0; i < used; ++i) {
          const uint32_t hi = static_cast<uint32_t>(copy[i]) << shift;
          // The top bits of the next byte fill the gap the shift leaves; the last byte has no
          // successor and gets zeros.
          const uint32_t lo = (i + 1 < used && shift) ? (copy[i + 1] >> (8 - shift)) : 0;
          row[i] = static_cast<uint8_t>(hi | lo);
        }
        if (shift) row[used - 1] &= static_cast<uint8_t>(0xFF << shift);
        break;
      }
      default: break;
    }
  }
  return 1;
}

}  // namespace folvex

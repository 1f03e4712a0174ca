// One template serves all fifteen turns: pixels are read and written through
// small accessors of their depth, whole bytes at 8 and 24 bits, and each
// destination row is cleared first so the bits past its last pixel are 0.
#include "folvex/codecs/dib_rotate.h"

#include <cstring>

namespace folvex {
namespace {

// Half keeps width and height as they are; the other two turns swap them, so a destination row is
// then as long as the source rectangle is high.
enum class Turn { Quarter, Half, ThreeQuarter };

// Get and Put mirror each other: at 24 bits the first byte in memory travels in the low eight
// bits, so a pixel keeps its byte order through a turn.
template <int Bpp>
struct Pixels {
  static uint32_t Get(const uint8_t* row, int32_t x) {
    if constexpr (Bpp == 24) {
      const uint8_t* p = row + 3 * static_cast<size_t>(x);
      return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    } else if constexpr (Bpp == 8) {
      return row[x];
    } else {
      constexpr int perByte = 8 / Bpp;
      // Pixels count from the top of the byte. At 2 bits, x = 5 is the second pixel of byte 1: the
      // shift is (4 - 1 - 1) * 2 = 4, so bits 5 and 4 are taken.
      const int shift = (perByte - 1 - x % perByte) * Bpp;
      return (row[x / perByte] >> shift) & ((1u << Bpp) - 1);
    }
  }
  // Destination rows are cleared beforehand, so sub-byte pixels are ORed in.
  static void Put(uint8_t* row, int32_t x, uint32_t v) {
    if constexpr (Bpp == 24) {
      uint8_t* p = row + 3 * static_cast<size_t>(x);
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
    } else if constexpr (Bpp == 8) {
      row[x] = static_cast<uint8_t>(v);
    } else {
      constexpr int perByte = 8 / Bpp;
      const int shift = (perByte - 1 - x % perByte) * Bpp;
      // Get masks v to Bpp bits, so the OR cannot reach the neighbouring pixels. Writing one pixel
      // twice would mix the two values.
      row[x / perByte] |= static_cast<uint8_t>(v << shift);
    }
  }
};

// An empty rectangle is refused like one that sticks out. The sums are 64-bit so that x + width
// cannot wrap, and the row is measured in bits because it may end inside a byte: at 1 bit and
// stride 4, x = 3 with width 29 just fits and width 30 does not.
bool BandInside(const PdfDibBand& b, int bpp) {
  if (!b.bits || b.stride <= 0 || b.rows <= 0 || b.x < 0 || b.y < 0 || b.width <= 0 || b.height <= 0) return false;
  return (int64_t{b.x} + b.width) * bpp <= int64_t{b.stride} * 8 && int64_t{b.y} + b.height <= b.rows;
}

// Walks the source in memory order and scatters each pixel to its turned place. The destination is
// cleared before the first read, so it must not overlap the source bits.
template <int Bpp, Turn T>
int Rotate(const PdfDibBand& b, int32_t dstStride, uint8_t* dst) {
  if (!dst || !BandInside(b, Bpp)) return 1;
  const int32_t W = b.width, H = b.height;
  const int32_t dstWidth = T == Turn::Half ? W : H;
  const int32_t dstRows = T == Turn::Half ? H : W;
  // The destination is at least one pixel wide, so this also turns away a zero or negative stride
  // before the casts to size_t below.
  if (int64_t{dstStride} * 8 < int64_t{dstWidth} * Bpp) return 1;
  // Whole strides are cleared, the last row's padding included, so the caller's buffer must hold
  // dstStride * dstRows bytes.
  std::memset(dst, 0, static_cast<size_t>(dstStride) * static_cast<size_t>(dstRows));
  for (int32_t sy = 0; sy < H; ++sy) {
    const uint8_t* src = b.bits + static_cast<size_t>(b.stride) * static_cast<size_t>(b.y + sy);
    for (int32_t sx = 0; sx < W; ++sx) {
      const uint32_t v = Pixels<Bpp>::Get(src, b.x + sx);
      int32_t dx, dy;
      // For a 3 by 2 rectangle the quarter turn sends source (0, 0) to column 0, row 2 and source
      // (2, 1) to column 1, row 0.
      if constexpr (T == Turn::Quarter) {
        dx = sy;
        dy = W - 1 - sx;
      } else if constexpr (T == Turn::Half) {
        dx = W - 1 - sx;
        dy = H - 1 - sy;
      } else {
        dx = H - 1 - sy;
        dy = sx;
      }
      Pixels<Bpp>::Put(dst + static_cast<size_t>(dstStride) * static_cast<size_t>(dy), dx, v);
    }
  }
  return 0;
}

}  // namespace

// These wrappers only fix depth and turn; the shared signature lets them be called through one
// function pointer type.
int PdfDibRotate90Bpp24(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<24, Turn::Quarter>(b, s, d); }
int PdfDibRotate90Bpp8(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<8, Turn::Quarter>(b, s, d); }
int PdfDibRotate90Bpp4(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<4, Turn::Quarter>(b, s, d); }
int PdfDibRotate90Bpp2(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<2, Turn::Quarter>(b, s, d); }
int PdfDibRotate90Bpp1(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<1, Turn::Quarter>(b, s, d); }
int PdfDibRotate180Bpp24(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<24, Turn::Half>(b, s, d); }
int PdfDibRotate180Bpp8(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<8, Turn::Half>(b, s, d); }
int PdfDibRotate180Bpp4(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<4, Turn::Half>(b, s, d); }
int PdfDibRotate180Bpp2(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<2, Turn::Half>(b, s, d); }
int PdfDibRotate180Bpp1(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<1, Turn::Half>(b, s, d); }
int PdfDibRotate270Bpp24(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<24, Turn::ThreeQuarter>(b, s, d); }
int PdfDibRotate270Bpp8(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<8, Turn::ThreeQuarter>(b, s, d); }
int PdfDibRotate270Bpp4(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<4, Turn::ThreeQuarter>(b, s, d); }
int PdfDibRotate270Bpp2(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<2, Turn::ThreeQuarter>(b, s, d); }
int PdfDibRotate270Bpp1(const PdfDibBand& b, int32_t s, uint8_t* d) { return Rotate<1, Turn::ThreeQuarter>(b, s, d); }

int64_t PdfDibCopyRowsFlipped(uint8_t* dst, const vd::dib::BITMAPINFOHEADER* header, const uint8_t* bits) {
  if (!header || !bits) return 0;
  const size_t rowBytes = vd::dib::RowBytes(header->biWidth, header->biBitCount);
  // Widened before the sign change, since the lowest 32-bit value has no positive counterpart.
  // Rows are reversed whichever sign the height has.
  const int64_t rows = header->biHeight < 0 ? -int64_t{header->biHeight} : header->biHeight;
  const size_t size = vd::dib::ImageBytes(*header);
  if (size == 0 || rowBytes == 0) return 0;
  // Without a destination the call only reports the size. The two buffers must be separate:
  // flipping in place would overwrite rows that are still to be read.
  if (dst)
    for (int64_t y = 0; y < rows; ++y)
      std::memcpy(dst + rowBytes * static_cast<size_t>(rows - 1 - y), bits + rowBytes * static_cast<size_t>(y), rowBytes);
  return static_cast<int64_t>(size);
}

}  // namespace folvex

// Quarter and half turns of a rectangle of a bitmap at 24, 8, 4, 2 or 1 bits
// per pixel into a caller's buffer, and the row flip of a bottom-up DIB.
#pragma once

#include <cstdint>

#include "platform/bitmap/dib.h"

namespace folvex {

// The rectangle to turn: x, y, width and height in pixels and rows of the
// bits as laid out in memory (row 0 first); at 4, 2 and 1 bits the leftmost
// pixel of a byte is in its most significant bits.
struct PdfDibBand {
  const uint8_t* bits = nullptr;
  int32_t stride = 0;  // bytes from one row to the next
  int32_t rows = 0;    // rows the bits hold
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// Each writes destination rows (height rows for the half turn, width rows
// for quarter turns) of `dstStride` bytes, with every bit past the last pixel
// 0, and returns 0; or returns 1, writing nothing, when the stride cannot
// hold a destination row or the rectangle does not lie inside the bits.
// Quarter turn: source (x, y) goes to column y, row W - 1 - x.
int PdfDibRotate90Bpp24(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
int PdfDibRotate90Bpp8(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
int PdfDibRotate90Bpp4(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
int PdfDibRotate90Bpp2(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
int PdfDibRotate90Bpp1(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
// Half turn: (x, y) goes to (W - 1 - x, H - 1 - y).
int PdfDibRotate180Bpp24(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
int PdfDibRotate180Bpp8(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
int PdfDibRotate180Bpp4(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
int PdfDibRotate180Bpp2(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
int PdfDibRotate180Bpp1(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
// Quarter turn the other way: (x, y) goes to column H - 1 - y, row x.
int PdfDibRotate270Bpp24(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
int PdfDibRotate270Bpp8(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
int PdfDibRotate270Bpp4(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
int PdfDibRotate270Bpp2(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);
int PdfDibRotate270Bpp1(const PdfDibBand& band, int32_t dstStride, uint8_t* dst);

// Size of the bits of the header's image; with a destination, also copies
// the rows into it in reverse order. 0 when the header or bits are missing.
int64_t PdfDibCopyRowsFlipped(uint8_t* dst, const vd::dib::BITMAPINFOHEADER* header, const uint8_t* bits);

}  // namespace folvex

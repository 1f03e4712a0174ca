// Rows of a bitmap as 32-bit values the raster operations work on: colour
// bitmaps give 0x00RRGGBB, 1-bit bitmaps give their bit spread over all 24
// bits (0 or 0xFFFFFF), so the bitwise operations mean the same in both.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_objects.h"

namespace vd::gdi {

constexpr uint32_t kValueMask = 0xFFFFFF;

constexpr uint32_t RgbOf(COLORREF c) {
  return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}
constexpr COLORREF ColorRefOf(uint32_t rgb) {
  return RGB(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

class PixelRows {
 public:
  explicit PixelRows(BitmapObj& bitmap) : b_(bitmap) {}
  bool Mono() const { return b_.bitCount == 1; }
  int Width() const { return b_.width; }
  int Height() const { return b_.height; }
  // x0 <= x1 within the bitmap; out/in hold x1 - x0 values.
  void Load(int y, int x0, int x1, uint32_t* out) const;
  void Store(int y, int x0, int x1, const uint32_t* in) const;
  // Sets [x0, x1) of row y to value, as Store of that many copies would.
  void Fill(int y, int x0, int x1, uint32_t value) const;
  // Row y's pixels when the bitmap holds 32 bits a pixel (stored as
  // 0xFF000000 | value), else null.
  uint32_t* Row32(int y) const { return b_.bitCount == 32 ? reinterpret_cast<uint32_t*>(Row(y)) : nullptr; }
  // Row y's bytes (blue, green, red a pixel) when the bitmap holds 24 bits
  // a pixel, else null.
  uint8_t* Row24(int y) const { return b_.bitCount == 24 ? Row(y) : nullptr; }
  // A colour as a value of this bitmap (1-bit: the nearer of its two
  // colours), and back.
  uint32_t ValueOf(COLORREF color) const;
  COLORREF ColorOf(uint32_t value) const;

 private:
  uint8_t* Row(int y) const { return b_.firstRow + static_cast<ptrdiff_t>(y) * b_.rowStep; }
  BitmapObj& b_;
};

// The colour a 1-bit palette entry stands for.
constexpr uint32_t RgbOfQuad(const RGBQUAD& q) {
  return (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
}

}  // namespace vd::gdi

/*
 * Moves pixels between a bitmap's rows and one 32-bit value a pixel, so callers can combine values
 * without knowing the bitmap's layout. Load, Store and Fill each find the row's bytes through Row
 * and choose the layout by bitCount; any depth but 32 and 24 is handled as one bit a pixel.
 * ValueOf and ColorOf translate colours to and from the same values. Nothing is clipped here, so
 * rows and columns must already lie within the bitmap.
 */
#include "platform/gdi/pixel_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vd::gdi {

void PixelRows::Load(int y, int x0, int x1, uint32_t* out) const {
  const uint8_t* row = Row(y);
  switch (b_.bitCount) {
    case 32: {
      std::memcpy(out, row + static_cast<size_t>(x0) * 4, static_cast<size_t>(x1 - x0) * 4);
      // Drops the 0xFF top byte that Store writes, leaving plain 24-bit values.
      for (int i = 0; i < x1 - x0; ++i) out[i] &= kValueMask;
      break;
    }
    case 24:
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = row + static_cast<size_t>(x) * 3;
        *out++ = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
      }
      break;
    default:
      // The leftmost pixel is a byte's high bit: x = 10 reads byte 1 shifted right by 5.
      for (int x = x0; x < x1; ++x) *out++ = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? kValueMask : 0;
      break;
  }
}

void PixelRows::Store(int y, int x0, int x1, const uint32_t* in) const {
  uint8_t* row = Row(y);
  switch (b_.bitCount) {
    case 32: {
      auto* px = reinterpret_cast<uint32_t*>(row);
      for (int x = x0; x < x1; ++x) px[x] = 0xFF000000u | (*in++ & kValueMask);
      break;
    }
    case 24:
      for (int x = x0; x < x1; ++x) {
        uint8_t* p = row + static_cast<size_t>(x) * 3;
        const uint32_t v = *in++;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
      }
      break;
    default:
      for (int x = x0; x < x1; ++x) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        if (*in++ & 1) {
          row[x >> 3] |= bit;
        } else {
          row[x >> 3] &= static_cast<uint8_t>(~bit);
        }
      }
      break;
  }
}

void PixelRows::Fill(int y, int x0, int x1, uint32_t value) const {
  // The 1-bit case below takes x1 - 1 as its last pixel, so an empty run has to stop here.
  if (x0 >= x1) return;
  uint8_t* row = Row(y);
  switch (b_.bitCount) {
    case 32: {
      auto* px = reinterpret_cast<uint32_t*>(row);
      std::fill(px + x0, px + x1, 0xFF000000u | (value & kValueMask));
      break;
    }
    case 24: {
      const uint8_t bgr[3] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16)};
      uint8_t* p = row + static_cast<size_t>(x0) * 3;
      // A grey has three equal bytes, so the whole run can be set bytewise.
      if (bgr[0] == bgr[1] && bgr[1] == bgr[2]) {
        std::memset(p, bgr[0], static_cast<size_t>(x1 - x0) * 3);
        break;
      }
      for (int x = x0; x < x1; ++x, p += 3) std::memcpy(p, bgr, 3);
      break;
    }
    default: {
      // The partial bytes at either end through a mask of their pixels,
      // the whole bytes between at once: a glyph's runs are a few pixels.
      const bool ink = (value & 1) != 0;
      const auto put = [&](int at, uint8_t pixels) {
        row[at] = static_cast<uint8_t>(ink ? row[at] | pixels : row[at] & ~pixels);
      };
      const int first = x0 >> 3, last = (x1 - 1) >> 3;
      // For pixels 3 to 12 (x1 = 13), lead is 0x1F in byte 0 and tail is 0xF8 in byte 1.
      const auto lead = static_cast<uint8_t>(0xFFu >> (x0 & 7));
      const auto tail = static_cast<uint8_t>(0xFFu << (7 - ((x1 - 1) & 7)));
      if (first == last) {
        // Both ends share this byte, so only pixels in both masks may change: x0 = 2, x1 = 5 gives
        // 0x3F & 0xF8 = 0x38.
        put(first, static_cast<uint8_t>(lead & tail));
        break;
      }
      put(first, lead);
      if (last - first > 1) std::memset(row + first + 1, ink ? 0xFF : 0x00, static_cast<size_t>(last - first - 1));
      put(last, tail);
      break;
    }
  }
}

uint32_t PixelRows::ValueOf(COLORREF color) const {
  const uint32_t rgb = RgbOf(color);
  if (!Mono()) return rgb;
  auto distance = [rgb](uint32_t other) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      d += std::abs(static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((other >> shift) & 0xFF));
    }
    return d;
  };
  // A tie goes to entry 0, since the comparison is strict.
  return distance(RgbOfQuad(b_.mono[1])) < distance(RgbOfQuad(b_.mono[0])) ? kValueMask : 0;
}

COLORREF PixelRows::ColorOf(uint32_t value) const {
  if (!Mono()) return ColorRefOf(value);
  return ColorRefOf(RgbOfQuad(b_.mono[value & 1]));
}

}  // namespace vd::gdi

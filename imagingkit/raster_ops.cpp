/*
 * Turns, mirrors and recolours page images held as packed rows, with the row stride taken from
 * LineBytes by way of Line. RotateQuarters and BilevelToGrey build a new raster and store the new
 * stride in its info, while the others edit the raster they are given. The info record decides how
 * the bytes are read, so an operation that changes the sample layout or polarity updates both
 * together. ToneCurve only builds a table, which ApplyCurve then looks samples up in.
 */
#include "imagingkit/raster_ops.h"

#include <algorithm>
#include <cstring>

#include "imagingkit/kit_driver.h"

namespace vd::pixkit {

namespace {

size_t Line(const PixPageInfo& p) { return static_cast<size_t>(LineBytes(p)); }

}  // namespace

// Walks the output pixels and fetches the source pixel for each. Any integer is folded into 0 to 3
// first, so -1 becomes 3. With a 3 by 2 input and one quarter, output (0, 0) reads source (0, 1):
// the bottom left corner moves to the top left, which is a clockwise turn.
Raster RotateQuarters(const Raster& in, int quarters) {
  quarters = ((quarters % 4) + 4) % 4;
  if (quarters == 0) return in;
  const int32_t w = in.info.width, h = in.info.length;
  Raster out;
  out.info = in.info;
  if (quarters % 2) std::swap(out.info.width, out.info.length), std::swap(out.info.x_resolution, out.info.y_resolution);
  const int32_t ow = out.info.width, oh = out.info.length;
  const size_t il = Line(in.info), ol = Line(out.info);
  out.info.bytes_per_line = static_cast<int32_t>(ol);
  // The zero fill matters for 1-bit images, because the loop only ever sets bits and never clears
  // them.
  out.bytes.assign(ol * static_cast<size_t>(oh), 0);
  const int bits = in.info.bits_per_sample * in.info.samples_per_pixel;
  const size_t px = bits == 1 ? 0 : static_cast<size_t>(bits / 8);
  for (int32_t y = 0; y < oh; ++y) {
    for (int32_t x = 0; x < ow; ++x) {
      // The source pixel that lands at (x, y).
      int32_t sx, sy;
      switch (quarters) {
        case 1: sx = y; sy = h - 1 - x; break;
        case 2: sx = w - 1 - x; sy = h - 1 - y; break;
        default: sx = w - 1 - y; sy = x; break;
      }
      const uint8_t* src = in.bytes.data() + il * static_cast<size_t>(sy);
      uint8_t* dst = out.bytes.data() + ol * static_cast<size_t>(y);
      if (bits == 1) {
        if ((src[sx >> 3] >> (7 - (sx & 7))) & 1) dst[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
      } else {
        std::memcpy(dst + px * static_cast<size_t>(x), src + px * static_cast<size_t>(sx), px);
      }
    }
  }
  return out;
}

// Swaps rows from both ends towards the middle through one spare row. With 5 rows it swaps 0 with
// 4 and 1 with 3, and row 2 stays.
void FlipRows(Raster& r) {
  const size_t l = Line(r.info);
  const size_t h = static_cast<size_t>(r.info.length);
  std::vector<uint8_t> row(l);
  for (size_t y = 0; y < h / 2; ++y) {
    uint8_t* a = r.bytes.data() + y * l;
    uint8_t* b = r.bytes.data() + (h - 1 - y) * l;
    std::memcpy(row.data(), a, l);
    std::memcpy(a, b, l);
    std::memcpy(b, row.data(), l);
  }
}

Raster BilevelToGrey(const Raster& in) {
  Raster out;
  out.info = in.info;
  out.info.bits_per_sample = 8;
  out.info.samples_per_pixel = 1;
  out.info.photometric = PIX_PHOTOMETRIC_BLACK_IS_ZERO;
  const size_t il = Line(in.info), ol = Line(out.info);
  out.info.bytes_per_line = static_cast<int32_t>(ol);
  out.bytes.resize(ol * static_cast<size_t>(in.info.length));
  const bool one_is_white = in.info.photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO;
  for (int32_t y = 0; y < in.info.length; ++y) {
    const uint8_t* src = in.bytes.data() + il * static_cast<size_t>(y);
    uint8_t* dst = out.bytes.data() + ol * static_cast<size_t>(y);
    for (int32_t x = 0; x < in.info.width; ++x) {
      const bool bit = (src[x >> 3] >> (7 - (x & 7))) & 1;
      // With white-is-zero input one_is_white is false, so a 1 bit differs from it and becomes 0,
      // black.
      dst[x] = bit == one_is_white ? 255 : 0;
    }
  }
  return out;
}

// Samples and polarity change together, so a bilevel or grey page still shows the same picture.
// With any other photometric value only the bytes change.
void InvertSamples(Raster& r) {
  for (uint8_t& b : r.bytes) b = static_cast<uint8_t>(~b);
  if (r.info.photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO) r.info.photometric = PIX_PHOTOMETRIC_BLACK_IS_ZERO;
  else if (r.info.photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO) r.info.photometric = PIX_PHOTOMETRIC_WHITE_IS_ZERO;
}

void SwapRedBlue(Raster& r) {
  if (r.info.samples_per_pixel != 3 || r.info.bits_per_sample != 8) return;
  const size_t l = Line(r.info);
  for (int32_t y = 0; y < r.info.length; ++y) {
    uint8_t* row = r.bytes.data() + l * static_cast<size_t>(y);
    for (int32_t x = 0; x < r.info.width; ++x) std::swap(row[x * 3], row[x * 3 + 2]);
  }
}

std::array<uint8_t, 256> ToneCurve(int brightness, int contrast) {
  brightness = std::clamp(brightness, 1, 255);
  contrast = std::clamp(contrast, 1, 255);
  std::array<uint8_t, 256> curve{};
  for (int v = 0; v < 256; ++v) {
    // Contrast scales around the middle (128 keeps it); brightness shifts.
    const int scaled = (v - 128) * contrast / 128 + 128 + (brightness - 128) * 2;
    // Contrast 255 at neutral brightness takes 200 to 72 * 255 / 128 + 128 = 271, which has to be
    // clamped to 255 before the narrowing cast.
    curve[static_cast<size_t>(v)] = static_cast<uint8_t>(std::clamp(scaled, 0, 255));
  }
  return curve;
}

void ApplyCurve(Raster& r, const std::array<uint8_t, 256>& curve) {
  if (r.info.bits_per_sample != 8) return;
  for (uint8_t& b : r.bytes) b = curve[b];
}

}  // namespace vd::pixkit

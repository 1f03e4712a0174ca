// Inverse DCT of one 8x8 block: the Chen factorisation in 12-bit fixed point
// (columns, then rows), with the level shift of +128. One arithmetic serves
// every machine, so decoded pixels never depend on the processor. Samples
// are saturated to 0..255 (a wrapping range table would turn a strong DC
// into its opposite).
#include <algorithm>

#include "folvex/codecs/jpgShare.h"

namespace folvex::jpg {
namespace {

constexpr int32_t C1 = 4017, C2 = 3784, C3 = 3406, C4 = 2896, C5 = 2276, C6 = 1567, C7 = 799;

// One-dimensional kernel; T is int32_t for columns and int64_t for rows
// (row inputs of hostile blocks exceed what 32-bit products hold).
template <typename T>
inline void Kernel(const T* s, T* y) {
  const T a = s[1] * C1 + s[7] * C7, b = s[1] * C7 - s[7] * C1;
  const T c = s[5] * C3 - s[3] * C5, d = s[5] * C5 + s[3] * C3;
  const T p = a + d, q = b + c, a2 = a - d, b2 = b - c;
  const T r = ((a2 + b2 + 2048) >> 12) * C4, t = ((a2 - b2 + 2048) >> 12) * C4;
  const T v = (s[0] + s[4]) * C4, w = (s[0] - s[4]) * C4;
  const T A = s[2] * C6 - s[6] * C2, B = s[2] * C2 + s[6] * C6;
  const T e0 = v + B, e1 = w + A, e2 = w - A, e3 = v - B;
  y[0] = e0 + p;
  y[1] = e1 + r;
  y[2] = e2 + t;
  y[3] = e3 + q;
  y[4] = e3 - q;
  y[5] = e2 - t;
  y[6] = e1 - r;
  y[7] = e0 - p;
}

inline uint8_t Sample(int64_t y) {
  return static_cast<uint8_t>(std::clamp<int64_t>(((y + 65536) >> 17) + 128, 0, 255));
}

}  // namespace

uint8_t RangeLimit(int32_t v) { return static_cast<uint8_t>(std::clamp(v + 128, 0, 255)); }

void Idct8x8(const int16_t* block, uint8_t* out, size_t stride) {
  int64_t work[64];
  for (int u = 0; u < 8; ++u) {
    int32_t s[8], y[8];
    for (int k = 0; k < 8; ++k) s[k] = block[8 * k + u];
    if ((s[1] | s[2] | s[3] | s[4] | s[5] | s[6] | s[7]) == 0) {
      const int32_t dc = (s[0] * C4 + 256) >> 9;
      for (int k = 0; k < 8; ++k) work[8 * k + u] = dc;
      continue;
    }
    Kernel(s, y);
    for (int k = 0; k < 8; ++k) work[8 * k + u] = (y[k] + 256) >> 9;
  }
  for (int row = 0; row < 8; ++row) {
    const int64_t* x = work + 8 * row;
    uint8_t* o = out + stride * static_cast<size_t>(row);
    if ((x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
      std::fill(o, o + 8, Sample(x[0] * C4));
      continue;
    }
    int64_t y[8];
    Kernel(x, y);
    for (int k = 0; k < 8; ++k) o[k] = Sample(y[k]);
  }
}

// Reduced sizes from the lowest frequencies: 1x1 is the DC alone, 2x2 a sum
// and difference of the four lowest coefficients, 4x4 a 4-point transform of
// the 16 lowest, all with arithmetic shifts.
void IdctScaled(int16_t* block, uint8_t* out, size_t stride, int size) {
  if (size == 1) {
    out[0] = RangeLimit((block[0] + 4) >> 3);
    return;
  }
  if (size == 2) {
    const int32_t c00 = block[0], c01 = block[1], c10 = block[8], c11 = block[9];
    out[0] = RangeLimit((c00 + c01 + c10 + c11 + 4) >> 3);
    out[1] = RangeLimit((c00 - c01 + c10 - c11 + 4) >> 3);
    out[stride] = RangeLimit((c00 + c01 - c10 - c11 + 4) >> 3);
    out[stride + 1] = RangeLimit((c00 - c01 - c10 + c11 + 4) >> 3);
    return;
  }
  int64_t t[4][4];
  for (int x = 0; x < 4; ++x) {
    const int64_t c0 = block[x], c1 = block[8 + x], c2 = block[16 + x], c3 = block[24 + x];
    const int64_t f = c3 * 2217 + c1 * 5352, hh = c3 * 5352 - c1 * 2217;
    t[0][x] = ((c0 + c2) * 4096 + f + 2048) >> 12;
    t[1][x] = ((c0 - c2) * 4096 - hh + 2048) >> 12;
    t[2][x] = ((c0 - c2) * 4096 + hh + 2048) >> 12;
    t[3][x] = ((c0 + c2) * 4096 - f + 2048) >> 12;
  }
  for (int y = 0; y < 4; ++y) {
    const int64_t e0 = t[y][0], e1 = t[y][1], e2 = t[y][2], e3 = t[y][3];
    const int64_t g = e3 * 2217 + e1 * 5352, k = e3 * 5352 - e1 * 2217;
    uint8_t* o = out + stride * static_cast<size_t>(y);
    auto lim = [](int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v + 128, 0, 255)); };
    o[0] = lim(((e0 + e2) * 4096 + g + 16384) >> 15);
    o[1] = lim(((e0 - e2) * 4096 - k + 16384) >> 15);
    o[2] = lim(((e0 - e2) * 4096 + k + 16384) >> 15);
    o[3] = lim(((e0 + e2) * 4096 - g + 16384) >> 15);
  }
}

}  // namespace folvex::jpg

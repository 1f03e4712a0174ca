// Inverse DCT of one 8x8 block: the Chen factorisation in 12-bit fixed point
// (columns, then rows), with the level shift of +128. One arithmetic serves
// every machine, so decoded pixels never depend on the processor. Samples
// are saturated to 0..255 (a wrapping range table would turn a strong DC
// into its opposite).
#include <algorithm>
#include <cstring>

#include "folvex/codecs/tarn_cpu.h"

#include "folvex/codecs/jpgShare.h"

namespace folvex::jpg {
namespace {

constexpr int32_t C1 = 4017, C2 = 3784, C3 = 3406, C4 = 2896, C5 = 2276, C6 = 1567, C7 = 799;

inline uint8_t Sample(int64_t y) {
  return static_cast<uint8_t>(std::clamp<int64_t>(((y + 65536) >> 17) + 128, 0, 255));
}

}  // namespace

uint8_t RangeLimit(int32_t v) { return static_cast<uint8_t>(std::clamp(v + 128, 0, 255)); }

namespace {

// The kernel on eight lanes at once (s[k][lane]); written so the compiler
// turns each step into vector instructions of the target it is built for.
template <typename T>
inline __attribute__((always_inline)) void KernelLanes(const T (&s)[8][8], T (&y)[8][8]) {
  for (int u = 0; u < 8; ++u) {
    const T a = s[1][u] * C1 + s[7][u] * C7, b = s[1][u] * C7 - s[7][u] * C1;
    const T c = s[5][u] * C3 - s[3][u] * C5, d = s[5][u] * C5 + s[3][u] * C3;
    const T p = a + d, q = b + c, a2 = a - d, b2 = b - c;
    const T r = ((a2 + b2 + 2048) >> 12) * C4, t = ((a2 - b2 + 2048) >> 12) * C4;
    const T v = (s[0][u] + s[4][u]) * C4, w = (s[0][u] - s[4][u]) * C4;
    const T A = s[2][u] * C6 - s[6][u] * C2, B = s[2][u] * C2 + s[6][u] * C6;
    const T e0 = v + B, e1 = w + A, e2 = w - A, e3 = v - B;
    y[0][u] = e0 + p;
    y[1][u] = e1 + r;
    y[2][u] = e2 + t;
    y[3][u] = e3 + q;
    y[4][u] = e3 - q;
    y[5][u] = e2 - t;
    y[6][u] = e1 - r;
    y[7][u] = e0 - p;
  }
}

// Column results below this bound keep every product and sum of the row
// pass inside 32 bits; larger ones (only hostile data) take 64-bit rows.
constexpr int32_t kRowSafe = 65536;

inline __attribute__((always_inline)) void IdctBody(const int16_t* block, uint8_t* out, size_t stride) {
  int32_t s[8][8], y[8][8];
  for (int k = 0; k < 8; ++k)
    for (int u = 0; u < 8; ++u) s[k][u] = block[8 * k + u];
  KernelLanes(s, y);
  int32_t big = 0;
  // Transposed: lane = output row, index = input of the row pass.
  for (int k = 0; k < 8; ++k)
    for (int u = 0; u < 8; ++u) {
      const int32_t v = (y[k][u] + 256) >> 9;
      s[u][k] = v;
      big |= v >= kRowSafe || v <= -kRowSafe;
    }
  if (!big) {
    KernelLanes(s, y);
    for (int row = 0; row < 8; ++row)
      for (int k = 0; k < 8; ++k) {
        const int32_t z = ((y[k][row] + 65536) >> 17) + 128;
        out[stride * static_cast<size_t>(row) + k] = static_cast<uint8_t>(z < 0 ? 0 : z > 255 ? 255 : z);
      }
    return;
  }
  int64_t wide[8][8], wy[8][8];
  for (int k = 0; k < 8; ++k)
    for (int u = 0; u < 8; ++u) wide[k][u] = s[k][u];
  KernelLanes(wide, wy);
  for (int row = 0; row < 8; ++row)
    for (int k = 0; k < 8; ++k) out[stride * static_cast<size_t>(row) + k] = Sample(wy[k][row]);
}

}  // namespace

void Idct8x8Plain(const int16_t* block, uint8_t* out, size_t stride) { IdctBody(block, out, stride); }

#if defined(__x86_64__)
__attribute__((target("avx2"))) void Idct8x8Avx2(const int16_t* block, uint8_t* out, size_t stride) {
  IdctBody(block, out, stride);
}
#endif

void IdctDcOnly(int16_t dc, uint8_t* out, size_t stride) {
  const uint8_t v = Sample(int64_t{(dc * C4 + 256) >> 9} * C4);
  for (int row = 0; row < 8; ++row) std::memset(out + stride * static_cast<size_t>(row), v, 8);
}

IdctRoutine ChooseIdct(uint32_t cpuWord) {
#if defined(__x86_64__)
  if (cpuWord & TARN_CPU_AVX2) return Idct8x8Avx2;
#else
  (void)cpuWord;
#endif
  return Idct8x8Plain;
}

void Idct8x8(const int16_t* block, uint8_t* out, size_t stride) {
  static const IdctRoutine routine = ChooseIdct(TarnJpegCpuFeatures());
  routine(block, out, stride);
}

}  // namespace folvex::jpg

// Inverse DCT of one 8x8 block: the Chen factorisation in 12-bit fixed point
// (columns, then rows), with the level shift of +128. One arithmetic serves
// every machine, so decoded pixels never depend on the processor. Samples
// are saturated to 0..255 (a wrapping range table would turn a strong DC
// into its opposite).
#include <algorithm>
#include <cstring>

#include "folvex/codecs/tarn_cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "folvex/codecs/jpgShare.h"

namespace folvex::jpg {
namespace {

// Ck is cos(k × π / 16) scaled by 4096 and rounded, so C4 is 0.7071 × 4096, about 2896. Every
// multiplication in either kernel therefore adds 12 fraction bits, which the later shifts have to
// remove.
constexpr int32_t C1 = 4017, C2 = 3784, C3 = 3406, C4 = 2896, C5 = 2276, C6 = 1567, C7 = 799;

// Adding 65536, half of 1 << 17, rounds to nearest before the shift. The level shift comes before
// the clamp, so a y of 0 gives 128 and sums outside the byte range stick at 0 or 255.
inline uint8_t Sample(int64_t y) {
  return static_cast<uint8_t>(std::clamp<int64_t>(((y + 65536) >> 17) + 128, 0, 255));
}

}  // namespace

// The level shift is applied before the clamp: -128 maps to 0 and 127 to 255.
uint8_t RangeLimit(int32_t v) { return static_cast<uint8_t>(std::clamp(v + 128, 0, 255)); }

namespace {

// The kernel on eight lanes at once (s[k][lane]); written so the compiler
// turns each step into vector instructions of the target it is built for.
template <typename T>
inline __attribute__((always_inline)) void KernelLanes(const T (&s)[8][8], T (&y)[8][8]) {
  // Each lane u is an independent one-dimensional transform over s[0..7][u]; lanes never mix. The
  // odd inputs form p, q, r and t, and the even inputs form e0 to e3.
  for (int u = 0; u < 8; ++u) {
    const T a = s[1][u] * C1 + s[7][u] * C7, b = s[1][u] * C7 - s[7][u] * C1;
    const T c = s[5][u] * C3 - s[3][u] * C5, d = s[5][u] * C5 + s[3][u] * C3;
    const T p = a + d, q = b + c, a2 = a - d, b2 = b - c;
    // The middle odd outputs need a second factor C4. The sums already carry 12 fraction bits, so
    // they are rounded back by 12 first; this leaves r and t at the same scale as p and q and
    // keeps the product small enough for 32-bit lanes.
    const T r = ((a2 + b2 + 2048) >> 12) * C4, t = ((a2 - b2 + 2048) >> 12) * C4;
    const T v = (s[0][u] + s[4][u]) * C4, w = (s[0][u] - s[4][u]) * C4;
    const T A = s[2][u] * C6 - s[6][u] * C2, B = s[2][u] * C2 + s[6][u] * C6;
    const T e0 = v + B, e1 = w + A, e2 = w - A, e3 = v - B;
    // Outputs k and 7 - k share the even part and differ only in the sign of the odd part.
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

// Takes coefficients in row order, not zigzag order, and writes eight bytes on each of eight rows.
// The two passes shift by 9 and 17, together 26: 24 bits for two constant scales and 2 for the
// factor of one half in each pass. A lone DC of 800 becomes 4525 after the columns and 100 after
// the rows, stored as 228.
inline __attribute__((always_inline)) void IdctBody(const int16_t* block, uint8_t* out, size_t stride) {
  int32_t s[8][8], y[8][8];
  for (int k = 0; k < 8; ++k)
    for (int u = 0; u < 8; ++u) s[k][u] = block[8 * k + u];
  // The column pass fits 32 bits for every 16-bit input: the weights of one output sum to at most
  // 21641, and 21641 × 32768 is about 709 million.
  KernelLanes(s, y);
  int32_t big = 0;
  // Transposed: lane = output row, index = input of the row pass.
  for (int k = 0; k < 8; ++k)
    for (int u = 0; u < 8; ++u) {
      const int32_t v = (y[k][u] + 256) >> 9;
      s[u][k] = v;
      // The bound holds because 21641 × 65536 is about 1.42 billion, still under the 32-bit limit
      // of about 2.15 billion. One value outside it sends the whole block to the 64-bit rows.
      big |= v >= kRowSafe || v <= -kRowSafe;
    }
  if (!big) {
    KernelLanes(s, y);
    for (int row = 0; row < 8; ++row)
      for (int k = 0; k < 8; ++k) {
        // Same rounding and level shift as Sample, in 32 bits, so the narrow and the wide row pass
        // give the same bytes.
        const int32_t z = ((y[k][row] + 65536) >> 17) + 128;
        out[stride * static_cast<size_t>(row) + k] = static_cast<uint8_t>(z < 0 ? 0 : z > 255 ? 255 : z);
      }
    return;
  }
  int64_t wide[8][8], wy[8][8];
  // Only the row pass is repeated in 64 bits; s already holds the rounded, transposed column
  // results.
  for (int k = 0; k < 8; ++k)
    for (int u = 0; u < 8; ++u) wide[k][u] = s[k][u];
  KernelLanes(wide, wy);
  for (int row = 0; row < 8; ++row)
    for (int k = 0; k < 8; ++k) out[stride * static_cast<size_t>(row) + k] = Sample(wy[k][row]);
}

}  // namespace

// The body is force-inlined, so this copy is built for the baseline target, while the fallback in
// Idct8x8Avx2 gets its own copy built for AVX2.
void Idct8x8Plain(const int16_t* block, uint8_t* out, size_t stride) { IdctBody(block, out, stride); }

#if defined(__x86_64__)
namespace {

// Helpers need the same target attribute as their AVX2 caller; otherwise the compiler refuses the
// intrinsics or the forced inlining.
#define VD_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Keeps the low 32 bits of each product, which is exact only while the inputs respect the kRowSafe
// bound.
VD_AVX2 __m256i Mul(__m256i v, int32_t c) { return _mm256_mullo_epi32(v, _mm256_set1_epi32(c)); }

// The kernel with one 32-bit lane per column (or row) of the block.
VD_AVX2 void KernelVec(const __m256i (&s)[8], __m256i (&y)[8]) {
  // Mirrors KernelLanes step for step, including the rounding of r and t. A change to one must be
  // made in the other, or pixels would differ between processors.
  const __m256i a = _mm256_add_epi32(Mul(s[1], C1), Mul(s[7], C7));
  const __m256i b = _mm256_sub_epi32(Mul(s[1], C7), Mul(s[7], C1));
  const __m256i c = _mm256_sub_epi32(Mul(s[5], C3), Mul(s[3], C5));
  const __m256i d = _mm256_add_epi32(Mul(s[5], C5), Mul(s[3], C3));
  const __m256i p = _mm256_add_epi32(a, d), q = _mm256_add_epi32(b, c);
  const __m256i a2 = _mm256_sub_epi32(a, d), b2 = _mm256_sub_epi32(b, c);
  const __m256i half = _mm256_set1_epi32(2048);
  const __m256i r = Mul(_mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(a2, b2), half), 12), C4);
  const __m256i t = Mul(_mm256_srai_epi32(_mm256_add_epi32(_mm256_sub_epi32(a2, b2), half), 12), C4);
  const __m256i v = Mul(_mm256_add_epi32(s[0], s[4]), C4), w = Mul(_mm256_sub_epi32(s[0], s[4]), C4);
  const __m256i A = _mm256_sub_epi32(Mul(s[2], C6), Mul(s[6], C2));
  const __m256i B = _mm256_add_epi32(Mul(s[2], C2), Mul(s[6], C6));
  const __m256i e0 = _mm256_add_epi32(v, B), e1 = _mm256_add_epi32(w, A);
  const __m256i e2 = _mm256_sub_epi32(w, A), e3 = _mm256_sub_epi32(v, B);
  y[0] = _mm256_add_epi32(e0, p);
  y[1] = _mm256_add_epi32(e1, r);
  y[2] = _mm256_add_epi32(e2, t);
  y[3] = _mm256_add_epi32(e3, q);
  y[4] = _mm256_sub_epi32(e3, q);
  y[5] = _mm256_sub_epi32(e2, t);
  y[6] = _mm256_sub_epi32(e1, r);
  y[7] = _mm256_sub_epi32(e0, p);
}

// Works in place: 32-bit pairs, then 64-bit pairs, then 128-bit halves. For example u0 holds
// column 0 of rows 0 to 3 in its low half and column 4 in its high half; selector 0x20 joins low
// halves into columns 0 to 3, and 0x31 joins high halves into columns 4 to 7.
VD_AVX2 void Transpose(__m256i (&m)[8]) {
  const __m256i t0 = _mm256_unpacklo_epi32(m[0], m[1]), t1 = _mm256_unpackhi_epi32(m[0], m[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(m[2], m[3]), t3 = _mm256_unpackhi_epi32(m[2], m[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(m[4], m[5]), t5 = _mm256_unpackhi_epi32(m[4], m[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(m[6], m[7]), t7 = _mm256_unpackhi_epi32(m[6], m[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  m[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  m[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  m[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  m[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  m[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  m[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  m[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  m[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

#undef VD_AVX2

}  // namespace

// Call only when the processor has AVX2. The loads and stores are unaligned, so neither block nor
// out needs special alignment.
__attribute__((target("avx2"))) void Idct8x8Avx2(const int16_t* block, uint8_t* out, size_t stride) {
  __m256i s[8], y[8];
  for (int k = 0; k < 8; ++k)
    s[k] = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * k)));
  KernelVec(s, y);
  const __m256i round9 = _mm256_set1_epi32(256);
  // The compare is strictly greater, so the limits sit one inside the bound: 65536 and -65536 both
  // count as too large, exactly as in IdctBody.
  const __m256i limit = _mm256_set1_epi32(kRowSafe - 1), negLimit = _mm256_set1_epi32(-kRowSafe + 1);
  __m256i big = _mm256_setzero_si256();
  for (int k = 0; k < 8; ++k) {
    s[k] = _mm256_srai_epi32(_mm256_add_epi32(y[k], round9), 9);
    big = _mm256_or_si256(big, _mm256_or_si256(_mm256_cmpgt_epi32(s[k], limit), _mm256_cmpgt_epi32(negLimit, s[k])));
  }
  // Column results too large for 32-bit rows (hostile data only).
  if (!_mm256_testz_si256(big, big)) {
    // Nothing has been written to out yet, so the block is simply done again from its
    // coefficients.
    IdctBody(block, out, stride);
    return;
  }
  Transpose(s);  // lane = output row
  KernelVec(s, y);
  const __m256i round17 = _mm256_set1_epi32(65536), level = _mm256_set1_epi32(128);
  for (int k = 0; k < 8; ++k) y[k] = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(y[k], round17), 17), level);
  Transpose(y);  // lane = output column
  for (int row = 0; row < 8; ++row) {
    const __m128i lo = _mm256_castsi256_si128(y[row]), hi = _mm256_extracti128_si256(y[row], 1);
    // Two saturating packs replace the clamp: 300 stays 300 as a word and becomes 255 as a byte,
    // and -5 becomes 0.
    const __m128i words = _mm_packs_epi32(lo, hi);
    // Stores just eight bytes, leaving the neighbouring block in the same plane untouched.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + stride * static_cast<size_t>(row)), _mm_packus_epi16(words, words));
  }
}
#endif

// Gives the same bytes as the full transform when the other 63 coefficients are zero: the column
// pass then yields one value for all of column 0, and the row pass spreads it over each row. The
// rounding by 9 between the two factors must stay for that match.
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
  // Chosen on the first call and kept for the life of the process; the static initialisation is
  // thread-safe.
  static const IdctRoutine routine = ChooseIdct(TarnJpegCpuFeatures());
  routine(block, out, stride);
}

}  // namespace folvex::jpg

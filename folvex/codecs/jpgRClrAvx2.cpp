// AVX2 forms of the YCbCr row writer: the table form's 14-bit terms for 16
// pixels at a time, bytes interleaved to blue, green, red with byte shuffles.
// The H2 form reads Cb and Cr at half the horizontal resolution (each sample
// serving two pixels), which saves the separate widening pass.
#include "folvex/codecs/jpgRClr.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <array>

namespace folvex::jpg {
namespace {

struct Shuffles {
  // For each 16-byte output chunk, the source byte of each channel or -128.
  __m128i mask[3][3];
  Shuffles() {
    for (int chunk = 0; chunk < 3; ++chunk)
      for (int channel = 0; channel < 3; ++channel) {
        alignas(16) int8_t m[16];
        for (int i = 0; i < 16; ++i) {
          const int p = 16 * chunk + i;
          m[i] = p % 3 == channel ? static_cast<int8_t>(p / 3) : int8_t{-128};
        }
        mask[chunk][channel] = _mm_load_si128(reinterpret_cast<const __m128i*>(m));
      }
  }
};

__attribute__((target("avx2"))) inline __m256i Term(__m256i x32, __m256i k) {
  return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(x32, k), _mm256_set1_epi32(8192)), 14);
}

// Y plus a term, saturated to bytes, in pixel order.
__attribute__((target("avx2"))) inline __m128i Bytes(__m256i y, __m256i term) {
  const __m256i packed = _mm256_packus_epi16(_mm256_add_epi16(y, term), _mm256_setzero_si256());
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
}

// 16 pixels from 16 Y, Cb and Cr bytes.
__attribute__((target("avx2"))) inline void Convert16(__m128i y8, __m128i cb8, __m128i cr8, uint8_t* out,
                                                        const Shuffles& s) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i bias = _mm256_set1_epi16(128);
  const __m256i y = _mm256_cvtepu8_epi16(y8);
  const __m256i cb = _mm256_sub_epi16(_mm256_cvtepu8_epi16(cb8), bias);
  const __m256i cr = _mm256_sub_epi16(_mm256_cvtepu8_epi16(cr8), bias);
  const __m256i cbLo = _mm256_unpacklo_epi16(cb, zero), cbHi = _mm256_unpackhi_epi16(cb, zero);
  const __m256i crLo = _mm256_unpacklo_epi16(cr, zero), crHi = _mm256_unpackhi_epi16(cr, zero);
  const __m256i kBlue = _mm256_set1_epi32(29033), kRed = _mm256_set1_epi32(22970);
  const __m256i kGreenCb = _mm256_set1_epi32(0xFFFF & -5638), kGreenCr = _mm256_set1_epi32(0xFFFF & -11700);
  const __m256i blue = _mm256_packs_epi32(Term(cbLo, kBlue), Term(cbHi, kBlue));
  const __m256i green = _mm256_packs_epi32(_mm256_add_epi32(Term(cbLo, kGreenCb), Term(crLo, kGreenCr)),
                                           _mm256_add_epi32(Term(cbHi, kGreenCb), Term(crHi, kGreenCr)));
  const __m256i red = _mm256_packs_epi32(Term(crLo, kRed), Term(crHi, kRed));
  const __m128i b = Bytes(y, blue), g = Bytes(y, green), r = Bytes(y, red);
  for (int chunk = 0; chunk < 3; ++chunk) {
    const __m128i o = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, s.mask[chunk][0]), _mm_shuffle_epi8(g, s.mask[chunk][1])),
                                   _mm_shuffle_epi8(r, s.mask[chunk][2]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * chunk), o);
  }
}

const Shuffles& GetShuffles() {
  static const Shuffles s;
  return s;
}

}  // namespace

__attribute__((target("avx2"))) void WriteRowYccAvx2(const uint8_t* const* c, int width, uint8_t* out) {
  const Shuffles& s = GetShuffles();
  int x = 0;
  for (; x + 16 <= width; x += 16)
    Convert16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c[0] + x)),
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(c[1] + x)),
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(c[2] + x)), out + 3 * x, s);
  if (x < width) {
    const uint8_t* rest[3] = {c[0] + x, c[1] + x, c[2] + x};
    WriteRowYcc(rest, width - x, out + 3 * x);
  }
}

__attribute__((target("avx2"))) void WriteRowYccH2Avx2(const uint8_t* const* c, int width, uint8_t* out) {
  const Shuffles& s = GetShuffles();
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i cb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c[1] + x / 2));
    const __m128i cr = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c[2] + x / 2));
    Convert16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c[0] + x)), _mm_unpacklo_epi8(cb, cb),
              _mm_unpacklo_epi8(cr, cr), out + 3 * x, s);
  }
  WriteRowYccH2Tail(c, x, width, out);
}

}  // namespace folvex::jpg
#endif

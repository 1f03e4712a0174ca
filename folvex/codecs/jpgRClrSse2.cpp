// SSE2 form of the YCbCr row writer: the same 14-bit terms as the table form,
// computed eight pixels at a time in 32-bit lanes, so its bytes are identical.
#include "folvex/codecs/jpgRClr.h"

#if defined(__x86_64__)
#include <emmintrin.h>

namespace folvex::jpg {

void WriteRowYccSse2(const uint8_t* const* c, int width, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(128);
  const __m128i half = _mm_set1_epi32(8192);
  const __m128i kBlue = _mm_set1_epi32(29033);          // pairs (29033, 0)
  // The mask keeps the upper half of each pair zero; the lower half still reads as the signed
  // factor.
  const __m128i kGreenCb = _mm_set1_epi32(0xFFFF & -5638);
  const __m128i kGreenCr = _mm_set1_epi32(0xFFFF & -11700);
  const __m128i kRed = _mm_set1_epi32(22970);
  // Terms of four lanes: (x, 0) pairs times (k, 0) pairs give x × k.
  auto term = [&](__m128i x16, __m128i k) {
    // Same rounding as the table form: add half, then an arithmetic shift, so negative terms also
    // round alike.
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(x16, k), half), 14);
  };
  int x = 0;
  alignas(16) uint8_t b[16], g[16], r[16];
  for (; x + 8 <= width; x += 8) {
    // Reads exactly eight bytes, so the loop never touches samples past width.
    const __m128i y = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c[0] + x)), zero);
    const __m128i cb = _mm_sub_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c[1] + x)), zero), bias);
    const __m128i cr = _mm_sub_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c[2] + x)), zero), bias);
    const __m128i cbLo = _mm_unpacklo_epi16(cb, zero), cbHi = _mm_unpackhi_epi16(cb, zero);
    const __m128i crLo = _mm_unpacklo_epi16(cr, zero), crHi = _mm_unpackhi_epi16(cr, zero);
    // Low then high restores pixel order. The terms lie between -227 and 225, so the signed pack
    // never saturates.
    const __m128i blue = _mm_packs_epi32(term(cbLo, kBlue), term(cbHi, kBlue));
    const __m128i green = _mm_packs_epi32(_mm_add_epi32(term(cbLo, kGreenCb), term(crLo, kGreenCr)),
                                          _mm_add_epi32(term(cbHi, kGreenCb), term(crHi, kGreenCr)));
    const __m128i red = _mm_packs_epi32(term(crLo, kRed), term(crHi, kRed));
    // The sums reach at most 480 and at least -227, which fits 16 bits; the unsigned pack then
    // does the clamping to 0..255.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(b), _mm_packus_epi16(_mm_add_epi16(y, blue), zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(g), _mm_packus_epi16(_mm_add_epi16(y, green), zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(r), _mm_packus_epi16(_mm_add_epi16(y, red), zero));
    uint8_t* o = out + 3 * x;
    // SSE2 has no general byte shuffle, so the three channels are interleaved one pixel at a time.
    for (int i = 0; i < 8; ++i) {
      o[3 * i] = b[i];
      o[3 * i + 1] = g[i];
      o[3 * i + 2] = r[i];
    }
  }
  if (x < width) {
    // The table form finishes the remainder: for a width of 19, two vector rounds cover 16 pixels
    // and it writes the last 3.
    const uint8_t* rest[3] = {c[0] + x, c[1] + x, c[2] + x};
    WriteRowYcc(rest, width - x, out + 3 * x);
  }
}

}  // namespace folvex::jpg
#endif

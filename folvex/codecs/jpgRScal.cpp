// Reduced-size decoding of sequential frames: each 8x8 block gives 4x4, 2x2
// or 1x1 samples from its lowest-frequency coefficients.
#include <algorithm>

#include "folvex/codecs/jpgShare.h"

namespace folvex::jpg {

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

namespace folvex {

using namespace jpg;

TarnResult TarnJpegDecodeScaled(TarnJpegHandle* h, TarnJpegImage* image, int32_t rows, int scale) {
  if (scale == 3) return TarnJpegDecode(h, image, rows);
  if (!CheckHandle(h) || !image || !image->data) return kTarnInvalid;
  if (rows <= 0) return kTarnBadValue;
  if (h->frameMarker != 0xFFC0 && h->frameMarker != 0xFFC1) return kTarnUnsupported;
  if (h->precision != 8 || image->bitsPerPixel / 8 < h->components) return kTarnUnsupported;
  if (scale < 0 || scale > 2) return kTarnBadValue;
  if (const TarnResult r = StartMode(*h, scale)) return r;
  return DecodeSequential(*h, *image, rows, 8 >> (3 - scale));
}

}  // namespace folvex

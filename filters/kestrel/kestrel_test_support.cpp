/*
 * Builds test pages: PageInfo describes an uncompressed page at 300 dpi, and DrawPage renders
 * barcodes onto it and packs them in that page's pixel format. The macro stands before the
 * includes because it can only affect headers read after it.
 */
#define ZX_USE_UTF8
#include "filters/kestrel/kestrel_test_support.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace kestrel_test {
namespace {

ZXing::BarcodeFormat FormatOf(Symbology s) {
  switch (s) {
    case Symbology::kCode128: return ZXing::BarcodeFormat::Code128;
    case Symbology::kEan13: return ZXing::BarcodeFormat::EAN13;
    case Symbology::kCode39: return ZXing::BarcodeFormat::Code39;
    case Symbology::kQr: return ZXing::BarcodeFormat::QRCode;
  }
  // Reached only by a value outside the enumeration.
  return ZXing::BarcodeFormat::Code128;
}

}  // namespace

PixPageInfo PageInfo(int width, int length, int bits, int samples, int photometric,
                     int bytesPerLine) {
  PixPageInfo page{};
  page.width = width;
  page.length = length;
  page.bits_per_sample = bits;
  page.samples_per_pixel = samples;
  page.photometric = photometric;
  page.compression = PIX_COMPRESSION_NONE;
  page.x_resolution = page.y_resolution = PixRational{300, 1};
  page.planar = 1;
  // Rounds the row up to whole bytes: 480 one-bit pixels give 487 / 8 = 60. A larger bytesPerLine
  // adds padding, a smaller one is ignored.
  const int packed = (width * bits * samples + 7) / 8;
  page.bytes_per_line = bytesPerLine > packed ? bytesPerLine : packed;
  return page;
}

// Works in two steps, first a map of black pixels and then the packing, so that placing the codes
// does not depend on the pixel format.
std::vector<uint8_t> DrawPage(const PixPageInfo& page, const std::vector<DrawnCode>& codes) {
  const int w = page.width;
  const int h = page.length;
  std::vector<bool> black(static_cast<std::size_t>(w) * h, false);
  for (const DrawnCode& c : codes) {
    const ZXing::BitMatrix m =
        ZXing::MultiFormatWriter(FormatOf(c.symbology)).setMargin(10).encode(c.text, c.width, c.height);
    for (int y = 0; y < m.height(); ++y) {
      for (int x = 0; x < m.width(); ++x) {
        // A vertical code has its axes swapped. Pixels beyond the right or bottom edge are
        // dropped; positions must not be negative.
        const int px = c.x + (c.vertical ? y : x);
        const int py = c.y + (c.vertical ? x : y);
        if (px < w && py < h && m.get(x, y)) black[static_cast<std::size_t>(py) * w + px] = true;
      }
    }
  }
  const auto line = static_cast<std::size_t>(page.bytes_per_line);
  std::vector<uint8_t> bytes(line * h, 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* out = bytes.data() + static_cast<std::size_t>(y) * line;
    for (int x = 0; x < w; ++x) {
      const bool ink = black[static_cast<std::size_t>(y) * w + x];
      if (page.bits_per_sample == 1) {
        // White-is-zero stores ink as 1; black-is-zero stores paper as 1.
        const bool bit = page.photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO ? ink : !ink;
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        if (bit) out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else if (page.samples_per_pixel == 1) {
        const uint8_t lum = ink ? 0 : 255;
        out[x] = page.photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO ? 255 - lum : lum;
      } else {
        // Expects three samples of 8 bits, with white as 255 in each.
        for (int s = 0; s < 3; ++s) out[x * 3 + s] = ink ? 0 : 255;
      }
    }
  }
  return bytes;
}

}  // namespace kestrel_test

// Pages with barcodes on them for the collector's tests, drawn with the
// barcode writer of ZXing-cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagingkit/pixkit.h"

namespace kestrel_test {

enum class Symbology { kCode128, kEan13, kCode39, kQr };

struct DrawnCode {
  Symbology symbology;
  std::string text;
  int x;  // top-left corner of the symbol, margins included
  int y;
  int width;
  int height;
  bool vertical = false;  // drawn turned a quarter, bars running across the page
};

// A page with the codes drawn black on white, in the layout `page` asks for
// (1-bit or 8-bit gray with either photometric, 24-bit RGB or BGR); lines
// are padded to page.bytes_per_line when that is larger than needed.
std::vector<uint8_t> DrawPage(const PixPageInfo& page, const std::vector<DrawnCode>& codes);

PixPageInfo PageInfo(int width, int length, int bits, int samples, int photometric,
                     int bytesPerLine = 0);

}  // namespace kestrel_test

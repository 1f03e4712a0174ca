// The pictures a SimScanner delivers: synthetic lines computed on the fly
// from the sheet number, the side and the line number, so a page of any size
// costs no memory, and every page differs from its neighbours (a test can
// tell which sheet ended where). Blank sides are plain white.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vd::scanner {

struct SimRaster {
  int32_t width = 0;
  int32_t length = 0;
  int32_t bits = 8;     // 1 or 8
  int32_t samples = 1;  // 1 or 3 (blue, green, red)
  int64_t BytesPerLine() const {
    return (static_cast<int64_t>(width) * bits * samples + 7) / 8;
  }
};

// Fills `line` (BytesPerLine bytes) with line `y` of the picture of `sheet`.
// 1-bit lines use 1 for black; 8-bit grey 0 for black; colour is B, G, R.
void SimFillLine(const SimRaster& raster, int sheet, bool back, bool blank, int32_t y,
                 std::span<uint8_t> line);

// The whole picture as one baseline JPEG stream (8-bit grey or colour).
// False when the encoder fails.
bool SimEncodeJpeg(const SimRaster& raster, int sheet, bool back, bool blank, int quality,
                   std::vector<uint8_t>& out);

}  // namespace vd::scanner

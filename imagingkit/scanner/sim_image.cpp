/*
 * Computes test pictures line by line and can code a whole one as JPEG. SimFillLine depends only
 * on its arguments, so lines may be asked for in any order and a repeated call gives the same
 * bytes. SimEncodeJpeg calls it for each line from top to bottom and holds just one uncompressed
 * line.
 */
#include "imagingkit/scanner/sim_image.h"

#include <algorithm>

#include "platform/jpeg/libjpeg.h"

namespace vd::scanner {

void SimFillLine(const SimRaster& r, int sheet, bool back, bool blank, int32_t y,
                 std::span<uint8_t> line) {
  if (r.bits == 1) {
    std::fill(line.begin(), line.end(), uint8_t{0});
    if (blank || r.width <= 0) return;
    // A frame and a bar whose height tells the sheet apart: the bar's
    // 16-pixel steps are whole byte pairs, so lines are made byte by byte.
    const int32_t bar = 8 + (sheet % 16) * 4 + (back ? 2 : 0);
    const size_t bytes = static_cast<size_t>((r.width + 7) / 8);
    if (y < 4 || y >= r.length - 4) {
      std::fill(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(bytes), uint8_t{0xFF});
    } else if (y >= 32 && y < 32 + bar) {
      // Two bytes black, two bytes white. The back of sheet 3 has a bar of 8 + 12 + 2 = 22 lines,
      // 32 to 53; the heights repeat after 16 sheets.
      for (size_t b = 0; b < bytes; b += 4) {
        line[b] = 0xFF;
        if (b + 1 < bytes) line[b + 1] = 0xFF;
      }
    }
    const auto set = [&](int32_t x) { line[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80u >> (x % 8)); };
    for (int32_t x = 0; x < std::min<int32_t>(4, r.width); ++x) set(x);
    // The lower bound of 0 keeps x from going negative on a raster narrower than four pixels.
    for (int32_t x = std::max<int32_t>(0, r.width - 4); x < r.width; ++x) set(x);
    // Nothing past the last pixel.
    if (r.width % 8 != 0) line[bytes - 1] &= static_cast<uint8_t>(0xFF00u >> (r.width % 8));
    return;
  }
  if (blank) {
    std::fill(line.begin(), line.end(), uint8_t{255});
    return;
  }
  // As 37 is odd, the shade repeats only after 256 sheets: sheet 1 has 37, sheet 7 has 259 & 255 =
  // 3.
  const int shade = (sheet * 37 + (back ? 101 : 0)) & 0xFF;
  for (int32_t x = 0; x < r.width; ++x) {
    const uint8_t v = static_cast<uint8_t>((x / 4 + y / 4 + shade) & 0xFF);
    if (r.samples == 3) {
      const size_t at = static_cast<size_t>(x) * 3;
      line[at] = v;                                    // blue
      line[at + 1] = static_cast<uint8_t>(255 - v);    // green
      line[at + 2] = static_cast<uint8_t>(shade);      // red
    } else {
      line[static_cast<size_t>(x)] = v;
    }
  }
}

bool SimEncodeJpeg(const SimRaster& r, int sheet, bool back, bool blank, int quality,
                   std::vector<uint8_t>& out) {
  out.clear();
  // 1-bit rasters are refused too, so the caller must send those uncompressed.
  if (r.bits != 8 || (r.samples != 1 && r.samples != 3) || r.width <= 0 || r.length <= 0) {
    return false;
  }
  // Sized before coding: the coder's step holds nothing that owns memory.
  std::vector<uint8_t> line(static_cast<size_t>(r.BytesPerLine()));
  platform::JpegCompressor coder;
  const bool ok = coder.Run([&](jpeg_compress_struct& info) {
    coder.WriteToMemory();
    info.image_width = static_cast<JDIMENSION>(r.width);
    info.image_height = static_cast<JDIMENSION>(r.length);
    info.input_components = r.samples;
    info.in_color_space = r.samples == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int32_t y = 0; y < r.length; ++y) {
      SimFillLine(r, sheet, back, blank, y, line);
      JSAMPROW row = line.data();
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
  });
  if (ok) out = coder.TakeOutput();
  return ok && !out.empty();
}

}  // namespace vd::scanner

// Writes a page buffer as an uncompressed Windows bitmap file (BITMAPFILEHEADER
// + BITMAPINFOHEADER, rows bottom-up, each padded to 4 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vd::zelfpack {

struct BmpPage {
  std::span<const std::uint8_t> pixels;  // `length` lines of `bytes_per_line`
  std::uint32_t width = 0;
  std::uint32_t length = 0;
  std::uint32_t resolution = 0;  // dots per inch
  int image_type = 0;            // 1, 8 or 24 bits per pixel
  std::size_t bytes_per_line = 0;
};

// 1-bit lines hold 1 for black and are written complemented against a
// black-then-white palette; 8-bit lines are grey with 0 black; 24-bit lines
// are already in blue-green-red order. Returns 0, or -1 when the page is
// refused (image type other than 1, 8, 24; a buffer shorter than the page;
// a file above 4 GB) or the file cannot be written. On failure any file
// already under `name` stays as it was.
int WriteBmpFile(std::string_view name, const BmpPage& page);

}  // namespace vd::zelfpack

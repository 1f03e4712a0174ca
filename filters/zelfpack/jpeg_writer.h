// Baseline JPEG files with a JFIF header carrying the page's resolution,
// written with libjpeg-turbo's default tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vd::zelfpack {

struct JpegPage {
  std::span<const std::uint8_t> pixels;  // `length` lines of `bytes_per_line`
  std::uint32_t width = 0;
  std::uint32_t length = 0;
  std::uint32_t resolution = 0;  // dots per inch, kept in the JFIF density
  int kind = 1;                  // 1 grey (0 black), 2 colour in blue-green-red order
  std::size_t bytes_per_line = 0;
  int quality = 75;  // 0 to 100
  // Colour: 2 x 2 chroma subsampling. JPEG kept inside a TIFF file is
  // written without, as TIFF readers decode subsampled old-style JPEG data
  // only in whole blocks of lines.
  bool subsample_chroma = true;
};

// Codes the page into `out` (emptied first). False for a refused page (kind,
// size above JPEG's 65,535 pixels, buffer shorter than the page) or a coder
// error.
bool EncodeJpeg(const JpegPage& page, std::vector<std::uint8_t>& out);

// Codes the page into the file `name`. 0 on success, -1 on failure, the
// file that was under that name left as it was.
int SaveJpegFile(std::string_view name, const JpegPage& page);

// Writes bytes as the whole new content of `name` (replacing it only once
// all of it is on disk). 0 or -1.
int SaveBytesToFile(std::string_view name, std::span<const std::uint8_t> bytes);

}  // namespace vd::zelfpack

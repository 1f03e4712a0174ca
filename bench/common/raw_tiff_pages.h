// The SimScanner's bilevel sheets ("kind=bw") in memory, 1 black, and the
// same sheets as raw 1-bit TIFF files: the input of the peers that pack
// what the program scans (tiffcp -c g4, img2pdf).
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "imagingkit/scanner/sim_image.h"

namespace vd::bench {

inline std::vector<std::vector<uint8_t>> SimBilevelSheets(int sheets, int32_t width, int32_t length) {
  std::vector<std::vector<uint8_t>> out;
  const vd::scanner::SimRaster raster{width, length, 1, 1};
  const auto bpl = static_cast<size_t>(raster.BytesPerLine());
  for (int sheet = 0; sheet < sheets; ++sheet) {
    std::vector<uint8_t> page(bpl * static_cast<size_t>(length));
    for (int32_t y = 0; y < length; ++y)
      vd::scanner::SimFillLine(raster, sheet, false, false, y, std::span(page).subspan(y * bpl, bpl));
    out.push_back(std::move(page));
  }
  return out;
}

// One uncompressed 300 dpi TIFF file a page in dir (raw0.tif, ...); the
// names, or fewer of them when a file could not be made.
inline std::vector<std::string> WriteRawTiffPages(const std::vector<std::vector<uint8_t>>& pages, int32_t width,
                                                  int32_t length, const std::filesystem::path& dir) {
  std::vector<std::string> out;
  std::filesystem::create_directories(dir);
  const auto bpl = static_cast<size_t>((width + 7) / 8);
  for (size_t sheet = 0; sheet < pages.size(); ++sheet) {
    const std::string name = (dir / ("raw" + std::to_string(sheet) + ".tif")).string();
    TIFF* t = TIFFOpen(name.c_str(), "w");
    if (!t) break;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, length);
    // libtiff reads the lines but takes them as writable.
    std::vector<uint8_t> page = pages[sheet];
    for (int32_t y = 0; y < length; ++y) TIFFWriteScanline(t, page.data() + y * bpl, static_cast<uint32_t>(y), 0);
    TIFFClose(t);
    out.push_back(name);
  }
  return out;
}

}  // namespace vd::bench

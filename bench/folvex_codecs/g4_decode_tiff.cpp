// A multi-page Group 4 TIFF decoded page by page through the product's
// Group 4 decoder and written again uncompressed, as `tiffcp -c none` does:
// the whole process the G4 decode benchmark pairs with tiffcp.
//
//   g4_decode_tiff in.tif out.tif
//
// Exit status 0 when every page was decoded and written, 1 otherwise, 2 for
// a wrong command line.
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "folvex/codecs/ccitt.h"

namespace {

// The current page of `in` decoded into `out`'s next page.
bool CopyPage(TIFF* in, TIFF* out) {
  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  uint16_t compression = 0, photometric = 0, fillOrder = FILLORDER_MSB2LSB;
  if (!TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height) ||
      !TIFFGetField(in, TIFFTAG_COMPRESSION, &compression) || compression != COMPRESSION_CCITTFAX4 ||
      !TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric) || width == 0 || width > INT32_MAX || height == 0) {
    return false;
  }
  TIFFGetFieldDefaulted(in, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  TIFFGetFieldDefaulted(in, TIFFTAG_FILLORDER, &fillOrder);
  if (fillOrder != FILLORDER_MSB2LSB) return false;
  rowsPerStrip = rowsPerStrip == 0 || rowsPerStrip > height ? height : rowsPerStrip;
  const size_t rowBytes = (size_t{width} + 7) / 8;
  std::vector<uint8_t> pixels(rowBytes * height), coded;
  // The decoder writes 1 for black; the page's photometric says what 1 is.
  folvex::CcittOptions options;
  options.blackIs1 = photometric == PHOTOMETRIC_MINISWHITE;
  for (tstrip_t s = 0; s < TIFFNumberOfStrips(in); ++s) {
    const uint32_t first = s * rowsPerStrip;
    if (first >= height) break;
    const uint32_t rows = std::min(rowsPerStrip, height - first);
    coded.resize(static_cast<size_t>(TIFFRawStripSize(in, s)));
    if (TIFFReadRawStrip(in, s, coded.data(), static_cast<tmsize_t>(coded.size())) < 0) return false;
    if (folvex::PdfCcittDecodeG4(coded.data(), static_cast<int32_t>(width), static_cast<int32_t>(rows),
                                 static_cast<int64_t>(coded.size()), pixels.data() + rowBytes * first,
                                 static_cast<int64_t>(rowBytes * rows), options) != 0) {
      return false;
    }
  }
  float xres = 0, yres = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
  if (TIFFGetField(in, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(in, TIFFTAG_YRESOLUTION, &yres)) {
    TIFFGetFieldDefaulted(in, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFSetField(out, TIFFTAG_XRESOLUTION, xres);
    TIFFSetField(out, TIFFTAG_YRESOLUTION, yres);
    TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, unit);
  }
  return TIFFWriteEncodedStrip(out, 0, pixels.data(), static_cast<tmsize_t>(pixels.size())) >= 0 &&
         TIFFWriteDirectory(out) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  TIFF* in = TIFFOpen(argv[1], "r");
  if (in == nullptr) return 1;
  TIFF* out = TIFFOpen(argv[2], "w");
  bool ok = out != nullptr;
  while (ok) {
    ok = CopyPage(in, out);
    if (!TIFFReadDirectory(in)) break;
  }
  if (out != nullptr) TIFFClose(out);
  TIFFClose(in);
  return ok ? 0 : 1;
}

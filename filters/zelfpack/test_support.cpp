/*
 * Gives tests an independent view of written images by reading them back through libtiff and
 * libjpeg, and makes input files whose content can be predicted. For colour JPEG pages,
 * StreamColoursOfTiff cuts the stream out of the TIFF file and runs it through Decode, and
 * ColourErrorToStream measures how far a reader's pixels lie from that result. Failures come back
 * as empty vectors, false or a large error value; only WriteTiffWithLibtiff throws, when it cannot
 * create its file.
 */
#include "filters/zelfpack/test_support.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/jpeg/libjpeg.h"

namespace vd::zelfpack::testing {

bool Decode(const std::vector<std::uint8_t>& jpeg, std::vector<std::uint8_t>& out, std::uint32_t& width,
            std::uint32_t& height, int& components) {
  platform::JpegDecompressor decoder;
  // Run can succeed although the callback returned early, so this flag tells a decoded image from
  // a stream without a usable header.
  bool header = false;
  return decoder.Run([&](jpeg_decompress_struct& cinfo) {
           decoder.ReadFrom(jpeg);
           if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return;
           header = true;
           jpeg_start_decompress(&cinfo);
           // The output size and component count are final only after jpeg_start_decompress, so
           // the buffer is sized here.
           width = cinfo.output_width;
           height = cinfo.output_height;
           components = cinfo.output_components;
           out.resize(static_cast<std::size_t>(width) * height * components);
           while (cinfo.output_scanline < height) {
             JSAMPROW row = out.data() + static_cast<std::size_t>(cinfo.output_scanline) * width * components;
             jpeg_read_scanlines(&cinfo, &row, 1);
           }
           jpeg_finish_decompress(&cinfo);
         }) &&
         header;
}

std::vector<std::uint8_t> StreamColoursOfTiff(const std::string& path) {
  constexpr std::size_t kStreamAt = 512;
  const auto bytes = ReadBytes(path);
  if (bytes.size() <= kStreamAt) return {};
  std::vector<std::uint8_t> rgb;
  std::uint32_t width = 0, height = 0;
  int components = 0;
  const std::vector<std::uint8_t> stream(bytes.begin() + kStreamAt, bytes.end());
  if (!Decode(stream, rgb, width, height, components) || components != 3) return {};
  return rgb;
}

double ColourErrorToStream(const std::string& path, const std::vector<std::uint8_t>& shown) {
  const auto stream = StreamColoursOfTiff(path);
  // Two 8-bit samples differ by 255 at most, so 1000 cannot be mistaken for a measured mean. For
  // comparison, {10, 20, 30} against {12, 20, 27} gives 5 / 3, about 1.67.
  if (stream.empty() || stream.size() != shown.size()) return 1000;
  double sum = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) sum += std::abs(int{stream[i]} - int{shown[i]});
  return sum / static_cast<double>(stream.size());
}

std::vector<TiffPage> ReadTiffPages(const std::string& path) {
  // These handlers are global to the process and stay off after the call; tests that feed in
  // broken files then print no libtiff messages.
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  std::vector<TiffPage> pages;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return pages;
  do {
    TiffPage p;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.length);
    // The defaulted getter fills in the TIFF default when a tag is absent; with the plain getter,
    // a missing field keeps the 0 from TiffPage.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &p.x_resolution);
    const tmsize_t line = TIFFScanlineSize(tif);
    const std::size_t total = static_cast<std::size_t>(line) * p.length;
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(tif)));
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
      // A size of -1 asks for the whole strip, and n is what it really held. With 10 lines in
      // strips of 4, the last strip yields only 2 lines, so n bytes are appended and not the
      // buffer's full size.
      const tmsize_t n = TIFFReadEncodedStrip(tif, s, strip.data(), -1);
      if (n < 0) {
        TIFFClose(tif);
        // One bad strip discards the pages read before it as well, so a test cannot take a partly
        // readable file for a shorter good one.
        return {};
      }
      p.pixels.insert(p.pixels.end(), strip.begin(), strip.begin() + n);
    }
    if (p.pixels.size() < total) {
      TIFFClose(tif);
      return {};
    }
    p.pixels.resize(total);
    pages.push_back(std::move(p));
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return pages;
}

std::vector<std::uint8_t> ReadTiffRgb(const std::string& path) {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  std::vector<std::uint8_t> rgb;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return rgb;
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  std::vector<std::uint32_t> rgba(static_cast<std::size_t>(w) * h);
  // The top-left orientation puts the first line first, where TIFFReadRGBAImage would start from
  // the bottom. The final 0 tells libtiff to carry on after a decoding error. Alpha is dropped
  // below.
  if (TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
    for (auto px : rgba) {
      rgb.push_back(static_cast<std::uint8_t>(TIFFGetR(px)));
      rgb.push_back(static_cast<std::uint8_t>(TIFFGetG(px)));
      rgb.push_back(static_cast<std::uint8_t>(TIFFGetB(px)));
    }
  }
  TIFFClose(tif);
  return rgb;
}

void WriteTiffWithLibtiff(const std::string& path, int pages, std::uint32_t width,
                          std::uint32_t length, std::uint32_t rows_per_strip, std::uint8_t seed) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) throw std::runtime_error("TIFFOpen");
  for (int page = 0; page < pages; ++page) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0f);
    // A value over four bytes does not fit in its directory entry, so the entry holds an offset
    // instead. This text and the 300-byte profile give each page such offsets.
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, "a page description longer than four bytes");
    std::vector<std::uint8_t> icc = NoiseBytes(300, seed + page);
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
    std::vector<std::uint8_t> row(width);
    for (std::uint32_t y = 0; y < length; ++y) {
      // Values wrap modulo 256 and differ by page, column and line: seed 5, page 1, x 2, y 3 gives
      // 5 + 31 + 14 + 9 = 59.
      for (std::uint32_t x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(seed + page * 31 + x * 7 + y * 3);
      TIFFWriteScanline(tif, row.data(), y, 0);
    }
    // This ends the page and starts an empty directory, which is why the loop sets every tag
    // again.
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
}

std::vector<std::uint8_t> NoiseBytes(std::size_t n, std::uint32_t seed) {
  // The C++ standard fixes the mt19937 sequence, so a seed gives the same bytes with any standard
  // library.
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

}  // namespace vd::zelfpack::testing

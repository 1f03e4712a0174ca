// Helpers shared by the writer tests: pages read back through libtiff,
// pages written with it, and noise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/test_folder.h"

namespace vd::zelfpack::testing {

// Folders, files and the full disk come from the shared test support.
using ScratchDir = vd::test::ScratchFolder;
using vd::test::ReadBytes;
using vd::test::RunWithFileSizeLimit;
using vd::test::WriteBytes;

struct TiffPage {
  std::uint32_t width = 0, length = 0;
  std::uint16_t bits = 0, samples = 0, compression = 0, photometric = 0;
  float x_resolution = 0;
  std::vector<std::uint8_t> pixels;  // decoded lines, packed
};

// Every page of a TIFF file, decoded by libtiff; empty when libtiff cannot
// open the file or decode a page.
std::vector<TiffPage> ReadTiffPages(const std::string& path);

// The first page as red-green-blue pixels through libtiff's RGBA reader
// (which also turns YCbCr JPEG data into RGB); empty on failure.
std::vector<std::uint8_t> ReadTiffRgb(const std::string& path);

// Decodes a JPEG stream with libjpeg into packed lines (grey, or
// red-green-blue); false when libjpeg refuses it.
bool Decode(const std::vector<std::uint8_t>& jpeg, std::vector<std::uint8_t>& out, std::uint32_t& width,
            std::uint32_t& height, int& components);

// The colours of the JPEG stream a colour JPEG page of our TIFF writer holds
// (the whole stream at offset 512), decoded on its own: what every reader
// must show for the page.
std::vector<std::uint8_t> StreamColoursOfTiff(const std::string& path);

// Mean difference of `shown` (what a reader shows for such a page) from the
// stream's own colours; 1000 when either is missing or the sizes differ.
double ColourErrorToStream(const std::string& path, const std::vector<std::uint8_t>& shown);

// Writes pages with libtiff (8-bit grey, `rows_per_strip` rows per strip).
void WriteTiffWithLibtiff(const std::string& path, int pages, std::uint32_t width,
                          std::uint32_t length, std::uint32_t rows_per_strip, std::uint8_t seed);

// Deterministic pseudo-random bytes.
std::vector<std::uint8_t> NoiseBytes(std::size_t n, std::uint32_t seed);

}  // namespace vd::zelfpack::testing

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

// Writes pages with libtiff (8-bit grey, `rows_per_strip` rows per strip).
void WriteTiffWithLibtiff(const std::string& path, int pages, std::uint32_t width,
                          std::uint32_t length, std::uint32_t rows_per_strip, std::uint8_t seed);

// Deterministic pseudo-random bytes.
std::vector<std::uint8_t> NoiseBytes(std::size_t n, std::uint32_t seed);

}  // namespace vd::zelfpack::testing

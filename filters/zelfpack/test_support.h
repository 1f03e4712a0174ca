// Helpers shared by the writer tests: a private scratch folder, whole-file
// reads, pages read back through libtiff, and running a step under a file
// size limit (a disk that fills up).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vd::zelfpack::testing {

// A fresh folder under the test's private runtime folder, removed after.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& Dir() const { return dir_; }
  // Names in the folder (no "." entries), to see that nothing was left.
  std::vector<std::string> List() const;

 private:
  std::string dir_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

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

// Runs `step` in a child process whose files may not grow past `limit`
// bytes (writes past it fail, as on a full disk) and returns its result.
int RunWithFileSizeLimit(std::uint64_t limit, const std::function<int()>& step);

// Deterministic pseudo-random bytes.
std::vector<std::uint8_t> NoiseBytes(std::size_t n, std::uint32_t seed);

}  // namespace vd::zelfpack::testing

/*
 * Reads and writes whole files in binary mode, so bytes pass unchanged; WriteBytes goes through
 * WriteFile and shares its failure check.
 */
#include "testing/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vd::test {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so an error that appears only then, such as a full disk, is still
  // seen by the test below.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vd::test

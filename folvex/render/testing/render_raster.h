// Pages as RGB pixels for the comparisons with pdftoppm: its binary PPM
// output read back, and ours written the same way for a look at a failure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace folvex::testing {

struct Raster {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, rows top-down
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * w + x]; }
};

// An empty raster when bytes are not an 8-bit binary PPM (a comment line
// may follow the magic number, as Ghostscript writes one).
inline Raster ReadPpm(std::string bytes) {
  Raster r;
  int maxval = 0, used = 0;
  if (bytes.starts_with("P6\n#")) bytes.erase(3, bytes.find('\n', 3) - 2);
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &r.w, &r.h, &maxval, &used) != 3 || maxval != 255) return {};
  const size_t start = static_cast<size_t>(used) + 1;
  if (r.w <= 0 || r.h <= 0 || bytes.size() < start + static_cast<size_t>(r.w) * r.h * 3) return {};
  for (size_t i = 0; i < static_cast<size_t>(r.w) * r.h; ++i) {
    const auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[start + i * 3 + k])); };
    r.rgb.push_back(b(0) << 16 | b(1) << 8 | b(2));
  }
  return r;
}

// True when a channel of a and b (0xRRGGBB) is more than tolerance apart.
inline bool ChannelsDiffer(uint32_t a, uint32_t b, int tolerance) {
  for (int s = 0; s <= 16; s += 8) {
    const int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
    if (d > tolerance || -d > tolerance) return true;
  }
  return false;
}

inline std::string PpmBytes(const Raster& r) {
  std::string ppm = "P6 " + std::to_string(r.w) + " " + std::to_string(r.h) + " 255\n";
  for (uint32_t v : r.rgb) ppm += {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
  return ppm;
}

}  // namespace folvex::testing

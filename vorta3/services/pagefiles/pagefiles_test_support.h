// Kit pages with known pixels for the page-file tests, and comparing pages
// whatever polarity or colour order they hold.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "imagingkit/pixm.h"
#include "vorta3/services/pagefiles/page_raster.h"

namespace vorta3::pagefiles::testing {

// A raster with a pattern that differs in every row and column.
inline Raster Pattern(int32_t width, int32_t length, int32_t samples, int32_t bits, int32_t photometric) {
  Raster r;
  r.width = width;
  r.length = length;
  r.samples = samples;
  r.bits = bits;
  r.photometric = photometric;
  r.x_resolution = r.y_resolution = PixmPackRational(200, 1);
  const std::size_t line = r.LineBytes();
  r.bytes.assign(line * static_cast<std::size_t>(length), 0);
  uint32_t seed = static_cast<uint32_t>(width * 131 + length * 7 + samples * 3 + bits);
  for (int32_t y = 0; y < length; ++y) {
    for (std::size_t i = 0; i < line; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Smooth enough for JPEG to keep: a triangle wave per channel with a
      // little noise; every row and column still differs.
      const std::size_t x = i / static_cast<std::size_t>(samples), channel = i % static_cast<std::size_t>(samples);
      const std::size_t wave = (x * 4 + static_cast<std::size_t>(y) * 6 + channel * 90) % 500;
      const int level = static_cast<int>(wave < 250 ? wave : 499 - wave) + static_cast<int>((seed >> 29) & 3);
      r.bytes[y * line + i] = bits == 1 ? static_cast<uint8_t>(seed >> 24) : static_cast<uint8_t>(level);
    }
    if (bits == 1 && width % 8) r.bytes[(y + 1) * line - 1] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
  }
  return r;
}

inline PIXM_PAGE MakePage(const Raster& r) {
  PIXM_PAGE page = nullptr;
  EXPECT_EQ(NewPageFromRaster(r, page), PIX_OK);
  return page;
}

// The raster in one convention: 1-bit 0 white is zero, grey black is zero, colour RGB.
inline Raster Normal(Raster r) {
  if (r.samples == 1) return WithPhotometric(r, r.bits == 1 ? 0 : 1);
  return WithPhotometric(r, 2);
}

inline Raster Read(PIXM_PAGE page) {
  Raster r;
  EXPECT_EQ(ReadPageRaster(page, r), PIX_OK);
  return Normal(r);
}

// Largest difference of two rasters of the same layout (255 when the layouts differ).
inline int MaxDifference(const Raster& a, const Raster& b) {
  if (a.width != b.width || a.length != b.length || a.samples != b.samples || a.bits != b.bits ||
      a.bytes.size() != b.bytes.size())
    return 255;
  int worst = 0;
  for (std::size_t i = 0; i < a.bytes.size(); ++i) worst = std::max(worst, std::abs(a.bytes[i] - b.bytes[i]));
  return worst;
}

}  // namespace vorta3::pagefiles::testing

// Decoders of whole images into the kit's raster form (rows of LineBytes,
// first row first). Every decoder checks the sizes a file claims against the
// kit's limits and against the bytes that are really there, and answers
// PIX_ERR_FORMAT for anything damaged.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imagingkit/pixkit.h"

namespace vd::pixkit {

struct DecodedImage {
  PixPageInfo info{};
  std::vector<uint8_t> raster;
};

// A JPEG stream: 8-bit grey or 24-bit RGB.
pix_status DecodeJpeg(std::span<const uint8_t> bytes, DecodedImage& out);
// A PNG file: 1-bit or 8-bit grey, 24-bit RGB (palettes expanded, alpha
// dropped, 16-bit samples reduced to 8).
pix_status DecodePng(std::span<const uint8_t> bytes, DecodedImage& out);
// A Windows bitmap file: 1, 4, 8 bits with palette, 24 and 32 bits, without
// compression or with RLE8/RLE4, bottom-up or top-down.
pix_status DecodeBmp(std::span<const uint8_t> bytes, DecodedImage& out);

// Pixels of width x length are within the kit's limits, and the raster fits.
bool ImageSizeAllowed(int64_t width, int64_t length, int64_t bits_per_pixel);

// What every decoded page shares: its size, no compression, top-left origin,
// samples interleaved, `dpi` both ways. The decoder adds the sample layout.
PixPageInfo DecodedPageInfo(int64_t width, int64_t length, int32_t dpi);

}  // namespace vd::pixkit

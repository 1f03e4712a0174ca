// The kit's JPEG writer over libjpeg-turbo: one baseline stream with the
// fixed marker layout the file writer relies on (see filter_ras2jpg.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "imagingkit/pixkit.h"

namespace vd::pixkit {

struct JpegInput {
  const uint8_t* pixels = nullptr;  // rows of `stride` bytes, 8 bits per sample
  size_t stride = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int components = 1;               // 1 grey, 3 colour
  bool bgr = false;                 // colour samples in blue-green-red order
  int quality = 75;
  bool subsample = true;            // 2x2 chroma subsampling for colour
  uint16_t density = 0;             // dots per inch, 0 when unknown
};

pix_status EncodeJpeg(const JpegInput& in, std::vector<uint8_t>& out);

}  // namespace vd::pixkit

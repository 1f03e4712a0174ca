// The bitmap reader on arbitrary bytes: a status every time, and a raster
// that matches the attributes it reports.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imagingkit/image_decode.h"

namespace {

// Pixels a bitmap may declare here. A run-length bitmap of a few codes may
// rightly declare a canvas of a hundred million pixels (its codes skip the
// rest), which the reader decodes in seconds and which explores nothing a
// small one does not; the reader's own limits are far larger.
constexpr int64_t kMostPixels = int64_t{1} << 22;

// The width and height the header declares, as far as the input has one.
int64_t DeclaredPixels(const uint8_t* data, size_t size) {
  if (size < 26) return 0;
  uint32_t header = 0;
  std::memcpy(&header, data + 14, 4);
  if (header == 12) {  // the old core header: 16-bit sides
    uint16_t w = 0, h = 0;
    std::memcpy(&w, data + 18, 2);
    std::memcpy(&h, data + 20, 2);
    return int64_t{w} * h;
  }
  int32_t w = 0, h = 0;
  std::memcpy(&w, data + 18, 4);
  std::memcpy(&h, data + 22, 4);
  return std::llabs(int64_t{w}) * std::llabs(int64_t{h});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (DeclaredPixels(data, size) > kMostPixels) return 0;
  vd::pixkit::DecodedImage image;
  if (vd::pixkit::DecodeBmp({data, size}, image) < 0) return 0;
  const PixPageInfo& p = image.info;
  const size_t line = (static_cast<size_t>(p.width) * p.bits_per_sample * p.samples_per_pixel + 7) / 8;
  if (image.raster.size() != line * static_cast<size_t>(p.length)) std::abort();
  return 0;
}

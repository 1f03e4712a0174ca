// The bitmap reader on arbitrary bytes: a status every time, and a raster
// that matches the attributes it reports.
#include <cstdint>
#include <cstdlib>

#include "imagingkit/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vd::pixkit::DecodedImage image;
  if (vd::pixkit::DecodeBmp({data, size}, image) < 0) return 0;
  const PixPageInfo& p = image.info;
  const size_t line = (static_cast<size_t>(p.width) * p.bits_per_sample * p.samples_per_pixel + 7) / 8;
  if (image.raster.size() != line * static_cast<size_t>(p.length)) std::abort();
  return 0;
}

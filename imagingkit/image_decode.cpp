/*
 * Size arithmetic shared by the image decoders: a claimed picture is checked against the kit's
 * limits, and the common part of its page record is filled in.
 */
#include "imagingkit/image_decode.h"

#include "imagingkit/kit_limits.h"

namespace vd::pixkit {

bool ImageSizeAllowed(int64_t width, int64_t length, int64_t bits_per_pixel) {
  if (width <= 0 || length <= 0 || width > kMaxImageDimension || length > kMaxImageDimension)
    return false;
  // Both sides are at most 2^17 here, so the product cannot overflow.
  if (width * length > kMaxImagePixels) return false;
  const int64_t line = (width * bits_per_pixel + 7) / 8;
  return line * length <= kMaxPageBytes;
}

PixPageInfo DecodedPageInfo(int64_t width, int64_t length, int32_t dpi) {
  PixPageInfo p{};
  p.width = static_cast<int32_t>(width);
  p.length = static_cast<int32_t>(length);
  p.compression = PIX_COMPRESSION_NONE;
  p.orientation = 1;
  p.planar = 1;
  p.x_resolution = p.y_resolution = PixRational{dpi, 1};
  return p;
}

}  // namespace vd::pixkit

// Limits on hostile input for the image codecs, in one place.
#pragma once

#include <cstdint>

namespace folvex {

// Largest JPEG image decoded, in pixels (a 600 dpi A3 page has about 70 million).
inline constexpr int64_t kJpegMaxPixels = int64_t{1} << 28;
// Largest coefficient store a progressive image may need, in bytes.
inline constexpr int64_t kJpegMaxCoefficientBytes = int64_t{1} << 30;
// Scans a progressive image may hold; real encoders use a dozen or so.
inline constexpr int kJpegMaxScans = 1000;
// Largest CCITT image width and height, in pixels.
inline constexpr int32_t kCcittMaxWidth = 1 << 20;
inline constexpr int64_t kCcittMaxPixels = int64_t{1} << 32;

}  // namespace folvex

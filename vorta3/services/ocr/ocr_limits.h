// Bounds of the OCR step: what a page image handed to the recognition
// library may cost, and how much text comes back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorta3::ocr {

// The text buffer handed to the library; a longer text is a failure.
inline constexpr std::size_t kOcrTextBytes = 50'000;
// Rows are made in strips of at most this many bytes.
inline constexpr std::size_t kOcrStripBytes = 32'768;
// The 1-bit image of the area: a page of 1,200 dpi A0 fits with room.
inline constexpr std::size_t kMaxOcrImageBytes = std::size_t{256} << 20;
// OCR area values are 1/1200 inch; the profile's values beyond this are
// taken as the page's edge.
inline constexpr std::int64_t kOcrAreaUnitsPerInch = 1200;

}  // namespace vorta3::ocr

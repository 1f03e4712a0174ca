// Bounds on what the page writers accept from hostile or broken input: a
// file read back, a JPEG stream handed over by a scanner, a page size taken
// from tags. Every loop over such input is bounded by one of these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/common/page_limits.h"
#include "platform/tiff_format.h"

namespace vd::zelfpack {

// Widest line the writers code (pixels). Far beyond any scanner (A0 at
// 1200 dpi is about 40,000 pixels) and small enough that a line's change
// lists and buffers stay modest.
inline constexpr std::uint32_t kMaxLineWidth = 1'000'000;

// One page's buffer is bounded as in every page writer.
using filters::kKeptPageBufferBytes;
using filters::kMaxPageBytes;

// The bounds on TIFF directories and entries are the suite's one pair.
using platform::kMaxTiffDirectories;
using platform::kMaxTiffEntries;

// Nesting of sub-directories (SubIFDs, Exif, GPS) relocated by ConcatTiff.
inline constexpr int kMaxTiffSubDirectoryDepth = 4;

// A target and an appended file together stay below 2 GB, with 100 bytes to
// spare, so every offset fits the signed 32-bit positions of older readers.
inline constexpr std::uint64_t kMaxConcatBytes = 0x7FFFFFFF;
inline constexpr std::uint64_t kConcatSpareBytes = 100;

// Largest JPEG file wrapped into a TIFF file.
inline constexpr std::size_t kMaxJpegFileBytes = 512u * 1024 * 1024;

// Marker segments examined before the first scan of a JPEG stream.
inline constexpr std::size_t kMaxJpegMarkers = 4'096;

}  // namespace vd::zelfpack

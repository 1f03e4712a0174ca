// Every limit the kit puts on what a caller, a plug-in or a file hands it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vd::pixkit {

// Tags one driver may define, and values one tag may hold (one per qualifier).
inline constexpr size_t kMaxTagsPerDriver = 4096;
inline constexpr size_t kMaxQualifiersPerTag = 256;
inline constexpr size_t kMaxChoicesPerTag = 4096;

// Drivers in one pipe string or chain, and the length of a pipe string.
inline constexpr size_t kMaxChainLength = 32;
inline constexpr size_t kMaxPipeStringLength = 1024;

// Images: width and length in pixels, and the bytes of one decoded page.
inline constexpr int64_t kMaxImageDimension = 1 << 17;
inline constexpr int64_t kMaxPageBytes = int64_t{1} << 31;
// Pixels of one decoded page whatever its depth (an A3 page at 1200 dpi has
// about 280 million).
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 29;
// A band printed at once is drawn in strips of at most these bytes of
// bitmap (four a pixel), whatever the printer's resolution.
inline constexpr int64_t kPrintStripBytes = int64_t{16} << 20;
// Rows or columns one 2-byte code of a run-length bitmap can move by: a
// canvas wider or longer than its codes can reach is not that bitmap's.
inline constexpr int64_t kMaxRleReachPerCode = 255;

// Pages one file may hold, and TIFF directories walked before giving up
// (a directory chain that loops back is cut there).
inline constexpr int64_t kMaxFilePages = 65535;

// Images of one zone (sides and streams of one sheet).
inline constexpr int kMaxImagesPerZone = 64;

// Bytes a source hands down per data block.
inline constexpr size_t kStripBytes = 64 * 1024;

}  // namespace vd::pixkit

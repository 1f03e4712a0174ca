// Bounds of the page-file operations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorta3::pagefiles {

// The zone buffer the kit is handed for one page.
inline constexpr std::size_t kZoneBufferBytes = 8192;
// Bitmap buffers move through blocks of these sizes.
inline constexpr std::size_t kBufferWorkBytes = 32768;
inline constexpr std::size_t kBufferStoreChunk = 32700;
// Rows of a bitmap buffer are counted in 16 bits.
inline constexpr int32_t kMaxBufferLines = 65535;
// Widest bitmap buffer row and largest buffer.
inline constexpr int32_t kMaxBufferWidth = 1 << 20;
inline constexpr uint64_t kMaxBufferBytes = uint64_t{1} << 31;
// Longest file name handed to the kit (without the terminator).
inline constexpr std::size_t kMaxFileNameChars = 259;

}  // namespace vorta3::pagefiles

// Bounds on what a page of a hostile file may make Pagelift allocate.
#pragma once

#include <cstdint>

namespace vd::pagelift {

// Pixels along one side of a page or layer (10 m at 600 dpi).
inline constexpr std::uint32_t kMaxSide = 240'000;
// Bytes of one page or layer image; the caller's buffer size is 32-bit.
inline constexpr std::uint64_t kMaxImageBytes = 0x7fff'ffff;

}  // namespace vd::pagelift

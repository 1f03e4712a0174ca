// Bounds on what Lumbra takes from the kit: a page size from tags, data
// blocks from the source.
#pragma once

#include <cstdint>

namespace vd::lumbra {

// Widest line assembled (pixels).
inline constexpr std::uint32_t kMaxLineWidth = 1'000'000;

// Largest page buffer (lines received or padded, and preallocation).
inline constexpr std::uint64_t kMaxPageBytes = 2ull * 1024 * 1024 * 1024;

}  // namespace vd::lumbra

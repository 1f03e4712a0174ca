// The bound every page writer puts on one page's buffer: a page length tag
// far beyond the lines received, or a huge declared page, must not make a
// writer claim all memory.
#pragma once

#include <cstdint>

namespace vd::filters {

// Largest raw page buffer assembled or taken for one page (lines received
// or padded white, and preallocation).
inline constexpr std::uint64_t kMaxPageBytes = 2ull * 1024 * 1024 * 1024;

}  // namespace vd::filters

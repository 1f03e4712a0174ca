// The bound every page writer puts on one page's buffer: a page length tag
// far beyond the lines received, or a huge declared page, must not make a
// writer claim all memory.
#pragma once

#include <cstdint>

#include "imagingkit/kit_limits.h"

namespace vd::filters {

// Largest raw page buffer assembled or taken for one page (lines received
// or padded white, and preallocation): the kit's bound on one decoded page,
// as an unsigned count.
inline constexpr std::uint64_t kMaxPageBytes = static_cast<std::uint64_t>(pixkit::kMaxPageBytes);

// A page buffer up to this size is kept for the next page of a batch (an A4
// colour page at 300 dpi takes about 26 MiB); a larger one is given back at
// once, so one huge page does not hold its memory for the rest of the batch.
inline constexpr std::uint64_t kKeptPageBufferBytes = 128ull * 1024 * 1024;

}  // namespace vd::filters

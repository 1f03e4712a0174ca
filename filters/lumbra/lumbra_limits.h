// Bounds on what Lumbra takes from the kit: a page size from tags, data
// blocks from the source.
#pragma once

#include <cstdint>

#include "filters/common/page_limits.h"

namespace vd::lumbra {

// Widest line assembled (pixels).
inline constexpr std::uint32_t kMaxLineWidth = 1'000'000;

// One page's buffer is bounded as in every page writer.
using filters::kMaxPageBytes;

}  // namespace vd::lumbra

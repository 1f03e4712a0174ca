// The system error codes the page writers' calls return; the filters turn
// them into kit statuses (StatusOfWriterResult).
#pragma once

namespace vd::filters {

inline constexpr int kSystemNoMemory = 8;
inline constexpr int kSystemBadParameter = 87;

}  // namespace vd::filters

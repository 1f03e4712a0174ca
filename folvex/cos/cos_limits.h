// Every bound the syntax toolkit puts on hostile input, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex::limits {

// Longest run of number characters the number readers accept.
inline constexpr size_t kMaxNumberRun = 254;

// Resource names kept in a resource table entry (NUL included).
inline constexpr size_t kResNameSize = 132;

// Names copied into the short name buffer (NUL included).
inline constexpr size_t kShortNameSize = 32;

// Work area of a re-escaped literal string.
inline constexpr size_t kStringWorkArea = 10240;

// Length of a stream's filter-code text (" 2 64" and the like), NUL excluded.
inline constexpr size_t kFilterCodesLength = 19;

// Filters in one chain; longer chains are refused.
inline constexpr size_t kMaxFilterChain = 8;

// Largest output one Flate decoding may produce (200 MiB).
inline constexpr uint64_t kMaxInflateOutput = 209715200;

// First inflate block is this many times the input; doubled when too small.
inline constexpr uint64_t kInflateStartFactor = 4;

// Largest decoded image row a predictor handles (bytes); wider rows are left as is.
inline constexpr uint64_t kMaxPredictorRowBytes = 1u << 26;

}  // namespace folvex::limits

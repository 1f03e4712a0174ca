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

// Largest text of one object value (dictionary, array ...) read from a file.
inline constexpr size_t kMaxObjectTextBytes = size_t{64} << 20;

// Highest object number a cross-reference section may define.
inline constexpr int32_t kMaxObjectNumber = 8388607;

// Cross-reference sections followed along /Prev and /XRefStm.
inline constexpr int kMaxXrefSections = 4096;

// Object streams followed along /Extends for one lookup.
inline constexpr int kMaxExtendsChain = 64;

// Decoded object streams kept at once, and the bytes they may hold together
// (the newest is kept whatever its size). A page's resources reach into many
// object streams; keeping few of them made every page inflate them again.
inline constexpr size_t kObjStmCacheEntries = 64;
inline constexpr size_t kObjStmCacheBytes = size_t{256} << 20;

// Bytes one document may inflate to parse (object streams, cross-reference
// streams, what resource readers decode): past the larger of these two, a
// further decode fails and what is loaded stays usable. Re-decoding a stream
// the cache dropped counts again.
inline constexpr uint64_t kDecodeBudgetFloor = uint64_t{512} << 20;
inline constexpr uint64_t kDecodeBudgetFileFactor = 64;

// Object streams being opened inside one another (a stream dictionary that
// refers to objects kept in other object streams); each level may branch, so
// the bound is small.
inline constexpr size_t kMaxObjStmNesting = 4;

// Objects one object stream may index.
inline constexpr int32_t kMaxObjStmObjects = 1 << 20;

// Objects being read inside one another (saved current-object records).
inline constexpr int kMaxObjectNesting = 256;

// Depth of the page tree followed from the root.
inline constexpr int kMaxPageTreeDepth = 256;

// Pages one page list holds (a page may be listed more than once).
inline constexpr size_t kMaxPageListEntries = size_t{1} << 20;

// Entries read from one dictionary by the entry walker.
inline constexpr int kMaxDictEntries = 4096;

}  // namespace folvex::limits

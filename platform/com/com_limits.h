// Limits the COM layer puts on what callers and registration data hand it.
// Every bound on outside input has a name here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vd::com {

// Longest string a BSTR may hold, in characters (the byte length must fit
// the 32-bit prefix with room to spare).
inline constexpr std::uint32_t kMaxBstrChars = 256u * 1024u * 1024u;

// Arguments one Invoke call may carry.
inline constexpr std::uint32_t kMaxInvokeArgs = 64;

// Names one GetIDsOfNames call may ask for.
inline constexpr std::uint32_t kMaxNamesPerCall = 64;

// Elements of a one-dimensional SAFEARRAY.
inline constexpr std::uint32_t kMaxSafeArrayElements = 64u * 1024u * 1024u;

// Size of a registration script, and how deep its keys may nest.
inline constexpr std::size_t kMaxScriptBytes = 64u * 1024u;
inline constexpr int kMaxScriptDepth = 16;

// Path components of one key in the key tree.
inline constexpr std::size_t kMaxKeyPathBytes = 1024;

}  // namespace vd::com

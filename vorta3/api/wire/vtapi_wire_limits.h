// Limits on what a client-API peer may make the other side do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorta3::api {

// Sends served inside sends: a peer that answers every notification with a
// new request cannot grow the stack without end.
inline constexpr int kMaxCallDepth = 16;

// Posts kept while a call waits for its reply; a peer flooding posts is cut off.
inline constexpr std::size_t kMaxQueuedPosts = 256;

// How often a waiting side looks after its own windows (milliseconds).
inline constexpr int kWaitSliceMs = 20;

// A client window the server paints into: the longest side of its bitmap,
// and the bitmap's bytes (four a pixel; an 8K screen is about 130 MB).
inline constexpr std::uint32_t kMaxWindowSide = 16384;
inline constexpr std::uint64_t kMaxWindowBitmapBytes = 256u * 1024u * 1024u;

}  // namespace vorta3::api

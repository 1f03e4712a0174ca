// Limits on what a client-API peer may make the other side do.
#pragma once

#include <cstddef>

namespace vorta3::api {

// Sends served inside sends: a peer that answers every notification with a
// new request cannot grow the stack without end.
inline constexpr int kMaxCallDepth = 16;

// Posts kept while a call waits for its reply; a peer flooding posts is cut off.
inline constexpr std::size_t kMaxQueuedPosts = 256;

// How often a waiting side looks after its own windows (milliseconds).
inline constexpr int kWaitSliceMs = 20;

}  // namespace vorta3::api

// Limits on what a peer may send over the program's local sockets. A peer is
// another process of the same user, but it may be any program of that user:
// every frame is read against these bounds and refused beyond them.
#pragma once

#include <cstddef>

namespace vd::platform::ipc {

// Largest payload of one frame. A file list of a few hundred long names fits;
// anything larger is not one of ours.
inline constexpr std::size_t kMaxIpcPayloadBytes = 128u * 1024u;

// Connections served at the same time; further ones are closed at once.
inline constexpr std::size_t kMaxIpcConnections = 8;

// How long a caller waits for the answer to a call, in milliseconds.
inline constexpr int kIpcReplyTimeoutMs = 10000;

// Longest socket path (sockaddr_un holds 108 bytes with its terminator).
inline constexpr std::size_t kMaxIpcSocketPathBytes = 107;

}  // namespace vd::platform::ipc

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

namespace vd::platform::ipc {

// Descriptors one call frame may carry (memory blocks handed over).
inline constexpr std::size_t kMaxCallFds = 2;

// Largest memory block a peer may hand over in a memfd (a colour A3 page at
// 600 dpi is about 210 MB).
inline constexpr std::size_t kMaxSealedBlockBytes = 512u * 1024u * 1024u;

}  // namespace vd::platform::ipc

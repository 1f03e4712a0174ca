// Calls between two processes over one connected socket, with the semantics
// of a window message sent across processes: a frame is a send (the sender
// waits for its reply), a reply, or a post (nobody waits). A frame may carry
// file descriptors (memory blocks) beside its payload.
//
// Wire layout (little-endian, 40-byte header, then the payload; the fds ride
// in one SCM_RIGHTS control message):
//   uint32 version, uint32 kind, uint32 seq, uint32 message,
//   int64 wParam, int64 lParam, uint32 payload length, uint32 fd count.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/ipc/ipc_socket.h"
#include "platform/unique_fd.h"

namespace vd::platform::ipc {

inline constexpr uint32_t kCallWireVersion = 1;
inline constexpr std::size_t kCallHeaderBytes = 40;

enum class CallKind : uint32_t { kSend = 1, kReply = 2, kPost = 3 };

struct CallFrame {
  CallKind kind = CallKind::kSend;
  uint32_t seq = 0;
  uint32_t message = 0;
  int64_t wParam = 0;
  int64_t lParam = 0;
  std::vector<uint8_t> payload;
  std::vector<UniqueFd> fds;
};

// The frame's header and payload bytes; empty when the payload or the fds
// are above the caps.
std::vector<uint8_t> EncodeCallFrame(const CallFrame& frame);
// Reads the header and payload of one datagram; `fds` received beside it are
// checked against the header's count by the caller.
FrameError DecodeCallFrame(std::span<const uint8_t> bytes, CallFrame& frame, uint32_t& fdCount);

// Why a descriptor was not taken as a call channel.
enum class AdoptError {
  kNone,
  kNotSocket,     // not a socket at all (or no open descriptor)
  kWrongKind,     // not an AF_UNIX SOCK_SEQPACKET socket
  kNotConnected,  // no peer
  kOtherUser,     // the peer runs under another uid
};

class CallChannel {
 public:
  // Takes a connected AF_UNIX SOCK_SEQPACKET socket whose peer runs under
  // this user's uid. On refusal the descriptor is closed.
  static std::optional<CallChannel> Adopt(UniqueFd fd, AdoptError* error = nullptr);
  // What Adopt would say about `fd`, without taking it.
  static AdoptError Check(int fd, pid_t* peerPid = nullptr);

  bool Send(const CallFrame& frame);
  // Waits up to `timeout_ms` (-1: no limit, 0: only what is already there).
  IpcStatus Receive(CallFrame& frame, int timeout_ms);

  int fd() const { return fd_.Get(); }
  pid_t peer_pid() const { return peer_pid_; }

 private:
  CallChannel(UniqueFd fd, pid_t pid) : fd_(std::move(fd)), peer_pid_(pid) {}
  UniqueFd fd_;
  pid_t peer_pid_ = 0;
  // Room for the largest frame, made once: filling a fresh buffer of that
  // size for every frame cost more than the frame's trip between processes.
  std::vector<uint8_t> buffer_;
};

// Two connected ends for tests and for a client that starts its server.
bool MakeCallSocketPair(UniqueFd& first, UniqueFd& second);

}  // namespace vd::platform::ipc

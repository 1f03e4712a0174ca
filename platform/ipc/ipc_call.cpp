/*
 * Turns a call frame into one datagram and back, and moves it with its descriptors over a
 * connected local socket. Adopt runs Check and builds a channel only if that passes, so Send and
 * Receive work on a socket whose kind and peer uid are already known. Send encodes the frame and
 * attaches its descriptors as a control message. Receive first takes ownership of the descriptors
 * that arrive, then decodes the bytes and compares the announced count with what came. It reuses
 * buffer_ between calls, so two threads must not read from one channel at once.
 */
#include "platform/ipc/ipc_call.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ipc/ipc_limits.h"

namespace vd::platform::ipc {
namespace {

// Shifting puts the lowest byte first whatever the host's byte order: 0x8082 in 4 bytes becomes 82
// 80 00 00.
void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Does no bounds check: the caller must have made sure that at + bytes lies inside the input. Each
// byte is widened to 64 bits before the shift, because a promoted int cannot be shifted by 32 or
// more.
uint64_t GetLe(std::span<const uint8_t> in, std::size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[at + i]) << (8 * i);
  return value;
}

// Returns 1 when readable, 0 on timeout and -1 on failure. poll also wakes for a hang-up or a
// socket error, which counts as readable here; the read that follows tells them apart.
int WaitReadable(int fd, int timeout_ms) {
  pollfd entry{fd, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&entry, 1, timeout_ms);
    if (n >= 0) return n > 0 ? 1 : 0;
    if (errno != EINTR) return -1;
  }
}

// Room for the control message of the most descriptors a frame may carry.
constexpr std::size_t kControlBytes = CMSG_SPACE(sizeof(int) * kMaxCallFds);

}  // namespace

std::vector<uint8_t> EncodeCallFrame(const CallFrame& frame) {
  std::vector<uint8_t> out;
  // An empty result can only mean refusal, since a frame without payload still yields the 40
  // header bytes. Send relies on this.
  if (frame.payload.size() > kMaxIpcPayloadBytes || frame.fds.size() > kMaxCallFds) return out;
  out.reserve(kCallHeaderBytes + frame.payload.size());
  PutLe(out, kCallWireVersion, 4);
  PutLe(out, static_cast<uint32_t>(frame.kind), 4);
  PutLe(out, frame.seq, 4);
  PutLe(out, frame.message, 4);
  PutLe(out, static_cast<uint64_t>(frame.wParam), 8);
  PutLe(out, static_cast<uint64_t>(frame.lParam), 8);
  PutLe(out, frame.payload.size(), 4);
  PutLe(out, frame.fds.size(), 4);
  out.insert(out.end(), frame.payload.begin(), frame.payload.end());
  return out;
}

FrameError DecodeCallFrame(std::span<const uint8_t> bytes, CallFrame& frame, uint32_t& fdCount) {
  if (bytes.size() < kCallHeaderBytes) return FrameError::kShort;
  if (GetLe(bytes, 0, 4) != kCallWireVersion) return FrameError::kLengthMismatch;
  const uint64_t kind = GetLe(bytes, 4, 4);
  if (kind < 1 || kind > 3) return FrameError::kLengthMismatch;
  const uint64_t length = GetLe(bytes, 32, 4);
  if (length > kMaxIpcPayloadBytes) return FrameError::kTooLarge;
  // The size test at the top keeps this subtraction from wrapping. A 43-byte datagram must
  // announce exactly 3 payload bytes.
  if (length != bytes.size() - kCallHeaderBytes) return FrameError::kLengthMismatch;
  const uint64_t fds = GetLe(bytes, 36, 4);
  if (fds > kMaxCallFds) return FrameError::kTooLarge;
  // The frame is written only once the checks have passed, so a refused datagram leaves it as it
  // was.
  frame.kind = static_cast<CallKind>(kind);
  frame.seq = static_cast<uint32_t>(GetLe(bytes, 8, 4));
  frame.message = static_cast<uint32_t>(GetLe(bytes, 12, 4));
  frame.wParam = static_cast<int64_t>(GetLe(bytes, 16, 8));
  frame.lParam = static_cast<int64_t>(GetLe(bytes, 24, 8));
  frame.payload.assign(bytes.begin() + kCallHeaderBytes, bytes.end());
  fdCount = static_cast<uint32_t>(fds);
  return FrameError::kNone;
}

AdoptError CallChannel::Check(int fd, pid_t* peerPid) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return AdoptError::kNotSocket;
  int domain = 0, type = 0;
  socklen_t size = sizeof domain;
  if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0 || domain != AF_UNIX)
    return AdoptError::kWrongKind;
  // getsockopt writes the length it used back into size, so size is set again before each call.
  size = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_SEQPACKET)
    return AdoptError::kWrongKind;
  sockaddr_storage peer{};
  socklen_t peerSize = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) return AdoptError::kNotConnected;
  ucred credentials{};
  size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return AdoptError::kNotConnected;
  // The kernel recorded these credentials when the sockets were connected, not when they are asked
  // for here.
  if (credentials.uid != ::geteuid()) return AdoptError::kOtherUser;
  if (peerPid) *peerPid = credentials.pid;
  return AdoptError::kNone;
}

std::optional<CallChannel> CallChannel::Adopt(UniqueFd fd, AdoptError* error) {
  pid_t pid = 0;
  const AdoptError check = Check(fd.Get(), &pid);
  if (error) *error = check;
  // fd was taken by value, so returning here closes the refused descriptor.
  if (check != AdoptError::kNone) return std::nullopt;
  // The channel is never inherited by programs the server starts.
  ::fcntl(fd.Get(), F_SETFD, FD_CLOEXEC);
  return CallChannel(std::move(fd), pid);
}

bool CallChannel::Send(const CallFrame& frame) {
  const std::vector<uint8_t> bytes = EncodeCallFrame(frame);
  if (bytes.empty() || !fd_) return false;
  iovec part{const_cast<uint8_t*>(bytes.data()), bytes.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) uint8_t control[kControlBytes] = {};
  if (!frame.fds.empty()) {
    message.msg_control = control;
    // The length covers the descriptors actually sent, not the whole buffer. CMSG_SPACE includes
    // the padding after the data; CMSG_LEN below leaves it out, and the receiver works out the
    // count from that.
    message.msg_controllen = CMSG_SPACE(sizeof(int) * frame.fds.size());
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * frame.fds.size());
    for (std::size_t i = 0; i < frame.fds.size(); ++i) {
      const int fd = frame.fds[i].Get();
      // One empty descriptor refuses the whole frame before anything has been sent.
      if (fd < 0) return false;
      std::memcpy(CMSG_DATA(header) + i * sizeof(int), &fd, sizeof(int));
    }
  }
  for (;;) {
    // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE, which by default
    // ends the process.
    const ssize_t n = ::sendmsg(fd_.Get(), &message, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<size_t>(n) == bytes.size();
    if (errno != EINTR) return false;
  }
}

IpcStatus CallChannel::Receive(CallFrame& frame, int timeout_ms) {
  if (!fd_) return IpcStatus::kClosed;
  // Without a time limit the read itself waits; without a wait it tells
  // whether a frame is there.
  if (timeout_ms > 0) {
    const int ready = WaitReadable(fd_.Get(), timeout_ms);
    if (ready < 0) return IpcStatus::kError;
    if (ready == 0) return IpcStatus::kTimeout;
  }
  // One byte more than the largest frame: a larger datagram shows as
  // truncated and is refused.
  buffer_.resize(kCallHeaderBytes + kMaxIpcPayloadBytes + 1);
  iovec part{buffer_.data(), buffer_.size()};
  alignas(cmsghdr) uint8_t control[kControlBytes] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n = 0;
  for (;;) {
    // Only a negative timeout lets the read block. After a timed wait it stays non-blocking, so a
    // wake-up with nothing to read ends as kTimeout and not in a hang. MSG_CMSG_CLOEXEC marks
    // received descriptors at arrival, leaving no gap in which a fork and exec could inherit them.
    n = ::recvmsg(fd_.Get(), &message, (timeout_ms < 0 ? 0 : MSG_DONTWAIT) | MSG_CMSG_CLOEXEC);
    if (n >= 0 || errno != EINTR) break;
  }
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? IpcStatus::kTimeout : IpcStatus::kError;
  // Whatever descriptors came are owned here first, so a bad frame leaks none.
  std::vector<UniqueFd> fds;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    // CMSG_LEN(0) is the control header alone. With two descriptors 8 bytes remain, and 8 / 4
    // gives 2.
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
      fds.emplace_back(fd);
    }
  }
  if (n == 0) return IpcStatus::kClosed;
  if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) return IpcStatus::kBadFrame;
  uint32_t fdCount = 0;
  if (DecodeCallFrame(std::span(buffer_.data(), static_cast<size_t>(n)), frame, fdCount) != FrameError::kNone)
    return IpcStatus::kBadFrame;
  // The frame's other fields are already overwritten at this point, so a caller may use them only
  // after kOk.
  if (fdCount != fds.size()) return IpcStatus::kBadFrame;
  frame.fds = std::move(fds);
  return IpcStatus::kOk;
}

bool MakeCallSocketPair(UniqueFd& first, UniqueFd& second) {
  int ends[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  first.Reset(ends[0]);
  second.Reset(ends[1]);
  return true;
}

}  // namespace vd::platform::ipc

// Local sockets between processes of this user: AF_UNIX SOCK_SEQPACKET, so
// every frame arrives whole or not at all. Both ends check that the peer runs
// under this user's uid (SO_PEERCRED) before a single byte is trusted, and
// every frame is read against the caps of ipc_limits.h.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "platform/ipc/ipc_frame.h"
#include "platform/unique_fd.h"

namespace vd::platform::ipc {

enum class IpcStatus {
  kOk,
  kClosed,    // the peer went away
  kTimeout,   // nothing arrived in time (or, without waiting, nothing is there)
  kBadFrame,  // a frame that breaks the wire layout or the caps; the connection is unusable
  kError,     // a system call failed
};

class IpcConnection {
 public:
  // Connects to the socket and checks that its owner is this user.
  static std::optional<IpcConnection> Connect(const std::filesystem::path& socket);

  bool Send(const Frame& frame);
  // Waits up to `timeout_ms` (-1: no limit, 0: only what is already there).
  IpcStatus Receive(Frame& frame, int timeout_ms);
  // Sends the request and waits for the frame that answers it.
  IpcStatus Call(const Frame& request, Frame& reply, int timeout_ms);

  int fd() const { return fd_.Get(); }
  pid_t peer_pid() const { return peer_pid_; }

 private:
  friend class IpcServer;
  IpcConnection(UniqueFd fd, pid_t pid) : fd_(std::move(fd)), peer_pid_(pid) {}
  UniqueFd fd_;
  pid_t peer_pid_ = 0;
};

enum class AcceptResult {
  kAccepted,
  kNone,          // no connection is waiting
  kRefusedPeer,   // a process of another user; closed unread
  kError,
};

class IpcServer {
 public:
  // Listens on `socket`, whose folder must be a private folder of this user
  // (created 0700 when missing). A stale socket left by a killed process is
  // replaced; any other kind of file in its place is refused. The caller
  // holds the lock that makes it the only listener under that name.
  static std::optional<IpcServer> Listen(const std::filesystem::path& socket);
  // As Listen, in a folder the caller vouches for (tests of the peer check).
  static std::optional<IpcServer> ListenUnchecked(const std::filesystem::path& socket);

  IpcServer(IpcServer&& other) noexcept;
  IpcServer& operator=(IpcServer&& other) noexcept;
  IpcServer(const IpcServer&) = delete;
  IpcServer& operator=(const IpcServer&) = delete;
  ~IpcServer();  // removes the socket file

  // Takes one waiting connection without blocking.
  AcceptResult Accept(std::optional<IpcConnection>& connection);

  int fd() const { return fd_.Get(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  IpcServer(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::filesystem::path path_;
};

}  // namespace vd::platform::ipc

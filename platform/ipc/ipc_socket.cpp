/*
 * Carries message frames between processes over sockets named by a path. A server binds the path
 * and hands out a connection per accepted peer; a client reaches the same kind of connection
 * through Connect. Both routes compare the peer's uid with their own before an IpcConnection
 * exists, so Send, Receive and Call do not repeat that check. The server owns its socket file as
 * well as its descriptor, and moving it passes on the duty to remove that file.
 */
#include "platform/ipc/ipc_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/ipc/ipc_limits.h"
#include "platform/paths.h"

namespace vd::platform::ipc {
namespace {

std::optional<sockaddr_un> AddressOf(const std::filesystem::path& socket) {
  const std::string& text = socket.native();
  // A path of 107 bytes still leaves the last of the 108 as terminator, supplied by the zeroed
  // address; 108 bytes are refused.
  if (text.empty() || text.size() > kMaxIpcSocketPathBytes) return std::nullopt;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, text.data(), text.size());
  return address;
}

// The uid and pid of the process at the other end.
bool PeerOf(int fd, uid_t& uid, pid_t& pid) {
  // For a client, these are the credentials the server had when it called listen; for an accepted
  // socket, those the client had when it connected.
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  uid = credentials.uid;
  pid = credentials.pid;
  return true;
}

bool SameUser(int fd, pid_t& pid) {
  uid_t uid = 0;
  return PeerOf(fd, uid, pid) && uid == ::geteuid();
}

// Waits until `fd` is readable: 1 readable, 0 timed out, -1 failed.
int WaitReadable(int fd, int timeout_ms) {
  pollfd entry{fd, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&entry, 1, timeout_ms);
    if (n >= 0) return n > 0 ? 1 : 0;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

std::optional<IpcConnection> IpcConnection::Connect(const std::filesystem::path& socket) {
  const auto address = AddressOf(socket);
  if (!address) return std::nullopt;
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!fd) return std::nullopt;
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
    return std::nullopt;
  pid_t pid = 0;
  // Checked after connecting, because the kernel has no peer to report before that. A refusal
  // closes the socket as fd goes out of scope.
  if (!SameUser(fd.Get(), pid)) return std::nullopt;
  return IpcConnection(std::move(fd), pid);
}

bool IpcConnection::Send(const Frame& frame) {
  const std::vector<uint8_t> bytes = EncodeFrame(frame);
  if (bytes.empty() || !fd_) return false;
  for (;;) {
    const ssize_t n = ::send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<size_t>(n) == bytes.size();
    if (errno != EINTR) return false;
  }
}

IpcStatus IpcConnection::Receive(Frame& frame, int timeout_ms) {
  if (!fd_) return IpcStatus::kClosed;
  const int ready = WaitReadable(fd_.Get(), timeout_ms);
  if (ready < 0) return IpcStatus::kError;
  if (ready == 0) return IpcStatus::kTimeout;
  // One byte more than the largest frame: MSG_TRUNC then reports the real
  // length of anything larger, which is refused without being read further.
  std::vector<uint8_t> buffer(kFrameHeaderBytes + kMaxIpcPayloadBytes + 1);
  ssize_t n = 0;
  for (;;) {
    // MSG_TRUNC makes recv return the datagram's real length even if it did not fit. MSG_DONTWAIT
    // keeps a wake-up with nothing to read from blocking past the timeout.
    n = ::recv(fd_.Get(), buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT);
    if (n >= 0 || errno != EINTR) break;
  }
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? IpcStatus::kTimeout : IpcStatus::kError;
  // An encoded frame has at least 24 bytes, so a length of zero is taken as the peer's hang-up.
  if (n == 0) return IpcStatus::kClosed;
  // The buffer holds 24 + 131072 + 1 bytes, so the largest valid frame stays one below this limit.
  // The test must precede the decode, since n may exceed what the buffer holds.
  if (static_cast<size_t>(n) >= buffer.size()) return IpcStatus::kBadFrame;
  const FrameError error = DecodeFrame(std::span(buffer.data(), static_cast<size_t>(n)), frame);
  return error == FrameError::kNone ? IpcStatus::kOk : IpcStatus::kBadFrame;
}

IpcStatus IpcConnection::Call(const Frame& request, Frame& reply, int timeout_ms) {
  if (!Send(request)) return IpcStatus::kError;
  const IpcStatus status = Receive(reply, timeout_ms);
  // A reply is matched to its request by message number alone, so the answering side must repeat
  // that number.
  if (status == IpcStatus::kOk && reply.message != request.message) return IpcStatus::kBadFrame;
  return status;
}

std::optional<IpcServer> IpcServer::Listen(const std::filesystem::path& socket) {
  if (!EnsurePrivateFolder(socket.parent_path())) return std::nullopt;
  return ListenUnchecked(socket);
}

std::optional<IpcServer> IpcServer::ListenUnchecked(const std::filesystem::path& socket) {
  const auto address = AddressOf(socket);
  if (!address) return std::nullopt;
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link is refused and not followed.
  if (::lstat(socket.c_str(), &info) == 0) {
    // Only a socket left behind by a copy that died is ours to replace.
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) return std::nullopt;
    // bind fails on an existing name, so the old socket file has to go first.
    if (::unlink(socket.c_str()) != 0) return std::nullopt;
  }
  // The listening socket is non-blocking so that Accept can return kNone when nobody waits.
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return std::nullopt;
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
    return std::nullopt;
  if (::listen(fd.Get(), static_cast<int>(kMaxIpcConnections)) != 0) {
    ::unlink(socket.c_str());
    return std::nullopt;
  }
  return IpcServer(std::move(fd), socket);
}

IpcServer::IpcServer(IpcServer&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::exchange(other.path_, {})) {}

IpcServer& IpcServer::operator=(IpcServer&& other) noexcept {
  // Without this test, assigning a server to itself would delete its own socket file.
  if (this != &other) {
    if (!path_.empty()) ::unlink(path_.c_str());
    fd_ = std::move(other.fd_);
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

IpcServer::~IpcServer() {
  if (!path_.empty() && fd_) ::unlink(path_.c_str());
}

AcceptResult IpcServer::Accept(std::optional<IpcConnection>& connection) {
  connection.reset();
  UniqueFd fd;
  for (;;) {
    // On Linux the accepted socket does not inherit the listener's non-blocking mode, so sends on
    // the connection may wait.
    fd.Reset(::accept4(fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (fd || errno != EINTR) break;
  }
  if (!fd) return (errno == EAGAIN || errno == EWOULDBLOCK) ? AcceptResult::kNone : AcceptResult::kError;
  pid_t pid = 0;
  // The caller's connection stays empty on refusal, and fd closes the socket on return.
  if (!SameUser(fd.Get(), pid)) return AcceptResult::kRefusedPeer;
  connection.emplace(IpcConnection(std::move(fd), pid));
  return AcceptResult::kAccepted;
}

}  // namespace vd::platform::ipc

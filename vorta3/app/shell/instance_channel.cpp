/*
 * Lets a later copy of the program pass its work to the one already running. The running copy
 * claims a lock, then listens on a socket; its event loop calls AcceptPending for new connections
 * and Serve for each descriptor that has data, and Serve passes whole frames to Handle. The later
 * copy runs HandOffToRunningInstance, which asks first, then sends files, then the scanner. A
 * frame that breaks the protocol costs the sender its connection.
 */
#include "vorta3/app/shell/instance_channel.h"

#include <unistd.h>

#include <algorithm>

#include "platform/ipc/ipc_limits.h"
#include "platform/paths.h"
#include "vorta3/app/shell/file_block.h"
#include "vorta3/app/shell/shell_limits.h"
#include "vorta3/services/common/app_log.h"

namespace vorta3 {

using vd::platform::NamedMutex;
using vd::platform::ipc::AcceptResult;
using vd::platform::ipc::Frame;
using vd::platform::ipc::IpcConnection;
using vd::platform::ipc::IpcServer;
using vd::platform::ipc::IpcStatus;

std::optional<std::filesystem::path> InstanceFolder() { return vd::platform::PrivateTempFolder(); }

// A null server is allowed and means the lock is held without listening. Members are destroyed in
// reverse order, so the socket goes before the lock and the next owner of the lock does not meet a
// live listener.
InstanceServer::InstanceServer(NamedMutex lock, std::unique_ptr<IpcServer> server)
    : lock_(std::make_unique<NamedMutex>(std::move(lock))), server_(std::move(server)) {}

int InstanceServer::listen_fd() const { return server_ ? server_->fd() : -1; }

// The lock must come before the socket: only its holder may replace a socket file found in the
// folder.
std::optional<InstanceServer> InstanceServer::Claim(const std::filesystem::path& folder) {
  auto lock = NamedMutex::OpenIn(folder, kInstanceMutexName);
  if (!lock || !lock->TryLock()) return std::nullopt;
  // Holding the lock, any socket left in place belongs to a copy that died.
  auto server = IpcServer::Listen(folder / kInstanceSocketName);
  if (!server) {
    // Still the one running copy; later copies find the lock held and no
    // one answering, and say so.
    WriteAppLog("Single instance: the hand-off socket cannot be opened");
    return InstanceServer(std::move(*lock), nullptr);
  }
  return InstanceServer(std::move(*lock), std::make_unique<IpcServer>(std::move(*server)));
}

// Takes connections until none is waiting. A refused peer or one over the limit does not end the
// loop, so those queued behind it still get their turn.
std::vector<int> InstanceServer::AcceptPending() {
  std::vector<int> added;
  if (!server_) return added;
  for (;;) {
    std::optional<IpcConnection> connection;
    const AcceptResult result = server_->Accept(connection);
    if (result == AcceptResult::kNone || result == AcceptResult::kError) break;
    if (result == AcceptResult::kRefusedPeer) {
      WriteAppLog("Single instance: a process of another user was refused");
      continue;
    }
    if (connections_.size() >= vd::platform::ipc::kMaxIpcConnections) continue;  // dropped: closes
    // Read before the move below, which empties the local connection; the number is also the key
    // Serve looks up.
    const int fd = connection->fd();
    connections_.emplace(fd, Connection{std::move(*connection)});
    added.push_back(fd);
  }
  return added;
}

// The iterator and the reference stay good while a handler runs: a std::map keeps its other
// entries in place when one is added or erased, and the serving flag keeps a nested call from
// erasing this one.
bool InstanceServer::Serve(int fd, RunningInstanceHandler& handler) {
  const auto it = connections_.find(fd);
  if (it == connections_.end()) return false;
  // A handler may run an event loop of its own (the message box about a file
  // that cannot be loaded) that asks to serve this connection again. Its
  // next frames wait for this call: read there, they would be handled out of
  // order, and a close read there would take the entry from under this call.
  Connection& connection = it->second;
  if (connection.serving) return true;
  connection.serving = true;
  for (;;) {
    Frame frame;
    // A wait of 0 takes only what has already arrived, so the event loop is not held up by a
    // silent peer.
    const IpcStatus status = connection.channel.Receive(frame, 0);
    if (status == IpcStatus::kTimeout) {
      connection.serving = false;
      return true;
    }
    // A closed peer, a bad frame and a refusal by Handle all end here. Erasing the entry closes
    // the connection, and the flag goes with it.
    if (status != IpcStatus::kOk || !Handle(connection.channel, frame, handler)) {
      if (status == IpcStatus::kBadFrame) WriteAppLog("Single instance: a malformed frame was refused");
      connections_.erase(it);
      return false;
    }
  }
}

// False means the connection is to be cut: the message was malformed or unknown, or the answer
// could not be sent.
bool InstanceServer::Handle(IpcConnection& connection, const Frame& frame, RunningInstanceHandler& handler) {
  switch (frame.message) {
    case WM_VORTA_QUERY_DUPLEX: {
      const int duplex = handler.OnQueryDuplex();
      // The later copy waits for this answer with a time limit, so it goes out before any window
      // work.
      if (!connection.Send(Frame{WM_VORTA_QUERY_DUPLEX, duplex, 0, {}})) return false;
      if (duplex == 0) handler.OnBringToFront();
      return true;
    }
    case WM_VORTA_OPEN_FILES: {
      std::vector<std::string> files;
      // A bad block is refused whole; names decoded before the error are not opened.
      if (DecodeFileBlock(frame.payload, files) != FileBlockError::kNone) {
        WriteAppLog("Single instance: a file list without its closing empty name was refused");
        return false;
      }
      handler.OnOpenFiles(files);
      return true;
    }
    case WM_VORTA_SET_SCANNER: {
      // In 't', NUL, 'x', NUL the search stops at index 1 instead of 3, so the name is refused. A
      // lone NUL passes and gives an empty name.
      const auto& bytes = frame.payload;
      // Exactly one NUL, at the end.
      if (bytes.empty() || bytes.size() > kMaxDriverNameBytes || bytes.back() != 0 ||
          std::find(bytes.begin(), bytes.end() - 1, uint8_t{0}) != bytes.end() - 1) {
        WriteAppLog("Single instance: a malformed driver name was refused");
        return false;
      }
      handler.OnSetScanner(std::string(bytes.begin(), bytes.end() - 1));
      // The answer follows the handler, so the caller knows its request was carried out.
      return connection.Send(Frame{WM_VORTA_SET_SCANNER, 0, 0, {}});
    }
    default:
      WriteAppLogD("Single instance: unknown message %ld refused", static_cast<long>(frame.message));
      return false;
  }
}

// Any failed step gives kUnreachable, even when the files have already been sent.
HandOffResult HandOffToRunningInstance(const std::filesystem::path& folder,
                                       const std::vector<std::string>& files, const std::string& driver) {
  std::optional<IpcConnection> connection;
  // The running copy takes its lock before it opens the socket, so a copy started at nearly the
  // same moment can find the lock held and no socket yet. Each failed try is followed by a pause
  // of 100 ms.
  for (int attempt = 0; attempt < kHandOffConnectAttempts && !connection; ++attempt) {
    connection = IpcConnection::Connect(folder / kInstanceSocketName);
    if (!connection) ::usleep(100 * 1000);
  }
  if (!connection) return HandOffResult::kUnreachable;
  const int timeout = vd::platform::ipc::kIpcReplyTimeoutMs;
  Frame answer;
  if (connection->Call(Frame{WM_VORTA_QUERY_DUPLEX, 0, 0, {}}, answer, timeout) != IpcStatus::kOk)
    return HandOffResult::kUnreachable;
  if (answer.wParam != 0) return HandOffResult::kRunBeside;
  // Sent without waiting for an answer, so success here means only that the frame went out.
  if (!files.empty() && !connection->Send(Frame{WM_VORTA_OPEN_FILES, 0, 0, EncodeFileBlock(files)}))
    return HandOffResult::kUnreachable;
  // Frames of one connection are handled in order, so this answer also shows that the file list
  // was dealt with before it.
  if (!driver.empty()) {
    Frame request{WM_VORTA_SET_SCANNER, 0, 0, std::vector<uint8_t>(driver.begin(), driver.end())};
    request.payload.push_back(0);
    if (connection->Call(request, answer, timeout) != IpcStatus::kOk) return HandOffResult::kUnreachable;
  }
  return HandOffResult::kHandedOver;
}

}  // namespace vorta3

// One running copy of Vorta3. The first copy holds the lock "Vortadesk 3.0"
// and listens on a socket beside it in the user's private runtime folder; a
// later copy asks the running one whether a second copy may run beside it
// and otherwise hands over its files and requested scanner and ends.
//
// Messages (frames of platform/ipc; nothing in them is an address):
//   0x801D query duplex   call; the answer's wParam is General\DuplexEnable
//   0x801B open files     posted; payload: the file block (file_block.h)
//   0x801C set scanner    call; payload: the driver name and its NUL
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/ipc_socket.h"
#include "platform/named_mutex.h"

namespace vorta3 {

inline constexpr uint32_t WM_VORTA_OPEN_FILES = 0x801B;
inline constexpr uint32_t WM_VORTA_SET_SCANNER = 0x801C;
inline constexpr uint32_t WM_VORTA_QUERY_DUPLEX = 0x801D;

inline constexpr const char* kInstanceMutexName = "Vortadesk 3.0";
inline constexpr const char* kInstanceSocketName = "vortadesk-3.0.sock";

// What the running copy does with the messages (its main frame).
class RunningInstanceHandler {
 public:
  virtual ~RunningInstanceHandler() = default;
  virtual int OnQueryDuplex() = 0;
  // After answering 0 to the query: the other copy hands over and ends, so
  // this one comes to the front.
  virtual void OnBringToFront() = 0;
  virtual void OnOpenFiles(const std::vector<std::string>& files) = 0;
  virtual void OnSetScanner(const std::string& driver) = 0;
};

// The first copy's side: the lock and the listening socket.
class InstanceServer {
 public:
  // Takes the lock; nullopt when another copy holds it. `folder` is the
  // private runtime folder (tests give their own).
  static std::optional<InstanceServer> Claim(const std::filesystem::path& folder);

  // -1 when the socket could not be opened (the lock is held all the same).
  int listen_fd() const;
  // Accepts waiting connections; returns the descriptors of the new ones.
  std::vector<int> AcceptPending();
  // Reads what one connection has sent; false when it is closed (the peer
  // left, or sent a frame that breaks the protocol and was cut off). Called
  // again for the same connection from inside one of its handlers, it reads
  // nothing and returns true: the outer call goes on once the handler ends.
  bool Serve(int fd, RunningInstanceHandler& handler);

 private:
  InstanceServer(vd::platform::NamedMutex lock, std::unique_ptr<vd::platform::ipc::IpcServer> server);
  bool Handle(vd::platform::ipc::IpcConnection& connection, const vd::platform::ipc::Frame& frame,
              RunningInstanceHandler& handler);

  std::unique_ptr<vd::platform::NamedMutex> lock_;
  std::unique_ptr<vd::platform::ipc::IpcServer> server_;
  struct Connection {
    vd::platform::ipc::IpcConnection channel;
    bool serving = false;  // a Serve call is reading it (perhaps inside a handler)
  };
  std::map<int, Connection> connections_;
};

enum class HandOffResult {
  kHandedOver,    // the running copy took the work: this copy ends (exit 0)
  kRunBeside,     // the running copy allows a second copy: go on starting
  kUnreachable,   // the lock is held but nobody answers
};

// The later copy's side: asks, then hands over `files` and `driver`.
HandOffResult HandOffToRunningInstance(const std::filesystem::path& folder,
                                       const std::vector<std::string>& files, const std::string& driver);

// The private runtime folder the lock and socket live in.
std::optional<std::filesystem::path> InstanceFolder();

}  // namespace vorta3

// The server's watch on its client's socket in the program: frames are
// served on the user-interface thread as they arrive, the windows keep
// painting while the server waits for the client, and the end of the client
// posts the program's close (never a blocking call from inside the watch).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/unique_fd.h"

class QObject;

namespace vorta3::api {

class VtApiSocketWatch {
 public:
  // Takes the descriptor "/VORTAAPI<fd>" names and serves it in API mode.
  // Null when it is not a connected socket of this user; the program then
  // serves no client. `closeProgram` is queued on `owner` once the client
  // has gone.
  static std::unique_ptr<VtApiSocketWatch> Start(vd::platform::UniqueFd fd, QObject* owner,
                                                 std::function<void()> closeProgram);
  // Listens on `socket` (in a private folder of this user) for a client that
  // connects to the running program; it switches API mode on itself with
  // WM_VTAPI_SET_HWND. Null when the socket cannot be made.
  static std::unique_ptr<VtApiSocketWatch> Listen(const std::filesystem::path& socket, QObject* owner,
                                                  std::function<void()> closeProgram);
  ~VtApiSocketWatch();
  VtApiSocketWatch(const VtApiSocketWatch&) = delete;
  VtApiSocketWatch& operator=(const VtApiSocketWatch&) = delete;

 private:
  VtApiSocketWatch() = default;
  void Prepare(QObject* owner, std::function<void()> closeProgram);
  void WatchClient();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorta3::api

// The watch on the client's process: when the client ends while another
// process still holds its end of the socket (a child it started), the hang-up
// never comes; a pidfd of the client, watched by the watchlet library,
// reports the end instead. Without the library the hang-up alone ends the
// client. The end is only posted from the watcher's thread, never served
// there.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/library_loader.h"
#include "platform/unique_fd.h"

namespace vorta3::api {

class VtProcessWatch {
 public:
  // Called on the watcher's thread: it may only post.
  using Ended = std::function<void()>;

  VtProcessWatch() = default;
  ~VtProcessWatch() { Stop(); }
  VtProcessWatch(const VtProcessWatch&) = delete;
  VtProcessWatch& operator=(const VtProcessWatch&) = delete;

  // Watches `pid` (the old watch ends first). False when no watch runs: no
  // library, or the process cannot be named.
  bool Start(pid_t pid, Ended ended);
  // Ends the watch and waits for its thread.
  void Stop();

 private:
  static void OnExit(std::int32_t value);
  bool LoadLibrary();

  std::optional<vd::platform::Library> library_;
  bool looked_ = false;
  void* (*start_)(int, void (*)(std::int32_t), std::int32_t) = nullptr;
  int (*stop_)(void*) = nullptr;
  void* watcher_ = nullptr;
  vd::platform::UniqueFd pidfd_;
};

}  // namespace vorta3::api

#include "helpers/watchlet/watchlet.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#include "platform/unique_fd.h"

namespace {

// The stop event and the thread; the process descriptor is the caller's.
struct Watcher {
  vd::platform::UniqueFd stop;
  std::thread thread;
};

// Waits for the stop event or the end of the process. Both listed, stop
// first: when both are ready the stop wins and nothing is called.
void Watch(int stop_fd, int process_fd, WatchletExitCallback callback, std::int32_t value) {
  pollfd fds[2] = {{stop_fd, POLLIN, 0}, {process_fd, POLLIN, 0}};
  for (;;) {
    int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;  // a failed wait ends the watcher without a call
    if (fds[0].revents != 0) return;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      if (callback) callback(value);
      return;
    }
    if (fds[1].revents & (POLLERR | POLLNVAL)) return;
  }
}

// Whether `fd` names a process (a pidfd). Anything else would look ended at
// once (a file, a directory, a terminal with input) or never end. A signal 0
// checks the handle without touching the process; only "not a process
// handle" refuses it (an ended or foreign process is still one). A /proc/<pid>
// folder passes that check but cannot be waited on.
bool IsProcessHandle(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return syscall(SYS_pidfd_send_signal, fd, 0, nullptr, 0) == 0 || errno != EBADF;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* Startwatchletlication(int process_fd,
                                                                   WatchletExitCallback callback,
                                                                   std::int32_t value) {
  if (process_fd < 0 || !IsProcessHandle(process_fd)) return nullptr;
  try {
    auto watcher = std::unique_ptr<Watcher>(new (std::nothrow) Watcher{});
    if (!watcher) return nullptr;
    watcher->stop = vd::platform::UniqueFd(eventfd(0, EFD_CLOEXEC));
    if (!watcher->stop) return nullptr;
    // The thread takes its own copies of what it needs, so the start call
    // holds nothing the thread could outlive.
    watcher->thread = std::thread(Watch, watcher->stop.Get(), process_fd, callback, value);
    return watcher.release();
  } catch (...) {
    return nullptr;  // no thread could be started: nothing is waiting
  }
}

__attribute__((visibility("default"))) int Terminatewatchletlication(void* handle) {
  if (!handle) return -1;
  std::unique_ptr<Watcher> watcher(static_cast<Watcher*>(handle));
  std::uint64_t one = 1;
  // An eventfd write of 1 cannot fail short of a closed descriptor; the join
  // below would then still end once the process does.
  [[maybe_unused]] ssize_t written = write(watcher->stop.Get(), &one, sizeof one);
  if (watcher->thread.joinable()) {
    if (watcher->thread.get_id() == std::this_thread::get_id()) {
      // Called from the callback: the thread is about to end by itself and
      // touches the record no more, so it is let go rather than joined.
      watcher->thread.detach();
    } else {
      watcher->thread.join();
    }
  }
  return 0;
}
}

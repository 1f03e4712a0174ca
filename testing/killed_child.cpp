#include "testing/killed_child.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

namespace vd::test {
namespace {

ChildEnd Run(const std::function<int()>& body, std::chrono::microseconds killAfter, bool unprivileged) {
  int ready[2];
  if (::pipe(ready) != 0) return {};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return {};
  }
  if (pid == 0) {
    ::close(ready[0]);
    // Groups first: once the uid is dropped they can no longer be changed.
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedGid) != 0 || ::setuid(kUnprivilegedUid) != 0)) {
      ::_exit(kChildCouldNotDrop);
    }
    const char go = 1;
    if (::write(ready[1], &go, 1) != 1) ::_exit(99);
    // _exit: the parent's atexit work and buffers are not the child's to run.
    ::_exit(body());
  }
  // The parent closes its write end first, so a child that dies before it
  // says it started ends the read instead of blocking it.
  ::close(ready[1]);
  char go = 0;
  const bool started = ::read(ready[0], &go, 1) == 1;
  ::close(ready[0]);
  // The delay counts from the child's start, not from the fork.
  if (started && killAfter.count() >= 0) {
    std::this_thread::sleep_for(killAfter);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  pid_t waited = 0;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited != pid) return {};
  if (WIFSIGNALED(status)) return {.exit_code = -1, .signal = WTERMSIG(status)};
  return {.exit_code = WEXITSTATUS(status), .signal = 0};
}

}  // namespace

ChildEnd RunInChild(const std::function<int()>& body, std::chrono::microseconds killAfter) {
  return Run(body, killAfter, false);
}

int RunForResult(const std::function<int()>& body, int noResult) {
  int fds[2];
  if (::pipe(fds) != 0) return noResult;
  RunInChild([&] {
    ::close(fds[0]);
    const int result = body();
    [[maybe_unused]] const auto written = ::write(fds[1], &result, sizeof result);
    return 0;
  });
  ::close(fds[1]);
  int result = noResult;
  if (::read(fds[0], &result, sizeof result) != sizeof result) result = noResult;
  ::close(fds[0]);
  return result;
}

ChildEnd RunUnprivileged(const std::function<int()>& body) {
  return Run(body, std::chrono::microseconds(-1), true);
}

std::filesystem::path MakeSharedFolder() {
  std::string pattern = "/tmp/vd-shared-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  if (::geteuid() == 0 && ::chown(pattern.c_str(), kUnprivilegedUid, kUnprivilegedGid) != 0) {
    std::filesystem::remove(pattern);
    return {};
  }
  return pattern;
}

}  // namespace vd::test

#include "testing/killed_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace vd::test {

ChildEnd RunInChild(const std::function<int()>& body, std::chrono::microseconds killAfter) {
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
  if (::waitpid(pid, &status, 0) != pid) return {};
  if (WIFSIGNALED(status)) return {.exit_code = -1, .signal = WTERMSIG(status)};
  return {.exit_code = WEXITSTATUS(status), .signal = 0};
}

}  // namespace vd::test

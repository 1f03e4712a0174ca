/*
 * Runs a test callback in a forked process and turns the way it ended into one number, and makes
 * folders such a process can still use after giving up root.
 */
#include "platform/testing/child_process.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace vd::platform::testing {

int RunInChild(const std::function<int()>& body, bool unprivileged) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (unprivileged && ::geteuid() == 0) {
      // The user id goes last: once setuid has given up root, the two group calls would be
      // refused.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedGid) != 0 ||
          ::setuid(kUnprivilegedUid) != 0) {
        ::_exit(200);
      }
    }
    ::_exit(body());
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  // SIGKILL (9) gives 1009, clear of the exit codes 0..255.
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path MakeSharedFolder() {
  std::string pattern = "/tmp/vd-shared-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  // mkdtemp makes the folder 0700, so a dropped child could not enter it while root owns it.
  if (::geteuid() == 0) {
    [[maybe_unused]] const int ignored = ::chown(pattern.c_str(), kUnprivilegedUid, kUnprivilegedGid);
  }
  return pattern;
}

}  // namespace vd::platform::testing

#include "testing/file_size_limit.h"

#include <sys/wait.h>
#include <unistd.h>

namespace vd::test {

int RunWithFileSizeLimit(std::uint64_t limit, const std::function<int()>& step) {
  int fds[2];
  if (::pipe(fds) != 0) return kStepGaveNoResult;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return kStepGaveNoResult;
  }
  if (pid == 0) {
    ::close(fds[0]);
    FileSizeLimit disk(limit);
    const int result = step();
    [[maybe_unused]] const auto written = ::write(fds[1], &result, sizeof result);
    ::_exit(0);
  }
  ::close(fds[1]);
  int result = kStepGaveNoResult;
  if (::read(fds[0], &result, sizeof result) != sizeof result) result = kStepGaveNoResult;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return result;
}

}  // namespace vd::test

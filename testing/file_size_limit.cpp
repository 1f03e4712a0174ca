#include "testing/file_size_limit.h"

#include <unistd.h>

#include "testing/killed_child.h"

namespace vd::test {

int RunWithFileSizeLimit(std::uint64_t limit, const std::function<int()>& step) {
  // The step's result comes back through a pipe: an exit code holds only
  // 0..255 and the step's results may be negative statuses.
  int fds[2];
  if (::pipe(fds) != 0) return kStepGaveNoResult;
  RunInChild([&] {
    ::close(fds[0]);
    FileSizeLimit disk(limit);
    const int result = step();
    [[maybe_unused]] const auto written = ::write(fds[1], &result, sizeof result);
    return 0;
  });
  ::close(fds[1]);
  int result = kStepGaveNoResult;
  if (::read(fds[0], &result, sizeof result) != sizeof result) result = kStepGaveNoResult;
  ::close(fds[0]);
  return result;
}

}  // namespace vd::test

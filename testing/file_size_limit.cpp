/*
 * Sets the limit inside a child process, so the lowered limit and ignored signal never touch the
 * caller.
 */
#include "testing/file_size_limit.h"

#include "testing/killed_child.h"

namespace vd::test {

int RunWithFileSizeLimit(std::uint64_t limit, const std::function<int()>& step) {
  return RunForResult(
      [&] {
        FileSizeLimit disk(limit);
        return step();
      },
      kStepGaveNoResult);
}

}  // namespace vd::test

// A disk that fills up, for tests of what a writer does when a write fails:
// while a FileSizeLimit lives, no file of this process may grow past the
// limit; writes beyond it fail with EFBIG (the signal is ignored).
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <functional>

namespace vd::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// Runs `step` in a child process under a FileSizeLimit of `limit` bytes and
// returns the step's result, or kStepGaveNoResult when the child ended
// without one. The step's own changes to memory stay in the child.
inline constexpr int kStepGaveNoResult = -999;
int RunWithFileSizeLimit(std::uint64_t limit, const std::function<int()>& step);

}  // namespace vd::test

// Runs part of a test in a forked child that may be killed with SIGKILL, so
// a test can look at what a sudden end of the program leaves on disk. The
// child starts from the parent's memory; only its files outlive it.
#pragma once

#include <chrono>
#include <functional>

namespace vd::test {

struct ChildEnd {
  int exit_code = -1;  // what the body returned, when the child ended by itself
  int signal = 0;      // the signal that ended the child, 0 when none did
};

// Runs `body` in a child that exits with what the body returns. With
// `killAfter` not negative the child is sent SIGKILL that long after it
// started; the body can also end itself at a moment of its own choosing
// (raise(SIGKILL) from a step hook). Waits for the child to end.
ChildEnd RunInChild(const std::function<int()>& body,
                    std::chrono::microseconds killAfter = std::chrono::microseconds(-1));

}  // namespace vd::test

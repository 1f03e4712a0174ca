// Runs part of a test in a forked child: one that may be killed with
// SIGKILL, so a test can look at what a sudden end of the program leaves on
// disk, or one that gives up root's rights first, so that a permission
// check is not overridden (tests run as root in CI). The child starts from
// the parent's memory; only its files outlive it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace vd::test {

// The uid and gid a root test's child drops to.
inline constexpr uid_t kUnprivilegedUid = 65534;
inline constexpr gid_t kUnprivilegedGid = 65534;
// The exit code of a child that could not drop to them.
inline constexpr int kChildCouldNotDrop = 200;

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

// Runs `body` in a child as RunInChild does and returns what it returns
// (any int: it comes back through a pipe, not the exit code), or
// `noResult` when the child ended without a result.
int RunForResult(const std::function<int()>& body, int noResult);

// Runs `body` as RunInChild does, in a child that first drops to
// kUnprivilegedUid when the test runs as root; `body` must then only touch
// files that user can reach (see MakeSharedFolder).
ChildEnd RunUnprivileged(const std::function<int()>& body);

// A new empty folder under /tmp that the unprivileged user owns, so a
// dropped child can make its fixtures in it. Removed by the caller.
std::filesystem::path MakeSharedFolder();

}  // namespace vd::test

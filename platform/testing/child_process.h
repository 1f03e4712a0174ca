// Tests that need a process of their own: a file-size limit that must not
// reach the test program, or permission checks that root's override would
// hide (tests run as root in CI).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace vd::platform::testing {

// The uid and gid a root test drops to.
inline constexpr uid_t kUnprivilegedUid = 65534;
inline constexpr gid_t kUnprivilegedGid = 65534;

// Runs `body` in a forked child and returns its result (0..255), or
// 1000 + signal number when the child was killed. With `unprivileged` a
// child of root first drops to kUnprivilegedUid; `body` must then only
// touch files that user can reach (see MakeSharedFolder).
int RunInChild(const std::function<int()>& body, bool unprivileged = false);

// A new empty folder under /tmp that the unprivileged user owns, so a
// dropped child can make its fixtures in it. Removed by the caller.
std::filesystem::path MakeSharedFolder();

}  // namespace vd::platform::testing

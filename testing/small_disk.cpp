#include "testing/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "testing/file_size_limit.h"
#include "testing/killed_child.h"

namespace vd::test {
namespace {

// Maps the caller's ids to root in a new user namespace, which may then
// mount a tmpfs of its own.
bool EnterUserNamespace() {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  const auto put = [](const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
  };
  return put("/proc/self/setgroups", "deny") && put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace

int RunOnSmallDisk(const std::filesystem::path& folder, std::uint64_t bytes, const std::function<int()>& step) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return RunForResult(
      [&] {
        // A mount namespace of the child's own: the tmpfs is gone with it
        // and no other process sees it.
        const bool inNamespace = ::unshare(CLONE_NEWNS) == 0 || EnterUserNamespace();
        if (!inNamespace || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + std::to_string(bytes)).c_str()) != 0) {
          return kNoSmallDisk;
        }
        return step();
      },
      kStepGaveNoResult);
}

}  // namespace vd::test

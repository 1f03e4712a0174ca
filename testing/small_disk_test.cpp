#include "testing/small_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "testing/test_folder.h"

namespace vd::test {
namespace {

// Two files share the one small disk: the second finds no room once the
// first took it, and nothing written there is left for the parent.
TEST(RunOnSmallDisk, TheDiskFillsForEveryFileAndGoesWithTheChild) {
  const std::filesystem::path disk = TestPath("disk");
  const int result = RunOnSmallDisk(disk, 256 * 1024, [&] {
    // Kilobytes written before the disk was full, negative when it never was.
    const auto fill = [](const std::filesystem::path& file) {
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0) return -1;
      const std::string data(1024, 'x');
      int kilobytes = 0;
      while (kilobytes < 1024 && ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()))
        ++kilobytes;
      const bool full = errno == ENOSPC;
      ::close(fd);
      return full ? kilobytes : -2;
    };
    const int first = fill(disk / "first");
    if (first < 0 || first > 256) return -3;
    const int second = fill(disk / "second");
    return second == 0 ? 0 : -4;
  });
  if (result == kNoSmallDisk) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(std::filesystem::is_empty(disk));
}

}  // namespace
}  // namespace vd::test

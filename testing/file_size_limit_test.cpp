#include "testing/file_size_limit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "testing/test_folder.h"

namespace vd::test {
namespace {

// The step's own answer comes back; a write past the limit fails in the
// child and leaves the parent's limit alone.
TEST(RunWithFileSizeLimit, WritesPastTheLimitFailAndTheResultComesBack) {
  const std::string path = TestPath("big").string();
  const int written = RunWithFileSizeLimit(1000, [&] {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    const std::string data(5000, 'x');
    const size_t n = std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return static_cast<int>(n);
  });
  EXPECT_EQ(written, 1000) << "the write stops at the limit";
  EXPECT_LE(std::filesystem::file_size(path), 1000u);
  EXPECT_EQ(RunWithFileSizeLimit(10, [] { return 42; }), 42);
  EXPECT_EQ(RunWithFileSizeLimit(10, [] { ::_exit(3); return 0; }), kStepGaveNoResult);
}

}  // namespace
}  // namespace vd::test

#include "testing/killed_child.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "testing/files.h"
#include "testing/test_folder.h"

namespace vd::test {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(RunInChild, AnUnkilledChildReportsWhatItsBodyReturned) {
  const ChildEnd end = RunInChild([] { return 7; });
  EXPECT_EQ(end.exit_code, 7);
  EXPECT_EQ(end.signal, 0);
}

TEST(RunInChild, TheBodyRunsInTheChildNotInTheParent) {
  int touched = 0;
  const std::filesystem::path mark = TestFolder() / "mark";
  const ChildEnd end = RunInChild([&] {
    touched = 1;
    WriteFile(mark, "child");
    return 0;
  });
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(touched, 0);
  EXPECT_EQ(ReadFile(mark), "child");
}

TEST(RunInChild, AChildStillRunningAfterTheDelayIsKilled) {
  const std::filesystem::path mark = TestFolder() / "mark";
  const auto start = std::chrono::steady_clock::now();
  const ChildEnd end = RunInChild(
      [&] {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        WriteFile(mark, "too late");
        return 0;
      },
      microseconds(milliseconds(50)));
  EXPECT_EQ(end.signal, SIGKILL);
  EXPECT_EQ(end.exit_code, -1);
  EXPECT_FALSE(std::filesystem::exists(mark));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(RunInChild, AChildEndingBeforeTheDelayIsReportedAsItEnded) {
  const ChildEnd end = RunInChild([] { return 3; }, microseconds(milliseconds(20)));
  EXPECT_EQ(end.exit_code, 3);
  EXPECT_EQ(end.signal, 0);
}

TEST(RunInChild, AChildThatKillsItselfIsReportedKilled) {
  const ChildEnd end = RunInChild([] {
    ::raise(SIGKILL);
    return 0;
  });
  EXPECT_EQ(end.signal, SIGKILL);
}

}  // namespace
}  // namespace vd::test

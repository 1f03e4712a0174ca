/*
 * Checks what a forked child reports back through ChildEnd: a returned code, a signal, or the loss
 * of root's rights. The child works on a copy of the parent's memory, so a body's findings come
 * back as its exit code or as a file in a folder both can see. Where a delay is set, the body
 * lasts far longer or far shorter than it, so a busy machine hardly sways the outcome.
 */
#include "testing/killed_child.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
  // The lambda captures by reference, but its write lands in the child's copy, so the parent still
  // reads 0; the file shows that the body did run.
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
  // A killed child returns nothing, so the field keeps its default.
  EXPECT_EQ(end.exit_code, -1);
  EXPECT_FALSE(std::filesystem::exists(mark));
  // Well under the body's 20 seconds: the wait ended through the kill, not by the sleep running
  // out.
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
    // SIGKILL cannot be caught, so this line only gives the lambda its int result.
    return 0;
  });
  EXPECT_EQ(end.signal, SIGKILL);
}

// A child of root gives up root's rights before its body runs; one of
// another user runs as that user.
TEST(RunUnprivileged, TheBodyRunsWithoutRootsRights) {
  const uid_t before = ::geteuid();
  const uid_t expected = before == 0 ? kUnprivilegedUid : before;
  const ChildEnd end = RunUnprivileged([&] {
    if (::geteuid() != expected || ::getuid() != expected) return 1;
    // With size 0, getgroups only counts the supplementary groups. Those are kept apart from the
    // uid and gid, and one left over from root would still open that group's files.
    if (::geteuid() == kUnprivilegedUid && (::getegid() != kUnprivilegedGid || ::getgroups(0, nullptr) != 0)) return 2;
    return 0;
  });
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exit_code, 0) << "1 user kept, 2 groups kept";
  EXPECT_EQ(::geteuid(), before) << "the parent keeps its rights";
}

// The folder a dropped child works in is its user's to write.
TEST(RunUnprivileged, TheSharedFolderIsWritableByTheChild) {
  const std::filesystem::path shared = MakeSharedFolder();
  // With an empty path, the file below would land in the working directory.
  ASSERT_FALSE(shared.empty());
  const ChildEnd end = RunUnprivileged([&] {
    WriteFile(shared / "made", "by the child");
    return ReadFile(shared / "made") == "by the child" ? 0 : 1;
  });
  EXPECT_EQ(end.exit_code, 0);
  std::filesystem::remove_all(shared);
}

}  // namespace
}  // namespace vd::test

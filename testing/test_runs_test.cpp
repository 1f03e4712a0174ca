/*
 * Checks which folders a starting TestRun removes and which it leaves, using a made-up home filled
 * with runs of live and ended processes. The helpers supply the ended ids and the leftover
 * folders, and each case then builds a TestRun over them and looks at the disk.
 */
#include "testing/test_runs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testing/files.h"
#include "testing/test_folder.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended and been reaped.
long DeadPid() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and stream buffers inherited from the test program.
  if (child == 0) ::_exit(0);
  // Until it is waited for, an ended child still holds its id, and kill with signal 0 would still
  // find it.
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Lays out a run as TestRun does, with the case's name in ".case", plus a file to watch for.
fs::path RunFolder(const fs::path& home, const std::string& case_name, long pid) {
  const fs::path dir = home / "runs" / std::to_string(pid);
  fs::create_directories(dir);
  WriteFile(dir / ".case", case_name + "\n");
  WriteFile(dir / "left", "x");
  return dir;
}

// A second run of the same case while the first goes on must leave the first
// run's files alone; what a run that is gone left behind goes.
TEST(TestRun, KeepsTheFilesOfALiveRunAndRemovesThoseOfDeadOnes) {
  const fs::path home = FreshFolder("home");
  // The parent process is alive and is not this one, whose own id names the folder TestRun clears
  // for itself.
  const fs::path live = RunFolder(home, "Suite.Case", ::getppid());
  const fs::path dead = RunFolder(home, "Suite.Case", DeadPid());
  const fs::path other = RunFolder(home, "Suite.Other", DeadPid());
  // Runtime folders carry no case name, so a dead process is reason enough to remove one.
  const fs::path dead_runtime = home / "rt" / std::to_string(DeadPid());
  fs::create_directories(dead_runtime);

  TestRun run(home, "Suite.Case");
  EXPECT_EQ(ReadFile(live / "left"), "x");
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(dead_runtime));
  EXPECT_TRUE(fs::exists(other)) << "another case's leftovers stay until that case runs again";
  EXPECT_TRUE(fs::is_directory(run.Folder()));
  EXPECT_FALSE(fs::exists(run.Folder() / "left")) << "nothing of another run";
  EXPECT_EQ(ReadFile(run.Folder() / ".case"), "Suite.Case\n");
  EXPECT_NE(run.Folder(), live);
  EXPECT_TRUE(fs::is_directory(run.RuntimeFolder()));
}

TEST(TestRun, APassedRunRemovesItsFoldersAndAFailedOneKeepsThem) {
  const fs::path home = FreshFolder("home");
  for (const bool passed : {true, false}) {
    SCOPED_TRACE(passed ? "passed" : "failed");
    // Both rounds have the same process id and so the same paths.
    TestRun run(home, "Suite.Case");
    WriteFile(run.Folder() / "made", "y");
    run.Finish(passed);
    EXPECT_EQ(fs::exists(run.Folder() / "made"), !passed);
    EXPECT_EQ(fs::exists(run.RuntimeFolder()), !passed);
  }
}

TEST(TestRun, TellsLiveProcessesFromGoneOnes) {
  EXPECT_TRUE(ProcessAlive(::getpid()));
  EXPECT_FALSE(ProcessAlive(DeadPid()));
  // For kill, 0 means the caller's whole process group and would succeed, so ProcessAlive turns it
  // away first.
  EXPECT_FALSE(ProcessAlive(0));
}

}  // namespace
}  // namespace vd::test

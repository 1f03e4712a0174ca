// Staging files of runs that ended without tidying up are removed by the next
// run; those of a run still going, and names no run reserved, stay.
#include "platform/staging_files.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "testing/test_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Starts a run reserving names in `folder`; its pid once its files are there.
pid_t StartRun(const fs::path& folder, const std::string& mode) {
  const std::string program = (fs::path(VD_BINARY_DIR) / "bin" / "staging_standin").string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()),
                             const_cast<char*>(mode.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  while (!fs::exists(folder / (mode + ".ready"))) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return pid;
}

int Ended(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(StagingFiles, OnlyTheFilesOfEndedRunsAreRemoved) {
  const fs::path killed = vd::test::TestPath("killed"), going = vd::test::TestPath("going");
  fs::create_directories(killed);
  fs::create_directories(going);
  // Names of the same kinds that no run reserved are the user's.
  for (const fs::path& folder : {killed, going}) {
    std::ofstream(folder / "~~$userAB.tmp") << "mine";
    std::ofstream(folder / "~~$userAB.tmp.tif") << "mine";
    std::ofstream(folder / ".~vduserAB.part") << "mine";
  }
  const auto users = std::set<std::string>{"~~$userAB.tmp", "~~$userAB.tmp.tif", ".~vduserAB.part"};

  const pid_t dead = StartRun(killed, "die");
  ASSERT_GT(dead, 0);
  const int status = Ended(dead);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  const pid_t running = StartRun(going, "wait");
  ASSERT_GT(running, 0);
  const std::set<std::string> left = Names(killed), held = Names(going);
  ASSERT_EQ(left.size(), users.size() + 4) << "the reserved name, its working file, a staging file, the marker";

  // The killed run's three files go; the running run's stay whole.
  EXPECT_EQ(vd::platform::RemoveAbandonedStagingFiles(), 3);
  std::set<std::string> expected = users;
  expected.insert("die.ready");
  EXPECT_EQ(Names(killed), expected);
  EXPECT_EQ(Names(going), held);
  EXPECT_EQ(vd::platform::RemoveAbandonedStagingFiles(), 0) << "its journal went with them";

  // Once the run has ended its files go too.
  std::ofstream(going / "end") << "";
  ASSERT_TRUE(WIFEXITED(Ended(running)));
  EXPECT_EQ(vd::platform::RemoveAbandonedStagingFiles(), 3);
  expected = users;
  expected.insert({"wait.ready", "end"});
  EXPECT_EQ(Names(going), expected);
}

// This process's own names are never taken for an ended run's.
TEST(StagingFiles, TheNamesOfThisRunStay) {
  const fs::path folder = vd::test::TestPath("own");
  fs::create_directories(folder);
  const fs::path reserved = folder / "~~$ownABC.tmp";
  std::ofstream(reserved) << "";
  vd::platform::RecordStagingName(reserved);
  EXPECT_EQ(vd::platform::RemoveAbandonedStagingFiles(), 0);
  EXPECT_TRUE(fs::exists(reserved));
}

}  // namespace

/*
 * Runs small system programs through RunProgram and checks what comes back: arguments, exit codes,
 * start errors and capped output. The FindProgram test plants a script in a folder of its own and
 * changes PATH and the current folder around it. Both settings belong to the whole process, so
 * they are put back before the test ends normally.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/limits.h"

namespace vd::platform {
namespace {

namespace fs = std::filesystem;

// Sets PATH for one test and puts the old value back.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

TEST(RunProgram, ArgumentsReachTheProgramUnchanged) {
  const std::vector<std::string> awkward = {"two words", "it's \"quoted\"", "-leading-dash", "$(touch /tmp/x)",
                                            "`id`", "semi;colon", ""};
  // printf repeats its format for each remaining argument, so each one comes back followed by a
  // bar, and the empty last one shows as a lone bar.
  std::vector<std::string> argv = {"printf", "%s|"};
  argv.insert(argv.end(), awkward.begin(), awkward.end());
  ProgramResult result = RunProgram(argv, true);
  ASSERT_TRUE(result.Succeeded()) << result.startError << " " << result.exitCode;
  std::string expected;
  for (const std::string& arg : awkward) expected += arg + "|";
  EXPECT_EQ(result.output, expected);
}

TEST(RunProgram, ExitCodesAndStartFailuresAreReported) {
  // The program starts and ends normally here; only its exit code keeps it from counting as a
  // success.
  EXPECT_EQ(RunProgram({"false"}, false).exitCode, 1);
  EXPECT_FALSE(RunProgram({"false"}, false).Succeeded());
  ProgramResult missing = RunProgram({"vd-no-such-program-anywhere"}, false);
  EXPECT_EQ(missing.startError, ENOENT);
  EXPECT_FALSE(missing.Succeeded());
  EXPECT_EQ(RunProgram({}, false).startError, EINVAL);
  // Killed by a signal: no exit code, never success.
  ProgramResult killed = RunProgram({"sh", "-c", "kill -9 $$"}, false);
  EXPECT_EQ(killed.exitCode, -1);
  EXPECT_FALSE(killed.Succeeded());
}

TEST(RunProgram, LongOutputIsCutWithoutBlockingTheProgram) {
  // A program left blocked on a full pipe would never end, and one whose pipe was closed early
  // would not exit with 0, so success shows that the output was drained past the cap.
  ProgramResult result = RunProgram({"head", "-c", "1000000", "/dev/zero"}, true);
  ASSERT_TRUE(result.Succeeded());
  EXPECT_EQ(result.output.size(), kMaxProgramOutputBytes);
}

TEST(FindProgram, IgnoresRelativePathEntries) {
  // The process id keeps test runs at the same time out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("vd-find-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::path planted = folder / "vd-planted-tool";
  { std::ofstream(planted) << "#!/bin/sh\nexit 0\n"; }
  ::chmod(planted.c_str(), 0700);
  fs::path old = fs::current_path();
  fs::current_path(folder);
  {
    // The leading colon makes an empty entry. It and the dot would both lead to the planted tool,
    // as the current folder now holds it; printf shows that the search still goes on to the
    // absolute entry.
    ScopedPath path(":.:relative:/usr/bin");
    EXPECT_FALSE(FindProgram("vd-planted-tool"));
    EXPECT_TRUE(FindProgram("printf"));
  }
  {
    ScopedPath path(folder.string());
    auto found = FindProgram("vd-planted-tool");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, planted);
  }
  // A directory or a file without the execute bit is no program.
  ::chmod(planted.c_str(), 0600);
  // Both names hold a slash, so these checks go straight to the file test without PATH.
  EXPECT_FALSE(FindProgram(planted.string()));
  EXPECT_FALSE(FindProgram(folder.string()));
  // The current folder is left before it is deleted.
  fs::current_path(old);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vd::platform

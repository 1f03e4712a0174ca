/*
 * Drives CSafeFileReplace with real files and checks what is on disk after each stage. Begin
 * copies an existing target into the temporary file, the tests append new pages to that copy, and
 * End puts the result under the target name. The first test kills a child process at chosen points
 * to show that the target is then either the old file or the complete new one. The others cover a
 * new target, kept permissions, a held lock, a failed rename and Restart. Every test creates the
 * temporary file empty before it calls Begin.
 */
#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/services/pages/safe_file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>


namespace vorta3 {

namespace {

namespace fs = std::filesystem;

// 70010 bytes of old content and 50010 of new, each with its own ending, so a copy that stops
// early shows in the comparison.
const std::string kOld = std::string(70000, 'o') + "END-OF-OLD";
const std::string kNewPages = std::string(50000, 'n') + "END-OF-NEW";

// Writes at the end of the file, so new pages land behind the copied old ones. The ASSERT macros
// need a void function and leave only this helper; the calling test goes on.
void AppendTo(const std::string& path, const std::string& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ::close(fd);
}

// Where the writing child is killed.
enum class KillAt { kCopied, kLocked, kHalfWritten, kWritten, kSynced, kRenamed, kNever };

TEST(SafeFileReplace, KilledWriterLeavesTheOldFileOrTheNewOneWhole) {
  struct Case {
    KillAt at;
    bool expectNew;
  } cases[] = {
      {KillAt::kCopied, false}, {KillAt::kLocked, false}, {KillAt::kHalfWritten, false}, {KillAt::kWritten, false},
      {KillAt::kSynced, false}, {KillAt::kRenamed, true}, {KillAt::kNever, true},
  };
  for (const Case& c : cases) {
    const fs::path dir = vd::test::FreshFolder("case");
    const std::string target = (dir / "out.tif").string();
    const std::string temp = (dir / "out.tmp").string();
    vd::test::WriteFile(target, kOld);
    vd::test::WriteFile(temp, "");

    // SIGKILL cannot be caught, so the child dies without running destructors or cleanup, and the
    // parent sees just what was on disk at that moment.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CSafeFileReplace replace;
      // Four of the kill points are steps the class reports itself. kHalfWritten and kWritten lie
      // between Begin and End, so the code below raises the signal for them; kNever matches
      // nothing and the child runs to its end.
      replace.SetStepHook([&](SafeReplaceStep step) {
        if ((step == SafeReplaceStep::kCopied && c.at == KillAt::kCopied) ||
            (step == SafeReplaceStep::kLocked && c.at == KillAt::kLocked) ||
            (step == SafeReplaceStep::kSynced && c.at == KillAt::kSynced) ||
            (step == SafeReplaceStep::kRenamed && c.at == KillAt::kRenamed)) {
          ::raise(SIGKILL);
        }
      });
      // _exit ends the child without the exit handlers inherited from the test process. Code 2
      // means Begin failed, code 3 that End did.
      if (replace.Begin(target, temp) != 1) ::_exit(2);
      const std::string half = kNewPages.substr(0, kNewPages.size() / 2);
      AppendTo(replace.GetTempName(), half);
      if (c.at == KillAt::kHalfWritten) ::raise(SIGKILL);
      AppendTo(replace.GetTempName(), kNewPages.substr(half.size()));
      if (c.at == KillAt::kWritten) ::raise(SIGKILL);
      ::_exit(replace.End(true) == 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.at == KillAt::kNever) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      // A child that never reached its kill point would exit normally and fail here, instead of
      // counting as a kill that did not happen.
      ASSERT_TRUE(WIFSIGNALED(status)) << static_cast<int>(c.at);
    }
    ASSERT_TRUE(fs::exists(target)) << static_cast<int>(c.at);
    const std::string now = vd::test::ReadFile(target);
    // At kSynced the target must still be the 70010 old bytes, although all new pages were
    // appended to the temporary file. Once renamed it holds 70010 + 50010 = 120020 bytes.
    EXPECT_EQ(now, c.expectNew ? kOld + kNewPages : kOld) << static_cast<int>(c.at);
  }
}

TEST(SafeFileReplace, NewTargetIsWrittenUnderTheTemporaryName) {
  const fs::path dir = vd::test::TestFolder();
  const std::string target = (dir / "new.pdf").string();
  const std::string temp = (dir / "new.tmp").string();
  vd::test::WriteFile(temp, "");
  CSafeFileReplace replace;
  ASSERT_EQ(replace.Begin(target, temp), 1);
  EXPECT_EQ(replace.IsActive(), 1);
  EXPECT_FALSE(fs::exists(target));  // the name stays free
  EXPECT_EQ(replace.Begin(target, temp), 0);  // already active
  // Nothing written: the temporary file goes, no target appears.
  EXPECT_EQ(replace.End(true), 1);
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(replace.IsActive(), 0);
  EXPECT_EQ(replace.End(true), 1);  // inactive
  // The object is inactive by now, so these refusals cannot come from the already-active check
  // above.
  EXPECT_EQ(replace.Begin("", temp), 0);
  EXPECT_EQ(replace.Begin(target, ""), 0);
}

TEST(SafeFileReplace, ExistingTargetStaysInPlaceUntilTheEnd) {
  const fs::path dir = vd::test::TestFolder();
  const std::string target = (dir / "doc.tif").string();
  const std::string temp = (dir / "doc.tmp").string();
  vd::test::WriteFile(target, "OLD");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  vd::test::WriteFile(temp, "");
  CSafeFileReplace replace;
  ASSERT_EQ(replace.Begin(target, temp), 1);
  EXPECT_EQ(vd::test::ReadFile(target), "OLD");
  EXPECT_EQ(vd::test::ReadFile(temp), "OLD");
  AppendTo(temp, "+NEW");
  ASSERT_EQ(replace.End(true), 1);
  EXPECT_EQ(vd::test::ReadFile(target), "OLD+NEW");
  EXPECT_FALSE(fs::exists(temp));
  // perms::all covers the owner, group and other bits only; set-id and sticky bits stay out of the
  // comparison.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(SafeFileReplace, TargetHeldByAnotherWriterIsRefused) {
  const fs::path dir = vd::test::TestFolder();
  const std::string target = (dir / "held.tif").string();
  const std::string temp = (dir / "held.tmp").string();
  vd::test::WriteFile(target, "OLD");
  vd::test::WriteFile(temp, "");
  // flock belongs to the open file description, so a second open in the same process conflicts
  // like another program would. A read-only descriptor is enough for LOCK_EX.
  const int other = ::open(target.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  CSafeFileReplace replace;
  EXPECT_EQ(replace.Begin(target, temp), 0);
  EXPECT_EQ(replace.IsActive(), 0);
  EXPECT_EQ(vd::test::ReadFile(target), "OLD");
  EXPECT_EQ(vd::test::ReadFile(temp), "");
  ::close(other);
}

TEST(SafeFileReplace, FailedRenameKeepsBothTheOriginalAndTheNewPages) {
  const fs::path dir = vd::test::TestFolder();
  const std::string target = (dir / "doc.tif").string();
  const std::string temp = (dir / "doc.tmp").string();
  vd::test::WriteFile(target, "OLD");
  vd::test::WriteFile(temp, "");
  CSafeFileReplace replace;
  ASSERT_EQ(replace.Begin(target, temp), 1);
  AppendTo(temp, "+NEW");
  // The target name now holds a folder with content: the rename must fail.
  const fs::path aside = dir / "aside.tif";
  // Moving the original aside keeps its content readable for the check below, while a file cannot
  // be renamed over a folder.
  fs::rename(target, aside);
  fs::create_directory(target);
  vd::test::WriteFile(fs::path(target) / "keep", "k");
  EXPECT_EQ(replace.End(true), 0);
  EXPECT_EQ(replace.IsActive(), 1);
  EXPECT_NE(replace.GetLastError(), 0);
  EXPECT_EQ(vd::test::ReadFile(temp), "OLD+NEW");
  EXPECT_EQ(vd::test::ReadFile(aside), "OLD");
  // Restart must not overwrite pages that could not be put in place.
  EXPECT_EQ(replace.Restart((dir / "next.tif").string()), 0);
  EXPECT_EQ(vd::test::ReadFile(temp), "OLD+NEW");
}

TEST(SafeFileReplace, RestartFinishesOneFileAndBeginsTheNext) {
  const fs::path dir = vd::test::TestFolder();
  const std::string first = (dir / "a.tif").string();
  const std::string second = (dir / "b.tif").string();
  const std::string temp = (dir / "x.tmp").string();
  vd::test::WriteFile(first, "A");
  vd::test::WriteFile(second, "B");
  vd::test::WriteFile(temp, "");
  CSafeFileReplace replace;
  ASSERT_EQ(replace.Begin(first, temp), 1);
  AppendTo(temp, "1");
  ASSERT_EQ(replace.Restart(second), 1);
  EXPECT_EQ(vd::test::ReadFile(first), "A1");
  // The temporary file is reused, so it must hold only the second file's content, with nothing
  // left of "A1".
  EXPECT_EQ(vd::test::ReadFile(temp), "B");
  AppendTo(temp, "2");
  ASSERT_EQ(replace.End(true), 1);
  EXPECT_EQ(vd::test::ReadFile(second), "B2");
}

}  // namespace

}  // namespace vorta3

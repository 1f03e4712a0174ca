// The one file replacement: its symbolic-link and permission rules, full
// disks and names at the length limit. Every case runs in a child process
// as an ordinary user, so root's override cannot hide a refusal.
#include "platform/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/file_io.h"
#include "testing/killed_child.h"
#include "testing/small_disk.h"
#include "testing/test_folder.h"

namespace vd::platform {
namespace {
namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const fs::path& p, const std::string& text, mode_t mode = 0644) {
  std::ofstream(p, std::ios::binary) << text;
  ::chmod(p.c_str(), mode);
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Anything in the folder that is not one of the case's own names.
bool StagingLeft(const fs::path& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.path().filename().string().starts_with(".~vd")) return true;
  }
  return false;
}

struct Case {
  const char* name;
  std::function<void(const fs::path&)> make;  // fixtures in the case's folder
  std::string target;                         // the name handed to the replacement
  ReplaceStatus expected;
  std::function<bool(const fs::path&)> holds;  // what must be true afterwards
};

const std::string kNew = "new contents";

TEST(ReplacementFileTest, LinkAndPermissionRules) {
  const std::string long_name(255, 'n');
  const Case cases[] = {
      {"free name gets the new mode", [](const fs::path&) {}, "out.bin", ReplaceStatus::kOk,
       [](const fs::path& d) { return Read(d / "out.bin") == kNew && ModeOf(d / "out.bin") == 0640; }},
      {"existing file keeps its mode", [](const fs::path& d) { Put(d / "f", "old", 0604); }, "f",
       ReplaceStatus::kOk, [](const fs::path& d) { return Read(d / "f") == kNew && ModeOf(d / "f") == 0604; }},
      {"link stays a link, the file it names is replaced",
       [](const fs::path& d) {
         Put(d / "real", "old");
         fs::create_symlink("real", d / "link");
       },
       "link", ReplaceStatus::kOk,
       [](const fs::path& d) { return fs::is_symlink(d / "link") && Read(d / "real") == kNew; }},
      {"chain of links across folders",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         Put(d / "sub" / "real", "old");
         fs::create_symlink("sub/real", d / "one");
         fs::create_symlink(d / "one", d / "two");
       },
       "two", ReplaceStatus::kOk,
       [](const fs::path& d) {
         return fs::is_symlink(d / "two") && fs::is_symlink(d / "one") && Read(d / "sub" / "real") == kNew;
       }},
      {"dangling link creates the file it names",
       [](const fs::path& d) { fs::create_symlink("absent", d / "link"); }, "link", ReplaceStatus::kOk,
       [](const fs::path& d) { return fs::is_symlink(d / "link") && Read(d / "absent") == kNew; }},
      {"links in a loop", [](const fs::path& d) {
         fs::create_symlink("b", d / "a");
         fs::create_symlink("a", d / "b");
       },
       "a", ReplaceStatus::kFailed, [](const fs::path& d) { return fs::is_symlink(d / "a"); }},
      {"a folder is not replaced", [](const fs::path& d) { fs::create_directory(d / "dir"); }, "dir",
       ReplaceStatus::kNotAFile, [](const fs::path& d) { return fs::is_directory(d / "dir"); }},
      {"nor a link to a folder",
       [](const fs::path& d) {
         fs::create_directory(d / "dir");
         fs::create_symlink("dir", d / "link");
       },
       "link", ReplaceStatus::kNotAFile,
       [](const fs::path& d) { return fs::is_symlink(d / "link") && fs::is_directory(d / "dir"); }},
      {"read-only file is refused", [](const fs::path& d) { Put(d / "ro", "old", 0444); }, "ro",
       ReplaceStatus::kDenied, [](const fs::path& d) { return Read(d / "ro") == "old" && ModeOf(d / "ro") == 0444; }},
      {"link to a read-only file is refused",
       [](const fs::path& d) {
         Put(d / "ro", "old", 0444);
         fs::create_symlink("ro", d / "link");
       },
       "link", ReplaceStatus::kDenied,
       [](const fs::path& d) { return Read(d / "ro") == "old" && fs::is_symlink(d / "link"); }},
      {"read-only folder takes no new file",
       [](const fs::path& d) {
         fs::create_directory(d / "ro");
         ::chmod((d / "ro").c_str(), 0555);
       },
       "ro/new", ReplaceStatus::kDenied, [](const fs::path& d) { return !fs::exists(d / "ro" / "new"); }},
      {"read-only folder keeps its writable file",
       [](const fs::path& d) {
         fs::create_directory(d / "ro");
         Put(d / "ro" / "f", "old", 0644);
         ::chmod((d / "ro").c_str(), 0555);
       },
       "ro/f", ReplaceStatus::kDenied, [](const fs::path& d) { return Read(d / "ro" / "f") == "old"; }},
      {"missing folder", [](const fs::path&) {}, "absent/f", ReplaceStatus::kFailed,
       [](const fs::path& d) { return !fs::exists(d / "absent"); }},
      {"longest legal name", [](const fs::path&) {}, long_name, ReplaceStatus::kOk,
       [&](const fs::path& d) { return Read(d / long_name) == kNew; }},
  };
  const fs::path shared = vd::test::MakeSharedFolder();
  ASSERT_FALSE(shared.empty());
  int index = 0;
  for (const Case& c : cases) {
    const fs::path folder = shared / std::to_string(index++);
    const int result = vd::test::RunUnprivileged(
        [&] {
          ::umask(027);
          fs::create_directory(folder);
          c.make(folder);
          const ReplaceStatus s = ReplaceFileContents(folder / c.target, kNew, 0666);
          if (s != c.expected) return 1;
          if (!c.holds(folder)) return 2;
          if (StagingLeft(folder)) return 3;
          // The whole-buffer form follows the same rules.
          return WriteFileAtomically(folder / c.target, kNew) == (c.expected == ReplaceStatus::kOk) ? 0 : 4;
        }).exit_code;
    EXPECT_EQ(result, 0) << c.name << " (1 status, 2 files afterwards, 3 staging file left, 4 bool form)";
  }
  // Read-only folders must be writable again before they can be removed.
  for (const auto& e : fs::recursive_directory_iterator(shared)) {
    if (!e.is_symlink() && e.is_directory()) ::chmod(e.path().c_str(), 0755);
  }
  fs::remove_all(shared);
}

// A file-size limit is a full disk for the one file: with SIGXFSZ left at
// its default the writer would be killed mid-write.
TEST(ReplacementFileTest, FullFileSizeLimitKeepsTheOldFileAndNoStaging) {
  const fs::path folder = vd::test::MakeSharedFolder();
  ASSERT_FALSE(folder.empty());
  const int result = vd::test::RunInChild([&] {
    Put(folder / "f", "old");
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    IgnoreFileSizeSignal();
    ReplacementFile file;
    if (file.Open(folder / "f") != ReplaceStatus::kOk) return 1;
    const std::string big(64 * 1024, 'x');
    const bool wrote = file.Write(big);
    const ReplaceStatus s = wrote ? file.Commit() : file.WriteStatus();
    file.Abandon();
    if (s != ReplaceStatus::kNoSpace) return 2;
    if (Read(folder / "f") != "old") return 3;
    if (StagingLeft(folder)) return 4;
    return 0;
  }).exit_code;
  EXPECT_EQ(result, 0);
  fs::remove_all(folder);
}

// The signal is ignored where it has its default action, and a handler the
// host installed stays in place.
TEST(ReplacementFileTest, IgnoringTheFileSizeSignalKeepsAHostsHandler) {
  const int result = vd::test::RunInChild([] {
    ::signal(SIGXFSZ, SIG_DFL);
    IgnoreFileSizeSignal();
    struct sigaction now {};
    ::sigaction(SIGXFSZ, nullptr, &now);
    if (now.sa_handler != SIG_IGN) return 1;
    const auto handler = +[](int) {};
    ::signal(SIGXFSZ, handler);
    IgnoreFileSizeSignal();
    ::sigaction(SIGXFSZ, nullptr, &now);
    return now.sa_handler == handler ? 0 : 2;
  }).exit_code;
  EXPECT_EQ(result, 0);
}

// Bytes still buffered when the disk is full never reach the file: a cut
// past them fails as their write did, instead of completing the file with a
// hole of zeros where they belonged; a cut back to what is on disk works.
TEST(ReplacementFileTest, ACutPastBytesTheDiskRefusedFails) {
  const fs::path disk = vd::test::TestFolder() / "disk";
  const int result = vd::test::RunOnSmallDisk(disk, 64 * 1024, [&] {
    ReplacementFile file;
    if (file.Open(disk / "f") != ReplaceStatus::kOk) return 1;
    const std::string page(4096, 'a');
    if (!file.Write(page) || file.FlushedFd() < 0) return 2;
    {
      std::ofstream fill(disk / "fill", std::ios::binary);
      const std::string block(4096, 'x');
      while (fill.write(block.data(), static_cast<std::streamsize>(block.size())).flush()) {
      }
    }
    if (!file.Write(std::string(1000, 'b'))) return 3;  // buffered
    if (file.Truncate(page.size() + 1000)) return 4;
    if (file.WriteStatus() != ReplaceStatus::kNoSpace) return 5;
    if (!file.Truncate(page.size())) return 6;
    fs::remove(disk / "fill");
    if (file.Commit() != ReplaceStatus::kOk) return 7;
    return Read(disk / "f") == page ? 0 : 8;
  });
  if (result == vd::test::kNoSmallDisk) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(result, 0);
}

// A cut after a failed write drops the bytes that could not be written and
// lets the file be completed with what came before.
TEST(ReplacementFileTest, TruncateAfterAFailedWriteCompletesTheFile) {
  const fs::path folder = vd::test::MakeSharedFolder();
  ASSERT_FALSE(folder.empty());
  const int result = vd::test::RunInChild([&] {
    const rlimit limit{8192, 8192};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    IgnoreFileSizeSignal();
    ReplacementFile file;
    if (file.Open(folder / "f") != ReplaceStatus::kOk) return 1;
    if (!file.Write(std::string(1000, 'a')) || file.FlushedFd() < 0) return 2;
    const bool too_much = file.Write(std::string(64 * 1024, 'b')) && file.FlushedFd() >= 0;
    if (too_much) return 3;
    if (!file.Truncate(1000) || !file.Write(std::string("end"))) return 4;
    if (file.Commit() != ReplaceStatus::kOk) return 5;
    return Read(folder / "f") == std::string(1000, 'a') + "end" ? 0 : 6;
  }).exit_code;
  EXPECT_EQ(result, 0);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vd::platform

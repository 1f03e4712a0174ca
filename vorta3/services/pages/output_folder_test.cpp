/*
 * Runs the folder checks against real directories instead of mocks. The read-only case runs in an
 * unprivileged child and the full-disk case on a small mounted disk, and both hand their verdict
 * back as an exit code. The message test covers the layout of the text, not its wording.
 */
#include "vorta3/services/pages/output_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/files.h"
#include "testing/killed_child.h"
#include "testing/small_disk.h"
#include "testing/test_folder.h"

namespace vorta3 {
namespace {

namespace fs = std::filesystem;

// Folders a batch cannot write into, each told apart, and the one it can.
TEST(CheckOutputFolder, TellsAMissingAReadOnlyAndAFullFolderApart) {
  const fs::path folder = vd::test::TestFolder();
  EXPECT_EQ(CheckOutputFolder(folder.string()), FolderTrouble::kNone);
  EXPECT_EQ(CheckOutputFolder((folder / "gone").string()), FolderTrouble::kMissing);
  EXPECT_EQ(CheckOutputFolder(""), FolderTrouble::kMissing);
  vd::test::WriteFile(folder / "file", "x");
  // A plain file exists but is no directory, so it is reported as missing too.
  EXPECT_EQ(CheckOutputFolder((folder / "file").string()), FolderTrouble::kMissing);

  // Root may write anywhere: the read-only case is checked as another user.
  const fs::path shared = vd::test::MakeSharedFolder();
  ASSERT_FALSE(shared.empty());
  const vd::test::ChildEnd readOnly = vd::test::RunUnprivileged([&] {
    fs::create_directories(shared / "locked");
    // Read and search rights without write let stat succeed and make only the W_OK test fail.
    fs::permissions(shared / "locked", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    return CheckOutputFolder((shared / "locked").string()) == FolderTrouble::kReadOnly &&
                   CheckOutputFolder(shared.string()) == FolderTrouble::kNone
               ? 0
               : 1;
  });
  fs::remove_all(shared);
  EXPECT_EQ(readOnly.exit_code, 0);

  // Each return value names the check that failed: 1 for the empty disk, 2 for the oversized
  // demand, 3 for the filled disk.
  const int full = vd::test::RunOnSmallDisk(folder / "disk", 512 * 1024, [&] {
    const std::string disk = (folder / "disk").string();
    if (CheckOutputFolder(disk) != FolderTrouble::kNone) return 1;
    // 1 MiB can never fit on a 512 KiB disk, so this is full before anything is written.
    if (CheckOutputFolder(disk, 1024 * 1024) != FolderTrouble::kFull) return 2;
    const int fd = ::open((disk + "/fill").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'x');
    // Writes until the disk refuses more, which leaves less than the default 64 KiB free.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
    return CheckOutputFolder(disk) == FolderTrouble::kFull ? 0 : 3;
  });
  // Where the small disk cannot be set up the case says nothing about the code, so it is skipped,
  // not failed.
  if (full == vd::test::kNoSmallDisk) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(full, 0);
}

// The message names what it is about before the program's text.
TEST(FolderTroubleMessage, NamesTheFileOrFolder) {
  EXPECT_EQ(FolderTroubleMessage(FolderTrouble::kNone, "/x"), "");
  for (const FolderTrouble trouble : {FolderTrouble::kMissing, FolderTrouble::kReadOnly, FolderTrouble::kFull}) {
    const std::string text = FolderTroubleMessage(trouble, "/out/scan.pdf");
    // rfind from position 0 matches only at the start, so the name and line break must come first.
    EXPECT_EQ(text.rfind("/out/scan.pdf\n", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("/out/scan.pdf\n").size());
  }
}

}  // namespace
}  // namespace vorta3

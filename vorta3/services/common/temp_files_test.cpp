/*
 * Checks the temporary-file helpers against the real file system: unique names, the shared delete
 * list, sizes beyond 32 bits, sorting without regard to case, and the local half of a block for
 * another process. Cases that need files work in the test folder, except the first, which uses the
 * private temporary folder. The file list and the registered transport are program-wide state, so
 * the list case begins by emptying the list and the buffer case ends by setting the transport back
 * to null.
 */
#include "vorta3/services/common/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "testing/test_folder.h"

namespace vorta3 {

namespace {
namespace fs = std::filesystem;

TEST(TempFilesTest, TempFileNamesAreUniqueAndOnlyModeOneDeletes) {
  // The names are copied out because both objects are gone by the time the files are looked for
  // after the inner block.
  std::string kept, deleted;
  {
    CTempFileName keep(0);
    CTempFileName drop(1);
    ASSERT_TRUE(keep.made() && drop.made());
    EXPECT_NE(keep.path(), drop.path());
    kept = keep.path();
    deleted = drop.path();
    EXPECT_TRUE(fs::is_regular_file(kept));
    EXPECT_EQ(fs::file_size(kept), 0u);
    EXPECT_EQ(fs::path(kept).parent_path(), *vd::platform::PrivateTempFolder());
    EXPECT_TRUE(fs::path(kept).filename().string().starts_with("~~$"));
  }
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(deleted));
  // Mode 0 left this file without an owner, so the test has to remove it.
  fs::remove(kept);
}

TEST(TempFilesTest, MakeNameInAFolderAndItsFailures) {
  std::string name = "untouched";
  EXPECT_EQ(CTempFileName::MakeName(name, kTempPathChars, vd::test::TestFolder()), 1);
  EXPECT_EQ(fs::path(name).parent_path(), vd::test::TestFolder());
  // A name that does not fit leaves nothing behind.
  const std::size_t files = std::distance(fs::directory_iterator(vd::test::TestFolder()), {});
  std::string small = "kept";
  // The file name alone has 13 characters plus its NUL, so a limit of 5 fails in whatever folder;
  // the caller's string must then stay as it was.
  EXPECT_EQ(CTempFileName::MakeName(small, 5, vd::test::TestFolder()), 0);
  EXPECT_EQ(small, "kept");
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(vd::test::TestFolder()), {})), files);
  EXPECT_EQ(CTempFileName::MakeName(small, kTempPathChars, vd::test::TestFolder() / "missing"), 0);
  CTempFileName nowhere(1, vd::test::TestFolder() / "missing");
  EXPECT_FALSE(nowhere.made());
}

TEST(TempFilesTest, TempFileListDeletesTogetherAndForgets) {
  EmptyTempFileList();
  const fs::path a = vd::test::TestFolder() / "a.tmp", b = vd::test::TestFolder() / "b.tmp", c = vd::test::TestFolder() / "c.tmp";
  for (const fs::path& p : {a, b, c}) std::ofstream(p) << "x";
  AddTempFile(a.string());
  // The second name never existed: it is listed all the same, and failing to delete it must not
  // stop the rest.
  AddTempFiles({b.string(), (vd::test::TestFolder() / "never-made").string()});
  EXPECT_EQ(GetTempFileList().size(), 3u);
  DeleteTempFiles();
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(GetTempFileList().empty());
  AddTempFile(c.string());
  EmptyTempFileList();
  DeleteTempFiles();
  EXPECT_TRUE(fs::exists(c));
  // A file taken off the list is kept; the others still go.
  std::ofstream(a) << "x";
  // The name of c is listed twice, on both sides of a. RemoveTempFile must drop both entries,
  // since a single one left over would delete c.
  AddTempFiles({c.string(), a.string(), c.string()});
  RemoveTempFile(c.string());
  DeleteTempFiles();
  EXPECT_TRUE(fs::exists(c));
  EXPECT_FALSE(fs::exists(a));
}

TEST(TempFilesTest, FileSizeIsSixtyFourBit) {
  const fs::path big = vd::test::TestFolder() / "big.bin";
  { std::ofstream(big) << ""; }
  // 5,368,709,120 bytes is more than 32 bits can hold; a size cut to 32 bits would read
  // 1,073,741,824.
  fs::resize_file(big, 5ull * 1024 * 1024 * 1024);  // sparse 5 GB
  EXPECT_EQ(GetFileSize64(big.string()), 5ull * 1024 * 1024 * 1024);
  fs::remove(big);
  EXPECT_EQ(GetFileSize64(big.string()), 0u);
}

TEST(TempFilesTest, SortFileNamesIgnoresCase) {
  std::vector<std::string> names = {"b.tif", "A.tif", "c.tif"};
  SortFileNames(names, true);
  EXPECT_EQ(names, (std::vector<std::string>{"A.tif", "b.tif", "c.tif"}));
  SortFileNames(names, false);
  EXPECT_EQ(names, (std::vector<std::string>{"c.tif", "b.tif", "A.tif"}));
  std::vector<std::string> empty;
  SortFileNames(empty, true);
  EXPECT_TRUE(empty.empty());
}

// Stands in for the transport: target 0 plays the dead process, other targets get the fixed
// non-zero reference 0x5000, and releases are recorded in order.
class RecordingTransport final : public RemoteBufferTransport {
 public:
  std::uintptr_t Deliver(std::uintptr_t target, const std::vector<std::uint8_t>& data, bool,
                         int& error) override {
    if (target == 0) {
      error = 3;  // no such process
      return 0;
    }
    delivered = data;
    return 0x5000;
  }
  void Release(std::uintptr_t, std::uintptr_t remote) override { released.push_back(remote); }
  std::vector<std::uint8_t> delivered;
  std::vector<std::uintptr_t> released;
};

TEST(TempFilesTest, RemoteBufferLocalHalf) {
  const char data[] = "files";
  {
    CRemoteBuffer buffer(true);
    EXPECT_EQ(buffer.Write(1, data, sizeof data), 0u);  // no transport yet
    EXPECT_NE(buffer.GetLastError(), 0);
    EXPECT_TRUE(buffer.local().empty());
  }
  RecordingTransport transport;
  SetRemoteBufferTransport(&transport);
  {
    CRemoteBuffer keep(false), free_it(true);
    EXPECT_EQ(keep.Write(1, data, sizeof data), 0x5000u);
    EXPECT_EQ(transport.delivered.size(), sizeof data);
    EXPECT_EQ(free_it.Write(0, data, sizeof data), 0u);  // a dead target
    EXPECT_EQ(free_it.GetLastError(), 3);
    EXPECT_EQ(free_it.Write(1, nullptr, 5), 0u);
    // One byte over the limit must be refused before the data is read, as the array holds only 6
    // bytes.
    EXPECT_EQ(free_it.Write(1, data, kMaxRemoteBufferBytes + 1), 0u);
    EXPECT_EQ(free_it.Write(1, data, 2), 0x5000u);
  }
  // Only the buffer that frees its remote block released it.
  EXPECT_EQ(transport.released, (std::vector<std::uintptr_t>{0x5000}));
  // The transport is a local object, so it is unregistered before it goes out of scope.
  SetRemoteBufferTransport(nullptr);
}

}  // namespace

}  // namespace vorta3

/*
 * Tests CDoManager against real files: each test writes a file, records its state, overwrites it
 * as an edit would, and checks the bytes on disk after undo, redo or restore. The managers named
 * undo follow the single-entry path through Add, CopyFile and SaveRedoFile, while those named org
 * gather first states with Store. The last tests cover the backup files themselves and copies that
 * fail.
 */
#include "vorta3/app/edit/do_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/services/common/localize.h"

namespace vorta3 {
namespace {

namespace fs = std::filesystem;

class DoManagerTest : public ::testing::Test {
 protected:
  // The operation names come from the message table, so the name checks need the language file
  // loaded first; ASSERT stops the test when loading fails.
  void SetUp() override {
    ASSERT_EQ(GetLocalize().LoadLanguageFile(fs::path(VD_SOURCE_DIR) / "vorta3/services/common/Vortaus.txt"), 0);
  }
  static std::string File(const char* name, const std::string& bytes) {
    const fs::path path = vd::test::TestPath(name);
    vd::test::WriteFile(path, bytes);
    return path.string();
  }
  static std::string Read(const std::string& path) { return vd::test::ReadFile(path); }
};

TEST_F(DoManagerTest, KeepsOneEntryAndUndoesAndRedoesTheLastEdit) {
  CDoManager undo;
  const std::string file = File("a.tif", "first");
  ASSERT_EQ(undo.Add(kOpDeletePages, file), 0);
  vd::test::WriteFile(file, "second");
  // The backup now holds "second", and the entry made by Add with "first" is dropped, so a later
  // undo cannot reach "first".
  ASSERT_EQ(undo.CopyFile(kOpReplaceScan, file), 0);
  EXPECT_EQ(undo.GetCount(), 1) << "only the newer entry stays";
  EXPECT_EQ(undo.GetPosition(), 1);
  EXPECT_EQ(undo.GetOp(0), kOpReplaceScan);
  EXPECT_EQ(undo.GetUnDoName(), "Replace Pages by Scanning");
  EXPECT_EQ(undo.GetReDoName(), "");

  vd::test::WriteFile(file, "third");  // the edit itself
  // Must come after the edit and before the undo: it copies "third", which UnDo is about to
  // overwrite.
  ASSERT_EQ(undo.SaveRedoFile(file), 0);
  ASSERT_TRUE(undo.UnDo());
  EXPECT_EQ(Read(file), "second");
  EXPECT_EQ(undo.GetUnDoName(), "");
  EXPECT_EQ(undo.GetReDoName(), "Replace Pages by Scanning");
  // The position is 0 after the first undo, so CanUnDo refuses before any file is touched.
  EXPECT_FALSE(undo.UnDo()) << "a second undo does nothing";
  EXPECT_EQ(Read(file), "second");

  ASSERT_TRUE(undo.ReDo());
  EXPECT_EQ(Read(file), "third");
  // The redo brought the position back to 1, equal to the count, which ends CanReDo.
  EXPECT_FALSE(undo.ReDo()) << "nothing past the last edit";
  EXPECT_EQ(undo.GetPosition(), 1);
}

TEST_F(DoManagerTest, AnEditAfterAnUndoStartsAfresh) {
  CDoManager undo;
  const std::string file = File("a.tif", "1");
  ASSERT_EQ(undo.Add(kOpMovePage, file), 0);
  vd::test::WriteFile(file, "2");
  ASSERT_EQ(undo.SaveRedoFile(file), 0);
  ASSERT_TRUE(undo.UnDo());
  // Here the position is 0 with one entry, so Add takes its after-undo branch. CopyFile then trims
  // the list to its own entry and sets the position to 1, equal to the count, so no redo is
  // offered.
  ASSERT_EQ(undo.Add(kOpDeletePages, file), 0);
  EXPECT_EQ(undo.GetCount(), 1);
  EXPECT_EQ(undo.GetPosition(), 1);
  EXPECT_EQ(undo.GetUnDoName(), "Delete Pages");
  EXPECT_FALSE(undo.CanReDo());
}

// The op codes are single bits, so 3, two of them together, is no code and has no name, like the 0
// that Store records. The empty manager shows that indexes out of range, negative ones included,
// give empty results.
TEST_F(DoManagerTest, NamesOfTheOperations) {
  const std::pair<int, const char*> names[] = {
      {kOpDeletePages, "Delete Pages"},         {kOpAppendScan, "Append Pages by Scanning"},
      {kOpAppendFile, "Insert Pages from File"}, {kOpReplaceScan, "Replace Pages by Scanning"},
      {kOpReplaceFile, "Replace Pages from File"}, {kOpMovePage, "Move Page"},
      {0, ""},                                   {3, ""},
  };
  for (const auto& [op, name] : names) EXPECT_EQ(OpName(op), name) << op;
  CDoManager undo;
  EXPECT_EQ(undo.GetOpName(0), "");
  EXPECT_EQ(undo.GetOp(-1), 0);
  EXPECT_EQ(undo.GetFileName(5), "");
  EXPECT_EQ(undo.GetBackupName(0), "");
}

TEST_F(DoManagerTest, TheFirstStateStoreKeepsEveryFileByItsExactName) {
  CDoManager org;
  const std::string a = File("a.tif", "a"), b = File("b.pdf", "b"), c = File("c.tif", "c");
  // Unlike CopyFile, Store does not trim the list, so three files give three entries and position
  // 3.
  for (const std::string& f : {a, b, c}) ASSERT_EQ(org.Store(f), 0);
  EXPECT_EQ(org.GetCount(), 3);
  EXPECT_EQ(org.GetPosition(), 3);
  EXPECT_TRUE(org.HasFile(b));
  // Names are compared byte for byte: on Linux A.TIF is another file.
  EXPECT_FALSE(org.HasFile(vd::test::TestPath("B.PDF").string()));

  vd::test::WriteFile(b, "edited");
  // The entry of b sits in the middle; its removal takes the count from 3 to 2 and leaves a and c
  // recorded.
  ASSERT_EQ(org.RestoreFile(b), 1);
  EXPECT_EQ(Read(b), "b");
  EXPECT_FALSE(org.HasFile(b));
  EXPECT_EQ(org.GetCount(), 2);
  EXPECT_EQ(org.RestoreFile(b), 0) << "no entry left";
}

TEST_F(DoManagerTest, RemovingTheOnlyEntryLeavesNothing) {
  CDoManager undo;
  const std::string file = File("a.tif", "x");
  ASSERT_EQ(undo.Add(kOpDeletePages, file), 0);
  // Entry 0 is not above position 1, so the position drops to 0 together with the count.
  undo.RemoveFile(file);
  EXPECT_EQ(undo.GetCount(), 0);
  EXPECT_EQ(undo.GetPosition(), 0);
  EXPECT_FALSE(undo.CanUnDo());
}

// The backups are private copies in the private temporary folder, and
// Reset removes every one made since the last Reset.
TEST_F(DoManagerTest, BackupsArePrivateAndResetDeletesThem) {
  CDoManager undo, org;
  const std::string file = File("a.tif", "secret pages");
  ::chmod(file.c_str(), 0644);
  ASSERT_EQ(undo.Add(kOpDeletePages, file), 0);
  // The entry of the first Add is dropped, but its backup file stays recorded. With the redo copy
  // that makes three backups for one entry.
  ASSERT_EQ(undo.Add(kOpDeletePages, file), 0);
  ASSERT_EQ(undo.SaveRedoFile(file), 0);
  ASSERT_EQ(org.Store(file), 0);
  // Copied, not held by reference, because Reset empties the manager's own list and the names are
  // needed afterwards.
  const std::vector<std::string> made = undo.BackupFiles();
  ASSERT_EQ(made.size(), 3u);
  for (const std::string& backup : made) {
    struct stat st {};
    ASSERT_EQ(::stat(backup.c_str(), &st), 0) << backup;
    // The source file was set to 0644, so 0600 shows that a backup does not take over the mode of
    // the file it copies.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << backup;
    EXPECT_EQ(Read(backup), "secret pages");
    EXPECT_NE(fs::path(backup).parent_path(), fs::path(file).parent_path());
  }
  undo.Reset();
  for (const std::string& backup : made) EXPECT_FALSE(fs::exists(backup)) << backup;
  EXPECT_EQ(undo.GetCount(), 0);
  EXPECT_FALSE(undo.CanReDo());
  EXPECT_TRUE(fs::exists(org.GetBackupName(0))) << "another manager's backups stay";
}

// A file that cannot be copied adds no entry, and a restore that cannot be
// made keeps the entry and the position, so nothing is lost or misreported.
TEST_F(DoManagerTest, FailedCopiesChangeNothing) {
  CDoManager undo;
  // The temporary name can be made but there is nothing to copy, which CopyFile reports as -1.
  // Store answers the same failure with -8002.
  EXPECT_EQ(undo.Add(kOpDeletePages, vd::test::TestPath("missing.tif").string()), -1);
  EXPECT_EQ(undo.GetCount(), 0);
  CDoManager org;
  EXPECT_EQ(org.Store(vd::test::TestPath("missing.tif").string()), -8002);
  EXPECT_EQ(org.GetCount(), 0);

  const fs::path folder = vd::test::TestPath("gone");
  fs::create_directories(folder);
  const std::string file = (folder / "a.tif").string();
  vd::test::WriteFile(file, "before");
  ASSERT_EQ(undo.Add(kOpDeletePages, file), 0);
  ASSERT_EQ(org.Store(file), 0);
  vd::test::WriteFile(file, "after");
  ASSERT_EQ(undo.SaveRedoFile(file), 0);
  // The backups lie in another folder and survive; only the target of the copy is gone, so UnDo
  // and RestoreFile fail while writing back.
  fs::remove_all(folder);  // the file's folder went away
  EXPECT_FALSE(undo.UnDo());
  EXPECT_EQ(undo.GetPosition(), 1);
  EXPECT_EQ(org.RestoreFile(file), -1);
  EXPECT_TRUE(org.HasFile(file)) << "the first state is kept for another try";

  CDoManager redo;
  fs::create_directories(folder);
  vd::test::WriteFile(file, "x");
  ASSERT_EQ(redo.Add(kOpDeletePages, file), 0);
  // With the source missing, the copy after the edit fails, although the backup made by Add still
  // exists.
  fs::remove(file);
  EXPECT_EQ(redo.SaveRedoFile(file), -8002) << "the state after the edit could not be kept";
}

}  // namespace
}  // namespace vorta3

// The folder-size warning settings' rules without a display: the entries
// from the profile, the "* " items, what a change of entry and OK check, what
// OK writes, and the client form.
#include "vorta3/app/dialogs/folder_capacity_dialog.h"

#include <filesystem>

#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::RecordingBoxes;
using F = CFolderCapacityDialog;

class FolderCapacityDialogTest : public dialog_testing::DialogTest {
 protected:
  // Makes a real folder below the fixture's folder_, for the tests whose entry must pass the check
  // that its folder exists.
  std::string MakeFolder(const char* name) {
    const auto path = folder_ / name;
    std::filesystem::create_directories(path);
    return path.string();
  }
  // Keeps the text of each message in `shown`, so a test can count the messages and compare them.
  RecordingBoxes boxes_;
};

// Entry 1 is watched and shows its stored path and size. Entry 0 stores nothing and gets the size
// 600, and entry 2 holds a 2, which loads as 0.
TEST_F(FolderCapacityDialogTest, EntriesComeFromTheProfileWithTheirDefaults) {
  Store("MaxFolderCheck1", 1);
  Store("MaxFolderCheck2", 2);  // only exactly 1 watches
  StoreText("MaxFolderPath1", "/scans");
  Store("MaxFolderSize1", 5000);
  Store("SelFolderNum", 1);
  F dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Selected(), 1);
  const char* const items[] = {"1", "* 2", "3", "4", "5"};
  for (int i = 0; i < F::kEntries; ++i) EXPECT_EQ(dialog.ItemText(i), items[i]) << i;
  EXPECT_EQ(dialog.At(0).size, "600");
  EXPECT_EQ(dialog.At(2).check, 0);
  EXPECT_EQ(dialog.Shown().path, "/scans");
  EXPECT_EQ(dialog.Shown().size, "5000");
  EXPECT_TRUE(dialog.FieldsEnabled());
}

// The indexes run from 0 to 4, so 5 is the first value past the end and -1 the last one before the
// start.
TEST_F(FolderCapacityDialogTest, ADamagedSelectionShowsTheFirstEntry) {
  for (int stored : {-1, 5, 99}) {
    Store("SelFolderNum", stored);
    F dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.Selected(), 0) << stored;
  }
}

TEST_F(FolderCapacityDialogTest, TickingAddsThePrefixAndClearingRemovesIt) {
  F dialog;
  dialog.OnInitDialog();
  EXPECT_FALSE(dialog.FieldsEnabled());
  dialog.OnCheck(true);
  EXPECT_EQ(dialog.ItemText(0), "* 1");
  EXPECT_TRUE(dialog.FieldsEnabled());
  dialog.OnCheck(false);
  EXPECT_EQ(dialog.ItemText(0), "1");
}

// An unusable path holds the user at the entry: the change of entry and OK are both refused until
// the folder exists.
TEST_F(FolderCapacityDialogTest, AWatchedEntryWithAMissingFolderCannotBeLeft) {
  F dialog;
  dialog.OnInitDialog();
  dialog.OnCheck(true);
  dialog.SetPathText((folder_ / "missing").string());
  EXPECT_FALSE(dialog.OnSelect(3));
  EXPECT_EQ(dialog.Selected(), 0);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], "The output folder does not exist.");
  EXPECT_FALSE(dialog.OnOK());
  // -12345 stands for a value that is not in the profile, so the refused OK has written nothing.
  EXPECT_EQ(Stored("SelFolderNum"), -12345);
  const std::string scans = MakeFolder("scans");
  dialog.SetPathText(scans);
  dialog.SetSizeText("42");
  EXPECT_TRUE(dialog.OnSelect(3));
  EXPECT_EQ(dialog.At(0).path, scans);
  EXPECT_EQ(dialog.At(0).size, "42");
  // The edit copy now belongs to entry 3 and shows its default size, not the 42 just saved in
  // entry 0.
  EXPECT_EQ(dialog.Shown().size, "600");
}

// An empty path does not stop a change of entry, so OK has to look at the watched entries that are
// not shown. The message counts from 1: index 2 is named "No.3".
TEST_F(FolderCapacityDialogTest, AWatchedEntryWithoutAFolderIsNamedAtOk) {
  F dialog;
  dialog.OnInitDialog();
  ASSERT_TRUE(dialog.OnSelect(2));
  dialog.OnCheck(true);
  ASSERT_TRUE(dialog.OnSelect(4));
  EXPECT_FALSE(dialog.OnOK());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], "No.3 Choose a folder");
  EXPECT_EQ(Stored("MaxFolderCheck2"), -12345);
}

TEST_F(FolderCapacityDialogTest, OkWritesEveryEntry) {
  const std::string scans = MakeFolder("scans");
  F dialog;
  dialog.OnInitDialog();
  ASSERT_TRUE(dialog.OnSelect(1));
  dialog.OnCheck(true);
  // Both trailing separators go before the path is stored, while the single "/" of entry 4 stays.
  dialog.SetPathText(scans + "//");
  dialog.SetSizeText("5000");
  ASSERT_TRUE(dialog.OnSelect(4));
  dialog.SetSizeText("");  // no number: 0
  dialog.SetPathText("/");
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(Stored("SelFolderNum"), 4);
  EXPECT_EQ(Stored("MaxFolderCheck1"), 1);
  EXPECT_EQ(StoredText("MaxFolderPath1"), scans);
  EXPECT_EQ(Stored("MaxFolderSize1"), 5000);
  EXPECT_EQ(StoredText("MaxFolderTitle1"), "2");
  EXPECT_EQ(Stored("MaxFolderCheck0"), 0);
  // Entry 0 was never touched, yet OK writes it too, with its default size.
  EXPECT_EQ(Stored("MaxFolderSize0"), 600);
  EXPECT_EQ(StoredText("MaxFolderPath4"), "/") << "the root keeps its separator";
  EXPECT_EQ(Stored("MaxFolderSize4"), 0);
}

// The whole text must be a number: "12a" gives 0 and not 12. Nine digits are the most the size
// edit takes (kSizeChars), and 999999999 still fits an int.
TEST_F(FolderCapacityDialogTest, SizeTextsWithoutANumberAreZero) {
  const struct {
    const char* text;
    int megabytes;
  } cases[] = {{"600", 600}, {"", 0}, {"12a", 0}, {"999999999", 999999999}, {"-5", -5}};
  for (const auto& c : cases) EXPECT_EQ(F::Megabytes(c.text), c.megabytes) << c.text;
}

TEST_F(FolderCapacityDialogTest, ClientFormHandsBackEntriesAndKeepsTheProfileEntries) {
  const std::string scans = MakeFolder("scans");
  KeikokuSettings block;
  block.Enable = {1, 0, 0, 0, 0};
  block.Path = {scans, "", "", "", ""};
  block.Size = {10, 20, 30, 40, 50};
  Store("SelFolderNum", 0);
  F dialog;
  dialog.SetClientParam(&block, true, false);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.ItemText(0), "* 1");
  EXPECT_EQ(dialog.Shown().size, "10");
  dialog.SetSizeText("11");
  // Leaving entry 0 saves its 11 among the entries. The 99 typed next lives only in the edit copy
  // of entry 1, so after Back the block gets the 20 it had before.
  ASSERT_TRUE(dialog.OnSelect(1));
  dialog.SetSizeText("99");  // dropped by Back
  dialog.OnBack();
  KeikokuSettings out;
  dialog.GetClientParam(&out);
  EXPECT_EQ(dialog.OkFlag(), 0);
  EXPECT_EQ(out.Size, (std::array<int, 5>{11, 20, 30, 40, 50}));
  EXPECT_EQ(out.Path, block.Path);
  EXPECT_EQ(out.Enable, block.Enable);

  // A second dialog over the same block, this time ended with OK. Only the index of the entry
  // shown reaches the profile; the entries themselves stay out of it.
  F confirmed;
  confirmed.SetClientParam(&block, false, false);
  confirmed.OnInitDialog();
  ASSERT_TRUE(confirmed.OnSelect(3));
  ASSERT_TRUE(confirmed.OnOK());
  EXPECT_EQ(confirmed.OkFlag(), 1);
  EXPECT_EQ(Stored("SelFolderNum"), 3) << "the client form keeps the entry shown too";
  EXPECT_EQ(Stored("MaxFolderCheck0"), -12345);
  EXPECT_EQ(StoredText("MaxFolderPath0"), "<none>");
}

}  // namespace
}  // namespace vorta3

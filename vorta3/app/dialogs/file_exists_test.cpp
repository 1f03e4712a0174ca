// The file-exists prompt's answers and the names Rename makes, the filter
// it offers, and the warning's "do not show again" flag.
#include "vorta3/app/dialogs/file_exists.h"

#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::DialogTest;
using FileExistsTest = DialogTest;

CFileExistsDialog Prompt(const char* extension = "tif") {
  return CFileExistsDialog(std::string("/out/scan.") + extension, "/out", "scan", extension, true);
}

// The cases cover a name without an extension, a foreign extension that stays in the title, the
// stored one in capitals, which is kept as typed, and a dot that belongs to the folder only.
TEST(FileExistsRules, RenameKeepsTheStoredExtension) {
  struct Case {
    const char* typed;
    const char* path;
    const char* folder;
    const char* title;
  } const cases[] = {
      {"/new/doc", "/new/doc.tif", "/new", "doc"},
      {"/new/doc.jpg", "/new/doc.jpg.tif", "/new", "doc.jpg"},
      {"/new/doc.TIF", "/new/doc.TIF", "/new", "doc"},
      {"/new.d/doc", "/new.d/doc.tif", "/new.d", "doc"},
  };
  for (const Case& c : cases) {
    // Each case needs its own prompt, because a successful OnRename rewrites the path, folder and
    // title.
    CFileExistsDialog dialog = Prompt();
    ASSERT_TRUE(dialog.OnRename(std::string(c.typed))) << c.typed;
    EXPECT_EQ(dialog.ResultCode(), CFileExistsDialog::kRename);
    EXPECT_EQ(dialog.Path(), c.path);
    EXPECT_EQ(dialog.Folder(), c.folder);
    EXPECT_EQ(dialog.Title(), c.title);
    EXPECT_EQ(dialog.Extension(), "tif");
  }
}

TEST(FileExistsRules, CancelledRenameKeepsThePromptAndTheName) {
  CFileExistsDialog dialog = Prompt();
  EXPECT_FALSE(dialog.OnRename(std::nullopt));
  // An empty string counts as a cancel just like no value.
  EXPECT_FALSE(dialog.OnRename(std::string()));
  EXPECT_EQ(dialog.Path(), "/out/scan.tif");
  // The cancelled renames left kRename as the result, so these calls also prove that a later
  // answer replaces it.
  dialog.OnAll();
  EXPECT_EQ(dialog.ResultCode(), CFileExistsDialog::kOverwriteAll);
  dialog.OnYes();
  EXPECT_EQ(dialog.ResultCode(), CFileExistsDialog::kOverwrite);
}

// "jpeg" falls through to tif because jpg is compared as a whole, while pdf is matched by its
// ending; "" and "df" are too short for that ending test.
TEST(FileExistsRules, FilterFollowsTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"tif", "tif|*.tif|"}, {"TIF", "tif|*.tif|"}, {"bmp", "bmp|*.bmp|"}, {"BMP", "bmp|*.bmp|"},
      {"pdf", "pdf|*.pdf|"}, {"xPdF", "pdf|*.pdf|"}, {"jpg", "jpg|*.jpg|"}, {"jpeg", "tif|*.tif|"},
      {"", "tif|*.tif|"},    {"df", "tif|*.tif|"},
  };
  for (const auto& [extension, filter] : cases) EXPECT_EQ(Prompt(extension).RenameFilter(), filter) << extension;
}

TEST(FileExistsRules, MessageIsThePathThenTheQuestion) {
  EXPECT_EQ(Prompt().MessageText("Replace?"), "/out/scan.tif\nReplace?");
}

// A new CWarningCheck is built for each expectation, since an existing one keeps the flag it read
// at construction. The first expectation needs a profile where the flag is absent or zero.
TEST_F(FileExistsTest, WarningFlagStoredByOkAndReadByTheCheck) {
  EXPECT_TRUE(CWarningCheck().ShouldShow());
  CWarningDialog dialog;
  dialog.SetStopShowing(true);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(Stored("KEIKOKU"), 1);
  EXPECT_FALSE(CWarningCheck().ShouldShow());
  dialog.SetStopShowing(false);
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(Stored("KEIKOKU"), 0);
  EXPECT_TRUE(CWarningCheck().ShouldShow());
}

}  // namespace
}  // namespace vorta3

// The page edits over TIFF files made with tiffcp: what the file, the page
// list and both data logs hold after each edit and after its undo and redo.
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "testing/files.h"
#include "vorta3/app/edit/edit_test_support.h"
#include "vorta3/app/shell/app_ports_test_support.h"

namespace vorta3::edit_testing {
namespace {

std::vector<std::string> Refs(const std::string& file, int pages) {
  std::vector<std::string> refs;
  for (int page = 1; page <= pages; ++page) refs.push_back(file + "(" + std::to_string(page) + ")");
  return refs;
}

std::vector<int> Widths(std::initializer_list<int> widths) { return widths; }

using Strings = std::vector<std::string>;

// Delete Page on each page of a five-page file: the file loses that page,
// the list is renumbered "(1)".."(4)" and the logs' rows follow the pages.
TEST_F(EditTest, DeletePageRenumbersTheFileAndItsLogs) {
  struct Case {
    int page;
    std::vector<int> widths;
    int shown;
  } const cases[] = {
      {1, {42, 43, 44, 45}, 0},
      {3, {41, 42, 44, 45}, 2},
      {5, {41, 42, 43, 44}, 3},  // the last page went: the one before it is shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    TearDown();
    SetUp();
    const std::string a = MakeTiff("a.tif", 5);
    Open({a}, c.page - 1);
    commands_->OnDeletePage();
    EXPECT_EQ(boxes_.shown.front(), "Delete this page from the file?");
    EXPECT_EQ(TiffWidths(a), c.widths);
    EXPECT_EQ(List(), Refs(a, 4));
    EXPECT_EQ(app_.m_nPageCount, 4);
    EXPECT_EQ(app_.GetCurrentPageIndex(), c.shown);
    EXPECT_EQ(LogTexts(barcode_, a, 4), Texts("bar", c.widths));
    EXPECT_EQ(LogTexts(ocr_, a, 4), Texts("ocr", c.widths));
    EXPECT_EQ(commands_->EditedFiles(), std::vector<std::string>{a});
  }
}

// Undo puts the file, the list and the logs back; Redo repeats the edit;
// the Undo item names the operation.
TEST_F(EditTest, UndoAndRedoOfADelete) {
  const std::string a = MakeTiff("a.tif", 3), b = MakeTiff("b.tif", 2, 61);
  Open({a, b}, 1);
  const std::string before = vd::test::ReadFile(a);
  const std::string barBefore = vd::test::ReadFile(barcode_.GetFilePath());
  EXPECT_EQ(commands_->MenuText(ID_EDIT_UNDO), "Undo");
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_EDIT_UNDO));

  commands_->OnDeletePage();
  const std::string after = vd::test::ReadFile(a);
  const std::vector<std::string> listAfter = List();
  EXPECT_EQ(listAfter, (std::vector<std::string>{a + "(1)", a + "(2)", b + "(1)", b + "(2)"}));
  EXPECT_EQ(commands_->MenuText(ID_EDIT_UNDO), "Undo - Delete Pages");
  EXPECT_EQ(commands_->MenuText(ID_EDIT_REDO), "Redo");

  commands_->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(vd::test::ReadFile(a), before);
  EXPECT_EQ(vd::test::ReadFile(barcode_.GetFilePath()), barBefore);
  EXPECT_EQ(List(), (std::vector<std::string>{a + "(1)", a + "(2)", a + "(3)", b + "(1)", b + "(2)"}));
  EXPECT_EQ(commands_->MenuText(ID_EDIT_UNDO), "Undo");
  EXPECT_EQ(commands_->MenuText(ID_EDIT_REDO), "Redo - Delete Pages");

  commands_->OnCommand(ID_EDIT_REDO);
  EXPECT_EQ(vd::test::ReadFile(a), after);
  EXPECT_EQ(List(), listAfter);
  EXPECT_EQ(LogTexts(barcode_, a, 2), Texts("bar", {41, 43}));
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_EDIT_REDO));
}

TEST_F(EditTest, DeletingTheOnlyPageDeletesTheFileForGood) {
  const std::string a = MakeTiff("a.tif", 1), b = MakeTiff("b.tif", 2, 61);
  Open({a, b}, 0);
  commands_->OnDeletePage();
  EXPECT_EQ(boxes_.shown.front(), "Delete this file?");
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(List(), (std::vector<std::string>{b + "(1)", b + "(2)"}));
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_EDIT_UNDO));
  EXPECT_TRUE(commands_->EditedFiles().empty());
}

// A No keeps everything; a deletion the file refuses leaves the list as it
// was, matching the file.
TEST_F(EditTest, ADeleteThatDoesNotHappenLeavesTheListAlone) {
  const std::string a = MakeTiff("a.tif", 3);
  Open({a}, 1);
  const std::string before = vd::test::ReadFile(a);
  boxes_.answers = {IDNO};
  commands_->OnDeletePage();
  EXPECT_EQ(vd::test::ReadFile(a), before);
  EXPECT_EQ(List(), Refs(a, 3));

  vd::test::WriteFile(a, before.substr(0, 8) + std::string(100, '\0'));  // no longer a TIFF the kit edits
  const std::string damaged = vd::test::ReadFile(a);
  fs::copy_file(Path("a.tif"), Path("a.tif.keep"));
  commands_->OnDeletePage();
  EXPECT_EQ(vd::test::ReadFile(a), damaged);
  EXPECT_EQ(List(), Refs(a, 3)) << "the list still matches the file";
}

// Insert File before page 1, after page 3 and at the end of five pages;
// the inserted pages take their log rows from their source.
TEST_F(EditTest, InsertFileTable) {
  struct Case {
    const char* name;
    int current;  // list index of the current page
    PageChoice choice;
    std::vector<int> widths;
    int shown;
  } const cases[] = {
      {"before page 1", 0, {0, 0, 0, {}}, {61, 62, 41, 42, 43, 44, 45}, 0},
      {"at the end", 2, {2, 0, 0, {}}, {41, 42, 43, 44, 45, 61, 62}, 5},
      {"previewed page after page 3", 2, {1, 1, 1, {}}, {41, 42, 43, 62, 44, 45}, 3},
      {"typed list after page 3", 2, {1, 2, 0, {2, 1}}, {41, 42, 43, 62, 61, 44, 45}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string a = MakeTiff("a.tif", 5), b = MakeTiff("b.tif", 2, 61);
    Open({a}, c.current);
    LogPages(b);
    // The view state of page 3 stays with page 3.
    g_PageManager.SetInt(2, kTagOrientation, 3);
    dialogs_.files = {b};
    dialogs_.pages = c.choice;
    ASSERT_TRUE(commands_->IsCommandEnabled(ID_INSERT_FILE));
    commands_->OnCommand(ID_INSERT_FILE);
    EXPECT_EQ(dialogs_.offered, Refs(b, 2));
    EXPECT_EQ(TiffWidths(a), c.widths);
    const int pages = static_cast<int>(c.widths.size());
    EXPECT_EQ(List(), Refs(a, pages));
    EXPECT_EQ(LogTexts(barcode_, a, pages), Texts("bar", c.widths));
    EXPECT_EQ(LogTexts(ocr_, a, pages), Texts("ocr", c.widths));
    const int page3 = static_cast<int>(std::find(c.widths.begin(), c.widths.end(), 43) - c.widths.begin());
    EXPECT_EQ(g_PageManager.GetInt(page3, kTagOrientation), 3);
    EXPECT_EQ(app_.GetCurrentPageIndex(), c.shown);
    EXPECT_EQ(commands_->MenuText(ID_EDIT_UNDO), "Undo - Insert Pages from File");
  }
}

// Replace File from page 4 of five with three pages: pages 4 and 5 are
// replaced and page 6 is added; the logs get two replacements and an insert.
TEST_F(EditTest, ReplaceFileRunsPastTheEnd) {
  const std::string a = MakeTiff("a.tif", 5), b = MakeTiff("b.tif", 3, 61);
  Open({a}, 3);
  LogPages(b);
  dialogs_.files = {b};
  commands_->OnCommand(ID_REPLACE_FILE);
  const std::vector<int> widths = {41, 42, 43, 61, 62, 63};
  EXPECT_EQ(TiffWidths(a), widths);
  EXPECT_EQ(List(), Refs(a, 6));
  EXPECT_EQ(LogTexts(barcode_, a, 6), Texts("bar", widths));
  EXPECT_EQ(app_.GetCurrentPageIndex(), 3);

  commands_->OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(TiffWidths(a), Widths({41, 42, 43, 44, 45}));
  EXPECT_EQ(List(), Refs(a, 5));
  EXPECT_EQ(LogTexts(barcode_, a, 5), Texts("bar", {41, 42, 43, 44, 45}));
}

// Insert File and Replace File keep the machine awake while they change the
// file and put the brightness window away before they ask for the pages.
TEST_F(EditTest, InsertAndReplaceFileKeepTheMachineAwakeAndPutTheBrightnessWindowAway) {
  for (const int command : {ID_INSERT_FILE, ID_REPLACE_FILE}) {
    SCOPED_TRACE(command);
    const std::string a = MakeTiff("a.tif", 3), b = MakeTiff("b.tif", 1, 61);
    Open({a}, 1);
    dialogs_.files = {b};
    {
      shell_testing::AppPortsWatch watch(app_);
      commands_->OnCommand(command);
      EXPECT_EQ(watch.events, (std::vector<std::string>{"awake", "hidden", "asleep"}));
    }
    EXPECT_NE(TiffWidths(a), Widths({41, 42, 43})) << "the file changed";
    TearDown();
    SetUp();
  }
}

// Page 1 dragged behind page 3, page 3 in front of page 1: the file, the
// list entries (with their view state) and the logs follow.
TEST_F(EditTest, MovePageTable) {
  struct Case {
    int from, to, before;
    std::vector<int> widths;
  } const cases[] = {
      {0, 2, 0, {42, 43, 41, 44}},
      {0, 2, 1, {42, 41, 43, 44}},
      {2, 0, 1, {43, 41, 42, 44}},
      {3, 0, 0, {41, 44, 42, 43}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " before " + std::to_string(c.before));
    TearDown();
    SetUp();
    const std::string a = MakeTiff("a.tif", 4);
    Open({a}, 0);
    g_PageManager.SetInt(c.from, kTagOrientation, 4);
    EXPECT_EQ(commands_->OnThumbnailDrop(c.from, c.to, c.before), 1);
    EXPECT_EQ(TiffWidths(a), c.widths);
    EXPECT_EQ(List(), Refs(a, 4));
    EXPECT_EQ(LogTexts(barcode_, a, 4), Texts("bar", c.widths));
    const int moved = static_cast<int>(std::find(c.widths.begin(), c.widths.end(), 41 + c.from) - c.widths.begin());
    EXPECT_EQ(g_PageManager.GetInt(moved, kTagOrientation), 4);
    EXPECT_EQ(app_.GetCurrentPageIndex(), c.to);
    EXPECT_EQ(commands_->MenuText(ID_EDIT_UNDO), "Undo - Move Page");
  }
}

TEST_F(EditTest, AMoveAcrossFilesIsRefused) {
  const std::string a = MakeTiff("a.tif", 2), b = MakeTiff("b.tif", 2, 61);
  Open({a, b}, 0);
  const std::string before = vd::test::ReadFile(a);
  EXPECT_EQ(commands_->OnThumbnailDrop(0, 3, 0), 0);
  EXPECT_EQ(vd::test::ReadFile(a), before);
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_EDIT_UNDO));
}

// A correction made in the correction dialog survives the undo of the edit
// before it.
TEST_F(EditTest, ACorrectionSurvivesAFollowingUndo) {
  const std::string a = MakeTiff("a.tif", 3);
  Open({a}, 0);
  commands_->OnDeletePage();  // a(1) is now the old page 2
  ASSERT_EQ(barcode_.ReviseString(PageRef(a, 2), "corrected"), 0);
  ASSERT_EQ(commands_->ReviseBarcodeUndo(PageRef(a, 2), "corrected"), 0);
  commands_->OnUndo();
  EXPECT_EQ(LogTexts(barcode_, a, 3), (std::vector<std::string>{"bar 41", "corrected", "bar 43"}));
  EXPECT_EQ(LogTexts(ocr_, a, 3), Texts("ocr", {41, 42, 43}));
}

// The keep-or-revert question over three edited files: Yes keeps a file's
// edits, No puts the file and only its log rows back, Cancel stops with the
// earlier answers applied and every file still listed.
TEST_F(EditTest, SaveOrRevertEditsTable) {
  struct Case {
    const char* name;
    std::deque<int> answers;
    int result;
    std::vector<bool> reverted;  // per file
    std::size_t listed;          // edited files still listed afterwards
  } const cases[] = {
      {"keep all", {IDYES, IDYES, IDYES}, 0, {false, false, false}, 0},
      {"revert all", {IDNO, IDNO, IDNO}, 0, {true, true, true}, 0},
      {"revert the middle one", {IDYES, IDNO, IDYES}, 0, {false, true, false}, 0},
      {"cancel at the second", {IDNO, IDCANCEL}, -1, {true, false, false}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::vector<std::string> files = {MakeTiff("a.tif", 3), MakeTiff("b.tif", 3, 51), MakeTiff("c.tif", 3, 61)};
    Open(files, 0);
    std::vector<std::string> before, edited;
    for (int i = 0; i < 3; ++i) {
      before.push_back(vd::test::ReadFile(files[i]));
      Show(i * 2);  // a(1), then b(1) (a has two pages left), then c(1)
      commands_->OnDeletePage();
      edited.push_back(vd::test::ReadFile(files[i]));
    }
    ASSERT_EQ(commands_->EditedFiles(), files);
    boxes_.shown.clear();
    boxes_.answers = c.answers;
    EXPECT_EQ(commands_->SaveOrRevertEdits(), c.result);
    EXPECT_EQ(boxes_.shown.front(), "The file “" + files[0] + "” was changed. Keep the changes?");
    for (int i = 0; i < 3; ++i) {
      const int first = 41 + 10 * i;
      EXPECT_EQ(vd::test::ReadFile(files[i]), c.reverted[i] ? before[i] : edited[i]) << files[i];
      const std::vector<std::string> rows =
          c.reverted[i] ? Texts("bar", {first, first + 1, first + 2}) : Texts("bar", {first + 1, first + 2});
      EXPECT_EQ(LogTexts(barcode_, files[i], static_cast<int>(rows.size())), rows) << files[i];
    }
    EXPECT_EQ(commands_->EditedFiles().size(), c.listed);
  }
}

TEST_F(EditTest, CloseFileAsksOnlyForAnEditedFile) {
  const std::string a = MakeTiff("a.tif", 2), b = MakeTiff("b.tif", 2, 61);
  Open({a, b}, 2);
  commands_->OnCommand(ID_FILE_CLOSE);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(List(), Refs(a, 2));

  const std::string before = vd::test::ReadFile(a);
  Show(0);
  commands_->OnDeletePage();
  boxes_.answers = {IDNO};
  commands_->OnCommand(ID_FILE_CLOSE);
  EXPECT_EQ(vd::test::ReadFile(a), before) << "reverted";
  EXPECT_TRUE(List().empty());
  EXPECT_TRUE(commands_->EditedFiles().empty());
}

// Insert and Replace File work on TIFF files; not on JPEG, BMP or the
// four-letter extension.
TEST_F(EditTest, InsertAndReplaceOnlyForTiffFiles) {
  const std::string tif = MakeTiff("a.tif", 2);
  const std::string tiff = Path("b.tiff");
  fs::copy_file(tif, tiff);
  const std::string jpg = Path("c.jpg");
  vd::test::RunToolChecked({"convert", "-size", "20x20", "xc:gray", jpg});
  Open({tif, tiff, jpg}, 0);
  const std::pair<int, bool> cases[] = {{0, true}, {2, false}, {4, false}};
  for (const auto& [index, enabled] : cases) {
    Show(index);
    EXPECT_EQ(commands_->IsCommandEnabled(ID_INSERT_FILE), enabled) << index;
    EXPECT_EQ(commands_->IsCommandEnabled(ID_REPLACE_FILE), enabled) << index;
  }
  app_.m_nScanState = 1;
  Show(0);
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_INSERT_FILE));
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_PAGE_DELETE));
}

}  // namespace
}  // namespace vorta3::edit_testing

namespace vorta3::edit_testing {
namespace {

// File Open replaces the document by the chosen files, sorted without
// regard to case; the edited files are asked about first.
TEST_F(EditTest, FileOpenTable) {
  const std::string c = MakeTiff("c.tif", 3), a = MakeTiff("a.tif", 1), old = MakeTiff("old.tif", 2, 61);
  const std::string jpg = Path("B.jpg");
  vd::test::RunToolChecked({"convert", "-size", "20x20", "xc:gray", jpg});
  Open({old}, 0);
  commands_->OnDeletePage();
  const std::string deleted = vd::test::ReadFile(old);
  vd::platform::WriteProfileString("General", "OpenDirectory", "FALSE");

  boxes_.answers = {IDCANCEL};
  dialogs_.files = {c, a, jpg};
  commands_->OnCommand(ID_FILE_OPEN);
  EXPECT_EQ(List(), Strings{old + "(1)"}) << "a Cancel keeps the document";

  boxes_.shown.clear();
  boxes_.answers = {IDYES};
  commands_->OnCommand(ID_FILE_OPEN);
  EXPECT_EQ(dialogs_.startFolders.back(), "");
  EXPECT_EQ(vd::test::ReadFile(old), deleted);
  EXPECT_EQ(List(), (Strings{a, jpg, c + "(1)", c + "(2)", c + "(3)"}));
  EXPECT_EQ(app_.m_nPageCount, 5);
  EXPECT_EQ(app_.GetCurrentPageIndex(), 0);
  EXPECT_EQ(vd::platform::GetProfileString("General", "OpenDirectory", ""), folder_.string());
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_EDIT_UNDO));

  dialogs_.files = {Path(std::string(300, 'n') + ".tif")};
  commands_->OnCommand(ID_FILE_OPEN);
  EXPECT_TRUE(List().empty()) << "the document closed once the dialog ended with OK";
  EXPECT_EQ(boxes_.shown.back(), GetLocalize().GetMessageText(777));

  dialogs_.files.clear();
  Open({a});
  commands_->OnCommand(ID_FILE_OPEN);
  EXPECT_EQ(List(), Strings{a}) << "a cancelled dialog leaves the document open";
  EXPECT_EQ(app_.m_nPageCount, 1);
}

}  // namespace
}  // namespace vorta3::edit_testing

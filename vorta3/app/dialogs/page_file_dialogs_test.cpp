// The Save As additions and the insert- and replace-file dialogs without a
// display: the multi-page rule, the name and page-list checks, the preview's
// page walk over a file made by the test, and what OK stores.
#include <tuple>

#include "imagingkit/pixkit.h"
#include "platform/clock.h"
#include "testing/files.h"
#include "testing/tool_run.h"
#include "vorta3/app/dialogs/dialog_test_support.h"
#include "vorta3/app/dialogs/insert_file_dialog.h"
#include "vorta3/app/dialogs/save_as_dialog.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/page_reference.h"

namespace vorta3 {
namespace {

using dialog_testing::DialogTest;
using dialog_testing::RecordingBoxes;

// The box texts are compared whole, so a reworded message in either Save As or the insert dialog
// has to be changed here too.
const char* const kBadList = "The page numbers are not valid. Each number must be between 1 and the number of pages.";

// ---- Save As -----------------------------------------------------------------------------

using SaveAs = DialogTest;

// Each row starts a dialog on TIFF and then changes the type. TIFF allows multi-page whatever
// canCreate says, PDF only with canCreate, and BMP and JPEG not at all. A disabled control does
// not always clear the flag: BMP leaves it at 1 with canCreate and sets it to 0 without.
TEST_F(SaveAs, MultiPageRuleTable) {
  using S = CFileSaveAsDialog;
  struct Case {
    bool canCreate;
    int type;
    bool enabled;
    int multi;  // the flag after the rule, starting from 1
  };
  const Case cases[] = {
      {true, S::kTiff, true, 1},  {true, S::kPdf, true, 1},   {true, S::kBmp, false, 1},
      {true, S::kJpeg, false, 1}, {false, S::kTiff, true, 1}, {false, S::kPdf, false, 0},
      {false, S::kBmp, false, 0}, {false, S::kJpeg, false, 0},
  };
  // A new dialog is made for each row because a flag cleared by one type would carry over into the
  // next.
  for (const Case& c : cases) {
    S dialog({.canCreatePdf = c.canCreate, .pageCount = 3});
    dialog.OnInitDialog(S::kTiff);
    dialog.OnTypeChange(c.type);
    EXPECT_EQ(dialog.m_bMultiEnabled, c.enabled) << c.canCreate << c.type;
    EXPECT_EQ(dialog.m_nMultiPage, c.multi) << c.canCreate << c.type;
    EXPECT_TRUE(dialog.m_bTypeListEnabled);
  }
}

// Both dialogs open on the same stored choices. The encrypted one must override them with all
// pages and multi-page on, while the open one only locks the type list.
TEST_F(SaveAs, OneEncryptedPdfIsOnlySavedWholeAndOneOpenPdfKeepsItsType) {
  using S = CFileSaveAsDialog;
  Store("FileSaveas_Page", 2);
  Store("FileSaveas_IsMalti", 0);
  S encrypted({.canCreatePdf = true, .singlePdfLoaded = true, .onlyEncryptedPdf = true, .pageCount = 4});
  // The constructor has already read the stored choice. OnInitDialog is what replaces it, so the
  // same field is checked again after that call.
  EXPECT_EQ(encrypted.m_nPage, 2);
  encrypted.OnInitDialog(S::kPdf);
  EXPECT_EQ(encrypted.m_nPage, S::kAll);
  EXPECT_EQ(encrypted.m_nMultiPage, 1);
  // The flags are joined with ||, so a single control left enabled fails the check.
  EXPECT_FALSE(encrypted.m_bTypeListEnabled || encrypted.m_bCurrentEnabled || encrypted.m_bListEnabled ||
               encrypted.m_bMultiEnabled || encrypted.RangeEditEnabled());

  // Opening the encrypted dialog must not have written its forced choice back, since this one
  // still finds the stored 2 and enables the range edit.
  S open({.canCreatePdf = true, .singlePdfLoaded = true, .pageCount = 4});
  open.OnInitDialog(S::kPdf);
  EXPECT_FALSE(open.m_bTypeListEnabled);
  EXPECT_TRUE(open.m_bCurrentEnabled && open.m_bListEnabled && open.m_bMultiEnabled);
  EXPECT_TRUE(open.RangeEditEnabled()) << "the stored list choice";
  open.OnPageChoice(S::kCurrent);
  EXPECT_FALSE(open.RangeEditEnabled());
}

TEST_F(SaveAs, NameAndPageListChecks) {
  using S = CFileSaveAsDialog;
  RecordingBoxes boxes;
  const std::string dir = folder_.string() + "/";
  struct Case {
    const char* name;
    int type, choice;
    const char* range;
    S::NameCheck result;
    const char* checked;
  };
  // An extension that does not belong to the type is kept and the right one added, so report.txt
  // becomes report.txt.tif. Case is ignored when matching, so scan.TIF stays as it is. In a list
  // only forms such as 2-3 pass: a semicolon, an empty list and a number too big for a signed
  // 32-bit int are all refused as a bad range.
  const Case cases[] = {
      {"report.txt", S::kTiff, S::kAll, "", S::NameCheck::kAccepted, "report.txt.tif"},
      {"scan.TIF", S::kTiff, S::kAll, "", S::NameCheck::kAccepted, "scan.TIF"},
      {"pages", S::kJpeg, S::kCurrent, "", S::NameCheck::kAccepted, "pages.jpg"},
      {"a:b", S::kTiff, S::kAll, "", S::NameCheck::kBadName, ""},
      {"a:b*c|d", S::kPdf, S::kAll, "", S::NameCheck::kBadName, ""},
      // No number may pass the three pages loaded.
      {"x", S::kTiff, S::kList, "2-3", S::NameCheck::kAccepted, "x.tif"},
      {"x", S::kTiff, S::kList, "2-4", S::NameCheck::kBadRange, ""},
      {"x", S::kTiff, S::kList, "1;2", S::NameCheck::kBadRange, ""},
      {"x", S::kTiff, S::kList, "", S::NameCheck::kBadRange, ""},
      {"x", S::kTiff, S::kList, "1-4000000000", S::NameCheck::kBadRange, ""},
  };
  for (const Case& c : cases) {
    boxes.shown.clear();
    // Seeding 7 in every row lets the checks below tell a write from no write: an accepted row
    // must replace it with its own choice, a refused row must leave it.
    Store("FileSaveas_Page", 7);
    S dialog({.canCreatePdf = true, .pageCount = 3});
    dialog.OnInitDialog(c.type);
    // The choice is set after construction and OnInitDialog, as the constructor has just taken the
    // seeded 7 from the profile.
    dialog.OnPageChoice(c.choice);
    dialog.m_szRange = c.range;
    EXPECT_EQ(dialog.OnFileNameOK(dir + c.name, c.type), c.result) << c.name << " " << c.range;
    if (c.result == S::NameCheck::kAccepted) {
      EXPECT_EQ(dialog.CheckedPath(), dir + c.checked);
      EXPECT_EQ(Stored("FileSaveas_Page"), c.choice) << "stored once a name is accepted";
      EXPECT_TRUE(boxes.shown.empty());
      continue;
    }
    EXPECT_EQ(Stored("FileSaveas_Page"), 7) << "a refused name stores nothing";
    // A fatal check, because the lines below read shown[0]. It also pins one box per refusal, even
    // for a:b*c|d with its three bad characters.
    ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
    if (c.result == S::NameCheck::kBadRange) {
      EXPECT_EQ(boxes.shown[0], kBadList);
    } else {
      // The box's first line is the name without its folder but with the extension already added,
      // so a:b as TIFF is reported as a:b.tif.
      EXPECT_EQ(boxes.shown[0].substr(0, boxes.shown[0].find('\n')), std::string(c.name) + "." + (c.type == S::kPdf ? "pdf" : "tif"));
      EXPECT_NE(boxes.shown[0].find("A file name cannot contain"), std::string::npos);
    }
  }
  // Pages come back in the order typed, with ranges opened out in place: 5,1-2 gives 5, 1, 2 and
  // is not sorted.
  S list({.pageCount = 5});
  list.OnPageChoice(S::kList);
  list.m_szRange = "5,1-2";
  ASSERT_EQ(list.OnFileNameOK(dir + "y.tif", S::kTiff), S::NameCheck::kAccepted);
  EXPECT_EQ(list.Pages(), (std::vector<std::uint16_t>{5, 1, 2}));
}

// ---- insert and replace file ------------------------------------------------------------

class PageFileDialogs : public DialogTest {
 protected:
  // If the imaging library does not start, the fatal check leaves SetUp early. GoogleTest then
  // skips the test body but still runs TearDown.
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    SetAppLogTarget(folder_, &clock_);
    SetAppLogLevel(1);
  }
  // The log was given a pointer to clock_, a member of this fixture, so the target is cleared
  // before the fixture is destroyed.
  void TearDown() override {
    SetAppLogLevel(0);
    SetAppLogTarget({}, nullptr);
    PixdfltDone();
  }
  std::vector<std::string> File(int pages) const { return dialog_testing::MultiPageTiff(folder_, pages); }
  std::string Log() const { return vd::test::ReadFile(GetAppLogPath()); }

  vd::platform::FixedClock clock_{vd::platform::LocalTime{2026, 12, 17, 10, 0, 0, 0}};
  RecordingBoxes boxes_;
};

TEST_F(PageFileDialogs, OnePageFileDisablesBothButtons) {
  CInsertFileDialog dialog(File(1));
  EXPECT_FALSE(dialog.PreviousEnabled());
  EXPECT_FALSE(dialog.NextEnabled());
  EXPECT_EQ(dialog.PageText(), "1");
  EXPECT_EQ(dialog.PageCountText(), "/1");
  int drawn = 0;
  // The callback counts only pages that are not null, and ++drawn also makes it return true, which
  // tells DrawImage that the page was drawn. DrawImage itself answers 0 for success.
  EXPECT_EQ(dialog.DrawImage([&](PIXM_PAGE page) { return page != nullptr && ++drawn; }), 0);
  EXPECT_EQ(drawn, 1);
}

// OnOK(true) stands for Enter pressed in the page edit: it corrects the number and redraws instead
// of closing. With three pages, 9 becomes index 2 and text 3, and 0 becomes index 0 and text 1.
// The last number does not fit in 32 bits and must still end on the last page. One dialog serves
// all rows, so that row starts from index 1 and has to move.
TEST_F(PageFileDialogs, TypedNumbersAreHeldToThePagesByEnter) {
  CReplaceFileDialog dialog(File(3));
  const std::tuple<const char*, int, const char*> cases[] = {{"9", 2, "3"}, {"0", 0, "1"}, {"2", 1, "2"},
                                                             {"99999999999", 2, "3"}};
  for (const auto& [typed, index, shown] : cases) {
    dialog.OnPageTyped(typed);
    EXPECT_EQ(dialog.OnOK(true), CPageFileDialog::OkResult::kRedraw) << typed;
    EXPECT_EQ(dialog.PageIndex(), index) << typed;
    EXPECT_EQ(dialog.PageText(), shown) << typed;
  }
  // Stored gives -12345 here for a value that has not been written.
  EXPECT_EQ(Stored("ReplaceFileAll"), -12345) << "Enter in the page edit closes nothing";
}

TEST_F(PageFileDialogs, PreviousAfterANumberBelowOneDrawsNothingAndLogs) {
  CInsertFileDialog dialog(File(3));
  // Typing alone does not correct the number. Without the Enter of the test above, the position is
  // still outside the file when DrawImage runs.
  dialog.OnPageTyped("0");
  EXPECT_TRUE(dialog.OnPrevious()) << "the focus goes to the page edit";
  bool rendered = false;
  EXPECT_EQ(dialog.DrawImage([&](PIXM_PAGE) { return rendered = true; }), -1);
  EXPECT_FALSE(rendered);
  // The logged text speaks of a number that is too high, but the same message is used for one
  // below the first page.
  EXPECT_NE(Log().find("CInsertFileDialog::DrawImage() m_nPageNum >= nSize"), std::string::npos);
  EXPECT_FALSE(dialog.PreviousEnabled());
}

// OnNext returns true when the focus has to leave the button. From page 1 of 3 the first call
// reaches page 2 and returns false, and the second reaches page 3, where the button goes off, and
// returns true.
TEST_F(PageFileDialogs, PageButtonsWalkThePages) {
  CReplaceFileDialog dialog(File(3));
  EXPECT_FALSE(dialog.PreviousEnabled());
  EXPECT_TRUE(dialog.NextEnabled());
  EXPECT_FALSE(dialog.OnNext());
  EXPECT_TRUE(dialog.PreviousEnabled() && dialog.NextEnabled());
  EXPECT_TRUE(dialog.OnNext()) << "on the last page the focus goes to the all-pages radio";
  EXPECT_FALSE(dialog.NextEnabled());
  EXPECT_EQ(dialog.PageText(), "3");
  std::vector<intptr_t> widths;
  // The callback reads the page's width and then reports failure. A failed drawing is logged but
  // does not change DrawImage's result, which stays 0 because the page was loaded.
  EXPECT_EQ(dialog.DrawImage([&](PIXM_PAGE page) {
              intptr_t width = 0;
              PixmPageGet(page, TAG_IMAGEWIDTH, &width);
              widths.push_back(width);
              return false;  // the view shows text 356
            }),
            0);
  // A single entry also shows that the callback is not tried again after it fails.
  EXPECT_EQ(widths, std::vector<intptr_t>{40});
  EXPECT_NE(Log().find("CReplaceFileDialog::DrawImage() Page2BitMap() error"), std::string::npos);
}

// The constructor accepts a path with no file behind it, and the failure first shows when the page
// is loaded. Only the sign of the error is checked, not its value.
TEST_F(PageFileDialogs, APageThatCannotBeLoadedGivesTheLoadsError) {
  CInsertFileDialog dialog({(folder_ / "gone.tif").string()});
  EXPECT_LT(dialog.DrawImage([](PIXM_PAGE) { return true; }), 0);
  EXPECT_NE(Log().find("CInsertFileDialog::DrawImage() GetPixmPagefromFile() error"), std::string::npos);
}

// The stored page choice is not used on opening, but the stored insert position is. OK is tried
// first with a list that goes past the two pages, which keeps the dialog open with one box, and
// then with 1-2, which closes it and stores both choices.
TEST_F(PageFileDialogs, PageListsAndWhatOkStores) {
  Store("InsertFileAll", 2);
  Store("InsertFileAddPage", 1);
  CInsertFileDialog dialog(File(2));
  EXPECT_EQ(dialog.m_nAll, CPageFileDialog::kAll) << "the choice always starts at all pages";
  EXPECT_EQ(dialog.m_nAddPage, 1);
  dialog.OnPageChoice(CPageFileDialog::kList);
  EXPECT_TRUE(dialog.ListEditEnabled());
  dialog.m_szList = "1,3";
  EXPECT_EQ(dialog.OnOK(false), CPageFileDialog::OkResult::kStay);
  EXPECT_EQ(boxes_.shown, std::vector<std::string>{kBadList});
  dialog.m_szList = "1-2";
  dialog.m_nAddPage = CInsertFileDialog::kAtEnd;
  EXPECT_EQ(dialog.OnOK(false), CPageFileDialog::OkResult::kClose);
  EXPECT_EQ(dialog.Pages(), (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(Stored("InsertFileAll"), 2);
  EXPECT_EQ(Stored("InsertFileAddPage"), 2);

  // The replace dialog keeps its choice under its own name, and the previewed page is stored as 1.
  CReplaceFileDialog replace(File(2));
  replace.OnPageChoice(CPageFileDialog::kPreviewed);
  EXPECT_EQ(replace.OnOK(false), CPageFileDialog::OkResult::kClose);
  EXPECT_EQ(Stored("ReplaceFileAll"), 1);
}

}  // namespace
}  // namespace vorta3

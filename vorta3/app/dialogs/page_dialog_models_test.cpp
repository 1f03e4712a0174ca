// The rules of the page commands' small dialogs without a display: where
// scanned pages go, the go-to-page entry, the image properties of pages
// made with known sizes, and the brightness and contrast bars.
#include <sys/stat.h>

#include <tuple>

#include "imagingkit/pixkit.h"
#include "testing/files.h"
#include "testing/tool_run.h"
#include "vorta3/app/dialogs/brightness_dialog.h"
#include "vorta3/app/dialogs/dialog_test_support.h"
#include "vorta3/app/dialogs/goto_page.h"
#include "vorta3/app/dialogs/image_property.h"
#include "vorta3/app/dialogs/page_scan_dialogs.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/page_info.h"

namespace vorta3 {
namespace {

using dialog_testing::DialogTest;

// ---- add and replace by scan ------------------------------------------------------------

using ScanPageDialogs = DialogTest;

// The constructor reads the profile and changes stay in the dialog's members until OnAccept.
// Stored gives -12345 for a key not yet written, which is how Rotate shows that nothing was saved
// early.
TEST_F(ScanPageDialogs, ReadTheStoredChoicesAndWriteThemOnlyOnAccept) {
  Store("Bunkatsu", 1);
  Store("AddPage", 2);
  CAddPageDialog add;
  EXPECT_EQ(add.m_nAddPage, 2);
  EXPECT_TRUE(add.SplitOptionsEnabled());
  EXPECT_FALSE(add.RotateOptionsEnabled()) << "rotate cleared: its options are grey";
  add.m_nRotate = 1;
  EXPECT_TRUE(add.RotateOptionsEnabled()) << "ticking the box enables the options at once";
  add.m_nAddPage = 0;
  // Cancel writes nothing: a fresh dialog still reads the old values.
  EXPECT_EQ(CAddPageDialog().m_nAddPage, 2);
  EXPECT_EQ(Stored("Rotate"), -12345);
  ASSERT_TRUE(add.OnAccept());
  EXPECT_EQ(Stored("AddPage"), 0);
  EXPECT_EQ(Stored("Rotate"), 1);
  EXPECT_EQ(Stored("Bunkatsu"), 1);

  // Split and rotate are shared between the two dialogs: this one opens with the rotate flag that
  // the add dialog has just stored.
  CReplacePageDialog replace;
  EXPECT_EQ(replace.m_nRotate, 1);
  replace.m_nBunkatsu = 0;
  ASSERT_TRUE(replace.OnAccept());
  EXPECT_EQ(Stored("Bunkatsu"), 0);
  EXPECT_EQ(Stored("AddPage"), 0) << "the replace dialog has no position";
}

// The choices are 0 to 2, so the cases take the nearest value on each side and one far outside.
TEST_F(ScanPageDialogs, AStoredPositionOutsideTheChoicesShowsTheFirst) {
  for (int stored : {-1, 3, 1000}) {
    Store("AddPage", stored);
    EXPECT_EQ(CAddPageDialog().m_nAddPage, CAddPageDialog::kBefore) << stored;
  }
}

// The scanner's dialog is replaced by a callback that gets the stored quality by reference; what
// it leaves there, 35, is stored as soon as it returns.
TEST_F(ScanPageDialogs, TheQualityChangedInTheScannersDialogIsKeptEvenWhenCancelled) {
  Store("JPEG_Value", 60);
  CAddPageDialog add;
  int seenQuality = 0;
  bool hadPage = true;
  add.OnScannerSettings(nullptr, "", [&](const void*, PIXM_PAGE page, int& quality) {
    seenQuality = quality;
    hadPage = page != nullptr;
    quality = 35;
  });
  EXPECT_EQ(seenQuality, 60);
  EXPECT_FALSE(hadPage) << "an empty page list gives the scanner's dialog no page";
  EXPECT_EQ(Stored("JPEG_Value"), 35) << "stored before the add dialog ends at all";
  // The quality is the only thing stored at this point; the position still waits for OnAccept.
  EXPECT_EQ(Stored("AddPage"), -12345);
}

// ---- go to page ---------------------------------------------------------------------------

TEST(GotoPage, WholeNumbersOnly) {
  const std::tuple<const char*, bool, int> cases[] = {
      {"7", true, 7},  {" 12 ", true, 12}, {"+3", true, 3},   {"-2", true, -2}, {"", false, 5},
      {"x", false, 5}, {"3a", false, 5},   {"1.5", false, 5}, {"99999999999", false, 5}};
  // Each case starts from page 5, so a refused text must leave 5 in place. Blanks around the
  // number and a sign are allowed; 99999999999 is refused because it does not fit an int.
  for (const auto& [typed, accepted, page] : cases) {
    CGotoPageDialog dialog;
    dialog.SetPage(5);
    EXPECT_EQ(dialog.OnOK(typed), accepted) << typed;
    EXPECT_EQ(dialog.GetPage(), page) << typed;
  }
}

// ---- image properties --------------------------------------------------------------------

TEST(ImageProperties, KindSizeAndResolutionTable) {
  // Expected kind, units and texts for one set of page values; a type of 0 means that no kind is
  // named, as for four samples or a PDF.
  struct Case {
    int samples, bits, height, width;
    uint32_t resolution;
    const char* file;
    int type;
    bool mm;
    const char *width_text, *height_text, *dpi_text;
  };
  // A resolution is packed as a fraction, the numerator in the low 16 bits and the denominator in
  // the high 16. So 600 | (2u << 16) is 600 / 2 and shows as 300, while a plain 300 has
  // denominator 0 and shows as ---.
  constexpr uint32_t k300 = 300 | (1u << 16);
  // PDF pages are measured in millimetres with the fraction cut off: 2480 pixels at 300 dpi are
  // 209.97 mm and show as 209, 3508 are 297.01 and show as 297. Without a usable resolution the
  // size cannot be worked out. The ending counts in capitals and with a page number behind it.
  const Case cases[] = {
      {1, 1, 3508, 2480, k300, "/d/a.tif(2)", 221, false, "2480", "3508", "300"},
      {1, 8, 20, 10, 200 | (1u << 16), "/d/a.tif", 222, false, "10", "20", "200"},
      {3, 8, 20, 10, 600 | (2u << 16), "/d/a.jpg", 223, false, "10", "20", "300"},
      {4, 8, 20, 10, k300, "/d/a.tif", 0, false, "10", "20", "300"},
      {1, 1, 20, 10, 300, "/d/a.tif", 221, false, "10", "20", "---"},  // denominator 0
      {1, 1, 3508, 2480, k300, "/d/scan.PDF(3)", 0, true, "209", "297", "---"},
      {3, 8, 3508, 2480, 300, "/d/scan.pdf", 0, true, "---", "---", "---"},
      {3, 8, 100, 100, 0, "/d/scan.pdf", 0, true, "---", "---", "---"},
  };
  for (const Case& c : cases) {
    CImagePropertyDialog dialog;
    // Height is passed before width, the reverse of the order in which the expected texts are
    // listed.
    dialog.SetImageInfo(c.samples, c.bits, c.height, c.width, c.resolution, c.file);
    EXPECT_EQ(dialog.m_nTypeText, c.type) << c.file;
    EXPECT_EQ(dialog.m_bMillimetres, c.mm) << c.file;
    EXPECT_EQ(dialog.m_szWidth, c.width_text) << c.file;
    EXPECT_EQ(dialog.m_szHeight, c.height_text) << c.file;
    EXPECT_EQ(dialog.m_szResolution, c.dpi_text) << c.file;
  }
}

// Loading pages needs the imaging kit, so it is started for each test after the base fixture is
// set up.
class ImagePropertiesOfFiles : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_EQ(PixdfltInit(), PIX_OK);
  }
  void TearDown() override { PixdfltDone(); }
};

// Builds a file of two pages that differ in kind, size and resolution, so that a value taken from
// the wrong page shows up.
TEST_F(ImagePropertiesOfFiles, PagesMadeWithKnownSizesShowThem) {
  const std::string file = (folder_ / "pages.tif").string();
  const std::string grey = (folder_ / "grey.tif").string();
  ASSERT_TRUE(vd::test::RunToolChecked({"convert", "-size", "850x1100", "xc:white", "-monochrome", "-compress",
                                        "Group4", (folder_ / "one.tif").string()}));
  ASSERT_TRUE(vd::test::RunToolChecked({"convert", "-size", "640x480", "xc:gray50", "-depth", "8",
                                        "-type", "Grayscale", grey}));
  ASSERT_TRUE(vd::test::RunToolChecked({"tiffcp", (folder_ / "one.tif").string(), grey, file}));
  // tiffset counts pages from 0, while a page reference counts from 1: directory 1 is the page
  // called "(2)". Tag 282 is the horizontal resolution.
  ASSERT_TRUE(vd::test::RunToolChecked({"tiffset", "-d", "0", "-s", "282", "150", file}));
  ASSERT_TRUE(vd::test::RunToolChecked({"tiffset", "-d", "1", "-s", "282", "400", file}));
  const std::pair<std::string, std::tuple<int, const char*, const char*, const char*>> pages[] = {
      {file, {221, "850", "1100", "150"}}, {file + "(2)", {222, "640", "480", "400"}}};
  for (const auto& [reference, expected] : pages) {
    PIXM_PAGE page = nullptr;
    ASSERT_EQ(GetPixmPagefromFile(reference, page), 0) << reference;
    CImagePropertyDialog dialog;
    dialog.SetPageInfo(page, reference);
    // The page is freed before the checks, so the dialog's texts must not depend on it any longer.
    VorPixmPageFree(page);
    const auto& [type, width, height, dpi] = expected;
    EXPECT_EQ(dialog.m_nTypeText, type) << reference;
    EXPECT_EQ(dialog.m_szWidth, width) << reference;
    EXPECT_EQ(dialog.m_szHeight, height) << reference;
    EXPECT_EQ(dialog.m_szResolution, dpi) << reference;
    struct stat status {};
    // The status is read from the plain file name, since "(2)" is part of the reference and not of
    // the name on disk.
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(dialog.m_szSize, std::to_string(status.st_size)) << "the file's size, whatever page";
    EXPECT_EQ(dialog.m_szModified, CImagePropertyDialog::PlainTime(CImagePropertyDialog::Clock::from_time_t(
                                       status.st_mtim.tv_sec)));
    EXPECT_FALSE(dialog.m_szCreated.empty()) << "a birth time, or --- where none is kept";
  }
}

// A missing file gives empty texts, unlike the --- shown when a file exists but has no birth time.
TEST_F(ImagePropertiesOfFiles, AFileThatCannotBeReadLeavesTheFileValuesEmpty) {
  CImagePropertyDialog dialog;
  dialog.SetFileInfo((folder_ / "gone.tif(2)").string());
  EXPECT_EQ(dialog.m_szSize, "");
  EXPECT_EQ(dialog.m_szCreated, "");
  EXPECT_EQ(dialog.m_szModified, "");
  EXPECT_EQ(dialog.m_szAccessed, "");
}

// ---- brightness and contrast --------------------------------------------------------------

class Brightness : public ::testing::Test {
 protected:
  // The kit has to be running before settings can be made; TearDown goes the other way and frees
  // settings and pages before the kit is closed.
  void SetUp() override {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    ASSERT_GE(VorPixmSettingsNew(&settings_, 1), 0);
  }
  void TearDown() override {
    VorPixmSettingsFree(settings_);
    for (PIXM_PAGE page : pages_) VorPixmPageFree(page);
    PixdfltDone();
  }
  // Makes a page that has just its samples per pixel (tag 277) and bits per sample (tag 258) set,
  // which is enough for the dialog to choose its scale. The fixture owns the page and frees it in
  // TearDown.
  PIXM_PAGE Page(int samples, int bits) {
    PIXM_PAGE page = nullptr;
    EXPECT_EQ(VorPixmPageNew(&page), PIX_OK);
    VorPixmPageSet(page, 277, samples);
    VorPixmPageSet(page, 258, bits);
    pages_.push_back(page);
    return page;
  }
  // Reads a value back from the kit's settings, so the tests can compare what the dialog shows
  // with what the kit holds.
  int Kit(uint32_t tag) const {
    intptr_t value = 0;
    VorPixmSettingsGet(settings_, tag, 0, &value);
    return static_cast<int>(value);
  }
  PIXM_SETTINGS settings_ = nullptr;
  std::vector<PIXM_PAGE> pages_;
  PageInfo record_;
  bool withRecord_ = true;
  int redraws_ = 0;
  // The dialog asks for the record through a callback, so a test can take the record away by
  // clearing withRecord_; the second callback counts the redraws.
  CBrightnessDialog dialog_{[this] { return withRecord_ ? &record_ : nullptr; }, [this] { ++redraws_; }};
};

// On a one-bit page the brightness bar shows 256 minus the kit value, in both directions: 200
// shows as 56, and a bar moved to 100 stores 156. Contrast is not turned round.
TEST_F(Brightness, OneBitPagesShowTheInvertedKitValue) {
  using B = CBrightnessDialog;
  VorPixmSettingsSet(settings_, B::kKitBrightness, 0, 200, 0);
  VorPixmSettingsSet(settings_, B::kKitContrast, 0, 90, 0);
  dialog_.UpdateFromPage(settings_, Page(1, 1));
  EXPECT_TRUE(dialog_.Inverted());
  EXPECT_EQ(dialog_.Position(B::kBrightness), 56);
  EXPECT_EQ(dialog_.Position(B::kContrast), 90);
  EXPECT_EQ(record_.nBrightness, 200) << "the record keeps the raw kit value";
  EXPECT_EQ(record_.nContrast, 90);
  ASSERT_TRUE(dialog_.OnScroll(B::kBrightness, B::kThumbTrack, 100));
  EXPECT_EQ(Kit(B::kKitBrightness), 156);
  EXPECT_EQ(record_.nBrightness, 156);
  // The single redraw comes from the scroll; showing the page's values caused none.
  EXPECT_EQ(redraws_, 1);

  // The same settings with an eight-bit page: the kit still holds 156, and now the bar shows 156
  // too instead of 100.
  dialog_.UpdateFromPage(settings_, Page(1, 8));
  EXPECT_FALSE(dialog_.Inverted());
  EXPECT_EQ(dialog_.Position(B::kBrightness), 156) << "grey pages show the kit value itself";
}

// A line moves the bar by 1 and a page by 10, kept within 1 to 255: 250 plus a page stops at 255,
// and 5 minus a page at 1. A colour page is used because its bar and kit values are equal.
TEST_F(Brightness, ScrollCodesTable) {
  using B = CBrightnessDialog;
  dialog_.SetPage(settings_, Page(3, 8));
  struct Case {
    int from, code, thumb;
    bool moves;
    int to;
  };
  // moves is the return value, not whether the position changes: kLeft and kRight are accepted but
  // leave 100 as it is, while kEndScroll and the unknown code 99 are refused.
  const Case cases[] = {
      {250, B::kPageRight, 0, true, 255}, {1, B::kLineLeft, 0, true, 1},      {5, B::kPageLeft, 0, true, 1},
      {255, B::kLineRight, 0, true, 255}, {100, B::kLineRight, 0, true, 101}, {100, B::kPageLeft, 0, true, 90},
      {100, B::kThumbPosition, 42, true, 42}, {100, B::kLeft, 0, true, 100}, {100, B::kRight, 0, true, 100},
      {100, B::kEndScroll, 0, false, 100},    {100, 99, 0, false, 100},
  };
  for (const Case& c : cases) {
    for (B::Bar bar : {B::kBrightness, B::kContrast}) {
      // Puts the bar at the starting position first, since each case would otherwise begin where
      // the last one ended.
      ASSERT_TRUE(dialog_.OnScroll(bar, B::kThumbPosition, c.from));
      EXPECT_EQ(dialog_.OnScroll(bar, c.code, c.thumb), c.moves) << c.from << " " << c.code;
      EXPECT_EQ(dialog_.Position(bar), c.to) << c.from << " " << c.code;
      EXPECT_EQ(Kit(bar == B::kBrightness ? B::kKitBrightness : B::kKitContrast), c.to);
    }
  }
  // The last case left both bars at 100, so one step gives 99 and 101.
  dialog_.StepContrastDown();
  EXPECT_EQ(dialog_.Position(B::kContrast), 99);
  dialog_.StepBrightnessUp();
  EXPECT_EQ(dialog_.Position(B::kBrightness), 101);
}

// A call without settings or without a page is ignored: the bar stays at its first position, 1,
// although the kit already holds 77.
TEST_F(Brightness, NoPageChangesNothingAndNoRecordMeansNoRedraw) {
  using B = CBrightnessDialog;
  VorPixmSettingsSet(settings_, B::kKitBrightness, 0, 77, 0);
  dialog_.UpdateFromPage(nullptr, Page(1, 1));
  dialog_.UpdateFromPage(settings_, nullptr);
  dialog_.SetPage(nullptr, nullptr);
  EXPECT_EQ(dialog_.Position(B::kBrightness), 1);
  EXPECT_FALSE(dialog_.Inverted());
  EXPECT_EQ(record_.nBrightness, 0);
  withRecord_ = false;
  dialog_.SetPage(settings_, Page(1, 8));
  // The page has eight bits, so 30 reaches the kit unchanged.
  dialog_.OnScroll(B::kBrightness, B::kThumbTrack, 30);
  EXPECT_EQ(Kit(B::kKitBrightness), 30) << "the kit value is set even without a record";
  EXPECT_EQ(redraws_, 0);

  // A detached tool (its window closed) leaves the page list's record alone.
  withRecord_ = true;
  // 140 differs from any value the bar takes here, so a write to the record would be noticed.
  record_.nBrightness = 140;
  dialog_.Detach();
  // After Detach the bar still moves, from 30 to 31, and the scroll still counts as handled; only
  // the record and the redraw are left out.
  EXPECT_TRUE(dialog_.OnScroll(B::kBrightness, B::kLineRight));
  EXPECT_EQ(dialog_.Position(B::kBrightness), 31);
  EXPECT_EQ(record_.nBrightness, 140);
  EXPECT_EQ(redraws_, 0);
}

}  // namespace
}  // namespace vorta3

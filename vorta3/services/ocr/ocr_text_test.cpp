// The OCR step: the area the user chose becomes the right pixels, handed to
// the recognition library 1 = black, and the text is kept only as asked.
#include "vorta3/services/ocr/ocr_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/paths.h"
#include "platform/profile.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/kit/kit_test_env.h"
#include "vorta3/services/ocr/page_binary.h"
#include "vorta3/services/ocr/textlift_library.h"
#include "vorta3/services/pagefiles/page_raster.h"
#include "testing/tool_run.h"

namespace vorta3 {
namespace {

using pagefiles::Raster;

TEST(OcrArea, ToPixels) {
  struct Case {
    const char* what;
    OcrArea area;
    int32_t dpi, width, height;
    PixRect expected;
  };
  // Units turn into pixels as units * dpi / 1200. The third case reaches 24000 * 200 / 1200 = 4000
  // and is cut to the page's 1700. In the fourth, -600 gives -150 and is raised to 0. In the last,
  // 60000 at 100 dpi is 5000, past the 1000 pixel page, so all four edges land on 1000.
  const Case cases[] = {
      {"all 0 is the whole page", {0, 0, 0, 0}, 200, 1700, 2200, {0, 0, 1700, 2200}},
      {"corners are ordered", {1200, 2400, 0, 0}, 200, 1700, 2200, {0, 0, 200, 400}},
      {"the right edge stops at the page", {0, 0, 24000, 1200}, 200, 1700, 2200, {0, 0, 1700, 200}},
      {"a negative begin is the edge", {-600, -600, 1200, 1200}, 300, 1000, 1000, {0, 0, 300, 300}},
      {"X resolution serves both axes", {600, 1200, 1200, 2400}, 100, 1000, 1000, {50, 100, 100, 200}},
      {"an area beyond the page is empty", {60000, 60000, 72000, 72000}, 100, 1000, 1000, {1000, 1000, 1000, 1000}},
  };
  for (const Case& c : cases) {
    const PixRect r = OcrAreaToPixels(c.area, c.dpi, c.width, c.height);
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.top, c.expected.top) << c.what;
    EXPECT_EQ(r.right, c.expected.right) << c.what;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
  }
}

TEST(OcrArea, LanguageValueToLibraryMode) {
  struct Case {
    int32_t language;
    OcrMode expected;
  };
  // 0x109 has bit 0x100 but not 0x4, so only the rule for 0x8 with a low bit applies. 0x3 has low
  // bits without 0x8 and passes through unchanged.
  const Case cases[] = {
      {2, {2, 0}},          {1, {1, 0}},          {4, {4, 0}},     {0x104, {4, 0x100}},
      {0x109, {8, 3}},      {0xA, {8, 3}},        {0x8, {8, 0}},   {0x3, {3, 0}},
  };
  for (const Case& c : cases) {
    const OcrMode m = OcrModeFromLanguage(c.language);
    EXPECT_EQ(m.mode, c.expected.mode) << c.language;
    EXPECT_EQ(m.option, c.expected.option) << c.language;
  }
}

TEST(OcrArea, BytesPerLine) {
  // Rows are padded to whole groups of 4 bytes: 33 pixels need 5 bytes and take 8, 65 need 9 and
  // take 12. Widths of 0 or less give 0, which Recognise treats as a failure.
  const std::pair<int32_t, std::size_t> cases[] = {{1, 4},  {8, 4},  {9, 4},  {32, 4}, {33, 8},
                                                    {64, 8}, {65, 12}, {0, 0}, {-5, 0}};
  for (auto [width, bytes] : cases) EXPECT_EQ(BinaryBytesPerLine(width), bytes) << width;
}

// Gives each test a page, the imaging kit and the shared recognition library that ExcuteOCR uses.
// Tests load the library themselves, so that one can also run without it.
class OcrPage : public kit_testing::LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    // The cases of this program run side by side: each keeps its own profile.
    ::setenv("VORTADESK_HOME", (folder_ / "profile").c_str(), 1);
    ASSERT_EQ(VorPixmInitialize(), PIX_OK);
    ::unsetenv("VD_TEXTLIFT_STANDIN_FAIL");
  }
  // The page goes before VorPixmDone ends the kit it came from. Text and library are shared by the
  // whole process, so they are dropped here to keep them out of the next test.
  void TearDown() override {
    FreeOcrText();
    OcrLibrary().Unload();
    if (page_) VorPixmPageFree(page_);
    VorPixmDone();
    ::unsetenv("VD_TEXTLIFT_STANDIN_FAIL");
    LoggedTest::TearDown();
  }
  // A white 1-bit page at 200 dpi with a black block at (x, y, w, h).
  void MakePage(int32_t width, int32_t length, PixRect block) {
    Raster r;
    r.width = width;
    r.length = length;
    r.bits = 1;
    r.samples = 1;
    r.photometric = 0;
    r.x_resolution = r.y_resolution = PixmPackRational(200, 1);
    // With photometric 0 a zero bit is white, so the page starts out blank.
    r.bytes.assign(r.LineBytes() * static_cast<std::size_t>(length), 0);
    // The block is read as left, top, right and bottom edges, the last two not included. The
    // highest bit is the leftmost pixel: x = 10 sets 0x20 in byte 1 of its row.
    for (int32_t y = block.top; y < block.bottom; ++y)
      for (int32_t x = block.left; x < block.right; ++x)
        r.bytes[static_cast<std::size_t>(y) * r.LineBytes() + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    ASSERT_EQ(pagefiles::NewPageFromRaster(r, page_), PIX_OK);
  }
  // The folder of a fake library that returns as its text the values it was called with and the
  // number of black pixels it received.
  static std::filesystem::path StandIn() { return vd::platform::LibraryFolder() / "textlift_standin"; }

  PIXM_PAGE page_ = nullptr;
};

TEST_F(OcrPage, TheAreaReachesTheLibraryAsBlackOnes) {
  MakePage(100, 80, {10, 20, 30, 25});  // 20 x 5 = 100 black pixels
  // 16 bytes by 80 rows, just enough for the whole page.
  std::vector<uint8_t> rows(BinaryBytesPerLine(100) * 80);
  ASSERT_EQ(Page2BinaryBufferNew(page_, {0, 0, 100, 80}, rows), 0);
  int black = 0;
  // Padding bits are counted too, so the sum also shows that they were left at 0.
  for (uint8_t b : rows) black += __builtin_popcount(b);
  EXPECT_EQ(black, 100);
  // Areas outside the page, empty ones and short destinations are refused.
  EXPECT_EQ(Page2BinaryBufferNew(page_, {0, 0, 101, 80}, rows), -3);
  EXPECT_EQ(Page2BinaryBufferNew(page_, {10, 10, 10, 20}, rows), -3);
  EXPECT_EQ(Page2BinaryBufferNew(page_, {-1, 0, 10, 20}, rows), -3);
  // One row short of what the page needs, which is reported as -2 and not as a bad area.
  std::vector<uint8_t> small(BinaryBytesPerLine(100) * 79);
  EXPECT_EQ(Page2BinaryBufferNew(page_, {0, 0, 100, 80}, small), -2);

  ASSERT_TRUE(OcrLibrary().Load(StandIn())) << OcrLibrary().LoadError();
  // 0x104 has to arrive as mode 4 and option 256.
  vd::platform::WriteProfileInt("General", "OCRLanguage", 0x104);
  // Only the stored area: (0.1 in, 0.1 in) .. (0.15 in, 0.2 in) at 200 dpi.
  SaveOcrArea({120, 120, 180, 240});
  // The stored area becomes pixels 20 to 30 across and 20 to 40 down. The block covers 10 to 30
  // and 20 to 25, so 10 by 5 = 50 black pixels fall inside.
  ASSERT_EQ(ExcuteOCR(page_, true), 0);
  ASSERT_NE(GetOcrText(), nullptr);
  EXPECT_EQ(*GetOcrText(), "w=10 h=20 bpl=4 dpi=200 kind=1 mode=4 option=256 black=50\r\n\r\n");
  // An area of all 0 brings back the whole page, with all 100 black pixels and 16 bytes per row.
  SaveOcrArea({});
  ASSERT_EQ(ExcuteOCR(page_, true), 0);
  EXPECT_EQ(*GetOcrText(), "w=100 h=80 bpl=16 dpi=200 kind=1 mode=4 option=256 black=100\r\n\r\n");
}

TEST_F(OcrPage, NoTextIsMadeUnlessSomeoneNeedsIt) {
  MakePage(64, 64, {0, 0, 8, 8});
  ASSERT_TRUE(OcrLibrary().Load(StandIn()));
  vd::platform::WriteProfileInt("General", "OCRLogFileEnable", 0);
  // With the log switch off and no one needing the text, ExcuteOCR returns before it calls the
  // library.
  ASSERT_EQ(ExcuteOCR(page_, false), 0);
  EXPECT_EQ(GetOcrText(), nullptr);
  vd::platform::WriteProfileInt("General", "OCRLogFileEnable", 1);
  // The log switch alone is enough, even though `needed` is false.
  ASSERT_EQ(ExcuteOCR(page_, false), 0);
  ASSERT_NE(GetOcrText(), nullptr);
  FreeOcrText();
  EXPECT_EQ(GetOcrText(), nullptr);
  vd::platform::WriteProfileInt("General", "OCRLogFileEnable", 0);
}

TEST_F(OcrPage, AFailedRecognitionIsToldAndTheScanGoesOnWithoutText) {
  MakePage(64, 64, {0, 0, 8, 8});
  ASSERT_TRUE(OcrLibrary().Load(StandIn()));
  ::setenv("VD_TEXTLIFT_STANDIN_FAIL", "77", 1);
  // The result is 0 although recognition failed; the failure shows only in the box, the log and
  // the absent text.
  EXPECT_EQ(ExcuteOCR(page_, true), 0);
  EXPECT_EQ(GetOcrText(), nullptr);
  EXPECT_EQ(port_.shown.size(), 1u);
  EXPECT_NE(NewLog().find("Image2Text failed :error code = 77"), std::string::npos);
  // Without a library the same: told once per page, no text.
  OcrLibrary().Unload();
  EXPECT_EQ(ExcuteOCR(page_, true), 0);
  // The list was not cleared in between, so 2 means one box for each of the two pages.
  EXPECT_EQ(port_.shown.size(), 2u);
  EXPECT_NE(NewLog().find("m_hOCRLib==NULL"), std::string::npos);
}

TEST_F(OcrPage, KeptTextFilesLieOnlyInTheUsersPrivateFolder) {
  namespace fs = std::filesystem;
  ::setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
  fs::create_directories(folder_ / "run");
  // Only the owner gets access, the mode expected of a user's runtime folder.
  fs::permissions(folder_ / "run", fs::perms::owner_all, fs::perm_options::replace);
  MakePage(64, 64, {0, 0, 8, 8});
  ASSERT_TRUE(OcrLibrary().Load(StandIn()));
  vd::platform::WriteProfileInt("General", "Output_OCRText", 1);
  // Neither the log nor a file name asks for text here, so the Output_OCRText setting alone makes
  // the recognition run.
  ASSERT_EQ(ExcuteOCR(page_, false), 0);
  EXPECT_EQ(GetOcrText(), nullptr);  // kept in a file, not for a log or a name
  const auto folder = vd::platform::PrivateTempFolder();
  ASSERT_TRUE(folder);
  ASSERT_EQ(folder->parent_path(), folder_ / "run");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(*folder)) {
    // Folders and other entries do not count as kept texts.
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(fs::status(entry).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    // The 8 by 8 block gives 64 black pixels, which shows that the file holds this page's text.
    EXPECT_NE(vd::test::ReadFile(entry.path()).find("black=64"), std::string::npos);
  }
  EXPECT_EQ(files, 1);
}

// The real recognition library reads a scanned 1-bit page: the rows reach
// it with 1 as black, the polarity it reads text in.
TEST_F(OcrPage, TheRecognitionLibraryReadsTheScannedPage) {
  if (!vd::test::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const std::filesystem::path pbm = folder_ / "text.pbm";
  vd::test::RunToolChecked({"convert", "-size", "1400x400", "xc:white", "-font",
                            "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "-pointsize", "72",
                            "-fill", "black", "-annotate", "+100+150", "Invoice 20417 paid", "-monochrome",
                            pbm.string()});
  const std::string bytes = vd::test::ReadFile(pbm);
  // "P4\n1400 400\n" then rows of whole bytes, 1 black.
  const auto header = bytes.find("400\n", 3);
  ASSERT_EQ(bytes.rfind("P4", 0), 0u);
  ASSERT_NE(header, std::string::npos);
  Raster r;
  r.width = 1400;
  r.length = 400;
  r.bits = 1;
  r.samples = 1;
  r.photometric = 0;
  r.x_resolution = r.y_resolution = PixmPackRational(300, 1);
  r.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(header + 4), bytes.end());
  // Rows of 1400 pixels take 175 bytes in the file. The raster must use the same row length,
  // without padding, or the lines would shift against each other.
  ASSERT_EQ(r.bytes.size(), r.LineBytes() * 400);
  ASSERT_EQ(pagefiles::NewPageFromRaster(r, page_), PIX_OK);
  ASSERT_TRUE(OcrLibrary().Load()) << OcrLibrary().LoadError();
  vd::platform::WriteProfileInt("General", "OCRLanguage", 2);
  ASSERT_EQ(ExcuteOCR(page_, true), 0);
  ASSERT_NE(GetOcrText(), nullptr);
  EXPECT_NE(GetOcrText()->find("Invoice 20417 paid"), std::string::npos) << *GetOcrText();
  // An empty list shows that no failure box came up along the way.
  EXPECT_TRUE(port_.shown.empty());
}

TEST(OcrLibraryLoad, OnlyFromTheGivenFolderAndOnlyWithItsExport) {
  COcrLibrary library;
  const std::filesystem::path empty = vd::test::TestFolder();
  // An empty folder must fail even on a machine where the real library is installed elsewhere.
  EXPECT_FALSE(library.Load(empty));
  EXPECT_FALSE(library.LoadError().empty());
  EXPECT_FALSE(library.IsLoaded());
  // The same object loads after a failed attempt, so a failure leaves nothing behind that blocks a
  // later load.
  ASSERT_TRUE(library.Load(vd::platform::LibraryFolder() / "textlift_standin"));
  EXPECT_TRUE(library.IsLoaded());
}

// At the program's start a recognition library that cannot be had is told
// once, in a box that says why; one that loads is not mentioned.
TEST_F(OcrPage, AtStartAMissingLibraryIsToldInABox) {
  // An object of its own, so the library shared through OcrLibrary() is not touched.
  COcrLibrary library;
  EXPECT_FALSE(library.LoadOrSay(vd::test::TestFolder()));
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_NE(port_.shown[0].find("Textlift"), std::string::npos) << port_.shown[0];
  // The box carries the same words that LoadError gives.
  EXPECT_EQ(port_.shown[0], library.LoadError());
  // Emptied so that the check after the second load sees only boxes from that load.
  port_.shown.clear();
  EXPECT_TRUE(library.LoadOrSay(StandIn()));
  EXPECT_TRUE(port_.shown.empty());
}

// Serving a client, the program asks nobody: the missing library is only
// logged, so the client's first request is not held by a box.
TEST_F(OcrPage, AClientsServerIsNotHeldByABoxForAMissingLibrary) {
  struct Client final : ApiModeSource {
    bool IsAPIMode() const override { return true; }
    WindowRef GetHWND() const override { return nullptr; }
  } client;
  // The source is a local object, so it has to be taken out again before the test returns.
  SetApiModeSource(&client);
  COcrLibrary library;
  EXPECT_FALSE(library.LoadOrSay(vd::test::TestFolder()));
  SetApiModeSource(nullptr);
  EXPECT_TRUE(port_.shown.empty());
  // The reason is still available to the caller, although no box was shown.
  EXPECT_NE(library.LoadError().find("Textlift"), std::string::npos) << library.LoadError();
}

}  // namespace
}  // namespace vorta3

// Lumbra driven message by message, as the kit drives it, over a recording
// stand-in for the kit's services; its files checked with qpdf and pdftoppm.
#include "filters/lumbra/lumbra_filter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include "filters/common/fake_kit.h"
#include "filters/common/filter_log.h"
#include "filters/pageengine/engine_test_support.h"
#include "filters/pageengine/page_images.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "testing/file_size_limit.h"
#include "testing/tool_run.h"

namespace vd::lumbra {
namespace {

using filters::testing::FakeKit;
using pageengine::testing::ScratchDir;

PixFilter* const kFilter = reinterpret_cast<PixFilter*>(0x20);

// The filter's log is switched on in the program's profile before the first
// log call of this test program, as a user would switch it on, so every
// logged engine call runs in these tests.
class LogSwitchedOn : public ::testing::Environment {
 public:
  void SetUp() override { platform::WriteProfileInt("General", "app_log", 1); }
};
[[maybe_unused]] ::testing::Environment* const kLogOn = ::testing::AddGlobalTestEnvironment(new LogSwitchedOn);
constexpr intptr_t kNoText = static_cast<std::int32_t>(0x80000002u);

pix_status Send(uint32_t message, intptr_t w = 0, intptr_t l = 0) {
  return LumbraMain(FakeKit::Services(), kFilter, message, w, l);
}

struct Page {
  int width = 0, length = 0, samples = 1, bits = 1, photometric = 0, dpi = 200;
  std::vector<std::uint8_t> data;  // as the source sends it
  int end_length = -2;             // length tag at the page end; -2: the same
  std::size_t block = 1000;        // bytes per data block
};

// One page through start, blocks and end; the results of the blocks.
std::vector<pix_status> ScanPage(const Page& p) {
  auto& k = FakeKit::Current();
  k.SetPageTags(p.width, p.length, p.samples, p.bits, p.photometric);
  k.rationals[TAG_XRESOLUTION] = {p.dpi, 1};
  const auto r = filters::testing::SendPage(&LumbraMain, kFilter, p.data, p.block, p.end_length);
  EXPECT_EQ(r.start, 7);  // a page start always passes on
  EXPECT_EQ(r.end, 7);    // and so does a page end
  return r.blocks;
}

bool QpdfAccepts(const std::string& pdf) { return vd::test::RunTool({"qpdf", "--check", pdf}).exit_code == 0; }

class LumbraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeKit::Current().Reset();
    ASSERT_EQ(Send(PIXMSG_DRVLOADED), 7);
    Host(TAG_QEF_OCRLANGUAGE, kNoText);
    Host(TAG_QEF_TYPE, 2);
    FakeKit::Current().texts[TAG_OUTPUTNAME] = pdf_;
  }
  void TearDown() override {
    if (FakeKit::Current().user != nullptr) Send(PIXMSG_DRVEDRIVER);
    EXPECT_EQ(FakeKit::Current().user, nullptr);
  }
  void Host(uint32_t tag, intptr_t v) { FakeKit::Current().longs[tag] = v; }
  intptr_t Tag(uint32_t tag) { return FakeKit::Current().longs[tag]; }

  std::vector<pix_status> Scan(const Page& p) { return ScanPage(p); }
  void Finish() { ASSERT_EQ(Send(PIXMSG_DRVEDRIVER), 7); }

  ScratchDir dir_;
  std::string pdf_ = dir_.Path("out.pdf");
};

Page Bilevel(int width, int length, int photometric, std::uint32_t seed) {
  Page p{width, length, 1, 1, photometric, 200, pageengine::testing::BilevelPage(width, length, seed)};
  if (photometric == 1) {
    for (auto& b : p.data) b = static_cast<std::uint8_t>(~b);  // 0 black
    const std::size_t row = (width + 7) / 8;
    if (width % 8) {  // unused bits stay 0
      for (int y = 0; y < length; ++y) p.data[(y + 1) * row - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
    }
  }
  return p;
}

// The page as the renderer shows it (1 black), from what the source sent.
std::vector<std::uint8_t> ExpectedBilevel(const Page& p, int lines) {
  const std::size_t row = (p.width + 7) / 8;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(p.width) * lines, 0);
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < p.width; ++x) {
      int bit = 0;
      if (static_cast<std::size_t>(y + 1) * row <= p.data.size()) bit = (p.data[y * row + x / 8] >> (7 - x % 8)) & 1;
      else bit = p.photometric == 1 ? 1 : 0;  // missing lines: white
      out[static_cast<std::size_t>(y) * p.width + x] = p.photometric == 1 ? !bit : bit;
    }
  }
  return out;
}

TEST_F(LumbraTest, PagesOfEveryKindMakeOneFile) {
  const Page white_is_zero = Bilevel(1001, 300, 0, 1);
  const Page black_is_zero = Bilevel(640, 200, 1, 2);
  Page grey{600, 400, 1, 8, 1, 150, pageengine::testing::GreyPage(600, 400)};
  grey.block = 777;  // blocks that cut lines
  Page colour{600, 400, 3, 8, 2, 150, {}};
  {
    // The source sends red-green-blue; the test keeps blue-green-red for the check.
    const auto bgr = pageengine::testing::ColourPage(600, 400);
    colour.data = bgr;
    for (std::size_t i = 0; i < colour.data.size(); i += 3) std::swap(colour.data[i], colour.data[i + 2]);
  }
  for (const Page* p : std::initializer_list<const Page*>{&white_is_zero, &black_is_zero, &grey, &colour}) {
    for (const auto r : Scan(*p)) EXPECT_EQ(r, 7);
    EXPECT_EQ(Tag(TAG_QEF_ERROR), 0);
  }
  const intptr_t size_after_pages = Tag(TAG_QEF_RESULT);
  EXPECT_GT(size_after_pages, 0);
  Finish();
  ASSERT_TRUE(QpdfAccepts(pdf_));
  EXPECT_EQ(pageengine::testing::ReadMeta(pdf_).pages, 4);
  // The file is complete after every page: the size the last page reported
  // is the file's.
  EXPECT_EQ(static_cast<intptr_t>(std::filesystem::file_size(pdf_)), size_after_pages);
  EXPECT_TRUE(pageengine::testing::PassesEditGate(pageengine::testing::ReadMeta(pdf_)));

  for (int page : {1, 2}) {
    const Page& p = page == 1 ? white_is_zero : black_is_zero;
    const auto shown = pageengine::testing::RenderBilevelExact(pdf_, page, p.dpi, p.width, p.length, dir_);
    EXPECT_EQ(shown.samples, ExpectedBilevel(p, p.length)) << "page " << page;
  }
  const auto shown_grey = pageengine::testing::RenderPage(pdf_, 3, 150, "-gray", dir_);
  EXPECT_LT(pageengine::testing::MeanDifference(shown_grey.samples, grey.data), 3.0);
  const auto shown_colour = pageengine::testing::RenderPage(pdf_, 4, 150, "", dir_);
  EXPECT_LT(pageengine::testing::MeanDifference(shown_colour.samples, colour.data), 4.0);
}

TEST_F(LumbraTest, JpegStreamsFromTheSourceAndTheCreatorTexts) {
  Host(TAG_QEF_JPEG, 1);
  FakeKit::Current().texts[TAG_QEF_CREATOR1] = "DIRURO Vorta3";
  FakeKit::Current().texts[TAG_QEF_CREATOR2] = "";
  const auto bgr = pageengine::testing::ColourPage(320, 240);
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(pageengine::EncodePageJpeg({bgr, 320, 240, 960, 3}, 72, 90, jpeg));
  Page p{320, 240, 3, 8, 2, 96, jpeg};
  p.block = 500;
  for (const auto r : Scan(p)) EXPECT_EQ(r, 7);
  EXPECT_EQ(Tag(TAG_QEF_ERROR), 0);
  // A bilevel page of the same file is coded from its lines all the same.
  const Page b = Bilevel(200, 100, 0, 3);
  Scan(b);
  EXPECT_EQ(Tag(TAG_QEF_ERROR), 0);
  Finish();
  ASSERT_TRUE(QpdfAccepts(pdf_));
  const auto meta = pageengine::testing::ReadMeta(pdf_);
  EXPECT_EQ(meta.pages, 2);
  EXPECT_EQ(meta.creator, "DIRURO Vorta3");
  // The log names the engine calls with their arguments and results.
  ASSERT_TRUE(filters::LumbraLog().Enabled());
  const auto folder = platform::PrivateTempFolder();
  ASSERT_TRUE(folder.has_value());
  std::ifstream log(*folder / "Lumbra.log");
  const std::string lines((std::istreambuf_iterator<char>(log)), {});
  for (const char* call : {"QEFC_modeset(2, ", "QEFC_open(", "QEFC_submodeset(150) = 0", "QEFC_PDFcreator(DIRURO Vorta3, ) = 0",
                           "QEFC_addJPEGstream(", "QEFC_make(width=200, length=100, resolution=200, kind=1) = 0",
                           "QEFC_getFileSize(", "QEFC_close() = 0"}) {
    EXPECT_NE(lines.find(call), std::string::npos) << call;
  }
  EXPECT_EQ(meta.producer.rfind("Dozor Ezedirivuvor", 0), 0u);  // the empty text left the engine's own
  // The page's resolution replaced the stream's density: 320 x 240 at 96 dpi.
  EXPECT_NE(vd::test::RunTool({"pdfinfo", pdf_}).out.find("240 x 180 pts"), std::string::npos);
  EXPECT_NE(vd::test::RunTool({"pdfimages", "-list", pdf_}).out.find("jpeg"), std::string::npos);
}

TEST_F(LumbraTest, UnknownLengthTakesTheLengthAtTheEnd) {
  Page p = Bilevel(300, 120, 0, 4);
  p.length = 0;
  p.end_length = 120;
  Scan(p);
  EXPECT_EQ(Tag(TAG_QEF_ERROR), 0);
  Finish();
  const auto shown = pageengine::testing::RenderBilevelExact(pdf_, 1, p.dpi, p.width, 120, dir_);
  EXPECT_EQ(shown.samples, ExpectedBilevel(p, 120));
}

TEST_F(LumbraTest, LongPagesKeepEveryLine) {
  // Long-paper scans run past 65,535 lines; none of them is cut off.
  Page p = Bilevel(64, 70'000, 0, 11);
  p.block = 64 * 1024;
  Scan(p);
  EXPECT_EQ(Tag(TAG_QEF_ERROR), 0);
  Finish();
  ASSERT_TRUE(QpdfAccepts(pdf_));
  const std::string list = vd::test::RunTool({"pdfimages", "-list", pdf_}).out;
  EXPECT_NE(list.find(" 64 70000 "), std::string::npos) << list;
}

TEST_F(LumbraTest, DamagedPagesAreReportedAndNothingIsLost) {
  // Fewer lines than the page length at its end: the page is kept with its
  // missing lines white, and the host is told.
  Page short_page = Bilevel(256, 100, 0, 5);
  short_page.length = 0;
  short_page.end_length = 160;
  Scan(short_page);
  EXPECT_EQ(Tag(TAG_QEF_ERROR), kPageRefused);

  // No data at all: nothing to save.
  Page empty{256, 0, 1, 1, 0, 200, {}};
  Scan(empty);
  EXPECT_EQ(Tag(TAG_QEF_ERROR), kPageNoBuffer);

  // Zero width, and an image type that is neither 1, 8 nor 24 bits.
  Page no_width{0, 50, 1, 1, 0, 200, std::vector<std::uint8_t>(100, 0)};
  const auto no_width_results = Scan(no_width);
  EXPECT_LT(Tag(TAG_QEF_ERROR), 0);
  for (const auto r : no_width_results) EXPECT_LT(r, 0);
  Page four_bits{100, 10, 1, 4, 0, 200, std::vector<std::uint8_t>(500, 0)};
  Scan(four_bits);
  EXPECT_EQ(Tag(TAG_QEF_ERROR), kPageRefused);

  // The pages before and after a damaged one are all in the file.
  const Page good = Bilevel(256, 80, 0, 6);
  Scan(good);
  EXPECT_EQ(Tag(TAG_QEF_ERROR), 0);
  Finish();
  ASSERT_TRUE(QpdfAccepts(pdf_));
  EXPECT_EQ(pageengine::testing::ReadMeta(pdf_).pages, 2);
  const auto shown = pageengine::testing::RenderBilevelExact(pdf_, 1, 200, 256, 160, dir_);
  EXPECT_EQ(shown.samples, ExpectedBilevel(short_page, 160));
}

TEST_F(LumbraTest, ABrokenJpegStreamIsRefusedAndTheNextPageKept) {
  Host(TAG_QEF_JPEG, 1);
  const std::vector<std::uint8_t> junk(3000, 0x55);
  std::vector<std::uint8_t> truncated;
  const auto grey = pageengine::testing::GreyPage(100, 100);
  ASSERT_TRUE(pageengine::EncodePageJpeg({grey, 100, 100, 100, 2}, 200, 75, truncated));
  const std::vector<std::uint8_t> whole = truncated;
  truncated.resize(120);
  for (const auto* stream : std::initializer_list<const std::vector<std::uint8_t>*>{&junk, &truncated}) {
    Scan(Page{100, 100, 1, 8, 1, 200, *stream});
    EXPECT_EQ(Tag(TAG_QEF_ERROR), kPageRefused);
  }
  Scan(Page{100, 100, 1, 8, 1, 200, whole});
  EXPECT_EQ(Tag(TAG_QEF_ERROR), 0);
  Finish();
  ASSERT_TRUE(QpdfAccepts(pdf_));
  EXPECT_EQ(pageengine::testing::ReadMeta(pdf_).pages, 1);
}

TEST_F(LumbraTest, TextLayerInTheLanguageTheHostNames) {
  Host(TAG_QEF_OCRLANGUAGE, 2);  // English, text layer on
  const auto grey = pageengine::testing::TextPage({"INVOICE NUMBER 4711"}, 1400, 300, dir_);
  ASSERT_FALSE(grey.empty());
  Scan(Page{1400, 300, 1, 8, 1, 300, grey});
  EXPECT_EQ(Tag(TAG_QEF_ERROR), 0);
  Finish();
  const std::string text = vd::test::RunTool({"pdftotext", pdf_, "-"}).out;
  for (const char* word : {"INVOICE", "NUMBER", "4711"}) EXPECT_NE(text.find(word), std::string::npos) << text;
}

TEST_F(LumbraTest, DataBeyondThePreallocatedPageIsRefused) {
  // 318 x 3300 at 300 dpi gets 1.5 times the raw page before its first line.
  EXPECT_EQ(PreallocationBytes(318u * 3300u, 300), 1'574'100u);
  struct Case {
    int dpi;
    std::uint64_t bytes;
  };
  for (const Case c : {Case{100, 2000}, Case{200, 1800}, Case{399, 1500}, Case{400, 1200}, Case{600, 1000}}) {
    EXPECT_EQ(PreallocationBytes(1000, c.dpi), c.bytes) << c.dpi;
  }
  Page p = Bilevel(80, 10, 0, 7);  // 100 bytes of page, 200 preallocated at 200 dpi... and more sent
  p.dpi = 150;
  p.data.resize(260, 0);
  p.block = 10;
  const auto results = Scan(p);
  ASSERT_EQ(results.size(), 26u);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(results[i], 7) << i;
  EXPECT_EQ(results[20], filters::kBadParam);
  Finish();
}

TEST_F(LumbraTest, AnOutputThatCannotBeOpenedFailsEveryPage) {
  FakeKit::Current().texts[TAG_OUTPUTNAME] = dir_.Path("no/such/folder/out.pdf");
  const Page p = Bilevel(64, 16, 0, 8);
  const auto results = Scan(p);
  for (const auto r : results) EXPECT_EQ(r, filters::kBadParam);
  EXPECT_EQ(Tag(TAG_QEF_ERROR), -1);
  Finish();
  EXPECT_TRUE(dir_.List().empty());
}

TEST_F(LumbraTest, AProcessEndingWithTheDriverLoadedCompletesTheFile) {
  // The module's unload closes what is still open; a child process scans a
  // page and ends without ending the driver.
  const Page p = Bilevel(64, 16, 0, 10);
  const pid_t child = ::fork();
  if (child == 0) {
    Scan(p);
    std::exit(Tag(TAG_QEF_ERROR) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(QpdfAccepts(pdf_));
  EXPECT_EQ(pageengine::testing::ReadMeta(pdf_).pages, 1);
}

TEST_F(LumbraTest, AFileIsCompleteOnlyWhenTheDriverEnds) {
  { std::ofstream(pdf_) << "earlier"; }
  Scan(Bilevel(64, 16, 0, 9));
  EXPECT_EQ(Tag(TAG_QEF_ERROR), 0);
  std::ifstream in(pdf_);
  std::string before((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(before, "earlier");
  Finish();
  EXPECT_TRUE(QpdfAccepts(pdf_));
  EXPECT_EQ(dir_.List().size(), 1u);
}

// The kit keeps one object per filter instance; the stand-in keeps one, so
// the test puts each instance's object in place before its messages.
struct Instance {
  void* object = nullptr;
  std::string output;
  void Use() const {
    FakeKit::Current().user = object;
    FakeKit::Current().texts[TAG_OUTPUTNAME] = output;
  }
};

// A multi-stream scan keeps several instances loaded in one process: each
// writes its own PDF, pages interleaved, and a file completes only when its
// own instance ends.
TEST_F(LumbraTest, TwoInstancesWriteTwoFilesAtOnce) {
  Instance a{FakeKit::Current().user, pdf_};
  Instance b{nullptr, dir_.Path("b.pdf")};
  b.Use();
  ASSERT_EQ(Send(PIXMSG_DRVLOADED), 7);
  b.object = FakeKit::Current().user;
  ASSERT_NE(b.object, a.object);
  const Page pages[2][3] = {{Bilevel(200, 100, 0, 1), Bilevel(120, 50, 1, 2), Bilevel(77, 33, 0, 3)},
                            {Bilevel(90, 60, 0, 4), Bilevel(64, 64, 1, 5), Bilevel(150, 20, 0, 6)}};
  for (int i = 0; i < 3; ++i) {
    for (int w = 0; w < 2; ++w) {
      SCOPED_TRACE(testing::Message() << "instance " << w << " page " << i);
      (w == 0 ? a : b).Use();
      for (const auto r : Scan(pages[w][i])) EXPECT_EQ(r, 7);
      EXPECT_EQ(Tag(TAG_QEF_ERROR), 0);
    }
  }
  b.Use();
  Finish();
  EXPECT_FALSE(std::filesystem::exists(a.output)) << "ending one instance leaves the other's file open";
  a.Use();
  Finish();
  for (int w = 0; w < 2; ++w) {
    const std::string& pdf = (w == 0 ? a : b).output;
    ASSERT_TRUE(QpdfAccepts(pdf)) << pdf;
    EXPECT_EQ(pageengine::testing::ReadMeta(pdf).pages, 3);
    for (int i = 0; i < 3; ++i) {
      const Page& p = pages[w][i];
      const auto shown = pageengine::testing::RenderBilevelExact(pdf, i + 1, p.dpi, p.width, p.length, dir_);
      EXPECT_EQ(shown.samples, ExpectedBilevel(p, p.length)) << pdf << " page " << i + 1;
    }
  }
}

// An instance whose file is lost (the disk fills up) reports the page,
// closes nothing of the other instance's file when it ends, and the other
// file goes on whole. Runs in a child whose files may not pass 60,000 bytes.
int LoseOneOfTwoFiles(const std::string& folder) {
  // The file-size signal at its default, as in a host that never set it:
  // loading the writer must keep the write past the limit from killing us.
  ::signal(SIGXFSZ, SIG_DFL);
  Instance a{FakeKit::Current().user, folder + "/a.pdf"};
  Instance b{nullptr, folder + "/b.pdf"};
  b.Use();
  if (Send(PIXMSG_DRVLOADED) != 7) return 1;
  b.object = FakeKit::Current().user;
  Page big{1600, 1600, 1, 1, 0, 200, {}};
  big.data.resize(200 * 1600);
  std::uint32_t x = 12345;
  for (auto& byte : big.data) byte = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 23);
  a.Use();
  ScanPage(Bilevel(64, 16, 0, 1));
  if (FakeKit::Current().longs[TAG_QEF_ERROR] != 0) return 2;
  b.Use();
  ScanPage(Bilevel(90, 60, 0, 4));
  if (FakeKit::Current().longs[TAG_QEF_ERROR] != 0) return 3;
  a.Use();
  ScanPage(big);
  if (FakeKit::Current().longs[TAG_QEF_ERROR] == 0) return 4;
  if (Send(PIXMSG_DRVEDRIVER) != 7) return 5;
  b.Use();
  ScanPage(Bilevel(64, 64, 1, 5));
  if (FakeKit::Current().longs[TAG_QEF_ERROR] != 0) return 6;
  if (Send(PIXMSG_DRVEDRIVER) != 7) return 7;
  return 0;
}

TEST_F(LumbraTest, ALostFileNeverTouchesAnotherInstancesFile) {
  ASSERT_EQ(vd::test::RunWithFileSizeLimit(60'000, [&] { return LoseOneOfTwoFiles(dir_.Path("")); }), 0);
  // The page that did not fit is refused; the page reported saved before it
  // stays, and no staging file is left.
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"a.pdf", "b.pdf"}));
  ASSERT_TRUE(QpdfAccepts(dir_.Path("a.pdf")));
  EXPECT_EQ(pageengine::testing::ReadMeta(dir_.Path("a.pdf")).pages, 1);
  const std::string pdf = dir_.Path("b.pdf");
  ASSERT_TRUE(QpdfAccepts(pdf));
  EXPECT_EQ(pageengine::testing::ReadMeta(pdf).pages, 2);
  const Page pages[] = {Bilevel(90, 60, 0, 4), Bilevel(64, 64, 1, 5)};
  for (int i = 0; i < 2; ++i) {
    const auto shown = pageengine::testing::RenderBilevelExact(pdf, i + 1, 200, pages[i].width, pages[i].length, dir_);
    EXPECT_EQ(shown.samples, ExpectedBilevel(pages[i], pages[i].length)) << "page " << i + 1;
  }
}

}  // namespace
}  // namespace vd::lumbra

namespace vd::lumbra {
namespace {

// A file that cannot take its name when the driver ends (a folder of that
// name appeared after the first page) is reported in the page status the
// host reads after the end, and leaves no staging file.
TEST_F(LumbraTest, AFileThatCannotBeCompletedIsReportedAtTheEnd) {
  for (const auto r : Scan(Bilevel(64, 16, 0, 1))) EXPECT_EQ(r, 7);
  ASSERT_EQ(Tag(TAG_QEF_ERROR), 0);
  std::filesystem::create_directory(pdf_);
  EXPECT_EQ(Send(PIXMSG_DRVEDRIVER), filters::kWriteFailed);
  EXPECT_NE(Tag(TAG_QEF_ERROR), 0);
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"out.pdf"});
  EXPECT_TRUE(std::filesystem::is_directory(pdf_));
}

}  // namespace
// The support switch in the writer's settings file dumps each raw page as
// the engine is handed it; without it nothing is dumped.
TEST_F(LumbraTest, TheSupportSwitchDumpsEachRawPage) {
  const auto folder = platform::PrivateTempFolder();
  ASSERT_TRUE(folder.has_value());
  const auto dumps = [&] {
    std::set<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(*folder))
      if (e.path().extension() == ".dat" && e.path().stem().string().size() == 17) found.insert(e.path());
    return found;
  };
  const std::filesystem::path ini = platform::ProfileHome() / "ravo01.ini";
  std::filesystem::create_directories(ini.parent_path());
  struct Case {
    const char* setting;
    bool dumped;
  } const cases[] = {{"WriteLog=0", false}, {"WriteLog=1", true}, {"WriteLog=abc", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::ofstream(ini) << "[Options]\r\nDeskewMode=4\r\n" << c.setting << "\r\n";
    // A writer made now reads the switch.
    TearDown();
    SetUp();
    const auto before = dumps();
    // Grey with 0 black reaches the engine inverted; the dump holds that.
    Page grey{64, 10, 1, 8, 0, 300, pageengine::testing::GreyPage(64, 10)};
    Scan(grey);
    EXPECT_EQ(Tag(TAG_QEF_ERROR), 0);
    Finish();
    EXPECT_TRUE(QpdfAccepts(pdf_));
    std::vector<std::filesystem::path> made;
    for (const auto& f : dumps())
      if (!before.count(f)) made.push_back(f);
    if (!c.dumped) {
      EXPECT_TRUE(made.empty());
      continue;
    }
    ASSERT_EQ(made.size(), 1u);
    std::ifstream in(made[0], std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 24u + 64u * 10u);
    const auto word = [&](std::size_t at) {
      return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    EXPECT_EQ(word(4), 64u);   // bytes per line
    EXPECT_EQ(word(8), 64u);   // width
    EXPECT_EQ(word(12), 10u);  // length
    EXPECT_EQ(word(16), 300u);
    EXPECT_EQ(word(20), 2u);  // grey
    for (std::size_t i = 0; i < grey.data.size(); ++i)
      ASSERT_EQ(bytes[24 + i], static_cast<std::uint8_t>(~grey.data[i])) << i;
    std::filesystem::remove(made[0]);
  }
  std::filesystem::remove(ini);
}

}  // namespace vd::lumbra

// ZelFPack writing compact PDF files through the page engine, driven message
// by message over the recording stand-in for the kit. Every file is checked
// with qpdf, pdfinfo (page count and the creator texts the suite's editors
// accept) and rendered back with pdftoppm / extracted with pdfimages.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "filters/common/fake_kit.h"
#include "filters/pageengine/engine_test_support.h"
#include "filters/pageengine/page_engine.h"
#include "filters/pageengine/qefc.h"
#include "filters/zelfpack/jpeg_writer.h"
#include "filters/zelfpack/test_support.h"
#include "filters/zelfpack/zel_fpack.h"
#include "testing/tool_run.h"

namespace vd::zelfpack {
namespace {

namespace engine = pageengine::testing;
using filters::testing::FakeKit;

PixFilter* const kFilter = reinterpret_cast<PixFilter*>(0x20);
constexpr int kDpi = 100;

pix_status Send(uint32_t message, intptr_t w = 0, intptr_t l = 0) {
  return ZelFPackMain(FakeKit::Services(), kFilter, message, w, l);
}

// A page as the source sends it, and what the PDF must show for it:
// bilevel 1 black (packed), grey 0 black, colour red-green-blue.
struct Page {
  const char* what = "";
  int width = 0, length = 0, samples = 1, bits = 1, photometric = 0, compression = 1;
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> shown;
  int end_length = -2;  // length tag at the page end; -2: the same
};

std::vector<std::uint8_t> Inverted(std::vector<std::uint8_t> d) {
  for (auto& b : d) b = static_cast<std::uint8_t>(~b);
  return d;
}

std::vector<std::uint8_t> Swapped(std::vector<std::uint8_t> d) {
  for (std::size_t i = 0; i + 2 < d.size(); i += 3) std::swap(d[i], d[i + 2]);
  return d;
}

Page Bilevel(int width, int length, int photometric, std::uint32_t seed) {
  Page p{"bilevel", width, length, 1, 1, photometric, 1, {}, {}};
  p.shown = engine::BilevelPage(width, length, seed);
  p.data = photometric == 0 ? p.shown : Inverted(p.shown);
  return p;
}

Page Grey(int width, int length, int photometric) {
  Page p{"grey", width, length, 1, 8, photometric, 1, {}, {}};
  p.shown = engine::GreyPage(width, length);
  p.data = photometric == 1 ? p.shown : Inverted(p.shown);
  return p;
}

Page Colour(int width, int length, int photometric) {
  Page p{"colour", width, length, 3, 8, photometric, 1, {}, {}};
  const auto bgr = engine::ColourPage(width, length);
  p.shown = Swapped(bgr);
  p.data = photometric == 120 ? bgr : p.shown;
  return p;
}

// A grey or colour page handed over as a baseline JPEG stream (data
// compression 6, or 7 as the kit's converter marks it for TIFF).
Page JpegStream(int samples, int compression) {
  Page p = samples == 1 ? Grey(160, 120, 1) : Colour(160, 120, 120);
  p.what = samples == 1 ? "grey JPEG stream" : "colour JPEG stream";
  p.compression = compression;
  const auto bgr_or_grey = samples == 1 ? p.shown : Swapped(p.shown);
  EXPECT_TRUE(EncodeJpeg({bgr_or_grey, 160, 120, 72, samples == 1 ? 1 : 2, 160u * samples, 92, false}, p.data));
  return p;
}

class ZelFPackPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeKit::Current().Reset();
    ASSERT_EQ(Send(PIXMSG_DRVLOADED), 7);
    Host(TAG_FILETYPE, 0x100000);
    Host(TAG_ZELFPACK_MODEPARAM1, 2);  // full resolution, high JPEG quality
    FakeKit::Current().rationals[TAG_XRESOLUTION] = {kDpi, 1};
  }
  void TearDown() override { Send(PIXMSG_DRVEDRIVER); }
  void Host(uint32_t tag, intptr_t v) { FakeKit::Current().longs[tag] = v; }
  void Name(const std::string& n) { FakeKit::Current().texts[TAG_OUTPUTNAME] = n; }
  intptr_t Status() { return FakeKit::Current().longs[TAG_ZELFPACK_STATUS]; }
  intptr_t Close() {
    Send(PIXMSG_DRVCLOSE);
    return Status();
  }

  // The size of a file holding just `page`, written without a limit; 0 when
  // it cannot be written.
  std::uintmax_t OnePageFileSize(const Page& page, const engine::ScratchDir& dir) {
    const std::string probe = dir.Path("probe.pdf");
    Name(probe);
    if (RunPage(page) != 0 || Close() != 0) return 0;
    const auto size = std::filesystem::file_size(probe);
    std::filesystem::remove(probe);
    return size;
  }

  intptr_t RunPage(const Page& p, std::size_t block = 997) {
    auto& k = FakeKit::Current();
    k.SetPageTags(p.width, p.length, p.samples, p.bits, p.photometric);
    k.longs[TAG_COMPRESSION] = p.compression;
    k.longs[TAG_ZELFPACK_STATUS] = 12345;
    EXPECT_EQ(filters::testing::SendPage(&ZelFPackMain, kFilter, p.data, block, p.end_length).end, 7)
        << "a page end always passes on";
    return Status();
  }
};

// Checks one page of a written PDF against what the source sent.
void ExpectPageShows(const std::string& pdf, int number, const Page& p, const engine::ScratchDir& dir) {
  SCOPED_TRACE(std::string("page ") + std::to_string(number) + " (" + p.what + ")");
  if (p.bits == 1) {
    const auto shown = engine::RenderBilevelExact(pdf, number, kDpi, p.width, p.length, dir);
    ASSERT_EQ(shown.width, static_cast<std::uint32_t>(p.width));
    ASSERT_EQ(shown.height, static_cast<std::uint32_t>(p.length));
    const std::size_t row = (p.width + 7) / 8;
    std::size_t wrong = 0;
    for (int y = 0; y < p.length; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const int bit = (p.shown[y * row + x / 8] >> (7 - x % 8)) & 1;
        wrong += shown.samples[static_cast<std::size_t>(y) * p.width + x] != bit;
      }
    }
    EXPECT_EQ(wrong, 0u) << "bilevel pages come back exactly";
    return;
  }
  const auto shown = engine::RenderPage(pdf, number, kDpi, p.samples == 1 ? "-gray" : "", dir);
  const double diff = engine::MeanDifference(shown.samples, p.shown);
  EXPECT_GE(diff, 0.0) << "rendered " << shown.width << "x" << shown.height;
  EXPECT_LT(diff, 5.0);
}

TEST_F(ZelFPackPdfTest, PagesOfEveryKindAccumulateInOneFileUntilClosed) {
  engine::ScratchDir dir;
  const std::vector<Page> pages = {
      Bilevel(203, 150, 0, 1),   Bilevel(97, 61, 1, 2), Grey(160, 120, 1), Grey(133, 77, 0),
      Colour(160, 120, 2),       Colour(91, 70, 120),   JpegStream(1, 6),  JpegStream(3, 7),
  };
  const std::string path = dir.Path("batch.pdf");
  Name(path);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i].what);
    ASSERT_EQ(RunPage(pages[i], 13 + 211 * i), 0);
    // The open file keeps its name; nothing is under it until the close.
    Name(dir.Path("other.pdf"));
    EXPECT_TRUE(dir.List().size() <= 1u);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  ASSERT_EQ(Close(), 0);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"batch.pdf"});
  engine::ExpectWholePdf(path, static_cast<int>(pages.size()));
  for (std::size_t i = 0; i < pages.size(); ++i) ExpectPageShows(path, static_cast<int>(i) + 1, pages[i], dir);

  // After the close the next page opens a new file under the name then set.
  ASSERT_EQ(RunPage(Grey(64, 40, 1)), 0);
  ASSERT_EQ(Close(), 0);
  engine::ExpectWholePdf(dir.Path("other.pdf"), 1);
}

// The bilevel picture of a file's only page, as pdfimages extracts it
// (1 black).
engine::Pnm ExtractBilevel(const std::string& pdf, const engine::ScratchDir& dir) {
  if (vd::test::RunTool({"pdfimages", pdf, dir.Path("img")}).exit_code != 0) return {};
  auto image = engine::ReadPnm(dir.Path("img-000.pbm"));
  std::filesystem::remove(dir.Path("img-000.pbm"));
  return image;
}

// Long-paper scans are kept whole: the page length is not cut at 16 bits.
// A page end that claims more lines than arrived gets white lines, never
// bytes from past the page.
TEST_F(ZelFPackPdfTest, EveryLineOfThePageLengthIsKept) {
  engine::ScratchDir dir;
  struct Case {
    const char* what;
    Page page;
    int end_length;
  } cases[] = {
      {"70,000 lines", Bilevel(64, 70'000, 0, 9), -2},
      {"length beyond the lines received", Bilevel(64, 10, 0, 4), 25},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Path("long.pdf");
    Name(path);
    c.page.end_length = c.end_length;
    ASSERT_EQ(RunPage(c.page, 4096), 0);
    ASSERT_EQ(Close(), 0);
    engine::ExpectWholePdf(path, 1);
    const auto image = ExtractBilevel(path, dir);
    const auto length = static_cast<std::uint32_t>(c.end_length == -2 ? c.page.length : c.end_length);
    ASSERT_EQ(image.width, 64u);
    ASSERT_EQ(image.height, length);
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < length; ++y) {
      for (std::uint32_t x = 0; x < 64; ++x) {
        const int want = y < static_cast<std::uint32_t>(c.page.length) ? (c.page.shown[y * 8 + x / 8] >> (7 - x % 8)) & 1 : 0;
        wrong += image.samples[y * 64 + x] != want;
      }
    }
    EXPECT_EQ(wrong, 0u);
    std::filesystem::remove(path);
  }
}

// The page status is the engine's own result: a refused page leaves the
// pages before and after it in the file.
TEST_F(ZelFPackPdfTest, ARefusedPageIsReportedAndTheFileGoesOn) {
  engine::ScratchDir dir;
  const std::string path = dir.Path("mixed.pdf");
  Name(path);
  const Page first = Grey(80, 50, 1);
  ASSERT_EQ(RunPage(first), 0);
  Page damaged = JpegStream(1, 6);
  damaged.data.resize(damaged.data.size() / 3);  // the stream breaks off
  EXPECT_EQ(RunPage(damaged), pageengine::kEngineBadArgument);
  Page not_jpeg = damaged;
  not_jpeg.data = testing::NoiseBytes(500, 4);
  EXPECT_EQ(RunPage(not_jpeg), pageengine::kEngineBadArgument);
  const Page last = Bilevel(120, 40, 0, 3);
  ASSERT_EQ(RunPage(last), 0);
  ASSERT_EQ(Close(), 0);
  engine::ExpectWholePdf(path, 2);
  ExpectPageShows(path, 1, first, dir);
  ExpectPageShows(path, 2, last, dir);
}

// A failed PDF write is reported in the status tag, never leaves a partial
// file, and never touches the file that was under the name.
TEST_F(ZelFPackPdfTest, FailedWritesAreReportedAndLeaveNoFile) {
  engine::ScratchDir dir;
  const std::string old_path = dir.Path("old.pdf");
  vd::test::WriteFile(old_path, "old");
  const auto unchanged = [&] {
    EXPECT_EQ(testing::ReadBytes(old_path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"old.pdf"});
  };
  struct Case {
    const char* what;
    std::string name;
    Page page;
    intptr_t page_status, close_status;
  } cases[] = {
      // The engine cannot open the file: the page cannot be written, as for
      // a TIFF file, and the close finds no file open.
      {"folder missing", dir.Path("none/x.pdf"), Grey(64, 10, 1), -4510, -4510},
      {"name is a folder", dir.Path(""), Grey(64, 10, 1), -4510, -4510},
      // No page reached the file, so no file is made.
      {"page with no data", old_path, Page{"empty", 64, 10, 1, 8, 1, 1, {}, {}}, -4500,
       pageengine::kEngineBadArgument},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Name(c.name);
    EXPECT_EQ(RunPage(c.page), c.page_status);
    EXPECT_EQ(Close(), c.close_status);
    unchanged();
  }

  // The disk fills up while a page is written, or while the file is
  // completed: learnt first by writing the same page without a limit.
  const Page page = Colour(300, 200, 2);
  const auto whole = OnePageFileSize(page, dir);
  ASSERT_GT(whole, 0u);
  Name(old_path);
  struct Full {
    const char* what;
    std::uint64_t limit;
  } fulls[] = {{"during the page", 2'000}, {"while completing the file", whole - 1}};
  for (const auto& f : fulls) {
    SCOPED_TRACE(f.what);
    const int rc = testing::RunWithFileSizeLimit(f.limit, [&] {
      RunPage(page);
      // The close fails as a message too, not only in the status tag.
      return Send(PIXMSG_DRVCLOSE) < 0 ? static_cast<int>(Status()) : 999;
    });
    EXPECT_EQ(rc, pageengine::kEngineWriteFailed);
    unchanged();
  }

  // The writer is not stuck after any of these.
  ASSERT_EQ(RunPage(page), 0);
  ASSERT_EQ(Close(), 0);
  engine::ExpectWholePdf(old_path, 1);
}

// A disk that fills up in the middle of a batch: the pages reported saved
// before it stay in the file, which closes whole; the page that does not
// fit and every page after it report the failure.
TEST_F(ZelFPackPdfTest, AFullDiskKeepsThePagesReportedSaved) {
  engine::ScratchDir dir;
  const std::string path = dir.Path("batch.pdf");
  const Page page = Colour(300, 200, 2);
  const auto one_page = OnePageFileSize(page, dir);
  ASSERT_GT(one_page, 0u);
  Name(path);
  constexpr int kPages = 10;
  // Room for about three and a half pages.
  const int saved = testing::RunWithFileSizeLimit(one_page * 7 / 2, [&] {
    int reported = 0;
    for (int i = 0; i < kPages; ++i) {
      const intptr_t status = RunPage(page);
      if (status == 0 && reported != i) return 100;  // a page saved after a refused one
      if (status == 0) ++reported;
      if (status != 0 && status != pageengine::kEngineWriteFailed) return 101;
    }
    return Send(PIXMSG_DRVCLOSE) < 0 ? 102 : reported;
  });
  ASSERT_GE(saved, 2);
  ASSERT_LT(saved, kPages);
  engine::ExpectWholePdf(path, saved);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"batch.pdf"});
  for (int i = 1; i <= saved; ++i) ExpectPageShows(path, i, page, dir);
}

// Mode parameter 2 names the text layer's language when the file is opened;
// two codes travel through the engine's extended mode call. A recording OCR
// stands in for Tesseract and reports one word, which pdftotext must find.
TEST_F(ZelFPackPdfTest, ModeParameterTwoChoosesTheTextLayerLanguage) {
  engine::ScratchDir dir;
  std::vector<std::string> asked;
  // The recording OCR goes into this filter object's own engine file; it
  // is called only while the pages below are written.
  auto* object = static_cast<CZelFPack*>(FakeKit::Current().user);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(object->Writer(), nullptr);
  object->Writer()->PdfSession().SetOcr([&](std::span<const std::uint8_t>, std::uint32_t width, std::uint32_t length, std::uint32_t,
                           std::string_view languages) {
    asked.emplace_back(languages);
    pageengine::OcrResult result;
    result.ran = true;
    result.words.push_back({"Zelpackword", 2, 2, static_cast<int>(width) - 2, static_cast<int>(length) / 2});
    return result;
  });
  struct Case {
    intptr_t mode2;
    const char* languages;  // empty: no text layer
  } cases[] = {
      {2, "eng"}, {16, "deu"}, {260, "chi_tra"}, {11, "por"}, {0, ""}, {static_cast<std::int32_t>(0x80000002u), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode2);
    asked.clear();
    const std::string path = dir.Path("ocr.pdf");
    Name(path);
    Host(TAG_ZELFPACK_MODEPARAM2, c.mode2);
    ASSERT_EQ(RunPage(Grey(120, 60, 1)), 0);
    ASSERT_EQ(Close(), 0);
    engine::ExpectWholePdf(path, 1);
    const auto text = vd::test::RunTool({"pdftotext", path, "-"});
    if (c.languages[0] == '\0') {
      EXPECT_TRUE(asked.empty());
      EXPECT_EQ(text.out.find("Zelpackword"), std::string::npos);
    } else {
      EXPECT_EQ(asked, std::vector<std::string>{c.languages});
      EXPECT_NE(text.out.find("Zelpackword"), std::string::npos) << text.out;
    }
    std::filesystem::remove(path);
  }
}

// A process that ends with a PDF still open completes it as the module is
// unloaded.
TEST_F(ZelFPackPdfTest, AFileLeftOpenAtProcessEndIsCompleted) {
  engine::ScratchDir dir;
  const std::string path = dir.Path("left-open.pdf");
  Name(path);
  const Page page = Bilevel(100, 30, 0, 5);
  const pid_t child = ::fork();
  if (child == 0) std::exit(RunPage(page) == 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  engine::ExpectWholePdf(path, 1);
  ExpectPageShows(path, 1, page, dir);
}

}  // namespace
}  // namespace vd::zelfpack

namespace vd::zelfpack {
namespace {

// One ZelFPack page writer driven as the filter drives it, text layer off.
struct PdfWriter {
  CZelFilePack writer;
  CZelFilePack::Handle handle = 0;

  bool Open(const std::string& path) {
    writer.SetTag(0, kSlotModeParam1, 1, 2);
    writer.SetTag(0, kSlotModeParam2, 1, static_cast<std::int32_t>(0x80000002u));
    handle = writer.Open(path, "wb", kFileTypePdf, 1);
    return handle != 0;
  }
  int Add(const Page& p) {
    if (writer.StartPage(handle) != 0) return -1;
    writer.SetTag(handle, kSlotImageType, 1, p.samples * p.bits);
    writer.SetTag(handle, kSlotWidth, 1, p.width);
    writer.SetTag(handle, kSlotLength, 1, p.length);
    writer.SetTag(handle, kSlotResolution, 1, kDpi);
    writer.SetTag(handle, kSlotPhotometric, 1, p.photometric);
    writer.SetTag(handle, kSlotDataCompression, 1, p.compression);
    const int rc = p.compression == 6 ? writer.WriteStreamBytes(handle, p.data.data(), p.data.size())
                                      : writer.WriteScanLine(handle, p.data.data(), static_cast<std::uint32_t>(p.length));
    if (rc != 0) return rc;
    const int status = writer.EndPage(handle);
    writer.FreePageBuffer();
    return status;
  }
  int Close() { return writer.Close(handle); }
};

// A multi-stream scan keeps several writers alive in one process: each
// writes its own PDF, pages interleaved, and a file completes only with its
// own writer's close.
TEST(ZelFPackPdfWriters, TwoWritersWriteTwoFilesAtOnce) {
  engine::ScratchDir dir;
  const std::string a_path = dir.Path("a.pdf"), b_path = dir.Path("b.pdf");
  const std::vector<Page> a_pages = {Bilevel(203, 150, 0, 1), Grey(160, 120, 1), Bilevel(97, 61, 1, 2)};
  const std::vector<Page> b_pages = {Colour(160, 120, 2), Bilevel(120, 80, 0, 3), JpegStream(1, 6)};
  PdfWriter a, b;
  ASSERT_TRUE(a.Open(a_path));
  ASSERT_TRUE(b.Open(b_path)) << "a second writer opens while the first holds its file";
  for (std::size_t i = 0; i < a_pages.size(); ++i) {
    ASSERT_EQ(a.Add(a_pages[i]), 0) << i;
    ASSERT_EQ(b.Add(b_pages[i]), 0) << i;
  }
  EXPECT_TRUE(dir.List().size() <= 2u);
  ASSERT_EQ(b.Close(), 0);
  EXPECT_FALSE(std::filesystem::exists(a_path)) << "closing one writer leaves the other's file open";
  ASSERT_EQ(a.Add(Grey(64, 40, 0)), 0);
  ASSERT_EQ(a.Close(), 0);
  engine::ExpectWholePdf(a_path, 4);
  engine::ExpectWholePdf(b_path, 3);
  for (std::size_t i = 0; i < a_pages.size(); ++i) {
    ExpectPageShows(a_path, static_cast<int>(i) + 1, a_pages[i], dir);
    ExpectPageShows(b_path, static_cast<int>(i) + 1, b_pages[i], dir);
  }
}

// A writer whose file is lost (its disk fills up) reports it, closes
// nothing of another writer's, and can start a new file; the other writer's
// file goes on whole.
TEST(ZelFPackPdfWriters, ALostFileNeverTouchesAnotherWritersFile) {
  engine::ScratchDir dir;
  const std::string a_path = dir.Path("a.pdf"), a2_path = dir.Path("a2.pdf"), b_path = dir.Path("b.pdf");
  const Page b1 = Bilevel(100, 30, 0, 5), b2 = Grey(90, 40, 1), a2 = Bilevel(80, 20, 1, 6);
  Page big{"noise", 1600, 1600, 1, 1, 0, 1, testing::NoiseBytes(200 * 1600, 7), {}};
  // Each step's number tells which one went wrong.
  const int rc = testing::RunWithFileSizeLimit(60'000, [&] {
    PdfWriter a, b;
    if (!a.Open(a_path)) return 1;
    if (!b.Open(b_path)) return 2;
    if (b.Add(b1) != 0) return 3;
    if (a.Add(big) == 0) return 4;
    if (a.Close() == 0) return 5;
    if (b.Add(b2) != 0) return 6;
    if (!a.Open(a2_path)) return 7;
    if (a.Add(a2) != 0) return 8;
    if (b.Close() != 0) return 9;
    if (a.Close() != 0) return 10;
    return 0;
  });
  ASSERT_EQ(rc, 0);
  auto names = dir.List();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a2.pdf", "b.pdf"})) << "the lost file leaves nothing behind";
  engine::ExpectWholePdf(b_path, 2);
  ExpectPageShows(b_path, 1, b1, dir);
  ExpectPageShows(b_path, 2, b2, dir);
  engine::ExpectWholePdf(a2_path, 1);
  ExpectPageShows(a2_path, 1, a2, dir);
}

}  // namespace
}  // namespace vd::zelfpack

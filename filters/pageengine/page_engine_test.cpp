// The engine's files checked by independent readers: qpdf for structure,
// pdftoppm for the pixels, pdfinfo and pdfimages for what the file says.
#include "filters/pageengine/page_engine.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filters/pageengine/engine_test_support.h"
#include "filters/pageengine/page_images.h"
#include "filters/pageengine/qefc.h"
#include "filters/zelfpack/jpeg_layout.h"
#include "testing/file_size_limit.h"
#include "testing/killed_child.h"
#include "testing/small_disk.h"
#include "testing/tool_run.h"

namespace vd::pageengine {
namespace {

using testing::ScratchDir;

QefcPageRecord Record(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t length,
                      int dpi, int kind) {
  return {pixels.data(), static_cast<std::int32_t>(LineBytesFor(kind, width)), static_cast<std::int32_t>(width),
          static_cast<std::int32_t>(length), dpi, kind, pixels.size()};
}

bool QpdfAccepts(const std::string& pdf) {
  const auto r = vd::test::RunTool({"qpdf", "--check", pdf});
  return r.exit_code == 0 && r.out.find("No syntax or stream encoding errors") != std::string::npos;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A PDF engine with the OCR switched off (the text layer has its own tests).
struct NoOcrEngine : PageEngine {
  NoOcrEngine() { SetMode(2, static_cast<std::int32_t>(kNoTextLayer)); }
  static constexpr std::uint32_t kNoTextLayer = 0x80000002u;
};

TEST(PageEngine, BilevelPagesRenderToTheScannedPixels) {
  struct Case {
    std::uint32_t width, length;
    int dpi;
  };
  // Widths on and off byte boundaries; resolutions that give whole points.
  for (const Case c : {Case{1000, 700, 200}, Case{1001, 333, 72}, Case{2400, 300, 300}}) {
    SCOPED_TRACE(c.width);
    ScratchDir dir;
    const std::string pdf = dir.Path("bilevel.pdf");
    const auto pixels = testing::BilevelPage(c.width, c.length, c.width);
    NoOcrEngine engine;
    ASSERT_EQ(engine.Open(pdf), 0);
    ASSERT_EQ(engine.AddPage(Record(pixels, c.width, c.length, c.dpi, 1)), 0);
    ASSERT_EQ(engine.Close(), 0);
    EXPECT_TRUE(QpdfAccepts(pdf));
    const auto shown = testing::RenderBilevelExact(pdf, 1, c.dpi, c.width, c.length, dir);
    ASSERT_EQ(shown.width, c.width);
    ASSERT_EQ(shown.height, c.length);
    std::size_t wrong = 0;
    const std::size_t row = (c.width + 7) / 8;
    for (std::uint32_t y = 0; y < c.length; ++y) {
      for (std::uint32_t x = 0; x < c.width; ++x) {
        const int expected = (pixels[y * row + x / 8] >> (7 - x % 8)) & 1;
        if (shown.samples[static_cast<std::size_t>(y) * c.width + x] != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(PageEngine, GreyAndColourPagesRenderWithinJpegTolerance) {
  ScratchDir dir;
  const std::string pdf = dir.Path("tones.pdf");
  const std::uint32_t w = 600, h = 400;
  const auto grey = testing::GreyPage(w, h);
  const auto colour = testing::ColourPage(w, h);
  NoOcrEngine engine;  // mode 2: full resolution
  ASSERT_EQ(engine.Open(pdf), 0);
  ASSERT_EQ(engine.AddPage(Record(grey, w, h, 150, 2)), 0);
  ASSERT_EQ(engine.AddPage(Record(colour, w, h, 150, 3)), 0);
  ASSERT_EQ(engine.Close(), 0);
  EXPECT_TRUE(QpdfAccepts(pdf));

  const auto shown_grey = testing::RenderPage(pdf, 1, 150, "-gray", dir);
  EXPECT_LT(testing::MeanDifference(shown_grey.samples, grey), 3.0);
  auto shown_rgb = testing::RenderPage(pdf, 2, 150, "", dir);
  ASSERT_EQ(shown_rgb.samples.size(), colour.size());
  // The renderer gives red-green-blue; the page was blue-green-red.
  for (std::size_t p = 0; p < shown_rgb.samples.size(); p += 3) std::swap(shown_rgb.samples[p], shown_rgb.samples[p + 2]);
  EXPECT_LT(testing::MeanDifference(shown_rgb.samples, colour), 4.0);
}

TEST(PageEngine, JpegStreamsAreKeptByteForByte) {
  ScratchDir dir;
  const std::string pdf = dir.Path("stream.pdf");
  const auto colour = testing::ColourPage(320, 240);
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(EncodePageJpeg({colour, 320, 240, 960, 3}, 96, 80, jpeg));
  NoOcrEngine engine;
  ASSERT_EQ(engine.Open(pdf), 0);
  ASSERT_EQ(engine.AddJpegStream(jpeg), 0);
  ASSERT_EQ(engine.Close(), 0);
  EXPECT_TRUE(QpdfAccepts(pdf));
  const std::string bytes = ReadAll(pdf);
  EXPECT_NE(bytes.find(std::string(jpeg.begin(), jpeg.end())), std::string::npos);
  // Its density sets the page size: 320 x 240 pixels at 96 dpi.
  EXPECT_NE(vd::test::RunTool({"pdfinfo", pdf}).out.find("240 x 180 pts"), std::string::npos);
}

TEST(PageEngine, CompressionModesChooseQualityAndResolution) {
  const std::uint32_t w = 900, h = 600;  // 3 x 2 inches at 300 dpi
  const auto colour = testing::ColourPage(w, h);
  struct Case {
    std::int32_t mode1;
    const char* image_width;  // as pdfimages lists it
  };
  std::uint64_t high_size = 0;
  for (const Case c : {Case{2, " 900 "}, Case{0, " 600 "}, Case{3, " 450 "}}) {
    SCOPED_TRACE(c.mode1);
    ScratchDir dir;
    const std::string pdf = dir.Path("mode.pdf");
    PageEngine engine;
    engine.SetMode(c.mode1, static_cast<std::int32_t>(0x80000002u));
    ASSERT_EQ(engine.Open(pdf), 0);
    ASSERT_EQ(engine.AddPage(Record(colour, w, h, 300, 3)), 0);
    ASSERT_EQ(engine.Close(), 0);
    EXPECT_TRUE(QpdfAccepts(pdf));
    const std::string list = vd::test::RunTool({"pdfimages", "-list", pdf}).out;
    EXPECT_NE(list.find(c.image_width), std::string::npos) << list;
    // The page keeps the scan's size whatever its picture's resolution.
    EXPECT_NE(vd::test::RunTool({"pdfinfo", pdf}).out.find("216 x 144 pts"), std::string::npos);
    if (c.mode1 == 2) high_size = engine.FileSize();
    if (c.mode1 == 3) {
      EXPECT_LT(engine.FileSize(), high_size);
    }
  }
}

TEST(PageEngine, PagesLongerThanSixteenBitsStayWhole) {
  ScratchDir dir;
  const std::string pdf = dir.Path("long.pdf");
  const std::uint32_t w = 64, h = 70'000;
  const auto pixels = testing::BilevelPage(w, h, 3);
  NoOcrEngine engine;
  ASSERT_EQ(engine.Open(pdf), 0);
  ASSERT_EQ(engine.AddPage(Record(pixels, w, h, 200, 1)), 0);
  ASSERT_EQ(engine.Close(), 0);
  EXPECT_TRUE(QpdfAccepts(pdf));
  const std::string list = vd::test::RunTool({"pdfimages", "-list", pdf}).out;
  EXPECT_NE(list.find(" 64 70000 "), std::string::npos) << list;
}

TEST(PageEngine, EditGateAcceptsTheEngineAndRefusesOtherProducers) {
  ScratchDir dir;
  const auto pixels = testing::BilevelPage(200, 100, 1);
  struct Case {
    const char* creator;
    const char* producer;
    bool passes;
  };
  for (const Case c : {Case{nullptr, nullptr, true}, Case{"", "", true}, Case{"DIRURO Vorta3", nullptr, true},
                       Case{"Other scanner", "Other engine", false}}) {
    SCOPED_TRACE(c.creator ? c.creator : "(none)");
    const std::string pdf = dir.Path("gate.pdf");
    NoOcrEngine engine;
    ASSERT_EQ(engine.Open(pdf), 0);
    engine.SetCreator(c.creator, c.producer);
    ASSERT_EQ(engine.AddPage(Record(pixels, 200, 100, 100, 1)), 0);
    ASSERT_EQ(engine.Close(), 0);
    EXPECT_EQ(testing::PassesEditGate(testing::ReadMeta(pdf)), c.passes);
  }
  // A file another program made (ghostscript) is refused.
  const std::string other = dir.Path("other.pdf");
  ASSERT_EQ(vd::test::RunTool({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-o", other, "-c",
                              "showpage"}).exit_code, 0);
  const auto meta = testing::ReadMeta(other);
  EXPECT_FALSE(meta.producer.empty());
  EXPECT_FALSE(testing::PassesEditGate(meta));
}

TEST(PageEngine, RefusedPagesLeaveTheFileWhole) {
  ScratchDir dir;
  const std::string pdf = dir.Path("refused.pdf");
  const auto good = testing::BilevelPage(200, 100, 9);
  const std::vector<std::uint8_t> junk = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
  auto truncated_jpeg = std::vector<std::uint8_t>();
  {
    const auto grey = testing::GreyPage(64, 64);
    ASSERT_TRUE(EncodePageJpeg({grey, 64, 64, 64, 2}, 72, 75, truncated_jpeg));
    truncated_jpeg.resize(100);  // cut inside its tables
  }
  NoOcrEngine engine;
  ASSERT_EQ(engine.Open(pdf), 0);
  ASSERT_EQ(engine.AddPage(Record(good, 200, 100, 100, 1)), 0);
  struct Bad {
    const char* what;
    QefcPageRecord record;
  };
  QefcPageRecord base = Record(good, 200, 100, 100, 1);
  const auto with = [&](auto change) {
    QefcPageRecord r = base;
    change(r);
    return r;
  };
  const Bad bad[] = {
      {"no buffer", with([](auto& r) { r.buffer = nullptr; })},
      {"zero width", with([](auto& r) { r.width = 0; })},
      {"zero length", with([](auto& r) { r.length = 0; })},
      {"negative length", with([](auto& r) { r.length = -5; })},
      {"lines shorter than the width", with([](auto& r) { r.bytes_per_line = 10; })},
      {"more lines than the buffer holds", with([](auto& r) { r.length = 101; })},
      {"unknown kind", with([](auto& r) { r.kind = 7; })},
      {"width beyond the limit", with([](auto& r) { r.width = 2'000'000; })},
  };
  for (const auto& b : bad) EXPECT_LT(engine.AddPage(b.record), 0) << b.what;
  EXPECT_LT(engine.AddJpegStream({}), 0);
  EXPECT_LT(engine.AddJpegStream(junk), 0);
  EXPECT_LT(engine.AddJpegStream(truncated_jpeg), 0);
  ASSERT_EQ(engine.Close(), 0);
  EXPECT_TRUE(QpdfAccepts(pdf));
  EXPECT_EQ(testing::ReadMeta(pdf).pages, 1);
}

TEST(PageEngine, NothingTakesTheTargetNameUntilClosedWhole) {
  ScratchDir dir;
  const std::string pdf = dir.Path("kept.pdf");
  { std::ofstream(pdf) << "earlier file"; }
  const auto pixels = testing::BilevelPage(100, 50, 4);
  {
    NoOcrEngine engine;
    ASSERT_EQ(engine.Open(pdf), 0);
    ASSERT_EQ(engine.AddPage(Record(pixels, 100, 50, 100, 1)), 0);
    EXPECT_EQ(ReadAll(pdf), "earlier file");  // pages go to a staging file
  }  // dropped without closing: nothing replaces it, nothing is left over
  EXPECT_EQ(ReadAll(pdf), "earlier file");
  EXPECT_EQ(dir.List().size(), 1u);

  NoOcrEngine empty;
  ASSERT_EQ(empty.Open(pdf), 0);
  EXPECT_LT(empty.Close(), 0);  // a PDF without pages is not made
  EXPECT_EQ(ReadAll(pdf), "earlier file");
  EXPECT_EQ(dir.List().size(), 1u);

  NoOcrEngine nowhere;
  EXPECT_LT(nowhere.Open(dir.Path("missing/folder/x.pdf")), 0);
  EXPECT_LT(nowhere.AddPage(Record(pixels, 100, 50, 100, 1)), 0);
  EXPECT_LT(nowhere.Close(), 0);
}

// Writes a page of noise (hard to compress) and closes: the engine's
// results, one per step, as a child process's exit code.
int WriteNoisePage(const std::string& pdf) {
  std::vector<std::uint8_t> noise(2000 * 2000 / 8);
  std::uint32_t s = 1;
  for (auto& b : noise) b = static_cast<std::uint8_t>((s = s * 1103515245u + 12345u) >> 24);
  NoOcrEngine engine;
  if (engine.Open(pdf) != 0) return 1;
  if (engine.AddPage(Record(noise, 2000, 2000, 200, 1)) != 0) return 2;
  if (engine.Close() != 0) return 3;
  return 0;
}

TEST(PageEngine, AFullDiskFailsTheFileAndKeepsTheOldOne) {
  ScratchDir dir;
  const std::string pdf = dir.Path("full.pdf");
  { std::ofstream(pdf) << "earlier file"; }
  // Room for the header only, for some of the page, and for all of it.
  EXPECT_EQ(vd::test::RunWithFileSizeLimit(40, [&] { return WriteNoisePage(pdf); }), 2);
  EXPECT_EQ(vd::test::RunWithFileSizeLimit(100'000, [&] { return WriteNoisePage(pdf); }), 2);
  EXPECT_EQ(ReadAll(pdf), "earlier file");
  EXPECT_EQ(dir.List().size(), 1u);  // no partial file left beside it
  EXPECT_EQ(vd::test::RunWithFileSizeLimit(100'000'000, [&] { return WriteNoisePage(pdf); }), 0);
  EXPECT_TRUE(QpdfAccepts(pdf));
}

// Used directly, with SIGXFSZ at its default, the engine fails a page past
// a file-size limit instead of the limit's signal ending the caller, and
// leaves nothing beside the file.
TEST(PageEngine, AFileSizeLimitFailsThePageWithoutEndingTheCaller) {
  ScratchDir dir;
  const std::string pdf = dir.Path("limited.pdf");
  const vd::test::ChildEnd end = vd::test::RunInChild([&] {
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 100'000;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    return WriteNoisePage(pdf);
  });
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exit_code, 2);
  EXPECT_TRUE(dir.List().empty());
}

// The disk fills up between pages (another program takes the room): a page
// whose bytes cannot reach the disk is refused, and every page reported
// added is in the closed file, which is whole.
TEST(PageEngine, PagesReportedAddedStayWhenTheDiskFillsBetweenThem) {
  ScratchDir dir;
  const std::filesystem::path disk = dir.Path("disk");
  const int result = vd::test::RunOnSmallDisk(disk, 256 * 1024, [&] {
    const std::string pdf = (disk / "pages.pdf").string();
    const std::vector<std::uint8_t> white(LineBytesFor(1, 100) * 50, 0);
    NoOcrEngine engine;
    if (engine.Open(pdf) != 0) return 1;
    int added = 0;
    for (; added < 20; ++added) {
      if (added == 2) {
        std::ofstream fill(disk / "fill", std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())).flush()) {
        }
      }
      if (engine.AddPage(Record(white, 100, 50, 100, 1)) != 0) break;
    }
    if (added < 2 || added == 20) return 100 + added;
    if (engine.Close() != 0) return 3;
    std::filesystem::remove(disk / "fill");
    if (!QpdfAccepts(pdf)) return 4;
    return testing::ReadMeta(pdf).pages == added ? 0 : 5;
  });
  if (result == vd::test::kNoSmallDisk) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(result, 0);
}

TEST(PageEngine, DamagedJpegStreamsNeverHarmTheFile) {
  const auto grey = testing::GreyPage(96, 64);
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(EncodePageJpeg({grey, 96, 64, 96, 2}, 150, 75, jpeg));
  // With the text layer on a stream is decoded for the OCR; with it off it
  // is only checked, a line at a time. Either way a damaged one is refused.
  for (const std::uint32_t mode2 : {2u, 0x80000002u}) {
    SCOPED_TRACE(mode2);
    ScratchDir dir;
    const std::string pdf = dir.Path("mutated.pdf");
    PageEngine engine;
    engine.SetMode(2, static_cast<std::int32_t>(mode2));
    int ocr_calls = 0;
    engine.SetOcr([&](std::span<const std::uint8_t>, std::uint32_t, std::uint32_t, std::uint32_t, std::string_view) {
      ++ocr_calls;
      return OcrResult{true, {}};
    });
    ASSERT_EQ(engine.Open(pdf), 0);
    int accepted = 0;
    // Cut at every seventh length, and every third byte flipped in turn.
    for (std::size_t n = 1; n < jpeg.size(); n += 7) {
      const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(n));
      if (engine.AddJpegStream(cut) == 0) ++accepted;
    }
    EXPECT_EQ(accepted, 0) << "a stream cut short is refused";
    for (std::size_t i = 0; i < jpeg.size(); i += 3) {
      auto flipped = jpeg;
      flipped[i] ^= 0xA5;
      if (engine.AddJpegStream(flipped) == 0) ++accepted;
    }
    // A frame that claims 60,000 x 60,000 pixels over the data of a small
    // picture: refused at the first missing line, nothing of its size held.
    auto huge = jpeg;
    zelfpack::JpegLayout layout;
    ASSERT_TRUE(zelfpack::ParseJpegLayout(jpeg, layout));
    for (std::size_t i = 0; i + 9 < huge.size(); ++i) {
      if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
        huge[i + 5] = huge[i + 7] = 0xEA;
        huge[i + 6] = huge[i + 8] = 0x60;
        break;
      }
    }
    zelfpack::JpegLayout huge_layout;
    ASSERT_TRUE(zelfpack::ParseJpegLayout(huge, huge_layout));
    ASSERT_EQ(huge_layout.width, 60'000u);
    EXPECT_LT(engine.AddJpegStream(huge), 0);
    ASSERT_EQ(engine.AddJpegStream(jpeg), 0);
    ASSERT_EQ(engine.Close(), 0);
    EXPECT_TRUE(QpdfAccepts(pdf)) << vd::test::RunTool({"qpdf", "--check", pdf}).out;
    EXPECT_EQ(testing::ReadMeta(pdf).pages, accepted + 1);
    EXPECT_EQ(ocr_calls, mode2 == 2 ? accepted + 1 : 0);
  }
}

TEST(PageEngine, CallSurfaceInItsOrder) {
  ScratchDir dir;
  const std::string pdf = dir.Path("calls.pdf");
  const auto bilevel = testing::BilevelPage(300, 200, 5);
  const auto grey = testing::GreyPage(300, 200);
  EXPECT_EQ(QEFC_version(), 1);
  EXPECT_EQ(QEFC_modeset(2, static_cast<std::int32_t>(0x80000002u)), 0);
  ASSERT_EQ(QEFC_open(pdf.c_str()), 0);
  EXPECT_LT(QEFC_open(pdf.c_str()), 0);  // one file at a time
  const QefcSubMode150 sub{1, 16, 497, 0, 0};
  EXPECT_EQ(QEFC_submodeset(150, &sub), 0);
  EXPECT_EQ(QEFC_PDFcreator(nullptr, nullptr), 0);
  std::uint32_t size0 = 0, size1 = 0, size2 = 0;
  ASSERT_EQ(QEFC_getFileSize(&size0), 0);
  const auto r1 = Record(bilevel, 300, 200, 100, 1);
  ASSERT_EQ(QEFC_make(&r1, 0), 0);
  ASSERT_EQ(QEFC_getFileSize(&size1), 0);
  const auto r2 = Record(grey, 300, 200, 100, 2);
  ASSERT_EQ(QEFC_make(&r2, 0), 0);
  ASSERT_EQ(QEFC_getFileSize(&size2), 0);
  EXPECT_LT(size0, size1);
  EXPECT_LT(size1, size2);
  EXPECT_LT(QEFC_make(nullptr, 0), 0);
  EXPECT_LT(QEFC_addJPEGstream(nullptr, 10), 0);
  EXPECT_LT(QEFC_addimage(nullptr, 0), 0);
  ASSERT_EQ(QEFC_close(), 0);
  EXPECT_LT(QEFC_close(), 0);
  EXPECT_TRUE(QpdfAccepts(pdf));
  EXPECT_EQ(testing::ReadMeta(pdf).pages, 2);
}

// Each session holds a file of its own: the C surface's session and two
// more write three files at once, and no close reaches another's file.
TEST(PageEngine, EverySessionHoldsItsOwnFile) {
  ScratchDir dir;
  const auto bilevel = testing::BilevelPage(120, 80, 3);
  const auto record = Record(bilevel, 120, 80, 100, 1);
  const std::int32_t no_text = static_cast<std::int32_t>(NoOcrEngine::kNoTextLayer);
  QefcSession one, two;
  ASSERT_EQ(QEFC_modeset(2, no_text), 0);
  ASSERT_EQ(one.ModeSet(2, no_text), 0);
  ASSERT_EQ(two.ModeSet(2, no_text), 0);
  ASSERT_EQ(QEFC_open(dir.Path("c.pdf").c_str()), 0);
  ASSERT_EQ(one.Open(dir.Path("one.pdf").c_str()), 0);
  ASSERT_EQ(two.Open(dir.Path("two.pdf").c_str()), 0);
  EXPECT_LT(one.Open(dir.Path("again.pdf").c_str()), 0) << "one file at a time in a session";
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(QEFC_make(&record, 0), 0);
    if (page < 1) {
      ASSERT_EQ(one.Make(&record), 0);
    }
    if (page < 2) {
      ASSERT_EQ(two.Make(&record), 0);
    }
  }
  ASSERT_EQ(two.Close(), 0);
  EXPECT_LT(two.Close(), 0) << "a second close finds no file, and closes no other";
  EXPECT_TRUE(one.IsOpen());
  ASSERT_EQ(one.Close(), 0);
  ASSERT_EQ(QEFC_close(), 0);
  for (const auto& [name, pages] : {std::pair{"c.pdf", 3}, {"one.pdf", 1}, {"two.pdf", 2}}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(QpdfAccepts(dir.Path(name)));
    EXPECT_EQ(testing::ReadMeta(dir.Path(name)).pages, pages);
  }

  // A session that goes with its file still open leaves no file behind.
  {
    QefcSession gone;
    ASSERT_EQ(gone.Open(dir.Path("gone.pdf").c_str()), 0);
    ASSERT_EQ(gone.Make(&record), 0);
  }
  EXPECT_EQ(dir.List().size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("gone.pdf")));
}

}  // namespace
}  // namespace vd::pageengine

namespace vd::pageengine {
namespace {

// The stream whole, cut short every `cut_step` bytes and with one bit
// changed every `flip_step` bytes: checking it without its pixels must
// refuse exactly what a full decode refuses (and give the same size), and
// some of the damaged streams must be refused.
void ExpectCheckRefusesWhatDecodingRefuses(const std::vector<std::uint8_t>& jpeg, std::size_t cut_step,
                                           std::size_t flip_step) {
  std::vector<std::vector<std::uint8_t>> streams = {jpeg};
  for (std::size_t n = 1; n < jpeg.size(); n += cut_step) streams.emplace_back(jpeg.begin(), jpeg.begin() + n);
  for (std::size_t i = 0; i < jpeg.size(); i += flip_step) {
    streams.push_back(jpeg);
    streams.back()[i] ^= static_cast<std::uint8_t>(1u << (i % 8));
  }
  int refused = 0;
  for (const auto& s : streams) {
    std::vector<std::uint8_t> pixels;
    std::uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const bool decoded = DecodeJpegGrey(s, &pixels, w1, h1);
    const bool checked = DecodeJpegGrey(s, nullptr, w2, h2);
    ASSERT_EQ(checked, decoded) << "stream " << (&s - streams.data());
    if (decoded) {
      EXPECT_EQ(w2, w1);
      EXPECT_EQ(h2, h1);
    }
    refused += decoded ? 0 : 1;
  }
  EXPECT_GT(refused, 0);
}

// Grey and colour streams of the suite's own encoder, every byte changed.
TEST(PageEngine, CheckingAJpegStreamRefusesWhatDecodingItRefuses) {
  std::vector<std::uint8_t> grey_jpeg, colour_jpeg;
  ASSERT_TRUE(EncodePageJpeg({testing::GreyPage(96, 64), 96, 64, 96, 2}, 150, 75, grey_jpeg));
  ASSERT_TRUE(EncodePageJpeg({testing::ColourPage(80, 48), 80, 48, 240, 3}, 150, 75, colour_jpeg));
  for (const auto* jpeg : {&grey_jpeg, &colour_jpeg}) ExpectCheckRefusesWhatDecodingRefuses(*jpeg, 5, 1);
}

// The same over the kinds of stream other encoders write: arithmetic
// coding, progressive scans, restart markers, other chroma sampling, several
// block rows at 1/8 scale.
TEST(PageEngine, CheckingRefusesWhatDecodingRefusesInEveryKindOfStream) {
  if (!vd::test::HaveTool("cjpeg")) GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
  ScratchDir dir;
  const std::uint32_t width = 203, length = 157;
  const auto pixels = testing::ColourPage(width, length);
  const std::string ppm = dir.Path("page.ppm");
  {
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << width << ' ' << length << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  }
  const std::vector<std::vector<std::string>> kinds = {
      {"-arithmetic"}, {"-progressive"}, {"-restart", "1"}, {"-sample", "2x1"},
      {"-sample", "1x1"}, {"-grayscale"}, {"-sample", "2x2", "-optimize"},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.front() + (kind.size() > 1 ? " " + kind[1] : std::string()));
    std::vector<std::string> args = {"cjpeg", "-quality", "80"};
    args.insert(args.end(), kind.begin(), kind.end());
    args.push_back(ppm);
    const std::string jpeg_path = dir.Path("page.jpg");
    const auto run = vd::test::RunTool(args, {.stdout_file = jpeg_path});
    ASSERT_TRUE(run.ok()) << run.err;
    std::ifstream in(jpeg_path, std::ios::binary);
    const std::vector<std::uint8_t> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint32_t w = 0, h = 0;
    EXPECT_TRUE(DecodeJpegGrey(jpeg, nullptr, w, h));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, length);
    ExpectCheckRefusesWhatDecodingRefuses(jpeg, 97, 13);
  }
}

}  // namespace
}  // namespace vd::pageengine

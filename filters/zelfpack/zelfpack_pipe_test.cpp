// ZelFPack loaded by the kit as "ZERORURI" from the library folder, at the end
// of a pipe whose head is a synthetic scanner: the files it writes are checked
// with libtiff, tiffinfo and ImageMagick, and each page's status is read back
// from the filter's tag, as the host does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>

#include "filters/pageengine/engine_test_support.h"
#include "filters/pageengine/page_engine.h"
#include "filters/zelfpack/byte_order.h"
#include "filters/zelfpack/jpeg_layout.h"
#include "filters/zelfpack/test_support.h"
#include "filters/zelfpack/zel_fpack.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/scanner_device.h"
#include "testing/tool_run.h"

namespace vd::zelfpack {
namespace {

using testing::NoiseBytes;
using testing::ReadBytes;
using testing::ReadTiffPages;
using testing::ScratchDir;

struct SynthPage {
  int width, length, samples, bits, photometric;
  std::vector<std::uint8_t> data;
};

// Pages from a list, delivered in strips as a scanner would.
class SynthScanner final : public pixkit::ScannerDevice {
 public:
  explicit SynthScanner(std::deque<SynthPage>* pages) : pages_(pages) {}
  pixkit::TagStore& Tags() override { return tags_; }
  std::string VendorText() const override { return "synthetic pages"; }
  pix_status PageLoaded(int32_t& state) override {
    state = pages_->empty() ? 0 : 2;
    return PIX_OK;
  }
  pix_status StartPage(PixPageInfo& page) override {
    if (pages_->empty()) return PIX_ERR_PAPER_OUT;
    const SynthPage& p = pages_->front();
    page.width = p.width;
    page.length = p.length;
    page.samples_per_pixel = p.samples;
    page.bits_per_sample = p.bits;
    page.photometric = p.photometric;
    page.x_resolution = page.y_resolution = {200, 1};
    sent_ = 0;
    return PIX_OK;
  }
  pix_status ReadData(std::span<uint8_t> buffer, size_t& bytes) override {
    const SynthPage& p = pages_->front();
    bytes = std::min(buffer.size(), p.data.size() - sent_);
    std::memcpy(buffer.data(), p.data.data() + sent_, bytes);
    sent_ += bytes;
    return PIX_OK;
  }
  pix_status EndPage(pixkit::ScanPageEnd&) override {
    pages_->pop_front();
    return PIX_OK;
  }
  void Cancel() override {}

 private:
  std::deque<SynthPage>* pages_;
  pixkit::TagStore tags_;
  std::size_t sent_ = 0;
};

std::deque<SynthPage> g_pages;

SynthPage MakePage(int width, int length, int samples, int bits, int photometric, std::uint32_t seed) {
  SynthPage p{width, length, samples, bits, photometric, {}};
  const std::size_t line = (static_cast<std::size_t>(width) * samples * bits + 7) / 8;
  p.data = NoiseBytes(line * length, seed);
  if (bits == 1 && width % 8) {
    for (int y = 0; y < length; ++y) p.data[(y + 1) * line - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
  }
  return p;
}

class ZelFPackPipeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    ASSERT_EQ(pixkit::RegisterScannerDeviceFactory(
                  "SYNTHPAGES",
                  [](std::string_view, std::unique_ptr<pixkit::ScannerDevice>& device) {
                    device = std::make_unique<SynthScanner>(&g_pages);
                    return PIX_OK;
                  }),
              PIX_OK);
  }
  static void TearDownTestSuite() {
    pixkit::UnregisterScannerDeviceFactory("SYNTHPAGES");
    PixdfltDone();
  }

  // Loads "pipe" as the head and ZERORURI as the writer at its end.
  void Load(const char* pipe) {
    ASSERT_EQ(PixDrvLoadInitPipe(nullptr, pipe, &head_, nullptr), PIX_OK);
    ASSERT_EQ(PixDrvLoad(0, "ZERORURI", &writer_), PIX_OK) << "ZelFPack.so beside the program";
    ASSERT_EQ(PixDrvAppend(&head_, &writer_), PIX_OK);
  }
  void TearDown() override {
    // Drivers appended from outside the pipe string keep their own handles.
    if (head_.entry) PixDrvUnloadPipe(&head_);
    if (writer_.entry) PixDrvUnload(&writer_);
    g_pages.clear();
  }
  void SetLong(uint16_t tag, intptr_t v) { ASSERT_GE(PixDrvSend(&writer_, PIXMSG_TAGSETLONG, tag, v), 0) << tag; }
  void SetName(const std::string& name) {
    ASSERT_GE(PixDrvSend(&writer_, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME, reinterpret_cast<intptr_t>(name.c_str())), 0);
  }
  intptr_t Status() {
    intptr_t v = 12345;
    EXPECT_GE(PixDrvSend(&writer_, PIXMSG_TAGGETLONG, TAG_ZELFPACK_STATUS, reinterpret_cast<intptr_t>(&v)), 0);
    return v;
  }
  // One zone; the status the host reads afterwards.
  intptr_t Scan(const SynthPage& page) {
    g_pages.push_back(page);
    EXPECT_GE(PixRunZone(&head_, nullptr, 0), 0);
    return Status();
  }
  void Close() { PixDrvSend(&writer_, PIXMSG_DRVCLOSE, 0, 0); }

  PixDrvHandle head_{};
  PixDrvHandle writer_{};
};

TEST_F(ZelFPackPipeTest, SinglePageFilesOfEveryKind) {
  ScratchDir dir;
  Load("SYNTHPAGES");
  struct Case {
    const char* what;
    const char* file;
    intptr_t file_type;
    uint16_t compression_tag;
    intptr_t compression;
    int samples, bits, photometric;
    int tiff_compression;  // 0: not a TIFF file
  } cases[] = {
      {"Group 4 TIFF", "g4.tif", 0x30000, 0x700, 4, 1, 1, 0, 4},
      {"1-bit TIFF", "bw.tif", 0x30000, 0x700, 1, 1, 1, 0, 1},
      {"grey TIFF", "grey.tif", 0x30000, 0x701, 1, 1, 8, 1, 1},
      {"colour TIFF", "colour.tif", 0x30000, 0x702, 1, 3, 8, 2, 1},
      {"grey JPEG in TIFF", "greyj.tif", 0x30000, 0x701, 6, 1, 8, 1, 6},
      {"colour JPEG in TIFF", "colourj.tif", 0x30000, 0x702, 6, 3, 8, 2, 7},
      {"1-bit BMP", "bw.bmp", 0x60000, 0x700, 0, 1, 1, 0, 0},
      {"grey BMP", "grey.bmp", 0x60000, 0x701, 0, 1, 8, 1, 0},
      {"colour BMP", "colour.bmp", 0x60000, 0x702, 0, 3, 8, 2, 0},
      {"grey JPEG", "grey.jpg", 0xB0000, 0x701, 0, 1, 8, 1, 0},
      {"colour JPEG", "colour.jpg", 0xB0000, 0x702, 0, 3, 8, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Path(c.file);
    SetName(path);
    SetLong(TAG_FILETYPE, c.file_type);
    SetLong(c.compression_tag, c.compression);
    const SynthPage page = MakePage(211, 97, c.samples, c.bits, c.photometric, 11);
    ASSERT_EQ(Scan(page), 0);
    Close();
    EXPECT_TRUE(vd::test::RunTool({"identify", path}).ok());
    if (c.tiff_compression != 0) {
      EXPECT_TRUE(vd::test::RunTool({"tiffinfo", "-D", path}).ok());
      EXPECT_TRUE(vd::test::RunTool({"tiffdump", path}).ok());
      const auto pages = ReadTiffPages(path);
      ASSERT_EQ(pages.size(), 1u);
      EXPECT_EQ(pages[0].compression, c.tiff_compression);
      EXPECT_EQ(pages[0].width, 211u);
      EXPECT_EQ(pages[0].length, 97u);
      EXPECT_FLOAT_EQ(pages[0].x_resolution, 200.0f);
      if (c.tiff_compression == 7) {
        EXPECT_LE(testing::ColourErrorToStream(path, testing::ReadTiffRgb(path)), 1.0) << "colours";
      } else if (c.tiff_compression != 6) {
        EXPECT_EQ(pages[0].pixels, page.data) << "bit-exact";
      }
    }
  }
}

// A pipe loaded from one pipe string, the writer among its members: the
// writer's tags are set and read on the pipe's handle, as batch pipelines
// do; a tag no member defines stays unknown.
TEST_F(ZelFPackPipeTest, WriterTagsThroughTheHandleOfOnePipeString) {
  ScratchDir dir;
  ASSERT_EQ(PixDrvLoadInitPipe(nullptr, "SYNTHPAGES|RAS2RUN|RUN2G4|ZERORURI", &head_, nullptr), PIX_OK);
  const std::string path = dir.Path("piped.tif");
  ASSERT_EQ(PixDrvSend(&head_, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME, reinterpret_cast<intptr_t>(path.c_str())), PIX_OK);
  ASSERT_EQ(PixDrvSend(&head_, PIXMSG_TAGSETLONG, TAG_FILETYPE, 0x30000), PIX_OK);
  ASSERT_EQ(PixDrvSend(&head_, PIXMSG_TAGSETLONG, TAG_ZELFPACK_STATUS, 12345), PIX_OK);
  g_pages.push_back(MakePage(200, 40, 1, 1, 0, 9));
  ASSERT_GE(PixRunZone(&head_, nullptr, 0), 0);
  intptr_t status = 12345;
  ASSERT_EQ(PixDrvSend(&head_, PIXMSG_TAGGETLONG, TAG_ZELFPACK_STATUS, reinterpret_cast<intptr_t>(&status)), PIX_OK);
  EXPECT_EQ(status, 0);
  PixDrvSend(&head_, PIXMSG_DRVCLOSE, 0, 0);
  const auto pages = ReadTiffPages(path);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].width, 200u);
  intptr_t none = 0;
  EXPECT_EQ(PixDrvSend(&head_, PIXMSG_TAGGETLONG, 0x7FF0, reinterpret_cast<intptr_t>(&none)), PIX_ERR_TAG_UNKNOWN);
}

TEST_F(ZelFPackPipeTest, JpegStreamFromTheKitConverter) {
  ScratchDir dir;
  Load("SYNTHPAGES|RAS2JPG");
  for (int samples : {1, 3}) {
    SCOPED_TRACE(samples);
    const std::string tif = dir.Path("k.tif"), jpg = dir.Path("k.jpg");
    SetName(tif);
    SetLong(TAG_FILETYPE, 0x30000);
    SetLong(0x701, 6);
    SetLong(0x702, 6);
    ASSERT_EQ(Scan(MakePage(120, 64, samples, 8, samples == 3 ? 2 : 1, 4)), 0);
    Close();
    const auto pages = ReadTiffPages(tif);
    ASSERT_EQ(pages.size(), 1u);
    // Colour pages are JPEG pages marked as the luma and chroma they hold.
    EXPECT_EQ(pages[0].compression, samples == 3 ? 7 : 6);
    EXPECT_TRUE(vd::test::RunTool({"tiffinfo", "-D", tif}).ok());
    SetName(jpg);
    SetLong(TAG_FILETYPE, 0xB0000);
    ASSERT_EQ(Scan(MakePage(120, 64, samples, 8, samples == 3 ? 2 : 1, 5)), 0);
    Close();
    JpegLayout layout;
    ASSERT_TRUE(ParseJpegLayout(ReadBytes(jpg), layout));
    EXPECT_EQ(layout.x_density, 200) << "the density is the page's resolution";
    EXPECT_TRUE(vd::test::RunTool({"identify", jpg}).ok());
  }
}

TEST_F(ZelFPackPipeTest, MultiPageTiffByInsertMode) {
  ScratchDir dir;
  Load("SYNTHPAGES");
  const std::string path = dir.Path("multi.tif");
  SetName(path);
  SetLong(0x700, 4);
  SetLong(0x701, 1);
  std::vector<SynthPage> sent;
  for (int i = 0; i < 5; ++i) {
    SetLong(TAG_INSERTMODE, i == 0 ? 0 : 1);
    sent.push_back(MakePage(300 + i, 40, 1, i % 2 ? 8 : 1, i % 2 ? 1 : 0, 30 + i));
    ASSERT_EQ(Scan(sent.back()), 0) << i;
    Close();
  }
  const auto pages = ReadTiffPages(path);
  ASSERT_EQ(pages.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pages[i].pixels, sent[i].data) << i;
  EXPECT_TRUE(vd::test::RunTool({"tiffinfo", "-D", path}).ok());
}

// Two writers in one chain (a page saved twice, as TIFF and as JPEG): each
// keeps its own name, type and page status.
TEST_F(ZelFPackPipeTest, WritersInOneChainKeepTheirOwnState) {
  ScratchDir dir;
  Load("SYNTHPAGES");
  PixDrvHandle second{};
  ASSERT_EQ(PixDrvLoad(0, "ZERORURI", &second), PIX_OK);
  ASSERT_EQ(PixDrvAppend(&head_, &second), PIX_OK);
  SetName(dir.Path("a.tif"));
  SetLong(0x701, 1);
  const std::string jpg = dir.Path("b.jpg");
  PixDrvSend(&second, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME, reinterpret_cast<intptr_t>(jpg.c_str()));
  PixDrvSend(&second, PIXMSG_TAGSETLONG, TAG_FILETYPE, 0xB0000);
  const SynthPage page = MakePage(64, 32, 1, 8, 1, 8);
  ASSERT_EQ(Scan(page), 0);
  intptr_t second_status = 1;
  PixDrvSend(&second, PIXMSG_TAGGETLONG, TAG_ZELFPACK_STATUS, reinterpret_cast<intptr_t>(&second_status));
  EXPECT_EQ(second_status, 0);
  const auto pages = ReadTiffPages(dir.Path("a.tif"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].pixels, page.data);
  JpegLayout layout;
  EXPECT_TRUE(ParseJpegLayout(ReadBytes(jpg), layout));
  PixDrvTailChop(&head_);
  PixDrvUnload(&second);
}

// A failed save reaches the host through the status tag; the run itself
// goes on, and no file is left that is not whole.
TEST_F(ZelFPackPipeTest, FailedWritesAreReportedThroughTheStatusTag) {
  ScratchDir dir;
  Load("SYNTHPAGES");
  SetLong(0x701, 1);
  SetName(dir.Path("missing-folder/page.tif"));
  EXPECT_EQ(Scan(MakePage(100, 20, 1, 8, 1, 1)), -4510);
  Close();
  SetName(dir.Path("page.bmp"));
  SetLong(TAG_FILETYPE, 0x60000);
  const int rc = testing::RunWithFileSizeLimit(5000, [&] { return static_cast<int>(Scan(MakePage(400, 100, 1, 8, 1, 1))); });
  EXPECT_EQ(rc, -4512);
  EXPECT_TRUE(dir.List().empty());
  // The next page after a failure is written normally.
  Close();
  EXPECT_EQ(Scan(MakePage(100, 20, 1, 8, 1, 2)), 0);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"page.bmp"});
}

namespace engine = pageengine::testing;

// Pages that survive JPEG coding well enough to compare: bilevel noise (kept
// exactly), smooth grey and colour pictures.
SynthPage PdfPage(int samples, int bits, int photometric) {
  constexpr int kWidth = 180, kLength = 130;
  if (bits == 1) return MakePage(kWidth, kLength, 1, 1, photometric, 17);
  SynthPage p{kWidth, kLength, samples, 8, photometric, {}};
  p.data = samples == 1 ? engine::GreyPage(kWidth, kLength) : engine::ColourPage(kWidth, kLength);
  if (samples == 3 && photometric == 2) {
    for (std::size_t i = 0; i + 2 < p.data.size(); i += 3) std::swap(p.data[i], p.data[i + 2]);
  }
  return p;
}

// One PDF page against the page sent: bilevel exactly, grey and colour
// within JPEG's tolerance.
void ExpectPdfPage(const std::string& pdf, int number, const SynthPage& sent, const engine::ScratchDir& dir) {
  SCOPED_TRACE("page " + std::to_string(number));
  constexpr int kDpi = 200;  // the synthetic scanner's resolution
  if (sent.bits == 1) {
    const auto shown = engine::RenderBilevelExact(pdf, number, kDpi, sent.width, sent.length, dir);
    ASSERT_EQ(shown.samples.size(), static_cast<std::size_t>(sent.width) * sent.length);
    const std::size_t row = (static_cast<std::size_t>(sent.width) + 7) / 8;
    std::size_t wrong = 0;
    for (int y = 0; y < sent.length; ++y) {
      for (int x = 0; x < sent.width; ++x) {
        int bit = (sent.data[y * row + x / 8] >> (7 - x % 8)) & 1;
        if (sent.photometric == 1) bit = !bit;
        wrong += shown.samples[static_cast<std::size_t>(y) * sent.width + x] != bit;
      }
    }
    EXPECT_EQ(wrong, 0u);
    return;
  }
  const auto shown = engine::RenderPage(pdf, number, kDpi, sent.samples == 1 ? "-gray" : "", dir);
  auto expected = sent.data;
  if (sent.samples == 1 && sent.photometric == 0) {
    for (auto& b : expected) b = static_cast<std::uint8_t>(255 - b);
  }
  if (sent.samples == 3 && sent.photometric == 120) {
    for (std::size_t i = 0; i + 2 < expected.size(); i += 3) std::swap(expected[i], expected[i + 2]);
  }
  const double diff = engine::MeanDifference(shown.samples, expected);
  EXPECT_GE(diff, 0.0) << "rendered " << shown.width << "x" << shown.height;
  EXPECT_LT(diff, 5.0);
}

// Raw lines of every kind, then JPEG streams made by the kit's converter:
// each run's pages gather in one PDF until the host closes the writer.
TEST_F(ZelFPackPipeTest, MultiPagePdfFromRawLinesAndJpegStreams) {
  engine::ScratchDir dir;
  struct Run {
    const char* pipe;
    std::vector<SynthPage> pages;
  } runs[] = {
      {"SYNTHPAGES",
       {PdfPage(1, 1, 0), PdfPage(1, 1, 1), PdfPage(1, 8, 1), PdfPage(1, 8, 0), PdfPage(3, 8, 2),
        PdfPage(3, 8, 120)}},
      {"SYNTHPAGES|RAS2JPG", {PdfPage(1, 8, 1), PdfPage(3, 8, 2)}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.pipe);
    Load(run.pipe);
    const std::string path = dir.Path(std::string(run.pipe == std::string("SYNTHPAGES") ? "raw" : "jpeg") + ".pdf");
    SetName(path);
    SetLong(TAG_FILETYPE, 0x100000);
    SetLong(TAG_ZELFPACK_MODEPARAM1, 2);
    for (const auto& page : run.pages) ASSERT_EQ(Scan(page), 0);
    EXPECT_FALSE(std::filesystem::exists(path)) << "the file is made whole at the close";
    Close();
    EXPECT_EQ(Status(), 0);
    engine::ExpectWholePdf(path, static_cast<int>(run.pages.size()));
    for (std::size_t i = 0; i < run.pages.size(); ++i) ExpectPdfPage(path, static_cast<int>(i) + 1, run.pages[i], dir);
    TearDown();
  }
}

TEST_F(ZelFPackPipeTest, FailedPdfWritesAreReportedThroughTheStatusTag) {
  engine::ScratchDir dir;
  Load("SYNTHPAGES");
  SetLong(TAG_FILETYPE, 0x100000);
  // No file can be opened: the page start fails, so the page's data is
  // refused and the run itself reports the failure.
  SetName(dir.Path("missing-folder/scan.pdf"));
  g_pages.push_back(PdfPage(1, 8, 1));
  EXPECT_LT(PixRunZone(&head_, nullptr, 0), 0);
  g_pages.clear();
  Close();
  EXPECT_TRUE(dir.List().empty());
  // The disk fills up while the page goes into the file.
  SetName(dir.Path("scan.pdf"));
  const int rc = testing::RunWithFileSizeLimit(3000, [&] {
    const int page = static_cast<int>(Scan(MakePage(300, 200, 3, 8, 2, 5)));
    Close();
    return page;
  });
  EXPECT_EQ(rc, pageengine::kEngineWriteFailed);
  EXPECT_TRUE(dir.List().empty());
  EXPECT_EQ(Scan(PdfPage(1, 1, 0)), 0);
  Close();
  engine::ExpectWholePdf(dir.Path("scan.pdf"), 1);
}

// Two writers in one chain, each with its own PDF (a multi-stream scan with
// two PDF outputs): every page goes into both files, and closing one writer
// completes its file only, while the other goes on gathering pages.
TEST_F(ZelFPackPipeTest, TwoPdfWritersInOneChainEachMakeTheirOwnFile) {
  engine::ScratchDir dir;
  Load("SYNTHPAGES");
  PixDrvHandle second{};
  ASSERT_EQ(PixDrvLoad(0, "ZERORURI", &second), PIX_OK);
  ASSERT_EQ(PixDrvAppend(&head_, &second), PIX_OK);
  const std::string a = dir.Path("a.pdf"), b = dir.Path("b.pdf");
  SetName(a);
  SetLong(TAG_FILETYPE, 0x100000);
  SetLong(TAG_ZELFPACK_MODEPARAM1, 2);
  PixDrvSend(&second, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME, reinterpret_cast<intptr_t>(b.c_str()));
  PixDrvSend(&second, PIXMSG_TAGSETLONG, TAG_FILETYPE, 0x100000);
  PixDrvSend(&second, PIXMSG_TAGSETLONG, TAG_ZELFPACK_MODEPARAM1, 2);
  auto second_status = [&] {
    intptr_t v = 12345;
    PixDrvSend(&second, PIXMSG_TAGGETLONG, TAG_ZELFPACK_STATUS, reinterpret_cast<intptr_t>(&v));
    return v;
  };
  const std::vector<SynthPage> pages = {PdfPage(1, 1, 0), PdfPage(1, 8, 1), PdfPage(3, 8, 2), PdfPage(1, 1, 1)};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(Scan(pages[i]), 0);
    EXPECT_EQ(second_status(), 0);
    if (i == 1) {
      // The second writer's file is done after two pages; the first's stays open.
      PixDrvSend(&second, PIXMSG_DRVCLOSE, 0, 0);
      EXPECT_EQ(second_status(), 0);
      EXPECT_TRUE(std::filesystem::exists(b));
      EXPECT_FALSE(std::filesystem::exists(a));
      const std::string b2 = dir.Path("b2.pdf");
      PixDrvSend(&second, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME, reinterpret_cast<intptr_t>(b2.c_str()));
    }
  }
  Close();
  EXPECT_EQ(Status(), 0);
  PixDrvSend(&second, PIXMSG_DRVCLOSE, 0, 0);
  EXPECT_EQ(second_status(), 0);
  engine::ExpectWholePdf(a, 4);
  engine::ExpectWholePdf(b, 2);
  engine::ExpectWholePdf(dir.Path("b2.pdf"), 2);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    ExpectPdfPage(a, static_cast<int>(i) + 1, pages[i], dir);
    ExpectPdfPage(i < 2 ? b : dir.Path("b2.pdf"), static_cast<int>(i % 2) + 1, pages[i], dir);
  }
  PixDrvTailChop(&head_);
  PixDrvUnload(&second);
}

}  // namespace
}  // namespace vd::zelfpack

// ZelFPack behind the kit's scanners: the virtual SimScanner and SANE's
// frontend tester. A sink after ZelFPack keeps what the scanner sent, so each
// file is compared with the very pages scanned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "filters/pageengine/engine_test_support.h"
#include "filters/pageengine/page_engine.h"
#include "filters/zelfpack/jpeg_layout.h"
#include "filters/zelfpack/test_support.h"
#include "filters/zelfpack/zel_fpack.h"
#include "imagingkit/kit_test_support.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/scanner/sane_test_config.h"
#include "imagingkit/scanner/scanner_catalogue.h"
#include "testing/tool_run.h"

namespace vd::zelfpack {
namespace {

using pixkit::testing::Sink;
using testing::ReadBytes;
using testing::ReadTiffPages;
using testing::ScratchDir;

// Runs scan zones through a chain of scanner, ZERORURI writer and TESTSINK, and compares the file
// the writer makes with the page the sink kept from the same run. The fixture builds that chain
// for one driver name and can swap the scanner in front while the writer and sink stay loaded. A
// test sets scanner and writer tags, empties the shared Sink(), runs a zone and reads the writer's
// status, then closes the writer before reading the file. The table drives the single-page test;
// the other two tests gather several pages in one TIFF or PDF.
struct Format {
  const char* what;
  intptr_t samples, bits;
  intptr_t file_type;
  uint16_t compression_tag;
  intptr_t compression;
  // The value libtiff should report, which can differ from the one requested: colour JPEG in TIFF
  // asks for 6 and expects 7. Zero skips the TIFF checks.
  int tiff_compression;  // 0: BMP or JPEG file
  const char* extension;
};

constexpr Format kFormats[] = {
    {"Group 4 TIFF", 1, 1, 0x30000, 0x700, 4, 4, "tif"},
    {"1-bit TIFF", 1, 1, 0x30000, 0x700, 1, 1, "tif"},
    {"grey TIFF", 1, 8, 0x30000, 0x701, 1, 1, "tif"},
    {"colour TIFF", 3, 8, 0x30000, 0x702, 1, 1, "tif"},
    {"grey JPEG in TIFF", 1, 8, 0x30000, 0x701, 6, 6, "tif"},
    {"colour JPEG in TIFF", 3, 8, 0x30000, 0x702, 6, 7, "tif"},
    {"1-bit BMP", 1, 1, 0x60000, 0x700, 0, 0, "bmp"},
    {"colour BMP", 3, 8, 0x60000, 0x702, 0, 0, "bmp"},
    {"grey JPEG", 1, 8, 0xB0000, 0x701, 0, 0, "jpg"},
    {"colour JPEG", 3, 8, 0xB0000, 0x702, 0, 0, "jpg"},
};

class ScannerToZelFPack : public ::testing::TestWithParam<const char*> {
 protected:
  // Runs once before the first SetUp, so the SANE configuration is in place before a scanner
  // driver is registered or loaded.
  static void SetUpTestSuite() { ASSERT_TRUE(scanner::testing::UseProjectSaneConfig()); }
  void SetUp() override {
    // The order matters: the kit is initialised first, drivers are registered before being loaded
    // by name, and the writer and sink are loaded before LoadScanner appends them.
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    ASSERT_EQ(scanner::RegisterScannerDrivers(), PIX_OK);
    pixkit::testing::RegisterTestSink();
    Sink() = {};
    std::string error;
    ASSERT_EQ(scanner::RegisterSimScannerScript("ZPSIM", "sheets 40\n", &error), PIX_OK) << error;
    ASSERT_EQ(PixDrvLoad(0, "ZERORURI", &writer_), PIX_OK);
    ASSERT_EQ(PixDrvLoad(0, "TESTSINK", &sink_), PIX_OK);
    LoadScanner();
  }
  // A scanner freshly loaded, in front of the writer and the sink; each
  // image type starts from a new device, as the program loads the scanner
  // for a job.
  void LoadScanner() {
    // Unloading the scanner leaves the writer linked to the sink.
    const bool first = scanner_.entry == nullptr;
    // The handle starts zeroed, so the first call has nothing to unload. Later calls drop the old
    // device together with its tags, which is why callers set samples and bits again after this
    // method.
    if (!first) PixDrvUnloadPipe(&scanner_);
    const std::string driver = GetParam() == std::string("SIM") ? "ZPSIM" : GetParam();
    ASSERT_EQ(PixDrvLoad(0, driver.c_str(), &scanner_), PIX_OK) << driver;
    ASSERT_EQ(PixDrvInitialize(&scanner_, driver.c_str(), nullptr), PIX_OK);
    ASSERT_EQ(PixDrvAppend(&scanner_, &writer_), PIX_OK);
    // On a reload, appending the writer brings the sink along through the link that is still
    // there, so the sink is appended only once.
    if (first) {
      ASSERT_EQ(PixDrvAppend(&scanner_, &sink_), PIX_OK);
    }
    // The resolutions set here, 100 and 75, are repeated in the PDF test, which renders pages at
    // the same value; change both together.
    if (GetParam() == std::string("SIM")) {
      SetScanner(TAG_PAGESIZE, 2);
      SetScanner(TAG_XRESOLUTION, 100);
    } else {
      SetScanner(TAG_SCANTYPE, 1);
      SetScanner(TAG_XRESOLUTION, 75);
    }
  }
  void TearDown() override {
    // The writer and sink were loaded separately and keep handles of their own, so they are
    // unloaded after the chain. The kit is shut down last.
    PixDrvUnloadPipe(&scanner_);
    PixDrvUnload(&writer_);
    PixDrvUnload(&sink_);
    PixdfltDone();
  }
  void SetScanner(uint16_t tag, intptr_t v) {
    ASSERT_EQ(PixDrvSend(&scanner_, PIXMSG_TAGSETLONG, tag, v), PIX_OK) << tag;
  }
  // Accepts any non-negative result, whereas SetScanner insists on PIX_OK.
  void SetWriter(uint16_t tag, intptr_t v) { ASSERT_GE(PixDrvSend(&writer_, PIXMSG_TAGSETLONG, tag, v), 0); }
  void SetName(const std::string& name) {
    ASSERT_GE(PixDrvSend(&writer_, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME, reinterpret_cast<intptr_t>(name.c_str())), 0);
  }
  intptr_t Status() {
    // The start value is not zero, so a query that writes nothing cannot pass for a successful
    // page.
    intptr_t v = 12345;
    PixDrvSend(&writer_, PIXMSG_TAGGETLONG, TAG_ZELFPACK_STATUS, reinterpret_cast<intptr_t>(&v));
    return v;
  }
  // The pixels the file should hold for the sink's page: red-green-blue for
  // colour.
  // 1-bit lines keep only the bits inside the width (a Group 4 file holds
  // no others).
  static std::vector<std::uint8_t> MaskPadding(std::vector<std::uint8_t> d, const PixPageInfo& page) {
    const int width = page.width;
    // For a width of 211, a line takes 27 bytes and the last one holds 211 % 8 = 3 pixels; 0xFF <<
    // 5 cut to a byte is 0xE0, which keeps the top three bits. Widths divisible by 8 have no
    // padding and are left alone.
    if (page.bits_per_sample == 1 && width % 8 != 0) {
      const std::size_t line = (static_cast<std::size_t>(width) + 7) / 8;
      for (std::size_t end = line; end <= d.size(); end += line) {
        d[end - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
      }
    }
    return d;
  }
  static std::vector<std::uint8_t> Expected(const pixkit::testing::SinkPage& p) {
    auto d = MaskPadding(p.data, p.start);
    // Swaps the outer bytes of each triple, so 10, 20, 30 becomes 30, 20, 10. It works on a copy,
    // leaving the sink's page as it was received.
    if (p.start.samples_per_pixel == 3 && p.start.photometric == PIX_PHOTOMETRIC_BGR) {
      for (std::size_t i = 0; i + 2 < d.size(); i += 3) std::swap(d[i], d[i + 2]);
    }
    return d;
  }

  PixDrvHandle scanner_{}, writer_{}, sink_{};
};

TEST_P(ScannerToZelFPack, EveryFormatIsWrittenAndReadsBack) {
  ScratchDir dir;
  for (const auto& f : kFormats) {
    SCOPED_TRACE(f.what);
    LoadScanner();
    SetScanner(TAG_SAMPLESPERPIXEL, f.samples);
    SetScanner(TAG_BITSPERSAMPLE, f.bits);
    const std::string path = dir.Path(std::string("page.") + f.extension);
    SetName(path);
    SetWriter(TAG_FILETYPE, f.file_type);
    SetWriter(f.compression_tag, f.compression);
    // Emptied before the run, so the single page counted below must come from this zone.
    Sink() = {};
    ASSERT_EQ(PixRunZone(&scanner_, nullptr, 8192), PIX_OK);
    ASSERT_EQ(Status(), 0);
    PixDrvSend(&writer_, PIXMSG_DRVCLOSE, 0, 0);
    ASSERT_EQ(Sink().pages.size(), 1u) << "ZelFPack passes the page on";
    const auto& sent = Sink().pages[0];
    // Confirms that the device delivered the requested kind of page; otherwise the comparisons
    // below would test another format.
    ASSERT_EQ(sent.start.samples_per_pixel, f.samples);
    ASSERT_EQ(sent.start.bits_per_sample, f.bits);
    EXPECT_TRUE(vd::test::RunTool({"identify", path}).ok());
    if (f.tiff_compression != 0) {
      EXPECT_TRUE(vd::test::RunTool({"tiffinfo", "-D", path}).ok());
      EXPECT_TRUE(vd::test::RunTool({"tiffdump", path}).ok());
      const auto pages = ReadTiffPages(path);
      ASSERT_EQ(pages.size(), 1u);
      EXPECT_EQ(pages[0].compression, f.tiff_compression);
      EXPECT_EQ(static_cast<int>(pages[0].width), sent.start.width);
      if (f.tiff_compression == 7) {
        // Lossy, but in the right colours in libtiff and ImageMagick alike.
        EXPECT_LE(testing::ColourErrorToStream(path, Expected(sent)), 4.0) << "the stream";
        EXPECT_LE(testing::ColourErrorToStream(path, testing::ReadTiffRgb(path)), 1.0) << "libtiff";
        const std::string ppm = dir.Path("page.ppm");
        ASSERT_TRUE(vd::test::RunTool({"convert", path, ppm}).ok());
        EXPECT_LE(testing::ColourErrorToStream(path, pageengine::testing::ReadPnm(ppm).samples), 1.0)
            << "ImageMagick";
        std::filesystem::remove(ppm);
      } else if (f.tiff_compression != 6) {
        // Both sides are masked, because an uncompressed 1-bit file may carry padding bits.
        // Compression 6 is left out of the exact comparison, being lossy.
        EXPECT_EQ(MaskPadding(pages[0].pixels, sent.start), Expected(sent)) << "bit-exact";
      }
    }
    if (f.file_type == 0xB0000) {
      JpegLayout layout;
      ASSERT_TRUE(ParseJpegLayout(ReadBytes(path), layout));
      EXPECT_EQ(layout.components, f.samples);
    }
    // Rows with the same extension reuse one path, so a file left behind could hide a later row
    // that wrote nothing.
    std::filesystem::remove(path);
  }
}

TEST_P(ScannerToZelFPack, MultiPageTiffGrowsPageByPage) {
  ScratchDir dir;
  SetScanner(TAG_SAMPLESPERPIXEL, 1);
  SetScanner(TAG_BITSPERSAMPLE, 1);
  const std::string path = dir.Path("batch.tif");
  SetName(path);
  SetWriter(0x700, 4);
  std::vector<std::vector<std::uint8_t>> sent;
  for (int i = 0; i < 3; ++i) {
    // The first page is written with insert mode 0 and the following ones with 1. The writer is
    // closed after each page, so pages 2 and 3 must be added to a file already completed.
    SetWriter(TAG_INSERTMODE, i == 0 ? 0 : 1);
    Sink() = {};
    ASSERT_EQ(PixRunZone(&scanner_, nullptr, 8192), PIX_OK);
    ASSERT_EQ(Status(), 0) << i;
    PixDrvSend(&writer_, PIXMSG_DRVCLOSE, 0, 0);
    ASSERT_EQ(Sink().pages.size(), 1u);
    // Copied now, since the next round empties the sink.
    sent.push_back(Expected(Sink().pages[0]));
  }
  const auto pages = ReadTiffPages(path);
  ASSERT_EQ(pages.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pages[i].pixels, sent[i]) << i;  // Group 4: no padding bits
  EXPECT_TRUE(vd::test::RunTool({"tiffinfo", "-D", path}).ok());
}

// Scanned pages of every kind gather in one PDF while the writer stays open
// (the scanner is loaded anew for each kind, as for a job); the file is
// made whole when the host closes the writer.
TEST_P(ScannerToZelFPack, MultiPagePdfOfEveryKind) {
  namespace engine = pageengine::testing;
  engine::ScratchDir dir;
  const std::string path = dir.Path("scan.pdf");
  SetName(path);
  SetWriter(TAG_FILETYPE, 0x100000);
  SetWriter(TAG_ZELFPACK_MODEPARAM1, 2);  // full resolution, high JPEG quality
  std::vector<pixkit::testing::SinkPage> sent;
  const std::pair<intptr_t, intptr_t> kinds[] = {{1, 1}, {1, 8}, {3, 8}};
  // Three kinds with two pages each make six pages. The writer is not closed between kinds, and
  // reloading the scanner does not unload it, so they all go into one PDF.
  for (const auto& [samples, bits] : kinds) {
    LoadScanner();
    SetScanner(TAG_SAMPLESPERPIXEL, samples);
    SetScanner(TAG_BITSPERSAMPLE, bits);
    for (int i = 0; i < 2; ++i) {
      Sink() = {};
      ASSERT_EQ(PixRunZone(&scanner_, nullptr, 8192), PIX_OK);
      ASSERT_EQ(Status(), 0) << samples * bits << "-bit page " << i;
      ASSERT_EQ(Sink().pages.size(), 1u);
      sent.push_back(Sink().pages[0]);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  PixDrvSend(&writer_, PIXMSG_DRVCLOSE, 0, 0);
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(vd::test::RunTool({"qpdf", "--check", path}).exit_code, 0);
  const auto meta = engine::ReadMeta(path);
  EXPECT_EQ(meta.pages, static_cast<int>(sent.size()));
  EXPECT_EQ(meta.creator, pageengine::kDefaultCreator);
  EXPECT_EQ(meta.producer, pageengine::kDefaultProducer);
  EXPECT_TRUE(engine::PassesEditGate(meta));
  const int res = GetParam() == std::string("SIM") ? 100 : 75;  // as set on the scanner
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const auto& page = sent[i];
    const int number = static_cast<int>(i) + 1;
    const int samples = page.start.samples_per_pixel, bits = page.start.bits_per_sample;
    const std::uint32_t w = page.start.width;
    const std::size_t row = (static_cast<std::size_t>(w) * samples * bits + 7) / 8;
    // The height comes from the bytes received, not from the page info: with 27 bytes a row, 2619
    // bytes give 97 rows.
    const auto h = static_cast<std::uint32_t>(page.data.size() / row);
    if (bits == 1) {
      const auto shown = engine::RenderBilevelExact(path, number, res, w, h, dir);
      ASSERT_EQ(shown.samples.size(), static_cast<std::size_t>(w) * h);
      std::size_t wrong = 0;
      for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
          // The leftmost pixel is the top bit: x = 10 reads byte 1 of the row, shifted right by 5.
          // Black-is-zero pages are inverted to match the rendered samples, where 1 is black.
          int bit = (page.data[y * row + x / 8] >> (7 - x % 8)) & 1;
          if (page.start.photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO) bit = !bit;
          wrong += shown.samples[static_cast<std::size_t>(y) * w + x] != bit;
        }
      }
      EXPECT_EQ(wrong, 0u) << "bilevel pages come back exactly";
      continue;
    }
    const auto shown = engine::RenderPage(path, number, res, samples == 1 ? "-gray" : "", dir);
    auto expected = Expected(page);
    // The rendering has white as 255, so a white-is-zero grey of 200 is expected as 55.
    if (samples == 1 && page.start.photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO) {
      for (auto& b : expected) b = static_cast<std::uint8_t>(255 - b);
    }
    const double diff = engine::MeanDifference(shown.samples, expected);
    // The lower bound is needed because a negative result would pass the tolerance check below.
    EXPECT_GE(diff, 0.0) << "rendered " << shown.width << "x" << shown.height;
    EXPECT_LT(diff, 6.0);
  }
}

// The lambda supplies the names because gtest allows no colons in a test name, and "sane:test:0"
// has two.
INSTANTIATE_TEST_SUITE_P(Scanners, ScannerToZelFPack, ::testing::Values("SIM", "sane:test:0"),
                         [](const auto& info) { return std::string(info.param) == "SIM" ? "SimScanner" : "SaneTest"; });

}  // namespace
}  // namespace vd::zelfpack

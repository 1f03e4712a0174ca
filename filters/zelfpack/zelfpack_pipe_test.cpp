// ZelFPack loaded by the kit as "ZERORURI" from the library folder, at the end
// of a pipe whose head is a synthetic scanner: the files it writes are checked
// with libtiff, tiffinfo and ImageMagick, and each page's status is read back
// from the filter's tag, as the host does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>

#include "filters/zelfpack/byte_order.h"
#include "filters/zelfpack/jpeg_layout.h"
#include "filters/zelfpack/test_support.h"
#include "filters/zelfpack/zel_fpack.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/scanner_device.h"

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

bool ToolAccepts(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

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
      {"colour JPEG in TIFF", "colourj.tif", 0x30000, 0x702, 6, 3, 8, 2, 6},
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
    EXPECT_TRUE(ToolAccepts("identify '" + path + "'"));
    if (c.tiff_compression != 0) {
      EXPECT_TRUE(ToolAccepts("tiffinfo -D '" + path + "'"));
      EXPECT_TRUE(ToolAccepts("tiffdump '" + path + "'"));
      const auto pages = ReadTiffPages(path);
      ASSERT_EQ(pages.size(), 1u);
      EXPECT_EQ(pages[0].compression, c.tiff_compression);
      EXPECT_EQ(pages[0].width, 211u);
      EXPECT_EQ(pages[0].length, 97u);
      EXPECT_FLOAT_EQ(pages[0].x_resolution, 200.0f);
      if (c.tiff_compression != 6) {
        EXPECT_EQ(pages[0].pixels, page.data) << "bit-exact";
      }
    }
  }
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
    EXPECT_EQ(pages[0].compression, 6);
    EXPECT_TRUE(ToolAccepts("tiffinfo -D '" + tif + "'"));
    SetName(jpg);
    SetLong(TAG_FILETYPE, 0xB0000);
    ASSERT_EQ(Scan(MakePage(120, 64, samples, 8, samples == 3 ? 2 : 1, 5)), 0);
    Close();
    JpegLayout layout;
    ASSERT_TRUE(ParseJpegLayout(ReadBytes(jpg), layout));
    EXPECT_EQ(layout.x_density, 200) << "the density is the page's resolution";
    EXPECT_TRUE(ToolAccepts("identify '" + jpg + "'"));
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
  EXPECT_TRUE(ToolAccepts("tiffinfo -D '" + path + "'"));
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

}  // namespace
}  // namespace vd::zelfpack

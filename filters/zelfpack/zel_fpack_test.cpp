// ZelFPack driven message by message, as the kit drives it, over a recording
// stand-in for the kit's services.
#include "filters/zelfpack/zel_fpack.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "filters/common/fake_kit.h"
#include "filters/common/filter_log.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "testing/killed_child.h"
#include "filters/zelfpack/byte_order.h"
#include "filters/zelfpack/jpeg_layout.h"
#include "filters/zelfpack/jpeg_writer.h"
#include "filters/zelfpack/test_support.h"
#include "imagingkit/tiff_file.h"

namespace vd::zelfpack {
namespace {

using filters::testing::FakeKit;
using testing::NoiseBytes;
using testing::ReadBytes;
using testing::ReadTiffPages;
using testing::ScratchDir;

// No object stands behind this address. It serves only as the filter's identity, and the messages
// all use it so that they reach the same instance.
PixFilter* const kFilter = reinterpret_cast<PixFilter*>(0x10);

// The filter's log is switched on in the program's profile before the first
// log call of this test program, as a user would switch it on.
class LogSwitchedOn : public ::testing::Environment {
 public:
  void SetUp() override { platform::WriteProfileInt("General", "zelfpack_log", 1); }
};
// GoogleTest takes ownership of the environment, so nothing deletes it here. Initialising this
// variable registers it before the tests run, which puts its SetUp ahead of the first fixture.
[[maybe_unused]] ::testing::Environment* const kLogOn = ::testing::AddGlobalTestEnvironment(new LogSwitchedOn);

// Enters through the same function as the kit's messages, so table lookup and status mapping are
// tested along with the handlers. A result of 7 means that the message was passed on.
pix_status Send(uint32_t message, intptr_t w = 0, intptr_t l = 0) {
  return ZelFPackMain(FakeKit::Services(), kFilter, message, w, l);
}

// A page as the host describes it. The data is independent of the dimensions, so a test can send
// too few bytes, none at all, or a compressed stream.
struct Page {
  int width = 0, length = 0, samples = 1, bits = 1, photometric = 0, compression = 1;
  std::vector<std::uint8_t> data;
  int end_length = -2;  // length tag at the page end; -2: the same
};

// Rounds a line up to whole bytes: 101 one-bit pixels give (101 + 7) / 8 = 13 bytes, and 33 pixels
// of three 8-bit samples give 99.
std::size_t LineBytes(const Page& p) {
  return (static_cast<std::size_t>(p.width) * p.samples * p.bits + 7) / 8;
}

// Leaves the data empty, for pages that send nothing or whose bytes are not raw lines.
Page EmptyPage(int width, int length, int samples, int bits, int photometric) {
  Page p;
  p.width = width;
  p.length = length;
  p.samples = samples;
  p.bits = bits;
  p.photometric = photometric;
  return p;
}

// Fills the page with noise chosen by the seed, so pages made with different seeds can be told
// apart when they are read back.
Page MakePage(int width, int length, int samples, int bits, int photometric, std::uint32_t seed) {
  Page p = EmptyPage(width, length, samples, bits, photometric);
  p.data = NoiseBytes(LineBytes(p) * length, seed);
  if (bits == 1 && width % 8) {  // unused bits of each line stay 0
    // At width 101 the last byte of a line holds 101 % 8 = 5 pixels, and 0xFF << 3 keeps just
    // those top five bits. Without this, noise in the padding could upset the exact comparisons.
    for (int y = 0; y < length; ++y) p.data[(y + 1) * LineBytes(p) - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
  }
  return p;
}

// Each test starts with a reset kit and a freshly loaded filter, so tags set by one test do not
// reach the next. The tear-down ends the driver and checks that the kit's pointer to the instance
// is gone, which catches a filter that outlives its driver.
class ZelFPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeKit::Current().Reset();
    ASSERT_EQ(Send(PIXMSG_DRVLOADED), 7);
  }
  void TearDown() override {
    Send(PIXMSG_DRVEDRIVER);
    EXPECT_EQ(FakeKit::Current().user, nullptr);
  }
  void Host(uint32_t tag, intptr_t v) { FakeKit::Current().longs[tag] = v; }
  void Name(const std::string& n) { FakeKit::Current().texts[TAG_OUTPUTNAME] = n; }
  intptr_t Status() { return FakeKit::Current().longs[TAG_ZELFPACK_STATUS]; }

  // One page through start, data blocks of `block` bytes, end; the page's
  // status tag.
  intptr_t RunPage(const Page& p, std::size_t block = 1000) {
    // The page tags are set anew for each page, but file type, name, compression choice and insert
    // mode stay as the test last set them.
    auto& k = FakeKit::Current();
    k.SetPageTags(p.width, p.length, p.samples, p.bits, p.photometric);
    k.longs[TAG_COMPRESSION] = p.compression;
    // A value no page end reports, so a page that never writes its status cannot pass for a saved
    // one.
    k.longs[TAG_ZELFPACK_STATUS] = 12345;
    const auto r = filters::testing::SendPage(&ZelFPackMain, kFilter, p.data, block, p.end_length);
    // Even a page that fails returns 7 at its start and end. The failure is visible only in the
    // status tag, which is why the tests compare that value.
    EXPECT_EQ(r.start, 7) << "a page start always passes on";
    EXPECT_EQ(r.end, 7) << "a page end always passes on";
    return Status();
  }
};

// Checks the tags straight after loading, before any page start has read them. The loop covers the
// same seven numbers that the filter defines in its own loop, and the text tag is checked for a
// different type.
TEST_F(ZelFPackTest, DefinesItsTagsWithDefaults) {
  auto& k = FakeKit::Current();
  EXPECT_EQ(k.texts[TAG_OUTPUTNAME], "");
  EXPECT_EQ(k.longs[TAG_IMAGEWIDTH], 2544);
  EXPECT_EQ(k.longs[TAG_IMAGELENGTH], 3300);
  EXPECT_EQ(k.longs[TAG_FILETYPE], 0x30000);
  EXPECT_EQ(k.longs[TAG_JPEGQUALITY], 75);
  EXPECT_EQ(k.rationals[TAG_XRESOLUTION].numerator, 300);
  EXPECT_EQ(k.types[TAG_BITSPERSAMPLE], PIX_TYPE_SHORT);
  for (uint16_t t = 0x700; t <= 0x706; ++t) {
    EXPECT_EQ(k.longs[t], 0) << t;
    EXPECT_EQ(k.types[t], PIX_TYPE_LONG) << t;
  }
  EXPECT_EQ(k.types[TAG_ZELFPACK_TEXT2], PIX_TYPE_ASCII);
}

// The block sizes mostly do not match the line sizes, so lines must be joined across blocks: a
// 1-bit line of 101 pixels has 13 bytes but comes in blocks of 7 or 61, and a colour line of 303
// bytes in blocks of 333 or 50. The rows with compression 0 check the filter's own choice.
TEST_F(ZelFPackTest, WritesEveryFormatLosslessFormatsExactly) {
  ScratchDir dir;
  struct Case {
    const char* what;
    int samples, bits, photometric;
    intptr_t file_type, compression_tag, compression;
    std::size_t block;
    int file_compression;  // expected TIFF compression, 0 for BMP/JPEG files
  } cases[] = {
      {"1-bit Group 4 TIFF", 1, 1, 0, 0x30000, 0x700, 4, 7, 4},
      {"1-bit uncompressed TIFF", 1, 1, 0, 0x30000, 0x700, 1, 61, 1},
      {"grey uncompressed TIFF", 1, 8, 1, 0x30000, 0x701, 1, 1000, 1},
      {"colour uncompressed TIFF from RGB", 3, 8, 2, 0x30000, 0x702, 1, 333, 1},
      {"colour uncompressed TIFF from BGR", 3, 8, 120, 0x30000, 0x702, 1, 50, 1},
      {"grey JPEG in TIFF", 1, 8, 1, 0x30000, 0x701, 6, 1000, 6},
      {"colour JPEG in TIFF", 3, 8, 2, 0x30000, 0x702, 7, 1000, 7},
      {"JPEG asked of a 1-bit page: Group 4 TIFF", 1, 1, 0, 0xB0000, 0x700, 0, 100, 4},
      {"grey without a compression tag", 1, 8, 1, 0x30000, 0x701, 0, 100, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Path("page.tif");
    Name(path);
    Host(TAG_FILETYPE, c.file_type);
    // All three choices are cleared first, because the kit keeps them from case to case; then only
    // the tag under test is set.
    Host(0x700, 0);
    Host(0x701, 0);
    Host(0x702, 0);
    Host(c.compression_tag, c.compression);
    const Page page = MakePage(101, 37, c.samples, c.bits, c.photometric, 5);
    ASSERT_EQ(RunPage(page, c.block), 0);
    // The file is read back only after the close, when the writer has let go of it.
    Send(PIXMSG_DRVCLOSE);
    const auto pages = ReadTiffPages(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].compression, c.file_compression);
    EXPECT_EQ(pages[0].width, 101u);
    EXPECT_EQ(pages[0].length, 37u);
    if (c.file_compression == 6) {
      // Old-style JPEG grey pages: the kit reads them back close to the
      // page that was written.
      pix_status status = PIX_OK;
      auto file = vd::pixkit::TiffFile::Open(path, "r", status);
      ASSERT_NE(file, nullptr) << status;
      vd::pixkit::DecodedImage back;
      ASSERT_EQ(file->ReadPage(0, back), PIX_OK);
      ASSERT_EQ(back.raster.size(), page.data.size());
      EXPECT_EQ(back.raster, pages[0].pixels);  // as libtiff decodes the strip
      double error = 0;
      for (std::size_t i = 0; i < back.raster.size(); ++i) error += std::abs(back.raster[i] - page.data[i]);
      EXPECT_LE(error / static_cast<double>(back.raster.size()), 12.0);  // noise through JPEG
    } else if (c.file_compression == 7) {
      // Lossy, but close and in the right colours as libtiff shows them.
      EXPECT_LE(testing::ColourErrorToStream(path, testing::ReadTiffRgb(path)), 1.0);
    } else if (c.file_compression != 6) {
      auto expected = page.data;
      // Photometric 120 marks blue-green-red input. The file must hold red-green-blue, so the
      // first and third byte of each pixel are exchanged in the expected data.
      if (c.photometric == 120) {
        for (std::size_t i = 0; i + 2 < expected.size(); i += 3) std::swap(expected[i], expected[i + 2]);
      }
      EXPECT_EQ(pages[0].pixels, expected);
    }
    // Every case uses the same path, so the file is removed to keep a later case from reading an
    // earlier result.
    std::filesystem::remove(path);
  }
}

// Rows that arrive bottom-up (orientation 7, as the page source hands them
// for bitmap files) are written the right way up: a BMP file holds the
// page's last line as its first row, a TIFF file the page's first line
// first, exactly as for the same page arriving top row first.
TEST_F(ZelFPackTest, RowsArrivingBottomUpAreWrittenUpright) {
  ScratchDir dir;
  for (const std::int32_t file_type : {0x60000, 0x30000}) {
    for (int type : {1, 8, 24}) {
      SCOPED_TRACE(file_type + type);
      const int samples = type == 24 ? 3 : 1, bits = type == 1 ? 1 : 8;
      const Page upright = MakePage(21, 6, samples, bits, type == 24 ? 2 : (type == 8 ? 1 : 0), 5);
      const std::size_t line = LineBytes(upright);
      std::vector<std::vector<std::uint8_t>> files;
      for (const int orientation : {1, 7}) {
        Page sent = upright;
        if (orientation == 7) {
          for (int y = 0; y < sent.length; ++y)
            std::copy_n(upright.data.begin() + static_cast<std::ptrdiff_t>((sent.length - 1 - y) * line), line,
                        sent.data.begin() + static_cast<std::ptrdiff_t>(y * line));
        }
        const std::string path = dir.Path(file_type == 0x60000 ? "p.bmp" : "p.tif");
        Name(path);
        Host(TAG_FILETYPE, file_type);
        Host(0x700 + (type == 1 ? 0 : type == 8 ? 1 : 2), 1);
        Host(TAG_ORIENTATION, orientation);
        ASSERT_EQ(RunPage(sent, 7), 0);
        Send(PIXMSG_DRVCLOSE);
        files.push_back(ReadBytes(path));
        // The TIFF pixels are also compared with the upright page, since two files that were both
        // upside down would still equal each other.
        if (file_type == 0x30000) {
          const auto pages = ReadTiffPages(path);
          ASSERT_EQ(pages.size(), 1u);
          EXPECT_EQ(pages[0].pixels, upright.data) << orientation;
        }
        std::filesystem::remove(path);
      }
      // Compares whole files, headers included, so the incoming orientation may leave no trace in
      // the output.
      EXPECT_EQ(files[0], files[1]);
    }
  }
}

// Looks at the BMP bytes directly and parses the JPEG header. The width of 33 leaves one pixel in
// the last byte of a 1-bit line, so the lines do not end on a byte boundary.
TEST_F(ZelFPackTest, WritesBmpAndJpegFiles) {
  ScratchDir dir;
  for (int type : {1, 8, 24}) {
    SCOPED_TRACE(type);
    const std::string bmp = dir.Path("p.bmp");
    Name(bmp);
    Host(TAG_FILETYPE, 0x60000);
    const Page page = MakePage(33, 5, type == 24 ? 3 : 1, type == 1 ? 1 : 8, type == 24 ? 2 : (type == 8 ? 1 : 0), 9);
    ASSERT_EQ(RunPage(page, 10), 0);
    Send(PIXMSG_DRVCLOSE);
    const auto f = ReadBytes(bmp);
    // The file header of 14 bytes and the information header of 40 make 54, so anything longer
    // also holds pixel data.
    ASSERT_GT(f.size(), 54u);
    // Offset 28 of a BMP file holds the bits per pixel, and offset 10 the position of the first
    // pixel row.
    EXPECT_EQ(LoadLe16(std::span<const std::uint8_t>(f).subspan(28)), type);
    // The last line of the page is the first row of the file.
    const std::size_t off = LoadLe32(std::span<const std::uint8_t>(f).subspan(10));
    const std::size_t line = LineBytes(page);
    const std::uint8_t first = page.data[4 * line];
    // The 1-bit page arrives with 0 as white, while the file stores 1 for white, so its bits are
    // inverted. Grey bytes stay as they are.
    const std::uint8_t want = type == 1 ? static_cast<std::uint8_t>(~first)
                              : type == 8 ? first
                                          : page.data[4 * line + 2];  // red-green-blue in, blue-green-red out
    EXPECT_EQ(f[off], want);
  }
  for (int samples : {1, 3}) {
    const std::string jpg = dir.Path("p.jpg");
    Name(jpg);
    Host(TAG_FILETYPE, 0xB0000);
    // The resolution is a fraction, so a filter that took the numerator alone would write 600
    // instead of 300.
    FakeKit::Current().rationals[TAG_XRESOLUTION] = {600, 2};
    ASSERT_EQ(RunPage(MakePage(64, 20, samples, 8, samples == 3 ? 2 : 1, 3)), 0);
    Send(PIXMSG_DRVCLOSE);
    JpegLayout layout;
    ASSERT_TRUE(ParseJpegLayout(ReadBytes(jpg), layout));
    EXPECT_EQ(layout.components, samples);
    EXPECT_EQ(layout.width, 64u);
    EXPECT_EQ(layout.x_density, 300) << "600/2 dpi";
  }
}

// A JPEG stream handed over by the scanner is kept byte for byte, except
// that its JFIF density is made the page's resolution.
TEST_F(ZelFPackTest, JpegStreamKeepsItsBytesAndTakesThePageResolution) {
  ScratchDir dir;
  const auto pixels = NoiseBytes(48 * 16, 3);
  std::vector<std::uint8_t> stream;
  // The stream is encoded with 72 dpi, a value other than the page's 300, so that the change of
  // density can be seen.
  ASSERT_TRUE(EncodeJpeg({pixels, 48, 16, 72, 1, 48, 80, true}, stream));
  for (intptr_t compression : {6, 7}) {
    SCOPED_TRACE(compression);
    const std::string jpg = dir.Path("s.jpg");
    Name(jpg);
    Host(TAG_FILETYPE, 0xB0000);
    // The page is described as 48 by 16 grey pixels, but its data is the compressed stream. It has
    // no scan lines, so the filter must not cut or pad it.
    Page page = EmptyPage(48, 16, 1, 8, 1);
    page.compression = static_cast<int>(compression);
    page.data = stream;
    ASSERT_EQ(RunPage(page, 100), 0);
    Send(PIXMSG_DRVCLOSE);
    const auto written = ReadBytes(jpg);
    ASSERT_EQ(written.size(), stream.size());
    JpegLayout layout;
    ASSERT_TRUE(ParseJpegLayout(written, layout));
    EXPECT_EQ(layout.x_density, 300);
    EXPECT_EQ(layout.y_density, 300);
    EXPECT_EQ(layout.density_unit, 1);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) differing += stream[i] != written[i];
    // 72 is 0x0048 and 300 is 0x012C, so both bytes change in each of the two density fields,
    // which makes four. A larger count would mean that image data or other headers were touched.
    EXPECT_EQ(differing, 4u) << "only the two density fields";
  }
}

// A line has 20 bytes here. Blocks of 20 end with a line, blocks of 1 never hold a whole one, and
// blocks of 7 straddle the line ends.
TEST_F(ZelFPackTest, LineAssemblyAcrossBlocks) {
  ScratchDir dir;
  Host(TAG_FILETYPE, 0x30000);
  Host(0x701, 1);
  struct Case {
    const char* what;
    std::size_t block;
    int lines_sent_bytes_extra;  // bytes of a last, partial line
  } cases[] = {
      {"blocks ending exactly at line ends", 20, 0},
      {"one byte at a time", 1, 0},
      {"a partial last line is completed with white", 7, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Path("a.tif");
    Name(path);
    Page page = MakePage(20, 6, 1, 8, 1, 2);
    // Five whole lines, then either a sixth whole line or its first bytes.
    page.data.resize(c.lines_sent_bytes_extra == 0 ? 120 : 100 + c.lines_sent_bytes_extra);
    ASSERT_EQ(RunPage(page, c.block), 0);
    Send(PIXMSG_DRVCLOSE);
    const auto pages = ReadTiffPages(path);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].pixels.size(), 120u);
    EXPECT_TRUE(std::equal(page.data.begin(), page.data.end(), pages[0].pixels.begin()));
    // In the partial case 103 bytes are sent, so bytes 103 to 119 of the sixth line must be 0xFF,
    // which is white for photometric 1.
    for (std::size_t i = page.data.size(); i < 120; ++i) EXPECT_EQ(pages[0].pixels[i], 0xFF) << i;
  }
}

TEST_F(ZelFPackTest, LengthBeyondTheLinesReceivedIsPaddedWithWhite) {
  ScratchDir dir;
  const std::string path = dir.Path("long.tif");
  Name(path);
  Host(0x700, 4);
  // A line is 8 bytes, so the ten lines sent fill 80 bytes and the 25 lines claimed need 200.
  Page page = MakePage(64, 10, 1, 1, 0, 4);
  page.end_length = 25;  // the source claims more lines than it sent
  ASSERT_EQ(RunPage(page), 0);
  Send(PIXMSG_DRVCLOSE);
  const auto pages = ReadTiffPages(path);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].length, 25u);
  EXPECT_TRUE(std::equal(page.data.begin(), page.data.end(), pages[0].pixels.begin()));
  // Bytes 80 to 199 are the added lines. They are 0 here, not 0xFF, because photometric 0 makes 0
  // the white value.
  EXPECT_TRUE(std::all_of(pages[0].pixels.begin() + 80, pages[0].pixels.end(), [](auto b) { return b == 0; }));
}

TEST_F(ZelFPackTest, ALengthBeyondAnyPageIsRefused) {
  ScratchDir dir;
  Name(dir.Path("huge.tif"));
  Host(0x701, 1);
  // The page starts with an ordinary length of 4 and sends all of its lines. Only the length read
  // again at the page end is absurd, so the refusal has to come from the save.
  Page page = MakePage(10000, 4, 1, 8, 1, 1);
  page.end_length = 2'000'000'000;  // 20 TB of white
  EXPECT_EQ(RunPage(page), -4500);
  EXPECT_TRUE(dir.List().empty());
}

// Every failed save is reported in the status tag; no file stays behind
// that is not whole, and a file that was there is left as it was.
TEST_F(ZelFPackTest, FailedSavesAreReportedAndWriteNothing) {
  ScratchDir dir;
  const std::string old_path = dir.Path("old.tif");
  // Three bytes that are no TIFF file; any attempt to write to the old file in place would show in
  // the comparison.
  vd::test::WriteFile(old_path, "old");
  // The expected codes show where each page fails. An image type, name or file type refused at the
  // page start leaves no file open, so the page end reports -1. A PDF that cannot be opened
  // reports -4510 from the page start on. The remaining cases open normally and fail only when the
  // page is saved.
  struct Case {
    const char* what;
    std::string name;
    intptr_t file_type;
    Page page;
    intptr_t expected;
  } cases[] = {
      {"page with no data", old_path, 0x30000, EmptyPage(64, 10, 1, 8, 1), -4500},
      {"folder missing (TIFF)", dir.Path("none/x.tif"), 0x30000, MakePage(64, 10, 1, 8, 1, 1), -4510},
      {"folder missing (BMP)", dir.Path("none/x.bmp"), 0x60000, MakePage(64, 10, 1, 8, 1, 1), -4512},
      {"folder missing (JPEG)", dir.Path("none/x.jpg"), 0xB0000, MakePage(64, 10, 1, 8, 1, 1), -4512},
      {"name is a folder", dir.Dir(), 0x30000, MakePage(64, 10, 1, 8, 1, 1), -4512},
      {"unknown image type", old_path, 0x30000, MakePage(64, 10, 2, 8, 1, 1), -1},
      {"name longer than 259 bytes", old_path + std::string(300, 'x'), 0x30000, MakePage(64, 10, 1, 8, 1, 1), -1},
      {"folder missing (PDF): the page engine opens no file", dir.Path("none/x.pdf"), 0x100000,
       MakePage(64, 10, 1, 8, 1, 1), -4510},
      {"name is a folder (PDF)", dir.Dir(), 0x100000, MakePage(64, 10, 1, 8, 1, 1), -4510},
      {"unknown file type", old_path, 0x12345, MakePage(64, 10, 1, 8, 1, 1), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Name(c.name);
    Host(TAG_FILETYPE, c.file_type);
    Host(0x701, 1);
    EXPECT_EQ(RunPage(c.page), c.expected);
    Send(PIXMSG_DRVCLOSE);
    EXPECT_EQ(ReadBytes(old_path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // The folder is listed in full, so a temporary file left beside the target would fail the test
    // too.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"old.tif"});
  }
  // A disk that fills up while the page is written.
  Name(old_path);
  Host(TAG_FILETYPE, 0x30000);
  // Uncompressed, this page needs 500 * 100 = 50,000 bytes, well over the limit of 20,000, so the
  // write must break off partway.
  const Page big = MakePage(500, 100, 1, 8, 1, 1);
  const int rc = testing::RunWithFileSizeLimit(20'000, [&] { return static_cast<int>(RunPage(big)); });
  EXPECT_EQ(rc, -4512);
  EXPECT_EQ(ReadBytes(old_path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"old.tif"});
}

TEST_F(ZelFPackTest, InsertModesAppendInsertAndReplaceTiffPages) {
  ScratchDir dir;
  const std::string path = dir.Path("multi.tif");
  Name(path);
  Host(0x700, 4);
  std::vector<Page> sent;
  // The first page creates the file with mode 0 and the other three are appended with mode 1.
  // Closing after every page makes each append work on the finished file on disk.
  for (int i = 0; i < 4; ++i) {
    Host(TAG_INSERTMODE, i == 0 ? 0 : 1);
    Host(TAG_APPEND, i * 3);       // no effect
    Host(TAG_PAGENUMBER, i + 40);  // no effect
    // The widths run from 40 to 43, so the pages differ in size as well as content and a mix-up of
    // their order would show.
    sent.push_back(MakePage(40 + i, 12, 1, 1, 0, 20 + i));
    ASSERT_EQ(RunPage(sent.back()), 0) << i;
    Send(PIXMSG_DRVCLOSE);
  }
  const auto pages = ReadTiffPages(path);
  ASSERT_EQ(pages.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pages[i].pixels, sent[i].data) << i;

  // Insert before page 2, then replace page 1: the other pages stay.
  Host(TAG_INSERTMODE, 2);
  Host(TAG_PAGENUMBER, 2);
  const Page inserted = MakePage(50, 12, 1, 1, 0, 50);
  ASSERT_EQ(RunPage(inserted), 0);
  Send(PIXMSG_DRVCLOSE);
  Host(TAG_INSERTMODE, 3);
  Host(TAG_PAGENUMBER, 1);
  const Page replacing = MakePage(51, 12, 1, 1, 0, 51);
  ASSERT_EQ(RunPage(replacing), 0);
  Send(PIXMSG_DRVCLOSE);
  const auto edited = ReadTiffPages(path);
  ASSERT_EQ(edited.size(), 5u);
  // Page numbers count from 1. Inserting before page 2 gives first, inserted, second, third,
  // fourth; replacing page 1 then exchanges only the first of these five.
  const std::vector<const Page*> order = {&replacing, &inserted, &sent[1], &sent[2], &sent[3]};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(edited[i].pixels, order[i]->data) << i;
  Host(TAG_PAGENUMBER, 0);
  // Appending to a file that is not there.
  Name(dir.Path("missing.tif"));
  Host(TAG_INSERTMODE, 1);
  EXPECT_EQ(RunPage(MakePage(40, 12, 1, 1, 0, 1)), -4512);
  // The failed append must not create the missing file, so the folder still holds one name.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"multi.tif"});
}

// A file its owner made read-only is neither replaced nor grown, though its
// folder would allow a rename; a read-only folder takes no new file. Run as
// an ordinary user in a child, since root's override would let it through.
TEST_F(ZelFPackTest, ReadOnlyTargetsAreRefused) {
  struct Case {
    const char* what;
    intptr_t file_type;
    intptr_t insert_mode;
    bool read_only_folder;
    intptr_t expected;
  };
  const Case cases[] = {
      {"TIFF replaced", 0x30000, 0, false, -4512},
      {"TIFF page appended", 0x30000, 1, false, -4512},
      {"TIFF page inserted", 0x30000, 2, false, -4512},
      {"BMP replaced", 0x60000, 0, false, -4512},
      {"JPEG replaced", 0xB0000, 0, false, -4512},
      {"new TIFF in a read-only folder", 0x30000, 0, true, -4510},
  };
  const std::filesystem::path shared = vd::test::MakeSharedFolder();
  ASSERT_FALSE(shared.empty());
  const Page page = MakePage(40, 12, 1, 8, 1, 3);
  Host(0x701, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path folder = shared / "f";
    // In the read-only folder case the target is a new name; otherwise it is the read-only file
    // itself, even for BMP and JPEG output.
    const std::filesystem::path target = folder / (c.read_only_folder ? "new.tif" : "old.tif");
    const int rc = vd::test::RunUnprivileged(
        [&] {
          std::filesystem::create_directory(folder);
          // The file to be protected is first written as a real one-page TIFF, so the append and
          // insert cases fail because of its permissions and not because of its contents.
          Host(TAG_FILETYPE, 0x30000);
          Host(TAG_INSERTMODE, 0);
          Name((folder / "old.tif").string());
          if (RunPage(page) != 0) return 1;
          Send(PIXMSG_DRVCLOSE);
          const auto before = ReadBytes((folder / "old.tif").string());
          ::chmod((folder / "old.tif").c_str(), 0444);
          // Mode 0555 still allows the folder to be read but no entry to be added, which is what a
          // new file would need.
          if (c.read_only_folder) ::chmod(folder.c_str(), 0555);
          Host(TAG_FILETYPE, c.file_type);
          Host(TAG_INSERTMODE, c.insert_mode);
          Host(TAG_PAGENUMBER, 1);
          Name(target.string());
          const intptr_t status = RunPage(page);
          Send(PIXMSG_DRVCLOSE);
          ::chmod(folder.c_str(), 0755);
          // The child can report only through its exit code, so each check has its own number. The
          // folder is writable again by now, so it can be cleared away whatever the outcome.
          if (status != c.expected) return 2;
          if (ReadBytes((folder / "old.tif").string()) != before) return 3;
          struct stat st {};
          // A file renamed over the old one would bring its own mode along, so an unchanged 0444
          // supports the comparison of contents.
          if (::stat((folder / "old.tif").c_str(), &st) != 0 || (st.st_mode & 07777) != 0444) return 4;
          return std::filesystem::exists(folder / "new.tif") ? 5 : 0;
        }).exit_code;
    EXPECT_EQ(rc, 0) << "1 fixture, 2 status, 3 contents changed, 4 mode changed, 5 new file made";
    std::filesystem::remove_all(folder);
  }
  Host(TAG_INSERTMODE, 0);
  Host(TAG_PAGENUMBER, 0);
  std::filesystem::remove_all(shared);
}

// The page start passes the output name on only when no file is open. The second page therefore
// makes no second.tif, although the tag already names it.
TEST_F(ZelFPackTest, AnOpenWriterKeepsItsNameUntilClosed) {
  ScratchDir dir;
  Host(0x701, 1);
  Name(dir.Path("first.tif"));
  ASSERT_EQ(RunPage(MakePage(16, 4, 1, 8, 1, 1)), 0);
  Name(dir.Path("second.tif"));
  ASSERT_EQ(RunPage(MakePage(16, 4, 1, 8, 1, 2)), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("second.tif")));
  Send(PIXMSG_DRVCLOSE);
  // The name tag is unchanged since the second page; only the close lets this page start open the
  // file under it.
  ASSERT_EQ(RunPage(MakePage(16, 4, 1, 8, 1, 3)), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path("second.tif")));
}

TEST_F(ZelFPackTest, WritesItsDebugLogWhenSwitchedOn) {
  ScratchDir dir;
  Name(dir.Path("logged.tif"));
  Host(0x701, 1);
  ASSERT_EQ(RunPage(MakePage(16, 4, 1, 8, 1, 1)), 0);
  const auto folder = platform::PrivateTempFolder();
  ASSERT_TRUE(folder.has_value());
  const auto bytes = ReadBytes((*folder / "ZelFPack.log").string());
  const std::string log(bytes.begin(), bytes.end());
  EXPECT_NE(log.find("  CZelFPack::OnDrvLoaded() Start\r\n"), std::string::npos);
  EXPECT_NE(log.find("     data capture got an ezone\r\n"), std::string::npos);
  // Sixteen grey pixels by four lines are 64 bytes. The log puts two spaces before each line, so
  // this message, which has three of its own, is found with five.
  EXPECT_NE(log.find("     total 64 data bytes\r\n"), std::string::npos);
  EXPECT_NE(log.find("  CZelFPack::OnDrvEZone() End\r\n"), std::string::npos);
}

TEST_F(ZelFPackTest, AProcessEndingWithAWriterOpenCompletesTheFile) {
  // The module's unload closes what is still open, writing to its log as it
  // does; a child process leaves a multi-page file open and ends.
  ScratchDir dir;
  Name(dir.Path("left-open.tif"));
  Host(0x701, 1);
  const pid_t child = ::fork();
  if (child == 0) {
    const bool written = RunPage(MakePage(16, 4, 1, 8, 1, 1)) == 0;
    // std::exit runs the exit handlers and static destructors that must complete the file, which
    // _exit would skip. It does not run the fixture's tear-down, so no end-of-driver message
    // closes the file first.
    std::exit(written ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A crash while the child shuts down would end it by a signal, so a normal exit is checked
  // before the exit code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadTiffPages(dir.Path("left-open.tif")).size(), 1u);
}

// The filter is loaded but has had no page start, so its line assembler is not ready and the block
// is refused. The refusal stops this message from going further, unlike a failure at a page's
// start or end.
TEST_F(ZelFPackTest, DataWithoutAPageStartStopsTheMessage) {
  const std::uint8_t bytes[4] = {};
  EXPECT_EQ(Send(PIXMSG_DRVDATA, 4, reinterpret_cast<intptr_t>(bytes)), -4501);
  EXPECT_EQ(FakeKit::Current().calls.back(), "leave") << "not passed on";
  EXPECT_EQ(FakeKit::Current().data_calls.size(), 1u) << "the data call is made all the same";
}

}  // namespace
}  // namespace vd::zelfpack

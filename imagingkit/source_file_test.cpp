// "F_PIXIF" reading files made by ImageMagick and the libtiff tools, and
// damaged files, through a zone run into a kit page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>


#include "imagingkit/image_decode.h"
#include "imagingkit/kit_filters.h"
#include "imagingkit/kit_test_support.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/pixm.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace vd::pixkit {
namespace {

namespace fs = std::filesystem;

// Every pixel as 8-bit RGB, whatever the page's layout.
std::vector<uint8_t> ToRgb(const PixPageInfo& p, std::span<const uint8_t> raster) {
  std::vector<uint8_t> out;
  // Rows are padded to whole bytes: 101 pixels of 1 bit take (101 + 7) / 8 = 13 bytes.
  const size_t line = (static_cast<size_t>(p.width) * p.bits_per_sample * p.samples_per_pixel + 7) / 8;
  for (int32_t y = 0; y < p.length; ++y) {
    const uint8_t* row = raster.data() + line * static_cast<size_t>(y);
    for (int32_t x = 0; x < p.width; ++x) {
      // Three samples are copied in stored order at one byte each, so this expects 8-bit RGB and
      // does not reorder BGR.
      if (p.samples_per_pixel == 3) {
        out.insert(out.end(), {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]});
        continue;
      }
      // The leftmost pixel is the highest bit: x = 10 reads bit 5 of row[1]. A set bit becomes
      // 255, so bilevel and grey share the polarity step below.
      uint8_t v = p.bits_per_sample == 1 ? (((row[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0) : row[x];
      if (p.photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO) v = static_cast<uint8_t>(255 - v);
      out.insert(out.end(), {v, v, v});
    }
  }
  return out;
}

// Has ImageMagick decode the same image to raw 8-bit RGB, as a second opinion on the kit's reader.
// A frame of 0 or more picks one page, so frame 2 gives "multi.tif[2]"; -1 adds no suffix. Each
// call overwrites the same raw file, which is why the bytes are read back at once.
std::vector<uint8_t> Reference(const fs::path& image, int frame = -1) {
  const fs::path raw = vd::test::SuiteFolder() / "reference.rgb";
  const std::string source = image.string() + (frame >= 0 ? "[" + std::to_string(frame) + "]" : "");
  EXPECT_TRUE(vd::test::RunToolChecked({"convert", source, "-depth", "8", "rgb:" + raw.string()}));
  const std::string bytes = vd::test::ReadFile(raw);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Two bytes differ by at most 255, so 256 for unequal sizes exceeds every tolerance a test can
  // sensibly set.
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// Each test gets a freshly loaded reader linked to a sink that fills a new kit page; the image
// files are made once and shared by the whole suite.
class FileSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path d = vd::test::SuiteFolder();
    const auto at = [&](const char* name) { return (d / name).string(); };
    // The order matters, as later commands read what earlier ones wrote: the PNG files come first,
    // p1 to p5 are made from them, and tiffcp then joins those five into multi.tif. The pages
    // differ in compression and depth so that one file exercises several decoding paths.
    const std::vector<std::string> make[] = {
        {"convert", "-size", "120x80", "gradient:black-white", "-depth", "8", at("grey.png")},
    {"convert", "-size", "90x60", "gradient:red-blue", "-depth", "8", at("colour.png")},
    {"convert", "-size", "101x50", "pattern:checkerboard", "-monochrome", at("bilevel.png")},
    {"convert", at("bilevel.png"), "-compress", "Group4", at("p1.tif")},
    {"convert", at("grey.png"), "-compress", "LZW", at("p2.tif")},
    {"convert", at("colour.png"), "-compress", "JPEG", "-quality", "95", at("p3.tif")},
    {"convert", at("grey.png"), "-compress", "None", at("p4.tif")},
    {"convert", at("colour.png"), "-compress", "LZW", at("p5.tif")},
    {"tiffcp", at("p1.tif"), at("p2.tif"), at("p3.tif"), at("p4.tif"), at("p5.tif"), at("multi.tif")},
    {"convert", at("colour.png"), "-quality", "95", at("colour.jpg")},
    {"convert", at("grey.png"), "-quality", "95", at("grey.jpg")},
    {"convert", at("colour.png"), at("colour.bmp")},
    {"convert", at("bilevel.png"), "-type", "bilevel", "BMP3:" + at("bilevel.bmp")},
    {"convert", at("colour.png"), "-colors", "16", "-compress", "RLE", "BMP3:" + at("rle.bmp")},
    };
    // A missing or failing tool stops the setup here, before a later command trips over an absent
    // input.
    for (const auto& args : make) ASSERT_TRUE(vd::test::RunToolChecked(args));
  }

  void SetUp() override {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    ASSERT_EQ(PixmInitialize(), PIX_OK);
    ASSERT_EQ(PixDrvLoad(0, "F_PIXIF", &file), PIX_OK);
    ASSERT_EQ(PixDrvInitialize(&file, nullptr, nullptr), PIX_OK);
    ASSERT_EQ(PixDrvLoad(0, "PIXMISIS", &sink), PIX_OK);
    ASSERT_EQ(PixmPageNew(&page), PIX_OK);
    // The sink takes its page through Initialize, so the page has to exist before this call.
    ASSERT_EQ(PixDrvInitialize(&sink, nullptr, page), PIX_OK);
    // Links the reader to the sink; without it the decoded page would not reach the kit page the
    // tests look at.
    ASSERT_EQ(PixDrvSend(&file, PIXMSG_DRVLINK, reinterpret_cast<intptr_t>(&sink), 0), PIX_OK);
  }
  // Undoes SetUp with the drivers going first, so the page outlives the sink that points at it.
  void TearDown() override {
    PixDrvUnload(&sink);
    PixDrvUnload(&file);
    PixmPageFree(page);
    PixdfltDone();
  }

  // Runs one read and returns the status of the run itself; setting the tags is only expected to
  // succeed. The number is passed on unchecked so that tests can ask for pages that do not exist.
  pix_status ReadPage(const fs::path& path, intptr_t number) {
    // Kept in a local so that the pointer sent below stays valid through the run.
    const std::string name = path.string();
    EXPECT_EQ(PixDrvSend(&file, PIXMSG_TAGSETASCII, TAG_FILENAME, reinterpret_cast<intptr_t>(name.c_str())),
              PIX_OK);
    EXPECT_EQ(PixDrvSend(&file, PIXMSG_TAGSETLONG, TAG_PAGENUMBER, number), PIX_OK);
    return PixRunZone(&file, nullptr, 8192);
  }

  PixDrvHandle file{}, sink{};
  PIXM_PAGE page = nullptr;
};

// Checks pixels against ImageMagick's decoding. Lossless files must match exactly, while JPEG may
// differ by up to 3 levels in a sample.
TEST_F(FileSourceTest, EveryPageOfAMultiPageTiffAndEachSingleFileReadsBack) {
  struct Case {
    const char* file;
    int page;
    int frame;          // frame of the file that ImageMagick compares against
    const char* reference;
    int bits;           // bits per pixel of the kit page
    int tolerance;
  };
  const Case cases[] = {
      {"multi.tif", 1, 0, "multi.tif", 1, 0},      // Group 4
      {"multi.tif", 2, 1, "multi.tif", 8, 0},      // LZW grey
      {"multi.tif", 3, 2, "multi.tif", 24, 3},     // JPEG colour (decoders may round apart)
      {"multi.tif", 4, 3, "multi.tif", 8, 0},      // uncompressed
      {"multi.tif", 5, 4, "multi.tif", 24, 0},     // LZW colour
      {"colour.jpg", 1, -1, "colour.jpg", 24, 3},
      {"grey.jpg", 1, -1, "grey.jpg", 8, 3},
      {"colour.bmp", 1, -1, "colour.bmp", 24, 0},
      {"bilevel.bmp", 1, -1, "bilevel.bmp", 1, 0},
      {"rle.bmp", 1, -1, "rle.bmp", 24, 0},
      {"grey.png", 1, -1, "grey.png", 8, 0},
      {"colour.png", 1, -1, "colour.png", 24, 0},
      {"bilevel.png", 1, -1, "bilevel.png", 1, 0},
  };
  // All cases fill the same kit page, so a bilevel page following a colour one also shows that the
  // sink replaces earlier contents and attributes.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
    ASSERT_EQ(ReadPage(vd::test::SuiteFolder() / c.file, c.page), PIX_OK);
    PageView view;
    ASSERT_EQ(ViewPage(page, view), PIX_OK);
    EXPECT_TRUE(view.ended);
    // The depth is checked apart from the pixels, because ToRgb would hide a bilevel page that was
    // widened to grey or colour.
    EXPECT_EQ(view.info.bits_per_sample * view.info.samples_per_pixel, c.bits);
    intptr_t width = 0, length = 0;
    EXPECT_EQ(PixmPageGet(page, TAG_IMAGEWIDTH, &width), PIX_OK);
    EXPECT_EQ(PixmPageGet(page, TAG_IMAGELENGTH, &length), PIX_OK);
    const std::vector<uint8_t> expected = Reference(vd::test::SuiteFolder() / c.reference, c.frame);
    // Three bytes for each pixel: the 120 x 80 grey page gives 28800.
    EXPECT_EQ(expected.size(), static_cast<size_t>(width * length * 3));
    EXPECT_LE(MaxDifference(ToRgb(view.info, view.raster), expected), c.tolerance);
  }
  // One past the last of five pages, a second page in a single-image format, and page 0, which
  // RunZone refuses before it opens the file.
  EXPECT_EQ(ReadPage(vd::test::SuiteFolder() / "multi.tif", 6), PIX_ERR_PAGE_NUMBER);
  EXPECT_EQ(ReadPage(vd::test::SuiteFolder() / "colour.jpg", 2), PIX_ERR_PAGE_NUMBER);
  EXPECT_EQ(ReadPage(vd::test::SuiteFolder() / "multi.tif", 0), PIX_ERR_PAGE_NUMBER);
}

// Keeps the leading share of the bytes, rounded down: half of 101 bytes is 50.
std::string Cut(const std::string& bytes, double share) {
  return bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * share));
}

// Each case breaks a file in a different way: no data, no known signature, a missing tail, a wild
// offset, or sizes too large to honour. The reader must answer with an error and leave the file's
// bytes alone.
TEST_F(FileSourceTest, DamagedFilesGiveAKitErrorAndStayAsTheyWere) {
  const fs::path d = vd::test::SuiteFolder();
  const std::string tif = vd::test::ReadFile(d / "p2.tif");
  const std::string jpg = vd::test::ReadFile(d / "colour.jpg");
  const std::string png = vd::test::ReadFile(d / "grey.png");
  const std::string bmp = vd::test::ReadFile(d / "colour.bmp");
  std::string huge_bmp = bmp;
  // The BMP width is the little-endian word at offset 18, so these bytes make it 0x7FFFFFFF, or
  // 2147483647 pixels.
  huge_bmp[18] = '\xFF', huge_bmp[19] = '\xFF', huge_bmp[20] = '\xFF', huge_bmp[21] = '\x7F';
  std::string bad_palette = vd::test::ReadFile(d / "bilevel.bmp");
  bad_palette[46] = '\xFF', bad_palette[47] = '\xFF';  // more colours than the depth holds
  std::string tif_bad_ifd = tif;
  // Offset 4 of a classic TIFF holds the position of the first directory. Read as little-endian it
  // becomes 0x0FFFFFF0, far beyond the end of this small file.
  tif_bad_ifd[4] = '\xF0', tif_bad_ifd[5] = '\xFF', tif_bad_ifd[6] = '\xFF', tif_bad_ifd[7] = '\x0F';
  // 64 bytes declaring a 65536 x 10922 run-length canvas: refused before
  // gigabytes are allocated for it.
  std::string rle_canvas("BM", 2);
  // Appends the low byte first whatever the host's byte order: 65536 becomes 00 00 01 00.
  const auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) rle_canvas += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto le16 = [&](uint16_t v) { rle_canvas += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  // The pixel data starts at 58: a 14-byte file header, a 40-byte info header and one 4-byte
  // palette entry. Six bytes of run-length data bring the file to 64.
  le32(64), le32(0), le32(58);                       // file size, reserved, data offset
  // At three bytes a pixel this canvas comes to 2147352576 bytes, just under 2^31, so a test for
  // signed 32-bit overflow alone would not catch it.
  le32(40), le32(65536), le32(10922), le16(1), le16(8);  // header, width, height, planes, depth
  le32(1), le32(6), le32(0), le32(0), le32(1), le32(0);  // RLE8, data size, density, one colour
  le32(0x00FFFFFF);                                   // the palette
  // The explicit length is needed because the text begins with a zero byte, where a plain literal
  // would end.
  rle_canvas += std::string("\0\0\0\x01\0\0", 6);  // end of line, end of bitmap
  EXPECT_EQ(rle_canvas.size(), 64u);
  std::string jpg_garbage = jpg;
  // Overwrites every seventh byte of the second half and spares the last two, so the headers and
  // the end marker survive and the damage falls inside the file.
  for (size_t i = jpg.size() / 2; i < jpg.size() - 2; i += 7) jpg_garbage[i] = '\xFF';

  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty.tif", ""},
      {"text.tif", "this is not an image"},
      {"cut.tif", Cut(tif, 0.5)},
      {"header_only.tif", tif.substr(0, 8)},
      {"bad_ifd.tif", tif_bad_ifd},
      {"cut.jpg", Cut(jpg, 0.6)},
      {"garbage.jpg", jpg_garbage},
      {"cut.png", Cut(png, 0.5)},
      {"cut.bmp", Cut(bmp, 0.5)},
      {"huge.bmp", huge_bmp},
      {"bad_palette.bmp", bad_palette},
      {"short.bmp", "BM"},
      {"rle_canvas.bmp", rle_canvas},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vd::test::WriteFile(d / c.name, c.bytes);
    const pix_status s = ReadPage(d / c.name, 1);
    EXPECT_LT(s, 0);
    // Open and read errors are left out on purpose: the file exists and can be read, so the fault
    // has to be found in its contents.
    EXPECT_TRUE(s == PIX_ERR_FORMAT || s == PIX_ERR_LIMIT || s == PIX_ERR_PAGE_NUMBER) << s;
    // Comparing the bytes afterwards shows that a failed read did not write to its input.
    EXPECT_EQ(vd::test::ReadFile(d / c.name), c.bytes);
  }
  EXPECT_EQ(ReadPage(d / "no_such_file.tif", 1), PIX_ERR_OPEN);
  // The empty name is sent directly, since a missing file and no file name are separate cases with
  // separate statuses.
  const std::string empty;
  EXPECT_EQ(PixDrvSend(&file, PIXMSG_TAGSETASCII, TAG_FILENAME, reinterpret_cast<intptr_t>(empty.c_str())),
            PIX_OK);
  EXPECT_EQ(PixRunZone(&file, nullptr, 8192), PIX_ERR_PARAM);
}

// Reads a little-endian 32-bit word.
uint32_t Le32(const std::string& b, size_t at) {
  // Each char passes through uint8_t first; a signed char of 0xFF would otherwise widen to
  // 0xFFFFFFFF and swamp the other bytes.
  return uint32_t{static_cast<uint8_t>(b[at])} | uint32_t{static_cast<uint8_t>(b[at + 1])} << 8 |
         uint32_t{static_cast<uint8_t>(b[at + 2])} << 16 | uint32_t{static_cast<uint8_t>(b[at + 3])} << 24;
}

// A reader that follows directory links until a zero would not stop on this file, so the page
// count has to notice the loop.
TEST_F(FileSourceTest, ATiffWhoseDirectoriesLoopEndsInBoundedTime) {
  const fs::path d = vd::test::SuiteFolder();
  // Joins the same page twice to get a file with exactly two directories.
  ASSERT_TRUE(vd::test::RunToolChecked({"tiffcp", "-c", "none", (d / "p4.tif").string(), (d / "p4.tif").string(),
                                         (d / "two.tif").string()}));
  std::string b = vd::test::ReadFile(d / "two.tif");
  // The offsets below are read low byte first, so a big-endian file must stop the test here.
  ASSERT_EQ(b.substr(0, 2), "II");
  // Point the second directory's next-directory field back at the first.
  const uint32_t first = Le32(b, 4);
  const uint16_t n1 = static_cast<uint16_t>(static_cast<uint8_t>(b[first]) | static_cast<uint8_t>(b[first + 1]) << 8);
  // A classic directory is a 2-byte entry count, 12 bytes an entry, then the 4-byte offset of the
  // next directory. With 10 entries that offset sits 122 bytes after the directory's start.
  const uint32_t second = Le32(b, first + 2 + n1 * 12u);
  // Zero marks the last directory, so this confirms there is a second one to redirect.
  ASSERT_NE(second, 0u);
  const uint16_t n2 = static_cast<uint16_t>(static_cast<uint8_t>(b[second]) | static_cast<uint8_t>(b[second + 1]) << 8);
  const size_t next = second + 2 + n2 * 12u;
  for (int i = 0; i < 4; ++i) b[next + i] = static_cast<char>((first >> (8 * i)) & 0xFF);
  vd::test::WriteFile(d / "loop.tif", b);

  // Both real pages stay readable; the loop must not make a third appear, nor let a large number
  // walk round it.
  EXPECT_EQ(ReadPage(d / "loop.tif", 1), PIX_OK);
  EXPECT_EQ(ReadPage(d / "loop.tif", 2), PIX_OK);
  EXPECT_EQ(ReadPage(d / "loop.tif", 3), PIX_ERR_PAGE_NUMBER);
  EXPECT_EQ(ReadPage(d / "loop.tif", 60000), PIX_ERR_PAGE_NUMBER);
}

}  // namespace
}  // namespace vd::pixkit

namespace vd::pixkit {
namespace {

// Every reader and the page rewriter meet damaged bytes of every kind: each
// variant must end in a status, never a crash or a read past the data.
TEST_F(FileSourceTest, MutatedFilesNeverCrashTheReaders) {
  // Calls ReadImageFile directly, without the driver chain, so a failure here points to the
  // readers.
  const fs::path d = vd::test::SuiteFolder();
  for (const char* fixture : {"p1.tif", "p3.tif", "multi.tif", "colour.jpg", "grey.png", "bilevel.bmp", "rle.bmp",
                              "colour.bmp"}) {
    SCOPED_TRACE(fixture);
    const std::string original = vd::test::ReadFile(d / fixture);
    ASSERT_FALSE(original.empty());
    // The fixed seed, set again for each fixture, makes a failing variant come back on the next
    // run.
    uint32_t seed = 12345;
    const auto next = [&] {
      // The unsigned arithmetic wraps by design. The shift drops the low bits, which in this kind
      // of generator repeat after very short cycles.
      seed = seed * 1103515245u + 12345u;
      return seed >> 8;
    };
    for (int variant = 0; variant < 60; ++variant) {
      std::string bytes = original;
      // Damage the headers most: the first 512 bytes get most of the flips.
      const int flips = 1 + static_cast<int>(next() % 6);
      for (int f = 0; f < flips; ++f) {
        // Three draws in four stay within the first 512 bytes, or the whole file if it is smaller;
        // the fourth may land anywhere.
        const size_t span = next() % 4 ? std::min<size_t>(bytes.size(), 512) : bytes.size();
        bytes[next() % span] = static_cast<char>(next() & 0xFF);
      }
      // Variants 9, 19 and so on to 59 are also cut to a random shorter length, possibly to
      // nothing.
      if (variant % 10 == 9) bytes.resize(next() % bytes.size());
      const fs::path path = d / ("mutated_" + std::string(fixture));
      vd::test::WriteFile(path, bytes);
      // The statuses are ignored because some flips leave a readable file. Page 2 drives the TIFF
      // directory walk and, for the other formats, the page-number refusal.
      DecodedImage image;
      (void)ReadImageFile(path.string(), 1, image);
      (void)ReadImageFile(path.string(), 2, image);
    }
  }
}

}  // namespace
}  // namespace vd::pixkit

// The kit's converters in pipes ahead of a sink that reads its data the way
// the file writer does.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>

#include "imagingkit/kit_test_support.h"
#include "imagingkit/pixkit.h"
#include "platform/jpeg/libjpeg.h"

namespace vd::pixkit {
namespace {

using testing::PageInfo;
using testing::Pattern;
using testing::ScriptedImage;
using testing::Sink;

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    testing::RegisterTestSink();
    // The log is one static object for the whole process, so pages of the previous run would still
    // be counted without this reset.
    Sink() = {};
  }
  // The handles are unloaded while their instances still exist, because PixdfltDone destroys every
  // filter and clears the registry.
  void TearDown() override {
    PixDrvUnloadPipe(&pipe);
    PixDrvUnload(&scanner);
    PixdfltDone();
  }
  // Runs one zone of the given images through "<pipe>".
  pix_status Run(const char* pipe_string, std::vector<ScriptedImage> images, int32_t buffer = 8192) {
    testing::RegisterScripted(std::move(images));
    if (PixDrvLoad(0, "SCRIPTED", &scanner) < 0) return PIX_ERR_SOFTWARE;
    // The status of loading the pipe is passed on as it is, while trouble with the scanner or with
    // joining the two becomes PIX_ERR_SOFTWARE. A test that waits for PIX_ERR_PARAM therefore
    // cannot pass because of a broken setup.
    const pix_status s = PixDrvLoadInitPipe(nullptr, pipe_string, &pipe, nullptr);
    if (s < 0) return s;
    if (PixDrvAppend(&scanner, &pipe) < 0) return PIX_ERR_SOFTWARE;
    return PixRunZone(&scanner, nullptr, buffer);
  }
  PixDrvHandle scanner{}, pipe{};
};

ScriptedImage Image(PixPageInfo page, std::vector<uint8_t> data, size_t chunk = 777) {
  ScriptedImage i;
  i.page = page;
  i.data = std::move(data);
  i.chunk = chunk;
  return i;
}

// Reads through at(), so a truncated stream throws instead of reading past the end.
uint16_t Be16(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint16_t>(d.at(at) << 8 | d.at(at + 1));
}

// The marker layout the file writer relies on when it wraps a JPEG page
// into a TIFF: segment starts and the offset where the entropy data begins.
struct Layout {
  std::vector<size_t> dqt_tables;  // first byte of each quantisation table
  std::vector<size_t> dht_counts;  // first byte of each Huffman table's counts
  size_t header = 0;
};

// Walks the segments from just after the two-byte start marker. A segment's length counts its own
// two bytes but not the marker, hence the step of 2 + length. The 5 skips marker, length and one
// table id byte, so a second table within the same segment would not be listed. The header offset
// stays 0 when no scan header is found.
Layout ReadLayout(const std::vector<uint8_t>& d) {
  Layout l;
  size_t at = 2;
  EXPECT_EQ(Be16(d, 0), 0xFFD8);
  while (at + 4 <= d.size()) {
    const uint16_t marker = Be16(d, at);
    const uint16_t length = Be16(d, at + 2);
    if (marker == 0xFFDB) l.dqt_tables.push_back(at + 5);
    if (marker == 0xFFC4) l.dht_counts.push_back(at + 5);
    at += 2 + length;
    if (marker == 0xFFDA) {
      l.header = at;
      break;
    }
  }
  return l;
}

struct Decoded {
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> pixels;
  uint16_t density = 0;
};

bool Decode(const std::vector<uint8_t>& data, Decoded& out) {
  platform::JpegDecompressor decoder;
  return decoder.Run([&](jpeg_decompress_struct& cinfo) {
    decoder.ReadFrom(data);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The output sizes are known once decompression has started, so the buffer is sized here and
    // not after reading the header.
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.components = cinfo.output_components;
    out.density = cinfo.X_density;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * out.components);
    while (cinfo.output_scanline < cinfo.output_height) {
      // Rows are packed without padding, as in Gradient, so the two can be compared byte by byte.
      // Reading a row moves output_scanline on, which ends the loop.
      JSAMPROW row = out.pixels.data() + static_cast<size_t>(cinfo.output_scanline) * out.width * out.components;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  });
}

// A smooth test picture that JPEG keeps close.
std::vector<uint8_t> Gradient(int w, int h, int samples) {
  std::vector<uint8_t> d(static_cast<size_t>(w) * h * samples);
  // The divisor keeps values below 256, so the cast does not wrap: with three samples at 200 by 64
  // the largest is (199 + 63 + 40) * 255 / 324 = 237.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int s = 0; s < samples; ++s)
        d[(static_cast<size_t>(y) * w + x) * samples + s] = static_cast<uint8_t>((x + y + s * 20) * 255 / (w + h + 60));
  return d;
}

// Compares the common length alone, so a missing tail does not show here; the caller checks width
// and height itself.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

TEST_F(FilterTest, Ras2JpgWritesTheMarkerLayoutTheWriterExpects) {
  struct Case {
    const char* pipe;
    int samples;
    int32_t photometric;
    std::vector<size_t> dqt;
    std::vector<size_t> dht;
    size_t header;
  };
  // Grey: 2 bytes of start marker and 18 of JFIF put the quantisation segment at 20 and its table
  // at 25. It takes 69 bytes, the frame header 13, so the Huffman segments start at 102 and 135,
  // with counts at 107 and 140. They take 33 and 183 bytes, and the 10-byte scan header from 318
  // ends at 328. Colour has a second quantisation segment at 89, a 19-byte frame header, four
  // Huffman segments from 177 and a 14-byte scan header from 609, which ends at 623.
  const Case cases[] = {
      {"RAS2JPG|TESTSINK", 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO, {25}, {107, 140}, 328},
      {"RAS2JPG|TESTSINK", 3, PIX_PHOTOMETRIC_RGB, {25, 94}, {182, 215, 398, 431}, 623},
      {"RAS2JPG,7|TESTSINK", 3, PIX_PHOTOMETRIC_RGB, {25, 94}, {182, 215, 398, 431}, 623},
      {"RAS2JPG|TESTSINK", 3, PIX_PHOTOMETRIC_BGR, {25, 94}, {182, 215, 398, 431}, 623},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pipe) + " samples " + std::to_string(c.samples) + " photometric " +
                 std::to_string(c.photometric));
    // The framework has already run SetUp once and runs TearDown again at the end, so both must
    // bear being repeated. The calls in the loop give each case an empty log and fresh drivers.
    SetUp();
    const int w = 200, h = 64;
    PixPageInfo page = PageInfo(w, h, 8, c.samples, c.photometric);
    // The vertical resolution stays at the 200 of PageInfo, so the density of 300 expected below
    // can come from the horizontal one alone.
    page.x_resolution = {300, 1};
    std::vector<uint8_t> pixels = Gradient(w, h, c.samples);
    ASSERT_EQ(Run(c.pipe, {Image(page, pixels)}), PIX_OK);
    ASSERT_EQ(Sink().pages.size(), 1u);
    const auto& got = Sink().pages[0];
    EXPECT_EQ(got.start.compression, PIX_COMPRESSION_JPEG);
    EXPECT_EQ(got.start.samples_per_pixel, c.samples);
    EXPECT_EQ(got.end.length, h);
    const Layout l = ReadLayout(got.data);
    EXPECT_EQ(l.dqt_tables, c.dqt);
    EXPECT_EQ(l.dht_counts, c.dht);
    EXPECT_EQ(l.header, c.header);
    // The identifier follows the start marker, the segment marker and the segment length, two
    // bytes each.
    EXPECT_EQ(std::string(got.data.begin() + 6, got.data.begin() + 10), "JFIF");

    Decoded d;
    ASSERT_TRUE(Decode(got.data, d));
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    EXPECT_EQ(d.density, 300);
    // The decoder gives red first, so the expected pixels are reordered to match. The source got
    // its own copy and is not affected.
    if (c.photometric == PIX_PHOTOMETRIC_BGR)
      for (size_t i = 0; i + 2 < pixels.size(); i += 3) std::swap(pixels[i], pixels[i + 2]);
    // JPEG is lossy, but the limit still catches a missed colour swap: the first and third samples
    // of Gradient lie about 40 * 255 / 324 = 31 apart.
    EXPECT_LE(MaxDifference(d.pixels, pixels), 24);
    TearDown();
  }
}

TEST_F(FilterTest, Ras2JpgTurnsBilevelAndWhiteIsZeroIntoPlainGrey) {
  // 16 pixels: left half 1 bits. With white-is-zero, 1 is black.
  PixPageInfo page = PageInfo(16, 8, 1, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO);
  std::vector<uint8_t> lines;
  for (int y = 0; y < 8; ++y) lines.insert(lines.end(), {0xFF, 0x00});
  // Blocks of 3 bytes against lines of 2 make the filter join lines across block borders.
  ASSERT_EQ(Run("RAS2JPG|TESTSINK", {Image(page, lines, 3)}), PIX_OK);
  Decoded d;
  ASSERT_TRUE(Decode(Sink().pages.at(0).data, d));
  EXPECT_LT(d.pixels[1], 40);    // black
  EXPECT_GT(d.pixels[14], 215);  // white
  // Since the samples now mean the opposite, the page must announce the new photometric value too.
  EXPECT_EQ(Sink().pages[0].start.photometric, PIX_PHOTOMETRIC_BLACK_IS_ZERO);
}

TEST_F(FilterTest, Ras2RunRun2G4HandsTheWriterRawBilevelLines) {
  // Widths that do and do not fill their last byte; blocks cut mid-line.
  for (const int32_t width : {1, 8, 13, 1728, 2550}) {
    SCOPED_TRACE(width);
    SetUp();
    const int32_t lines = 37;
    const size_t stride = static_cast<size_t>(width + 7) / 8;
    std::vector<uint8_t> data = Pattern(stride * lines, static_cast<uint32_t>(width));
    // Padding bits past the width are not part of the image.
    if (width % 8)
      for (int32_t y = 0; y < lines; ++y) data[(y + 1) * stride - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
    // An all-white and an all-black line.
    std::fill_n(data.begin(), stride, 0x00);
    std::fill_n(data.begin() + stride, stride, 0xFF);
    // The fill has set the padding bits again, so they are cleared once more. For width 13 five
    // bits of the last byte count: 0xFF00 >> 5 is 0x7F8, whose low byte 0xF8 is the mask.
    if (width % 8) data[2 * stride - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
    PixPageInfo page = PageInfo(width, lines, 1, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO);
    ASSERT_EQ(Run("RAS2RUN|RUN2G4|TESTSINK", {Image(page, data, 5)}), PIX_OK);
    ASSERT_EQ(Sink().pages.size(), 1u);
    const auto& got = Sink().pages[0];
    EXPECT_EQ(got.start.compression, PIX_COMPRESSION_NONE);
    EXPECT_EQ(got.start.bits_per_sample, 1);
    EXPECT_EQ(got.start.photometric, PIX_PHOTOMETRIC_WHITE_IS_ZERO);
    EXPECT_EQ(got.end.length, lines);
    // Coding to runs and back must be exact, with zero padding, however the blocks were cut.
    EXPECT_EQ(got.data, data);
    TearDown();
  }
}

TEST_F(FilterTest, Ras2RunTakesABlockOfAWholePageOfNoise) {
  // Far more runs in one block than RAS2RUN codes at once.
  const int32_t width = 2550, lines = 400;
  const size_t stride = (width + 7) / 8;
  std::vector<uint8_t> data = Pattern(stride * lines, 99);
  for (int32_t y = 0; y < lines; ++y) data[(y + 1) * stride - 1] &= 0xC0;
  PixPageInfo page = PageInfo(width, lines, 1, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO);
  // The device hands out the smallest of buffer, chunk and what is left, so both must be as large
  // as the page, 319 * 400 = 127600 bytes, for it to arrive as one block.
  ASSERT_EQ(Run("RAS2RUN|RUN2G4|TESTSINK", {Image(page, data, data.size())}, static_cast<int32_t>(data.size())),
            PIX_OK);
  ASSERT_EQ(Sink().pages.size(), 1u);
  EXPECT_EQ(Sink().pages[0].end.length, lines);
  EXPECT_EQ(Sink().pages[0].data, data);
}

TEST_F(FilterTest, ByteFiltersSwapOrInvertAndSayWhatTheyDid) {
  struct Case {
    const char* pipe;
    PixPageInfo page;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    int32_t photometric_out;
  };
  // BGR2RGB swaps the outer samples of each pixel and leaves grey alone. PIXINV turns v into 255 -
  // v and flips the photometric value with it, so the picture looks the same; run twice, it gives
  // back 0x5A by way of 0xA5.
  const Case cases[] = {
      {"BGR2RGB|TESTSINK", PageInfo(2, 1, 8, 3, PIX_PHOTOMETRIC_BGR), {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4},
       PIX_PHOTOMETRIC_RGB},
      {"BGR2RGB|TESTSINK", PageInfo(6, 1, 8, 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO), {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 4, 5, 6}, PIX_PHOTOMETRIC_BLACK_IS_ZERO},
      {"PIXINV|TESTSINK", PageInfo(3, 1, 8, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO), {0, 1, 255}, {255, 254, 0},
       PIX_PHOTOMETRIC_BLACK_IS_ZERO},
      {"PIXINV|PIXINV|TESTSINK", PageInfo(8, 1, 1, 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO), {0x5A}, {0x5A},
       PIX_PHOTOMETRIC_BLACK_IS_ZERO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pipe);
    SetUp();
    // With one byte per block, a BGR pixel is spread over three blocks and the filter has to hold
    // its parts until it is whole.
    ASSERT_EQ(Run(c.pipe, {Image(c.page, c.in, 1)}), PIX_OK);
    ASSERT_EQ(Sink().pages.size(), 1u);
    EXPECT_EQ(Sink().pages[0].data, c.out);
    EXPECT_EQ(Sink().pages[0].start.photometric, c.photometric_out);
    TearDown();
  }
}

TEST_F(FilterTest, ConvertersRefusePagesTheyCannotTake) {
  struct Case {
    const char* pipe;
    PixPageInfo page;
  };
  PixPageInfo jpeg = PageInfo(8, 8, 8, 1, 1);
  jpeg.compression = PIX_COMPRESSION_JPEG;
  PixPageInfo no_width = PageInfo(0, 8, 8, 1, 1);
  // 1 << 20 pixels is eight times the largest width the kit allows, 1 << 17.
  PixPageInfo huge = PageInfo(1 << 20, 8, 8, 1, 1);
  const Case cases[] = {
      {"RAS2RUN|TESTSINK", PageInfo(8, 8, 8, 1, 1)},  // not bilevel
      {"RAS2JPG|TESTSINK", PageInfo(8, 8, 4, 1, 1)},  // 4-bit grey
      {"RAS2JPG|TESTSINK", jpeg},                     // already compressed
      {"PIXINV|TESTSINK", no_width},
      {"BGR2RGB|TESTSINK", huge},
      {"RUN2G4|TESTSINK", PageInfo(8, 8, 1, 1, 1)},   // raw lines are not runs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pipe);
    SetUp();
    EXPECT_EQ(Run(c.pipe, {Image(c.page, std::vector<uint8_t>(64, 0))}), PIX_ERR_PARAM);
    // The sink may have seen a page start before the refusal, but a refused page must not be
    // reported as finished.
    for (const auto& p : Sink().pages) EXPECT_FALSE(p.ended);
    TearDown();
  }
}

// A source that hands RUN2G4 damaged run lines directly.
TEST_F(FilterTest, Run2G4RefusesRunsThatDoNotFitTheLine) {
  // Each line is a count followed by that many run lengths. In the last one 0xFFFFFFFF + 9 + 0
  // wraps to 8 in 32 bits, exactly the width, so a check on a wrapped sum would let it through.
  const std::vector<std::vector<uint32_t>> bad = {
      {2, 5, 5},          // adds up to 10, width is 8
      {1, 7},             // adds up to 7
      {1000000, 1, 1},    // count far beyond the width
      {3, 0xFFFFFFFF, 9, 0},
  };
  for (const auto& words : bad) {
    SetUp();
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    PixPageInfo page = PageInfo(8, 1, 1, 1, 0);
    // Without this the page would be refused as raw lines, with the same status, and the runs
    // would not be tested.
    page.compression = PIX_COMPRESSION_RUNS;
    EXPECT_EQ(Run("RUN2G4|TESTSINK", {Image(page, bytes)}), PIX_ERR_PARAM);
    TearDown();
  }
}

}  // namespace
}  // namespace vd::pixkit

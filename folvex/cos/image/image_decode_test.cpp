/*
 * Checks how image streams become rows at a given stride, and how CMYK, CalRGB and Lab rows become
 * BGR, against hand-worked bytes and the output of independent tools. Small builders wrap a stream
 * and its filter parameters in a PdfImage; PdfImageDecodeData fills a PdfImageRows, whose status,
 * bits and dibInfo are then compared. For the tool comparisons a PDF is made and loaded again, and
 * the decoded rows are brought to one integer per channel so that they can be held against PNM
 * files. Those tests are skipped when a tool they look for is missing.
 */
#include "folvex/cos/image/image_decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/image/image_test_support.h"
#include "folvex/cos/status.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Takes over the stream, which may be null for the refusal cases. With kPdfCsNone the colour space
// pointer stays null instead of pointing to an empty record.
std::unique_ptr<PdfImage> Image(int32_t w, int32_t h, int32_t bits, int32_t family, std::unique_ptr<PdfStream> s) {
  auto im = std::make_unique<PdfImage>();
  im->width = w;
  im->height = h;
  im->bitsPerComponent = bits;
  if (family != kPdfCsNone) {
    im->colorSpace = std::make_shared<PdfColorSpace>();
    im->colorSpace->family = family;
  }
  im->stream = std::move(s);
  return im;
}

// The values describe the predictor's rows, not the image's: 3 colours of 8 bits in 10 columns
// make 30 bytes, plus one tag byte in front of each row.
std::unique_ptr<PdfFilterParms> FlateParms(int32_t predictor, int32_t colors, int32_t bits, int32_t columns) {
  auto p = std::make_unique<PdfFilterParms>();
  p->kind = PdfFilterParms::kFlate;
  p->flate = {predictor, colors, bits, columns, -1};
  return p;
}

TEST(ImageDecode, LaysOutRows) {
  // Here data holds the packed source rows and want the whole output block, padding up to the
  // stride included, so a stray write into the padding fails the comparison.
  struct Case {
    const char* name;
    int32_t w, h, bits, family;
    std::vector<uint8_t> data;
    uint64_t stride, rowBytes;
    std::vector<uint8_t> want;
  };
  // Source rows start on a byte, which the narrow depths show. Three 4-bit samples take (3 * 4 +
  // 7) / 8 = 2 bytes, so 0xF1 0x20 gives F0, 10, 20 and the last nibble is dropped; the second row
  // starts at 0x3F, not at that nibble.
  const Case cases[] = {
      {"rgb_to_bgr_at_stride", 2, 2, 8, kPdfCsDeviceRGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 8, 6,
       {3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}},
      {"gray_copied", 3, 1, 8, kPdfCsDeviceGray, {7, 8, 9}, 4, 3, {7, 8, 9, 0}},
      {"four_bits_widened", 3, 2, 4, kPdfCsDeviceGray, {0xF1, 0x20, 0x3F, 0x40}, 4, 3,
       {0xF0, 0x10, 0x20, 0, 0x30, 0xF0, 0x40, 0}},
      {"four_bits_indexed_kept_packed", 3, 1, 4, kPdfCsIndexed, {0xF1, 0x20}, 4, 2, {0xF1, 0x20, 0, 0}},
      {"two_bits_rows_start_on_bytes", 3, 2, 2, kPdfCsDeviceGray, {0b00011011, 0b11100100}, 4, 3,
       {0, 1, 2, 0, 3, 2, 1, 0}},
      {"sixteen_bits_high_byte", 2, 1, 16, kPdfCsDeviceGray, {0x12, 0x34, 0xFF, 0x80}, 4, 2, {0x12, 0xFF, 0, 0}},
      {"sixteen_bit_rgb", 1, 1, 16, kPdfCsDeviceRGB, {1, 0, 2, 0, 3, 0}, 4, 3, {3, 2, 1, 0}},
      {"one_bit_copied", 9, 2, 1, kPdfCsDeviceGray, {0xAA, 0x80, 0x55, 0x00}, 4, 2, {0xAA, 0x80, 0, 0, 0x55, 0, 0, 0}},
      {"short_data_leaves_zeros", 2, 2, 8, kPdfCsDeviceGray, {5, 6, 7}, 4, 2, {5, 6, 0, 0, 7, 0, 0, 0}},
      {"icc_rgb_swapped", 1, 1, 8, kPdfCsICCBased, {1, 2, 3}, 4, 3, {1, 2, 3, 0}},  // alternate set below
  };
  for (const Case& c : cases) {
    auto im = Image(c.w, c.h, c.bits, c.family, MakeStream(c.data));
    PdfImageRows rows;
    // The output size passed is exactly stride times height, the smallest one the decoder accepts.
    ASSERT_EQ(PdfImageDecodeData(im.get(), c.stride * c.h, c.stride, c.rowBytes, &rows), kPdfOk) << c.name;
    EXPECT_EQ(rows.bits, c.want) << c.name;
    EXPECT_TRUE(rows.dibInfo.empty()) << c.name;
  }
  // The same bytes as in the last table case, which kept their order. Only the alternate family
  // differs, so it alone must bring about the swap to BGR.
  auto icc = Image(1, 1, 8, kPdfCsICCBased, MakeStream({1, 2, 3}));
  icc->colorSpace->icc.alternateFamily = kPdfCsDeviceRGB;
  PdfImageRows rows;
  ASSERT_EQ(PdfImageDecodeData(icc.get(), 4, 4, 3, &rows), kPdfOk);
  EXPECT_EQ(rows.bits, (std::vector<uint8_t>{3, 2, 1, 0}));
}

TEST(ImageDecode, FilterChains) {
  // 10 columns of RGB under a PNG predictor, drawn at a stride of 32: the
  // tagged rows are 31 bytes, the rows come out 30 bytes wide.
  const std::vector<uint8_t> pixels = Pattern(30 * 4, 3);
  auto png = MakeStream(Deflate(PngPredict(pixels, 30, 3)), " 64");
  png->parameters.push_back(FlateParms(12, 3, 8, 10));
  // The image is declared grey although the predictor counts three colours. That keeps the decoder
  // from swapping red and blue, and the rows can be compared with the source pixels directly.
  auto im = Image(10, 4, 8, kPdfCsDeviceGray, std::move(png));
  PdfImageRows rows;
  ASSERT_EQ(PdfImageDecodeData(im.get(), 32 * 4, 32, 30, &rows), kPdfOk);
  for (size_t y = 0; y < 4; ++y)
    EXPECT_TRUE(std::equal(pixels.begin() + 30 * y, pixels.begin() + 30 * (y + 1), rows.bits.begin() + 32 * y)) << y;

  // ASCIIHex then Flate.
  const std::vector<uint8_t> gray = Pattern(16, 9);
  const std::vector<uint8_t> z = Deflate(gray);
  std::string hex;
  for (uint8_t b : z) {
    static const char* digits = "0123456789ABCDEF";
    hex += digits[b >> 4];
    hex += digits[b & 15];
    // White space among the digits has to be skipped by the hex decoder, or the Flate data behind
    // it would be damaged.
    hex += hex.size() % 40 == 0 ? "\n" : "";
  }
  hex += ">";
  // Codes are applied from left to right: 1 undoes the hex text first, then 64 inflates the bytes
  // it leaves.
  im = Image(4, 4, 8, kPdfCsDeviceGray, MakeStream({hex.begin(), hex.end()}, " 1 64"));
  ASSERT_EQ(PdfImageDecodeData(im.get(), 16, 4, 4, &rows), kPdfOk);
  EXPECT_EQ(rows.bits, gray);

  // RunLength: a literal run and a repeat run.
  im = Image(5, 1, 8, kPdfCsDeviceGray, MakeStream({1, 10, 20, 253, 7, 128}, " 8"));
  // Length byte 1 copies two bytes, 253 repeats the 7 for 257 - 253 = 4 times, and 128 ends the
  // data. The row takes only five of the six decoded bytes; the stride of 8 adds three zeros.
  ASSERT_EQ(PdfImageDecodeData(im.get(), 8, 8, 5, &rows), kPdfOk);
  EXPECT_EQ(rows.bits, (std::vector<uint8_t>{10, 20, 7, 7, 7, 0, 0, 0}));

  // ASCII85.
  std::string a85;
  PdfFilterAscii85Encode(&a85, gray);
  im = Image(4, 4, 8, kPdfCsDeviceGray, MakeStream({a85.begin(), a85.end()}, " 2"));
  ASSERT_EQ(PdfImageDecodeData(im.get(), 16, 4, 4, &rows), kPdfOk);
  EXPECT_EQ(rows.bits, gray);
}

TEST(ImageDecode, FlateRowsDoNotHangOnTheChecksum) {
  // The rows a Flate stream gives are drawn whatever its Adler-32 trailer
  // says, or when it has none; a stream that needs a preset dictionary
  // gives none.
  const std::vector<uint8_t> gray = Pattern(64, 7);
  const std::vector<uint8_t> whole = Deflate(gray);
  // The Adler-32 trailer is the last four bytes of a zlib stream, so noSum ends right behind the
  // compressed data.
  std::vector<uint8_t> wrongSum = whole, noSum(whole.begin(), whole.end() - 4), dictionary = whole;
  wrongSum.back() ^= 0x5A;
  // The header's flags with FDICT set, their check bits made again.
  const int flags = (whole[1] & 0xC0) | 0x20;
  // A zlib header read as a 16-bit number must be a multiple of 31. For 0x78 with flags 0xA0 that
  // is 30880, remainder 4, so 27 is added and the flags become 0xBB. The outer remainder turns 31
  // into 0 when nothing has to be added. Without valid check bits the stream would be refused for
  // its header and not for the dictionary.
  dictionary[1] = static_cast<uint8_t>(flags | (31 - (whole[0] * 256 + flags) % 31) % 31);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool rows;
  };
  for (const Case& c : {Case{"intact", whole, true}, Case{"a wrong checksum", wrongSum, true},
                        Case{"no checksum", noSum, true}, Case{"a preset dictionary", dictionary, false}}) {
    auto im = Image(8, 8, 8, kPdfCsDeviceGray, MakeStream(c.data, " 64"));
    PdfImageRows rows;
    const int status = PdfImageDecodeData(im.get(), 64, 8, 8, &rows);
    if (c.rows) {
      ASSERT_EQ(status, kPdfOk) << c.what;
      EXPECT_EQ(rows.bits, gray) << c.what;
    } else {
      EXPECT_NE(status, kPdfOk) << c.what;
    }
  }
}

TEST(ImageDecode, RefusedChainsAndBadArguments) {
  struct Case {
    const char* name;
    std::unique_ptr<PdfImage> image;
    uint64_t size, stride, rowBytes;
    int status;
  };
  // Each case owns its image through a unique_ptr, so the cases are moved in one by one; an
  // initializer list would have to copy them.
  std::vector<Case> cases;
  cases.push_back({"lzw", Image(2, 2, 8, kPdfCsDeviceGray, MakeStream({1, 2}, " 4")), 4, 2, 2, kPdfFilterLzw});
  // The hex step runs before the LZW code is met, so this also checks that the output block made
  // ready by then is cleared again.
  cases.push_back({"lzw_after_hex", Image(2, 2, 8, kPdfCsDeviceGray, MakeStream({'0', '0', '>'}, " 1 4")), 4, 2, 2,
                   kPdfFilterLzw});
  cases.push_back({"unknown", Image(2, 2, 8, kPdfCsDeviceGray, MakeStream({1}, "-1")), 4, 2, 2, kPdfFilterUnknown});
  cases.push_back({"chain_too_long", Image(2, 2, 8, kPdfCsDeviceGray, MakeStream({1}, " 1 1 1 1 1 1 1 1 1")), 4, 2, 2,
                   kPdfFilterChainTooLong});
  cases.push_back({"no_stream", Image(2, 2, 8, kPdfCsDeviceGray, nullptr), 4, 2, 2, kPdfBadArgument});
  cases.push_back({"zero_width", Image(0, 2, 8, kPdfCsDeviceGray, MakeStream({1})), 4, 2, 2, kPdfBadArgument});
  cases.push_back({"negative_height", Image(2, -2, 8, kPdfCsDeviceGray, MakeStream({1})), 4, 2, 2, kPdfBadArgument});
  cases.push_back({"bits_3", Image(2, 2, 3, kPdfCsDeviceGray, MakeStream({1})), 4, 2, 2, kPdfBadArgument});
  cases.push_back({"row_wider_than_stride", Image(2, 2, 8, kPdfCsDeviceGray, MakeStream({1})), 4, 2, 3,
                   kPdfBadArgument});
  // Two rows of stride 2 need 4 bytes; an output size of 3 is refused before anything is decoded.
  cases.push_back({"output_smaller_than_rows", Image(2, 2, 8, kPdfCsDeviceGray, MakeStream({1})), 3, 2, 2,
                   kPdfBadArgument});
  // Sizes from hostile /Width and /Height: computed in 64 bits and capped.
  cases.push_back({"huge_rows", Image(1 << 20, 1 << 20, 8, kPdfCsDeviceRGB, MakeStream({1})),
                   uint64_t{3} << 40, uint64_t{3} << 20, uint64_t{3} << 20, kPdfNoMemory});
  // One pixel over the side limit is a bad argument, not a lack of memory, even though these rows
  // would fit under the byte cap.
  cases.push_back({"side_over_cap", Image((1 << 20) + 1, 1, 8, kPdfCsDeviceGray, MakeStream({1})), 1u << 21,
                   1u << 21, (1u << 20) + 1, kPdfBadArgument});
  // A stride of 2^60 times 2^20 rows is 2^80, which wraps to 0 in 64 bits and would pass the
  // comparison with the output size of 16. The stride must therefore be bounded before the product
  // is formed.
  cases.push_back({"wrapping_size", Image(4, 1 << 20, 8, kPdfCsDeviceGray, MakeStream({1})), 16,
                   uint64_t{1} << 60, 4, kPdfBadArgument});
  // Filters that decode to nothing: no rows (they would draw black).
  cases.push_back({"flate_to_nothing", Image(2, 2, 8, kPdfCsDeviceGray, MakeStream({'n', 'o', 't', ' ', 'z'}, " 64")),
                   4, 2, 2, kPdfFilterDamaged});
  cases.push_back({"hex_to_nothing", Image(2, 2, 8, kPdfCsDeviceGray, MakeStream({'>'}, " 1")), 4, 2, 2,
                   kPdfFilterDamaged});
  // The requested output is only 1 MiB, at one byte per row, and passes the first size check. The
  // fax decoder works on full rows of 131072 bytes, 2^37 bytes in all, so its own check has to
  // stop this one.
  cases.push_back({"fax_rows_over_cap", Image(1 << 20, 1 << 20, 1, kPdfCsDeviceGray, MakeStream({1, 2}, " 16")),
                   1u << 20, 1, 1, kPdfNoMemory});
  for (Case& c : cases) {
    PdfImageRows rows;
    // Old contents are put in first, so a refusal that returns without clearing the rows is
    // noticed.
    rows.bits = {1, 2, 3};
    EXPECT_EQ(PdfImageDecodeData(c.image.get(), c.size, c.stride, c.rowBytes, &rows), c.status) << c.name;
    EXPECT_TRUE(rows.bits.empty()) << c.name;
  }
  // With both pointers null the output must be tested first, since the decoder clears it before it
  // looks at the image.
  EXPECT_EQ(PdfImageDecodeData(nullptr, 4, 2, 2, nullptr), kPdfBadArgument);

  // A negative stored length reads nothing.
  auto negative = Image(2, 1, 8, kPdfCsDeviceGray, MakeStream({7, 7}));
  negative->stream->length = -5;
  PdfImageRows rows;
  // With no filter in the chain, an empty stream counts as short data and gives zeroed rows with a
  // good status. Behind a filter, empty data is reported as damage instead.
  ASSERT_EQ(PdfImageDecodeData(negative.get(), 4, 4, 2, &rows), kPdfOk);
  EXPECT_EQ(rows.bits, (std::vector<uint8_t>{0, 0, 0, 0}));

  // A small stream that inflates to far more than the image needs is cut
  // at what the rows can use.
  auto bomb = Image(4, 4, 8, kPdfCsDeviceGray, MakeStream(Deflate(std::vector<uint8_t>(50 << 20, 9)), " 64"));
  // The cap is the larger of the stream's own size and 2 * (16 + 4) + 64 = 104 bytes. Deflate
  // shrinks by about 1032 to 1 at best, so this stream is some 50,000 bytes long and its own size
  // is the bound, far below the 50 MiB it holds.
  ASSERT_EQ(PdfImageDecodeData(bomb.get(), 16, 4, 4, &rows), kPdfOk);
  EXPECT_EQ(rows.bits, std::vector<uint8_t>(16, 9));
}

// Every cut and every single-byte change of a compressed image stream
// decodes or fails with a code, always within the output block.
TEST(ImageDecode, MutatedStreamsStayInBounds) {
  const std::vector<uint8_t> pixels = Pattern(12 * 6, 5);
  const std::vector<uint8_t> z = Deflate(PngPredict(pixels, 12, 3));
  // The loop runs one step past the last index on purpose: at i equal to the size nothing is cut
  // or changed, so the intact stream is decoded as well.
  for (size_t i = 0; i <= z.size(); ++i) {
    for (int variant = 0; variant < 3; ++variant) {
      std::vector<uint8_t> data = z;
      // Variant 0 cuts the stream to i bytes, variant 1 flips all bits of byte i and variant 2
      // only its lowest bit.
      if (variant == 0) data.resize(i);
      else if (i < z.size()) data[i] ^= static_cast<uint8_t>(variant == 1 ? 0xFF : 0x01);
      auto s = MakeStream(data, " 64");
      s->parameters.push_back(FlateParms(15, 3, 8, 4));
      auto im = Image(4, 6, 8, kPdfCsDeviceRGB, std::move(s));
      PdfImageRows rows;
      const int r = PdfImageDecodeData(im.get(), 16 * 6, 16, 12, &rows);
      // A cut or change that leaves nothing decodable is damage without
      // rows; anything else gives the whole block.
      if (r == kPdfFilterDamaged) {
        EXPECT_TRUE(rows.bits.empty()) << i << " " << variant;
      } else {
        // Damage further on still counts as success, because what was inflated before it is kept
        // and the missing rows stay zero; the block then has its full size.
        EXPECT_EQ(r, kPdfOk) << i << " " << variant;
        EXPECT_EQ(rows.bits.size(), 16u * 6);
      }
    }
  }
}

TEST(ImageDecode, RowConverters) {
  // Each output byte is 255 minus the ink plus black, with the sum held at 255. For C 200 and K
  // 100 the sum of 300 is capped, so red is 0, while green and blue are 255 - 100 = 155.
  const struct {
    std::vector<uint8_t> cmyk;
    std::vector<uint8_t> bgr;
  } cmyk[] = {{{0, 0, 0, 0}, {255, 255, 255}}, {{200, 0, 0, 100}, {155, 155, 0}}, {{10, 20, 30, 0}, {225, 235, 245}}};
  for (const auto& c : cmyk) {
    std::vector<uint8_t> out(4, 9);
    PdfImageCmykToBgr(c.cmyk, out, 1, 4, 4);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 3), c.bgr);
    // The fourth byte belongs to the stride padding and must keep its old value.
    EXPECT_EQ(out[3], 9);
  }
  // Two rows, stride 8; the output is never written past its span.
  std::vector<uint8_t> in(8, 0), out(11, 1);
  // The second row starts at byte 8 of 11, which leaves room for exactly one pixel although the
  // stride promises eight bytes.
  PdfImageCmykToBgr(in, out, 2, 4, 8);
  EXPECT_EQ(out[8], 255);
  PdfImageCmykToBgr({}, out, 2, 4, 8);

  // CalRGB with the sRGB primaries and gamma 1: linear 0.5 grey.
  PdfCalRGB cal;
  // The numbers stand in groups of three: X, Y and Z of red, then of green, then of blue.
  cal.matrix = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f, 0.1192f, 0.1805f, 0.0722f, 0.9505f};
  std::vector<uint8_t> px = {0, 0, 255, 128, 128, 128};  // BGR: pure red, then mid grey
  // The span holds 6 bytes for a stride of 8. This is allowed, since a row is cut to the bytes
  // that are really there.
  PdfImageCalRgbToRgb(px, 1, 8, 6, cal);
  EXPECT_NEAR(px[0], 0, 1);
  EXPECT_NEAR(px[1], 0, 1);
  EXPECT_NEAR(px[2], 255, 1);  // red stays in the red byte of a BGR pixel
  EXPECT_NEAR(px[3], 187, 1);  // 0.7354 of 255 (128/255 = 0.502 linear)
  EXPECT_EQ(px[3], px[5]);

  PdfLab lab;
  lab.whitePoint = {0.9505f, 1.0f, 1.089f};
  // L* is the byte times 100 / 255, so 255 gives 100 and 0 gives 0. A byte of 128 lies near the
  // middle of the a* and b* ranges, which makes the first pixel nearly white and the second black.
  std::vector<uint8_t> labPx = {128, 128, 255, 128, 128, 0};  // BGR order: b*, a*, L*
  PdfImageLabToRgb(labPx, 1, 6, 6, lab);
  EXPECT_NEAR(labPx[0], 254, 2);
  EXPECT_NEAR(labPx[1], 254, 2);
  EXPECT_NEAR(labPx[2], 254, 2);
  EXPECT_EQ(labPx[3], 0);
  // No rows, or an empty span with rows asked for, must return without touching memory.
  PdfImageLabToRgb(labPx, 0, 6, 6, lab);
  PdfImageLabToRgb({}, 3, 6, 6, lab);
}

// Decoded samples with /Decode applied, as values 0..255 per channel, in the
// order the independent tool writes them.
std::vector<int> Appearance(const PdfImage& im, const PdfImageRows& rows, uint64_t stride, int channels) {
  // Undoes the decoder's row layout by depth: 1-bit samples are still packed, 2-bit ones are bytes
  // 0 to 3, 4-bit ones sit in the high nibble, and 16-bit ones are already cut to their high byte
  // and so count as 8-bit.
  std::vector<int> out;
  const int bits = im.bitsPerComponent;
  for (int32_t y = 0; y < im.height; ++y) {
    const uint8_t* row = rows.bits.data() + static_cast<uint64_t>(y) * stride;
    for (int32_t x = 0; x < im.width; ++x)
      for (int c = 0; c < channels; ++c) {
        const int i = x * channels + (channels == 3 ? 2 - c : c);  // BGR back to RGB
        double s;
        double top;
        if (bits == 1) {
          s = (row[i / 8] >> (7 - i % 8)) & 1;
          top = 1;
        } else if (bits == 2) {
          s = row[i];
          top = 3;
        } else if (bits == 4) {
          s = row[i] >> 4;
          top = 15;
        } else {
          s = row[i];
          top = 255;
        }
        // Without a full /Decode pair for this channel the range is 0 to 1. With [0.2 0.8] an
        // 8-bit sample of 0 gives 51 and one of 255 gives 204.
        double d0 = 0, d1 = 1;
        if (im.decode.size() >= 2 * static_cast<size_t>(c) + 2) {
          d0 = im.decode[2 * c];
          d1 = im.decode[2 * c + 1];
        }
        out.push_back(static_cast<int>(std::lround(255.0 * (d0 + s * (d1 - d0) / top))));
      }
  }
  return out;
}

std::string Hex(const std::vector<uint8_t>& data) {
  std::string out;
  for (uint8_t b : data) {
    static const char* digits = "0123456789abcdef";
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out + ">";
}

std::vector<uint8_t> RunLengthEncode(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < data.size();) {
    // A literal run is stored as its length minus one, and the format allows at most 128 bytes in
    // it, so runs of 100 stay within the limit.
    const size_t n = std::min<size_t>(100, data.size() - i);
    out.push_back(static_cast<uint8_t>(n - 1));
    out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
    i += n;
  }
  // These three bytes lie past the last row of the image, so the decoder also has to cope with
  // more data than it needs.
  out.push_back(3 > 2 ? 254 : 0);  // a final repeat run of three zeros
  out.push_back(0);
  out.push_back(128);
  return out;
}

// Images of every depth, with and without /Decode, through every filter the
// image path decodes, compared with what an independent extractor makes of
// the same file.
TEST(ImageDecode, MatchesIndependentExtractor) {
  if (!vd::test::HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages is not installed";
  const fs::path dir = vd::test::FreshFolder("decode_vs_extractor");
  enum Filter { kNone, kFlate, kFlatePng, kHexFlate, kRunLength, kAscii85 };
  struct Case {
    const char* name;
    int32_t w, h, bits;
    bool rgb;
    const char* decode;
    Filter filter;
  };
  const Case cases[] = {
      {"bw", 13, 5, 1, false, "", kNone},
      {"bw_inverted_flate", 13, 5, 1, false, "[1 0]", kFlate},
      {"two_bit_png", 5, 4, 2, false, "", kFlatePng},
      {"two_bit_inverted", 7, 3, 2, false, "[1 0]", kRunLength},
      {"four_bit_odd_width", 7, 3, 4, false, "", kNone},
      {"four_bit_inverted_hex", 6, 4, 4, false, "[1 0]", kHexFlate},
      {"four_bit_rgb", 5, 3, 4, true, "", kFlate},
      {"gray_runlength", 9, 4, 8, false, "", kRunLength},
      {"gray_partial_decode", 9, 4, 8, false, "[0.2 0.8]", kAscii85},
      {"rgb_png", 11, 6, 8, true, "", kFlatePng},
      {"rgb_inverted", 4, 3, 8, true, "[1 0 1 0 1 0]", kHexFlate},
      {"sixteen_gray", 6, 3, 16, false, "", kFlate},
      {"sixteen_rgb_png", 3, 3, 16, true, "", kFlatePng},
  };
  for (const Case& c : cases) {
    const int channels = c.rgb ? 3 : 1;
    const size_t rowBits = static_cast<size_t>(c.w) * channels * c.bits;
    // Rows are padded to whole bytes: 7 samples of 4 bits are 28 bits and take 4 bytes.
    const size_t srcRow = (rowBits + 7) / 8;
    const std::vector<uint8_t> samples = Pattern(srcRow * c.h, static_cast<uint32_t>(c.w * 31 + c.bits));
    ImageObject obj;
    obj.width = c.w;
    obj.height = c.h;
    obj.bits = c.bits;
    obj.colorSpace = c.rgb ? "/DeviceRGB" : "/DeviceGray";
    obj.decode = c.decode;
    switch (c.filter) {
      case kNone: obj.data = samples; break;
      case kFlate: obj.filter = "/FlateDecode"; obj.data = Deflate(samples); break;
      case kFlatePng: {
        obj.filter = "/FlateDecode";
        // PNG filters look back by whole bytes, and by at least one: a 2-bit grey pixel gives 2 /
        // 8 = 0, which is raised to 1, while 16-bit RGB gives 6.
        const size_t bpp = std::max<size_t>(1, static_cast<size_t>(channels * c.bits) / 8);
        obj.data = Deflate(PngPredict(samples, srcRow, bpp));
        obj.decodeParms = "<< /Predictor 15 /Colors " + std::to_string(channels) + " /BitsPerComponent " +
                          std::to_string(c.bits) + " /Columns " + std::to_string(c.w) + " >>";
        break;
      }
      case kHexFlate: {
        obj.filter = "[/ASCIIHexDecode /FlateDecode]";
        const std::string hex = Hex(Deflate(samples));
        obj.data.assign(hex.begin(), hex.end());
        break;
      }
      case kRunLength: obj.filter = "/RunLengthDecode"; obj.data = RunLengthEncode(samples); break;
      case kAscii85: {
        obj.filter = "/ASCII85Decode";
        std::string text;
        PdfFilterAscii85Encode(&text, samples);
        obj.data.assign(text.begin(), text.end());
        break;
      }
    }
    const fs::path pdf = dir / (std::string(c.name) + ".pdf");
    WritePdf(pdf, obj);
    // The image goes through a written file, so the filter, /Decode and predictor entries come
    // from the PDF and not from values set by hand.
    auto image = LoadFirstImage(pdf);
    ASSERT_NE(image, nullptr) << c.name;

    // Except at 1 bit, a row counts one byte per sample, not the packed source bytes; 16-bit grey
    // 6 pixels wide has 12 source bytes but 6 output bytes.
    const uint64_t rowBytes = c.bits == 1 ? srcRow : static_cast<uint64_t>(c.w) * channels;
    const uint64_t stride = (rowBytes + 3) / 4 * 4;
    PdfImageRows rows;
    ASSERT_EQ(PdfImageDecodeData(image.get(), stride * c.h, stride, rowBytes, &rows), kPdfOk) << c.name;
    const std::vector<int> ours = Appearance(*image, rows, stride, channels);

    const fs::path prefix = dir / c.name;
    ASSERT_TRUE(vd::test::RunToolChecked({"pdfimages", pdf.string(), prefix.string()})) << c.name;
    Pnm pnm;
    const char* ext = c.bits == 1 ? "-000.pbm" : c.rgb ? "-000.ppm" : "-000.ppm";
    fs::path out = prefix.string() + ext;
    if (!fs::exists(out)) out = prefix.string() + "-000.pgm";
    ASSERT_TRUE(ReadPnm(out, &pnm)) << c.name;
    ASSERT_EQ(pnm.width, c.w) << c.name;
    ASSERT_EQ(pnm.height, c.h) << c.name;
    size_t mismatches = 0;
    for (int32_t p = 0; p < c.w * c.h; ++p)
      for (int ch = 0; ch < channels; ++ch) {
        // The tool's file may have another number of channels than the image, so each side is
        // indexed with its own count.
        const int theirs = pnm.pixels[static_cast<size_t>(p) * pnm.channels + ch];
        // A difference of one level is accepted, as the two sides may round scaled samples
        // differently.
        if (std::abs(theirs - ours[static_cast<size_t>(p) * channels + ch]) > 1) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0u) << c.name;
  }
}

// Fax and JPEG images as a PDF converter embeds them, against the extractor.
TEST(ImageDecode, FaxAndJpegFromConverter) {
  if (!vd::test::HaveTool("pdfimages") || !vd::test::HaveTool("img2pdf") || !vd::test::HaveTool("convert") || !vd::test::HaveTool("cjpeg"))
    GTEST_SKIP() << "pdfimages, img2pdf, ImageMagick or cjpeg is not installed";
  const fs::path dir = vd::test::FreshFolder("fax_and_jpeg");
  // A 1-bit picture with runs of many lengths.
  const int32_t w = 61, h = 23;
  std::string pbm = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
  const std::vector<uint8_t> noise = Pattern(static_cast<size_t>((w + 7) / 8) * h, 77);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < (w + 7) / 8; ++x) {
      uint8_t b = static_cast<uint8_t>(y < h / 2 ? (x * 37 + y) % 256 : noise[static_cast<size_t>(y * ((w + 7) / 8) + x)]);
      pbm += static_cast<char>(b);
    }
  std::ofstream(dir / "fax.pbm", std::ios::binary) << pbm;
  // A small colour picture.
  std::string ppm = "P6\n40 24\n255\n";
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      // The largest values are 234, 230 and 186, so no channel wraps and the picture stays smooth,
      // which keeps JPEG losses small.
      ppm += static_cast<char>(x * 6);
      ppm += static_cast<char>(y * 10);
      ppm += static_cast<char>((x + y) * 3);
    }
  std::ofstream(dir / "photo.ppm", std::ios::binary) << ppm;
  const std::string d = dir.string();
  const std::vector<std::string> make[] = {
      {"convert", "fax.pbm", "-compress", "Group4", "g4.tif"}, {"convert", "fax.pbm", "-compress", "Fax", "g3.tif"},
      {"img2pdf", "g4.tif", "-o", "g4.pdf"},                    {"img2pdf", "g3.tif", "-o", "g3.pdf"},
      {"cjpeg", "-quality", "90", "-outfile", "photo.jpg", "photo.ppm"}, {"img2pdf", "photo.jpg", "-o", "jpeg.pdf"},
  };
  // The order counts: img2pdf reads the files that the commands before it made. The names are
  // relative, so every command runs in the test folder.
  for (const auto& args : make) ASSERT_TRUE(vd::test::RunToolChecked(args, {.cwd = dir}));
  for (const char* name : {"g4", "g3"}) {
    auto image = LoadFirstImage(dir / (std::string(name) + ".pdf"));
    ASSERT_NE(image, nullptr) << name;
    ASSERT_EQ(image->width, w);
    // A row of 61 pixels takes 8 bytes; the wider stride of 12 checks that fax rows are spread out
    // and not copied as one block.
    const uint64_t rowBytes = (w + 7) / 8, stride = 12;
    PdfImageRows rows;
    ASSERT_EQ(PdfImageDecodeData(image.get(), stride * h, stride, rowBytes, &rows), kPdfOk) << name;
    const std::vector<int> ours = Appearance(*image, rows, stride, 1);
    ASSERT_TRUE(vd::test::RunToolChecked({"pdfimages", d + "/" + name + ".pdf", d + "/x" + name}));
    Pnm pnm;
    ASSERT_TRUE(ReadPnm(dir / ("x" + std::string(name) + "-000.pbm"), &pnm)) << name;
    std::vector<int> theirs(pnm.pixels.begin(), pnm.pixels.end());
    // Fax coding loses nothing, so the pixels must agree exactly. The three padding bits of each
    // row are left out by both sides.
    EXPECT_EQ(ours, theirs) << name;
  }
  auto jpeg = LoadFirstImage(dir / "jpeg.pdf");
  ASSERT_NE(jpeg, nullptr);
  PdfImageRows rows;
  ASSERT_EQ(PdfImageDecodeData(jpeg.get(), 120 * 24, 120, 120, &rows), kPdfOk);
  ASSERT_FALSE(rows.dibInfo.empty());
  ASSERT_EQ(rows.bits.size(), 120u * 24);
  // With -nosmooth djpeg repeats the chroma samples instead of interpolating between them, and the
  // reference is made that way on purpose.
  ASSERT_TRUE(vd::test::RunToolChecked({"djpeg", "-nosmooth", "-pnm", "-outfile", d + "/ref.ppm", d + "/photo.jpg"}));
  Pnm ref;
  ASSERT_TRUE(ReadPnm(dir / "ref.ppm", &ref));
  int worst = 0;
  for (size_t p = 0; p < 40u * 24; ++p)
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(int{rows.bits[p / 40 * 120 + p % 40 * 3 + 2 - c]} - ref.pixels[p * 3 + c]));
  EXPECT_LE(worst, 2);

  // The JPEG entry on its own: full size top-down, half size, and damage.
  std::vector<uint8_t> info, bits;
  const std::span<const uint8_t> jpegData = PdfStreamBytes(*jpeg->stream);
  ASSERT_EQ(PdfImageDecodeJpeg(&info, &bits, jpegData, 3), 1);
  // Both entries must give the same full-size bitmap, since scale 3 uses the same conversion as a
  // chain ending in DCT.
  EXPECT_EQ(bits, rows.bits);
  ASSERT_EQ(PdfImageDecodeJpeg(&info, &bits, jpegData, 2), 1);
  EXPECT_EQ(bits.size(), 60u * 12);  // 20 x 12 pixels, rows of 60 bytes
  EXPECT_EQ(PdfImageDecodeJpeg(&info, &bits, jpegData.first(40), 3), 0);
  EXPECT_EQ(PdfImageDecodeJpeg(&info, &bits, jpegData, 7), 0);
  EXPECT_EQ(PdfImageDecodeJpeg(nullptr, &bits, jpegData, 3), 0);

  // Damaged JPEG data: a code and no rows.
  jpeg->stream->length = 40;
  // The rows still hold the good bitmap from before, so this also shows that a failed decode
  // clears it.
  EXPECT_EQ(PdfImageDecodeData(jpeg.get(), 120 * 24, 120, 120, &rows), kPdfFilterDamaged);
  EXPECT_TRUE(rows.bits.empty());
}

TEST(ImageDecode, FaxPolarityAndDamage) {
  // One white row of 8 pixels in Group 4 is the code for "pass to the end":
  // vertical mode 0 ("1") against the white reference row, then EOFB.
  // 8 pixels of white, two rows: V0 V0, EOFB 000000000001 000000000001.
  const std::vector<uint8_t> g4 = {0xC0, 0x04, 0x00, 0x40};
  auto parms = std::make_unique<PdfFilterParms>();
  parms->kind = PdfFilterParms::kCcitt;
  parms->ccitt.kPresent = 1;
  parms->ccitt.k = -1;
  auto s = MakeStream(g4, " 16");
  s->parameters.push_back(std::move(parms));
  auto im = Image(8, 2, 1, kPdfCsDeviceGray, std::move(s));
  PdfImageRows rows;
  ASSERT_EQ(PdfImageDecodeData(im.get(), 8, 4, 1, &rows), kPdfOk);
  // White pixels come out as 1 bits: without /BlackIs1 the output is inverted.
  EXPECT_EQ(rows.bits[0], 0xFF);
  EXPECT_EQ(rows.bits[4], 0xFF);
  // Only the polarity changes between the two calls; the stream is not used up by decoding and can
  // be read again.
  im->stream->parameters[0]->ccitt.blackIs1 = 1;
  ASSERT_EQ(PdfImageDecodeData(im.get(), 8, 4, 1, &rows), kPdfOk);
  EXPECT_EQ(rows.bits[0], 0x00);

  // The same rows without EOFB: whole with /EndOfBlock false, damaged when
  // the data is expected to end with it (the default).
  for (const int32_t endOfBlock : {0, 1, 2}) {
    SCOPED_TRACE(endOfBlock);
    auto p = std::make_unique<PdfFilterParms>();
    p->kind = PdfFilterParms::kCcitt;
    // A negative k selects the Group 4 decoder. The decoder reads k itself, so kPresent can keep
    // its default here.
    p->ccitt.k = -1;
    p->ccitt.blackIs1 = 1;
    p->ccitt.endOfBlock = endOfBlock;
    auto bare = MakeStream({0xC0, 0x00}, " 16");
    bare->parameters.push_back(std::move(p));
    auto bareIm = Image(8, 2, 1, kPdfCsDeviceGray, std::move(bare));
    EXPECT_EQ(PdfImageDecodeData(bareIm.get(), 8, 4, 1, &rows), endOfBlock == 0 ? kPdfOk : kPdfFilterDamaged);
    if (endOfBlock == 0) {
      EXPECT_EQ(rows.bits[0], 0x00);
    }
  }

  // Garbage fax data: a code, never a crash.
  for (uint32_t seed = 0; seed < 50; ++seed)
    for (int k : {-1, 0, 2}) {
      auto p = std::make_unique<PdfFilterParms>();
      p->kind = PdfFilterParms::kCcitt;
      // The three values of k reach one decoder each: Group 4, one-dimensional Group 3 and mixed
      // Group 3.
      p->ccitt.k = k;
      auto bad = MakeStream(Pattern(40, seed), " 16");
      bad->parameters.push_back(std::move(p));
      auto badIm = Image(50, 9, 1, kPdfCsDeviceGray, std::move(bad));
      const int r = PdfImageDecodeData(badIm.get(), 8 * 9, 8, 7, &rows);
      // The image is tiny and its arguments are valid, so neither a memory nor an argument status
      // is acceptable here.
      EXPECT_TRUE(r == kPdfOk || r == kPdfFilterDamaged) << seed << " " << k;
    }
}

}  // namespace
}  // namespace folvex

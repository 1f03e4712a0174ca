/*
 * Checks the bitmap code on small hand-made images: header bytes, refusals by Load, row order and
 * palette expansion, and the resize filters. Info builds the header block that the Load tests pass
 * in, and the area filter is compared with a separate floating-point calculation.
 */
#include "platform/bitmap/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace vd::dib {
namespace {

std::vector<uint8_t> Info(const BITMAPINFOHEADER& h, const std::vector<RGBQUAD>& palette) {
  // The table goes straight after 40 bytes, which is where Load looks for it as long as h.biSize
  // keeps its default.
  std::vector<uint8_t> info(kInfoHeaderSize + palette.size() * 4);
  WriteInfoHeader(h, info);
  if (!palette.empty()) std::memcpy(info.data() + kInfoHeaderSize, palette.data(), palette.size() * 4);
  return info;
}

TEST(DibHeader, RoundTripsItsFortyLittleEndianBytes) {
  BITMAPINFOHEADER h;
  h.biWidth = 0x01020304;
  h.biHeight = -5;
  h.biBitCount = 24;
  h.biXPelsPerMeter = 2835;
  uint8_t bytes[40];
  WriteInfoHeader(h, bytes);
  EXPECT_EQ(bytes[0], 40);
  EXPECT_EQ(bytes[4], 0x04);
  EXPECT_EQ(bytes[7], 0x01);
  // -5 is 0xFFFFFFFB in two's complement, so its lowest byte, 0xFB, comes first.
  EXPECT_EQ(bytes[8], 0xFB);
  EXPECT_EQ(bytes[11], 0xFF);
  EXPECT_EQ(bytes[14], 24);
  const auto back = ReadInfoHeader(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->biWidth, h.biWidth);
  EXPECT_EQ(back->biHeight, -5);
  EXPECT_EQ(back->biXPelsPerMeter, 2835);
  EXPECT_FALSE(ReadInfoHeader(std::span(bytes, 39)));
  EXPECT_EQ(RowBytes(3, 1), 4u);
  EXPECT_EQ(RowBytes(5, 24), 16u);
}

TEST(DibLoad, RefusesShortOrMalformedInputAndKeepsTheOutput) {
  BITMAPINFOHEADER h;
  h.biWidth = 4;
  h.biHeight = 2;
  h.biBitCount = 24;
  const auto info = Info(h, {});
  Dib out;
  // A marker value: if any refused Load wrote to its output, the final check for 77 would fail.
  out.width = 77;
  // Four 24-bit pixels fill a 12-byte row, so two rows need 24 bytes and this is one short.
  std::vector<uint8_t> shortBits(2 * 12 - 1);
  EXPECT_EQ(Load(info, shortBits, out), Status::BadArgument);
  h.biCompression = kBiBitfields;
  EXPECT_EQ(Load(Info(h, {}), std::vector<uint8_t>(24), out), Status::Unsupported);
  h.biCompression = kBiRgb;
  h.biHeight = 0;
  EXPECT_EQ(Load(Info(h, {}), std::vector<uint8_t>(24), out), Status::BadArgument);
  h.biHeight = 2;
  // The 8 bytes of rows are enough here (stride 4, two rows), so only the absent table can cause
  // the refusal.
  h.biBitCount = 8;  // a 256-entry table is missing
  EXPECT_EQ(Load(Info(h, {}), std::vector<uint8_t>(8), out), Status::BadArgument);
  EXPECT_EQ(out.width, 77);
}

TEST(DibLoad, BottomUpRowsBecomeTopDownAndPaletteExpands) {
  // 1-bit, 10 x 2, bottom-up: the first row in memory is the image's last.
  BITMAPINFOHEADER h;
  h.biWidth = 10;
  h.biHeight = 2;
  h.biBitCount = 1;
  std::vector<RGBQUAD> pal = {{0, 0, 0, 0}, {10, 20, 30, 0}};
  // Bits count from the left: 0x01, 0xC0 sets pixels 7, 8 and 9 of the top row, and 0x80, 0x40
  // sets 0 and 9 of the bottom one.
  std::vector<uint8_t> bits = {0x80, 0x40, 0, 0, /*top row*/ 0x01, 0xC0, 0, 0};
  Dib d;
  ASSERT_EQ(Load(Info(h, pal), bits, d), Status::Ok);
  Dib rgb;
  ASSERT_EQ(ToBgr24(d, rgb), Status::Ok);
  auto px = [&](int x, int y) { return rgb.bits[rgb.stride() * y + 3 * x + 2]; };
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(px(x, 0), (x == 7 || x == 8 || x == 9) ? 30 : 0) << x;
    EXPECT_EQ(px(x, 1), (x == 0 || x == 9) ? 30 : 0) << x;
  }
  // The packed form turns the rows back and keeps the table.
  const auto packed = Packed(d);
  // Header, two 4-byte table entries and two 4-byte rows.
  ASSERT_EQ(packed.size(), 40u + 8 + 8);
  EXPECT_EQ(std::vector<uint8_t>(packed.begin() + 48, packed.end()), bits);
}

TEST(DibResize, AreaShrinkIsTheBlockMeanAndBilinearKeepsFlatAreas) {
  std::mt19937 rng(7);
  // Covers whole factors (16 x 8 by 2), uneven ones (33 wide to 8) and a factor larger than the
  // image, where 7 x 5 shrinks to a single pixel.
  for (const auto& [w, h, f] : {std::tuple{16, 8, 2}, {33, 17, 4}, {64, 40, 8}, {7, 5, 8}}) {
    Dib src;
    ASSERT_EQ(Create24(w, h, src), Status::Ok);
    // Padding gets random bytes too, so a filter that read it as pixels would miss the reference.
    for (auto& b : src.bits) b = static_cast<uint8_t>(rng());
    const int ow = std::max(1, w / f), oh = std::max(1, h / f);
    Dib out;
    ASSERT_EQ(Resize(src, ow, oh, Filter::Area, out), Status::Ok);
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x)
        for (int c = 0; c < 3; ++c) {
          // Reference: exact area coverage in doubles.
          double sum = 0, area = 0;
          for (int sy = 0; sy < h; ++sy)
            for (int sx = 0; sx < w; ++sx) {
              // Width shared by the output pixel's source range and source pixel sx; the outer max
              // turns a negative result, meaning no overlap, into 0.
              const double cx = std::max(0.0, std::min((x + 1.0) * w / ow, sx + 1.0) -
                                                  std::max(double(x) * w / ow, double(sx)));
              const double cy = std::max(0.0, std::min((y + 1.0) * h / oh, sy + 1.0) -
                                                  std::max(double(y) * h / oh, double(sy)));
              sum += cx * cy * src.bits[src.stride() * sy + 3 * sx + c];
              area += cx * cy;
            }
          // Rounding to a whole byte can differ from the exact mean by 0.5; the extra 0.01 allows
          // for floating-point error.
          EXPECT_NEAR(out.bits[out.stride() * y + 3 * x + c], sum / area, 0.51) << w << "x" << h;
        }
  }
  Dib flat;
  ASSERT_EQ(Create24(5, 3, flat), Status::Ok);
  std::fill(flat.bits.begin(), flat.bits.end(), 200);
  Dib big;
  ASSERT_EQ(Resize(flat, 13, 11, Filter::Bilinear, big), Status::Ok);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 39; ++x) EXPECT_EQ(big.bits[big.stride() * y + x], 200);
  EXPECT_EQ(Resize(flat, 0, 3, Filter::Area, big), Status::BadArgument);
}

}  // namespace
}  // namespace vd::dib

// The orientation table and the BMP files of the image export: headers,
// palettes and rows as a reader of BMP files finds them.
#include "folvex/com/bmp_export.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;

TEST(ImageOrientation, SignsOfTheMatrixAndThePageRotationGiveTheCode) {
  struct Row {
    PdfMatrix m;
    int32_t codes[5];  // rotation 0, 90, 180, 270, 45
  };
  const Row rows[] = {
      {{0, 2, -3, 0, 0, 0}, {1, 0, 3, 2, 1}},   {{-2, 0, 0, -3, 0, 0}, {2, 1, 0, 3, 2}},
      {{0, -2, 3, 0, 0, 0}, {3, 2, 1, 0, 3}},   {{2, 0, 0, -3, 0, 0}, {4, 8, 7, 6, 4}},
      {{-2, 0, 0, 3, 0, 0}, {5, 5, 5, 5, 5}},   {{0, 2, 3, 0, 0, 0}, {6, 4, 8, 7, 6}},
      {{0, -2, -3, 0, 0, 0}, {8, 7, 6, 4, 8}},  {{2, 0, 0, 3, 0, 0}, {0, 3, 2, 1, 0}},
      {{2, 1, -1, 2, 0, 0}, {0, 3, 2, 1, 0}},  // skewed: as an upright image
  };
  const int32_t rotations[] = {0, 90, 180, 270, 45};
  for (const Row& row : rows) {
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(PdfImageOrientation(row.m, rotations[i]), row.codes[i])
          << row.m.a << " " << row.m.b << " " << row.m.c << " " << row.m.d << " at " << rotations[i];
    }
  }
  // Rotations outside 0..359 count as their turn.
  EXPECT_EQ(PdfImageOrientation({1, 0, 0, 1, 0, 0}, -90), 1);
  EXPECT_EQ(PdfImageOrientation({1, 0, 0, 1, 0, 0}, 450), 3);
}

struct Bmp {
  std::string bytes;
  uint32_t U32(size_t at) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
  }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(U32(at) & 0xFFFF); }
};

Bmp Written(const PdfImageBitmap& bitmap, const PdfMatrix& m, int32_t rotation, int* status) {
  const fs::path path = vd::test::TestPath("out.bmp");
  fs::remove(path);
  *status = PdfImageWriteBmp(bitmap, path, m, rotation);
  return Bmp{fs::exists(path) ? vd::test::ReadFile(path) : std::string()};
}

PdfImageBitmap Gray8(int32_t w, int32_t h) {
  PdfImageBitmap b;
  b.dib.width = w;
  b.dib.height = -h;
  b.dib.bitCount = 8;
  for (uint32_t i = 0; i < 256; ++i) b.dib.palette[i] = i << 16 | i << 8 | i;
  const size_t stride = (static_cast<size_t>(w) + 3) & ~size_t{3};
  b.bits.assign(stride * static_cast<size_t>(h), 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.bits[static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(10 * y + x);
  return b;
}

TEST(BmpWriting, HeadersPaletteAndRowsBottomUp) {
  int status = -1;
  // 3 x 2 pixels drawn 72 points wide (1 dpi... scaled): 3 px / 1.5 pt.
  const Bmp bmp = Written(Gray8(3, 2), {1.5f, 0, 0, 2.0f, 0, 0}, 0, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(bmp.bytes.size(), 14u + 40 + 1024 + 8);
  EXPECT_EQ(bmp.bytes.substr(0, 2), "BM");
  EXPECT_EQ(bmp.U32(2), bmp.bytes.size());
  EXPECT_EQ(bmp.U32(10), 14u + 40 + 1024);
  EXPECT_EQ(bmp.U32(14), 40u);
  EXPECT_EQ(bmp.U32(18), 3u);
  EXPECT_EQ(bmp.U32(22), 2u);  // positive: bottom row first
  EXPECT_EQ(bmp.U16(26), 1);
  EXPECT_EQ(bmp.U16(28), 8);
  EXPECT_EQ(bmp.U32(34), 8u);
  EXPECT_EQ(bmp.U32(38), static_cast<uint32_t>(3 / 1.5 * 72 * 39.37007874015748));
  EXPECT_EQ(bmp.U32(42), static_cast<uint32_t>(2 / 2.0 * 72 * 39.37007874015748));
  EXPECT_EQ(bmp.U32(46), 256u);
  EXPECT_EQ(bmp.U32(54 + 4 * 200), 0x00C8C8C8u);  // entry 200 grey 200
  const size_t pixels = 14 + 40 + 1024;
  EXPECT_EQ(static_cast<uint8_t>(bmp.bytes[pixels]), 10);     // the bottom row (y = 1) first
  EXPECT_EQ(static_cast<uint8_t>(bmp.bytes[pixels + 4]), 0);  // then the top row
}

TEST(BmpWriting, TurnsExchangeSidesAndResolutions) {
  int status = -1;
  // A quarter turn (code 1): 3 x 2 becomes 2 x 3, and each side keeps its own resolution.
  const Bmp bmp = Written(Gray8(3, 2), {0, 1.5f, -2.0f, 0, 0, 0}, 0, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(bmp.U32(18), 2u);
  EXPECT_EQ(bmp.U32(22), 3u);
  EXPECT_EQ(bmp.U32(34), 12u);  // 3 rows of 4 bytes
  EXPECT_EQ(bmp.U32(38), static_cast<uint32_t>(2 / 2.0 * 72 * 39.37007874015748));
  EXPECT_EQ(bmp.U32(42), static_cast<uint32_t>(3 / 1.5 * 72 * 39.37007874015748));
  // Upright: the image's top row (0 1 2) runs up the left column.
  const size_t pixels = 14 + 40 + 1024;
  EXPECT_EQ(static_cast<uint8_t>(bmp.bytes[pixels + 0]), 0);   // bottom row, left
  EXPECT_EQ(static_cast<uint8_t>(bmp.bytes[pixels + 1]), 10);  // bottom row, right
  EXPECT_EQ(static_cast<uint8_t>(bmp.bytes[pixels + 8]), 2);   // top row, left
}

TEST(BmpWriting, PalettesByDepth) {
  struct Row {
    uint16_t bits;
    uint32_t entries;
  };
  for (const Row row : {Row{1, 2}, Row{4, 16}, Row{8, 256}, Row{24, 0}}) {
    PdfImageBitmap b;
    b.dib.width = 5;
    b.dib.height = -2;
    b.dib.bitCount = row.bits;
    b.dib.palette[1] = 0x123456;
    b.bits.assign(2 * ((5 * row.bits / 8 + 4) & ~3), 0);
    int status = -1;
    const Bmp bmp = Written(b, {5, 0, 0, 2, 0, 0}, 0, &status);
    ASSERT_EQ(status, 0) << row.bits;
    EXPECT_EQ(bmp.U32(46), row.entries) << row.bits;
    EXPECT_EQ(bmp.U32(10), 54 + 4 * row.entries) << row.bits;
    if (row.entries) {
      EXPECT_EQ(bmp.U32(58), 0x00123456u) << "blue, green, red, 0";
    }
  }
}

TEST(BmpWriting, RefusalsAndFailedWritesLeaveNoFile) {
  const fs::path folder = vd::test::FreshFolder("bmp-fail");
  PdfImageBitmap shortBits = Gray8(8, 8);
  shortBits.bits.resize(10);
  PdfImageBitmap badDepth = Gray8(8, 8);
  badDepth.dib.bitCount = 16;
  EXPECT_EQ(PdfImageWriteBmp(shortBits, (folder / "a.bmp").string(), {8, 0, 0, 8, 0, 0}, 0), 5);
  EXPECT_EQ(PdfImageWriteBmp(badDepth, (folder / "b.bmp").string(), {8, 0, 0, 8, 0, 0}, 0), 5);
  EXPECT_EQ(PdfImageWriteBmp(Gray8(8, 8), (folder / "none" / "c.bmp").string(), {8, 0, 0, 8, 0, 0}, 0), -97);
  EXPECT_TRUE(fs::is_empty(folder));

  // The disk refuses the file half-way: a failure, and neither the file
  // nor its temporary copy is left.
  const int status = vd::test::RunWithFileSizeLimit(4096, [&] {
    return PdfImageWriteBmp(Gray8(200, 200), (folder / "d.bmp").string(), {200, 0, 0, 200, 0, 0}, 0);
  });
  EXPECT_LT(status, 0);
  EXPECT_NE(status, vd::test::kStepGaveNoResult);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(BmpWriting, ReversingRows) {
  std::vector<uint8_t> bits = {1, 1, 2, 2, 3, 3};
  EXPECT_EQ(PdfDibReverseRows(bits, 2, 3), 0);
  EXPECT_EQ(bits, (std::vector<uint8_t>{3, 3, 2, 2, 1, 1}));
  EXPECT_EQ(PdfDibReverseRows(bits, 2, 4), 5);  // fewer rows than asked
}

}  // namespace
}  // namespace folvex

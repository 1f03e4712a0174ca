/*
 * Checks the bitmap writer through the files it leaves in a scratch folder. The first test
 * compares the header fields, palettes and each row byte with values worked out separately from
 * the writer's code. The second puts an old file in place and requires that it, and the folder's
 * listing, stay unchanged after refused pages and a write that fails.
 */
#include "filters/zelfpack/bmp_writer.h"

#include <gtest/gtest.h>

#include "filters/zelfpack/byte_order.h"
#include "filters/zelfpack/test_support.h"

namespace vd::zelfpack {
namespace {

using testing::NoiseBytes;
using testing::ReadBytes;
using testing::ScratchDir;

TEST(BmpWriterTest, HeadersPaletteAndRowsByImageType) {
  ScratchDir dir;
  // Pixels start after the 14 + 40 header bytes and 4 bytes per palette entry: 54 + 2 * 4 = 62 for
  // 1 bit, 54 + 256 * 4 = 1078 for 8 bits.
  struct Case {
    int type;
    std::uint32_t width;
    std::uint32_t row_bytes;    // padded to 4
    std::uint32_t pixel_start;  // 54 + palette
    std::uint32_t colours;
  } cases[] = {
      {1, 33, 8, 62, 2},  // 33 pixels need 5 bytes, padded to 8
      {1, 32, 4, 62, 2},
      {8, 5, 8, 1078, 256},
      {24, 1, 4, 54, 0},  // 3 pixel bytes and 1 zero byte
      {24, 7, 24, 54, 0},
  };
  for (const auto& c : cases) {
    // Shows type and width in one number: type 8 with width 5 reads 8005.
    SCOPED_TRACE(c.type * 1000 + c.width);
    const std::uint32_t length = 3;
    // The two extra bytes hold noise, so a writer that mistook the stride or let them into the
    // padding would fail the row check.
    const std::size_t bpl = (c.width * c.type + 7) / 8 + 2;  // the caller's lines may be longer
    const auto pixels = NoiseBytes(bpl * length, c.width);
    const std::string path = dir.Path("p.bmp");
    ASSERT_EQ(WriteBmpFile(path, {pixels, c.width, length, 300, c.type, bpl}), 0);
    const auto f = ReadBytes(path);
    const std::span<const std::uint8_t> d(f);
    ASSERT_EQ(f.size(), c.pixel_start + c.row_bytes * length);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(LoadLe32(d.subspan(2)), f.size());
    EXPECT_EQ(LoadLe32(d.subspan(6)), 0u);
    EXPECT_EQ(LoadLe32(d.subspan(10)), c.pixel_start);
    EXPECT_EQ(LoadLe32(d.subspan(14)), 40u);
    EXPECT_EQ(LoadLe32(d.subspan(18)), c.width);
    EXPECT_EQ(LoadLe32(d.subspan(22)), length);
    EXPECT_EQ(LoadLe16(d.subspan(26)), 1);
    EXPECT_EQ(LoadLe16(d.subspan(28)), c.type);
    EXPECT_EQ(LoadLe32(d.subspan(30)), 0u);
    EXPECT_EQ(LoadLe32(d.subspan(34)), 0u);
    EXPECT_EQ(LoadLe32(d.subspan(38)), 300u * 10000 / 254);
    EXPECT_EQ(LoadLe32(d.subspan(42)), 300u * 10000 / 254);
    EXPECT_EQ(LoadLe32(d.subspan(46)), c.colours);
    EXPECT_EQ(LoadLe32(d.subspan(50)), 0u);
    if (c.type == 1) {
      EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 54, f.begin() + 62),
                (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
    }
    if (c.type == 8) {
      for (int i = 0; i < 256; ++i) {
        // A palette entry is blue, green, red and a zero byte, so grey 18 reads as 0x00121212.
        EXPECT_EQ(LoadLe32(d.subspan(54 + 4 * i)), static_cast<std::uint32_t>(i * 0x010101));
      }
    }
    // Rows bottom-up, padded with zeros, 1-bit rows complemented.
    const std::size_t used = (c.width * c.type + 7) / 8;
    for (std::uint32_t y = 0; y < length; ++y) {
      const auto row = d.subspan(c.pixel_start + c.row_bytes * (length - 1 - y), c.row_bytes);
      for (std::size_t k = 0; k < c.row_bytes; ++k) {
        std::uint8_t want = 0;
        if (k < used) {
          const std::uint8_t src = pixels[y * bpl + k];
          want = c.type == 1 ? static_cast<std::uint8_t>(~src) : src;
        }
        ASSERT_EQ(row[k], want) << "row " << y << " byte " << k;
      }
    }
  }
}

TEST(BmpWriterTest, RefusedPagesAndFailedWritesLeaveTheOldFile) {
  ScratchDir dir;
  const std::string path = dir.Path("page.bmp");
  vd::test::WriteFile(path, "old");
  const auto pixels = NoiseBytes(300 * 100, 3);
  // Apart from the named cause each page is well formed, so nothing else can explain the refusal.
  // The 24-bit case, for one, needs 300 bytes a line and offers 100.
  struct Case {
    const char* what;
    std::string name;
    BmpPage page;
  } cases[] = {
      {"4-bit image type", path, {pixels, 10, 10, 300, 4, 5}},
      {"32-bit image type", path, {pixels, 10, 10, 300, 32, 40}},
      {"buffer shorter than the page", path, {std::span(pixels).first(100), 100, 10, 300, 8, 100}},
      {"lines shorter than the width", path, {pixels, 100, 10, 300, 24, 100}},
      {"zero length", path, {pixels, 10, 0, 300, 8, 10}},
      {"folder missing", dir.Path("none/page.bmp"), {pixels, 10, 10, 300, 8, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WriteBmpFile(c.name, c.page), -1);
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // A temporary file left behind would show up as a second name here.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"page.bmp"});
  }
  // This page passes every check, but its file would take 1078 + 300 * 100 = 31078 bytes, so the
  // limit of 4000 makes the writing itself fail.
  const BmpPage big{pixels, 300, 100, 300, 8, 300};
  EXPECT_EQ(testing::RunWithFileSizeLimit(4000, [&] { return WriteBmpFile(path, big); }), -1);
  EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"page.bmp"});
}

}  // namespace
}  // namespace vd::zelfpack

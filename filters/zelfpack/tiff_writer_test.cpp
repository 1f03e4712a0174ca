/*
 * Checks the TIFF writer's output at two levels: raw header, directory and offset values picked
 * out of the file bytes, and pixels decoded again through a separate page reader. WritePage drives
 * one writer through the order it needs, which is open, fields, lines, close, and returns the
 * first failing code of the open, line or close step. Directory turns the bytes of a finished file
 * back into entries for the layout checks. The remaining tests cover entry sorting, refused
 * formats, and failures that must leave the target file as it was.
 */
#include "filters/zelfpack/tiff_writer.h"

#include <gtest/gtest.h>

#include "filters/zelfpack/byte_order.h"
#include "filters/zelfpack/test_support.h"

namespace vd::zelfpack {
namespace {

using testing::NoiseBytes;
using testing::ReadBytes;
using testing::ReadTiffPages;
using testing::ScratchDir;

// The last four bytes are kept raw: they are the value itself when it fits there, otherwise the
// file offset where the value lies.
struct Entry {
  std::uint16_t tag, type;
  std::uint32_t count, value;
};

// Reads a 2-byte count at `at`, then that many 12-byte entries; with `at` 8, entry 1 starts at 8 +
// 2 + 12 = 22. The count is taken as it stands, so f must hold the whole directory. Entries are
// copies, so f may be a temporary.
std::vector<Entry> Directory(const std::vector<std::uint8_t>& f, std::uint32_t at) {
  std::vector<Entry> out;
  const std::span<const std::uint8_t> d(f);
  const std::uint16_t n = LoadLe16(d.subspan(at));
  for (std::uint16_t i = 0; i < n; ++i) {
    const auto e = d.subspan(at + 2 + 12 * i);
    out.push_back({LoadLe16(e), LoadLe16(e.subspan(2)), LoadLe32(e.subspan(4)), LoadLe32(e.subspan(8))});
  }
  return out;
}

int WritePage(const std::string& path, std::uint32_t width, std::uint32_t length, std::uint32_t bits,
              std::uint32_t samples, std::uint32_t compression, const std::vector<std::uint8_t>& lines) {
  TiffWriter w;
  // -100 is no code of the writer, so a caller can tell a failed open from a -1 given later.
  if (w.Open(path) != 0) return -100;
  w.SetField(256, width);
  w.SetField(257, length);
  w.SetField(258, bits);
  w.SetField(277, samples);
  w.SetField(259, compression);
  w.SetField(282, 300);
  w.SetField(283, 300);
  // SetField results are not looked at, so a refused format has to show up here. Returning early
  // destroys the writer without Close, which must leave the target alone.
  if (const int rc = w.WriteScanLines(lines, length); rc != 0) return rc;
  return w.Close();
}

TEST(TiffWriterTest, LayoutOfOneBitAndColourPages) {
  ScratchDir dir;
  struct Case {
    std::uint32_t width, bits, samples;
    std::uint32_t strip_at;
    std::uint32_t x_resolution_at;
  } cases[] = {
      {10, 1, 1, 256, 192},  // lines of 2 bytes
      {9, 8, 1, 256, 192},
      {5, 8, 3, 512, 208},  // bits per sample out of line at 192
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits * c.samples);
    const std::uint32_t length = 3;
    // Rounds up to whole bytes: 10 one-bit pixels make (10 + 7) / 8 = 2 bytes, 5 colour pixels
    // make 15.
    const std::size_t line = (c.width * c.bits * c.samples + 7) / 8;
    const auto pixels = NoiseBytes(line * length, c.width);
    const std::string path = dir.Path("p.tif");
    ASSERT_EQ(WritePage(path, c.width, length, c.bits, c.samples, 1, pixels), 0);
    const auto f = ReadBytes(path);
    ASSERT_GE(f.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin(), f.begin() + 8),
              (std::vector<std::uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0}));
    const auto entries = Directory(f, 8);
    ASSERT_EQ(entries.size(), 14u);
    // WritePage sets seven of these; the writer supplies the other seven (254, 262, 273, 274, 278,
    // 279, 296) itself.
    const std::uint16_t tags[] = {254, 256, 257, 258, 259, 262, 273, 274, 277, 278, 279, 282, 283, 296};
    for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(entries[i].tag, tags[i]);
    // The link follows the last entry: 8 + 2 + 14 x 12 = 178.
    EXPECT_EQ(LoadLe32(std::span(f).subspan(178)), 0u) << "no next directory";
    EXPECT_EQ(entries[6].value, c.strip_at);
    EXPECT_EQ(entries[10].value, line * length);
    EXPECT_EQ(entries[11].value, c.x_resolution_at);
    // A rational takes 8 bytes, yet the two resolutions start 16 apart.
    EXPECT_EQ(entries[12].value, c.x_resolution_at + 16);
    EXPECT_EQ(entries[5].value, c.bits == 1 ? 0u : (c.samples == 1 ? 1u : 2u));
    if (c.samples == 3) {
      EXPECT_EQ(entries[3].count, 3u);
      // Three shorts need 6 bytes and the entry has room for 4, so this is an offset. The third
      // sample's depth is then at 192 + 2 x 2 = 196.
      EXPECT_EQ(entries[3].value, 192u);
      EXPECT_EQ(LoadLe16(std::span(f).subspan(192)), 8);
      EXPECT_EQ(LoadLe16(std::span(f).subspan(196)), 8);
    }
    EXPECT_EQ(LoadLe32(std::span(f).subspan(c.x_resolution_at)), 300u);
    EXPECT_EQ(LoadLe32(std::span(f).subspan(c.x_resolution_at + 4)), 1u);
    // The strip ends the file: 256 + 2 x 3 = 262 bytes for the 1-bit page, 512 + 15 x 3 = 557 for
    // the colour one.
    EXPECT_EQ(f.size(), c.strip_at + line * length);

    const auto pages = ReadTiffPages(path);
    ASSERT_EQ(pages.size(), 1u);
    auto expected = pixels;
    if (c.samples == 3) {  // blue-green-red in, red-green-blue in the file
      for (std::size_t i = 0; i + 2 < expected.size(); i += 3) std::swap(expected[i], expected[i + 2]);
    }
    EXPECT_EQ(pages[0].pixels, expected);
    EXPECT_FLOAT_EQ(pages[0].x_resolution, 300.0f);
  }
}

TEST(TiffWriterTest, LaterValueOfTheSameTagWins) {
  std::vector<TiffEntry> entries = {
      {300, kTiffShort, 1, {1, 0}},
      {256, kTiffLong, 1, {1, 0, 0, 0}},
      {300, kTiffShort, 1, {2, 0}},
      {100, kTiffShort, 1, {3, 0}},
  };
  SortTiffEntries(entries);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].tag, 100);
  EXPECT_EQ(entries[1].tag, 256);
  EXPECT_EQ(entries[2].tag, 300);
  EXPECT_EQ(entries[2].value[0], 2);
}

TEST(TiffWriterTest, AddedTagTakesItsSortedPlace) {
  ScratchDir dir;
  const std::string path = dir.Path("t.tif");
  TiffWriter w;
  ASSERT_EQ(w.Open(path), 0);
  w.SetField(256, 8);
  w.SetField(257, 1);
  const std::uint8_t soft[] = {'x', 'y', 0};
  ASSERT_EQ(w.AddTag(305, kTiffAscii, 3, soft), 0);
  ASSERT_EQ(w.AddTag(274, kTiffShort, 1, std::vector<std::uint8_t>{3, 0}), 0);
  // Two shorts need 4 bytes and only 2 are given.
  EXPECT_EQ(w.AddTag(274, kTiffShort, 2, std::vector<std::uint8_t>{3, 0}), -1) << "count and bytes disagree";
  // No depth was set, so the default of 1 bit applies and 8 pixels fill one byte.
  const std::uint8_t line[1] = {0xF0};
  ASSERT_EQ(w.WriteScanLines(line, 1), 0);
  ASSERT_EQ(w.Close(), 0);
  const auto entries = Directory(ReadBytes(path), 8);
  // The usual 14 plus tag 305; tag 274 replaces an entry instead of adding one.
  ASSERT_EQ(entries.size(), 15u);
  for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].tag, entries[i].tag);
  // The writer's default orientation was added last, so it wins over ours.
  for (const auto& e : entries) {
    if (e.tag == 274) {
      EXPECT_EQ(e.value, 1u);
    }
  }
}

TEST(TiffWriterTest, RefusedFormatsWriteNothing) {
  ScratchDir dir;
  struct Case {
    const char* what;
    std::uint32_t width, bits, samples, compression;
  } cases[] = {
      {"two samples", 8, 8, 2, 1},   {"two bits", 8, 2, 1, 1},  {"three 1-bit samples", 8, 1, 3, 1},
      {"LZW asked of the own writer", 8, 8, 1, 5}, {"Group 4 of grey", 8, 8, 1, 4},
      {"zero width", 0, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // 64 bytes cover two lines of the largest case (2 x 16 = 32), so a refusal comes from the
    // format and not from too little data.
    const std::vector<std::uint8_t> lines(64, 0);
    EXPECT_EQ(WritePage(dir.Path("r.tif"), c.width, 2, c.bits, c.samples, c.compression, lines), -1);
    EXPECT_TRUE(dir.List().empty());
  }
  TiffWriter w;
  EXPECT_EQ(w.Open(dir.Path("x.tif"), "r"), -1);
  EXPECT_EQ(w.SetField(256, 1), -1) << "not open";
  EXPECT_EQ(w.Close(), -1);
}

TEST(TiffWriterTest, FailedWritesLeaveTheOldFileWhole) {
  ScratchDir dir;
  const std::string path = dir.Path("page.tif");
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  testing::WriteBytes(path, old);

  // Closing with no line written.
  {
    TiffWriter w;
    ASSERT_EQ(w.Open(path), 0);
    EXPECT_EQ(w.Close(), -1);
  }
  // More lines than the page length.
  const auto pixels = NoiseBytes(1000 * 40, 1);
  EXPECT_EQ(WritePage(path, 1000, 40, 8, 1, 1, pixels), 0);
  const auto good = ReadBytes(path);
  {
    // The block ends the unclosed writer before the file is compared, so its destruction is part
    // of what is tested. The buffer holds 40 lines, so only the page length of 2 makes 3 lines too
    // many.
    TiffWriter w;
    ASSERT_EQ(w.Open(path), 0);
    w.SetField(256, 1000);
    w.SetField(257, 2);
    w.SetField(258, 8);
    EXPECT_EQ(w.WriteScanLines(pixels, 3), -1);
  }
  EXPECT_EQ(ReadBytes(path), good);
  // A disk that fills up in the middle of the strip.
  const int rc = testing::RunWithFileSizeLimit(10'000, [&] { return WritePage(path, 1000, 40, 8, 1, 1, pixels); });
  // -1 and not -100: the open succeeded under the limit, and the 40,000-byte strip then ran past
  // 10,000 bytes.
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(ReadBytes(path), good);
  // A folder that does not exist.
  EXPECT_EQ(WritePage(dir.Path("missing/page.tif"), 1000, 40, 8, 1, 1, pixels), -100);
  // Also shows that no failed attempt left a partial file beside the target.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"page.tif"});
}

}  // namespace
}  // namespace vd::zelfpack

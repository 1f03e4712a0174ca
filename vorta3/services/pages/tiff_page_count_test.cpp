/*
 * Checks CountTiffPages against TIFF bytes whose directory count is known because TiffChain built
 * them, against files written by ImageMagick, and against randomly altered input. Each test writes
 * its bytes into its test folder and passes the path on, so the file reading is covered along with
 * the chain walk. A damaged chain must give -1, not the number of directories met before the
 * damage.
 */
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "vorta3/services/pages/tiff_page_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>


namespace vorta3 {

namespace {

// Builds a classic TIFF whose directory chain is given as a list of "next"
// links: directory i lies at offset 8 + i * 18 (one entry each) and points at
// directory next[i] (-1 ends the chain, any other negative value is written
// as that raw offset).
std::string TiffChain(bool bigEndian, const std::vector<long long>& next, std::uint32_t first = 8) {
  std::string out;
  const auto u16 = [&](std::uint32_t v) {
    if (bigEndian) out += {char(v >> 8), char(v)};
    else out += {char(v), char(v >> 8)};
  };
  const auto u32 = [&](std::uint32_t v) {
    if (bigEndian) out += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    else out += {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  out += bigEndian ? "MM" : "II";
  u16(42);
  u32(first);
  for (long long n : next) {
    u16(1);                         // one entry
    u16(256); u16(4); u32(1); u32(1);  // ImageWidth, LONG, 1
    // A directory takes 2 + 12 + 4 = 18 bytes after the 8-byte header, so {1, 2, -1} writes the
    // links 26, 44 and 0. Zero ends a TIFF chain; -100000 is written as offset 100000.
    u32(n == -1 ? 0 : n >= 0 ? static_cast<std::uint32_t>(8 + n * 18) : static_cast<std::uint32_t>(-n));
  }
  return out;
}

// Literals with zero bytes inside carry an explicit length, since std::string would otherwise stop
// at the first one. The cut to 20 bytes falls inside the only entry, which covers bytes 10 to 21.
TEST(CountTiffPages, WalksChainsAndRejectsDamage) {
  struct Case {
    const char* what;
    std::string data;
    int pages;
  } cases[] = {
      {"big-endian, three directories", TiffChain(true, {1, 2, -1}), 3},
      {"little-endian, one directory", TiffChain(false, {-1}), 1},
      {"chain that loops back", TiffChain(false, {1, 0}), -1},
      {"directory pointing at itself", TiffChain(true, {0}), -1},
      {"offset beyond the end", TiffChain(false, {-100000}), -1},
      {"first offset beyond the end", TiffChain(false, {-1}, 4000), -1},
      {"directory cut short", TiffChain(false, {-1}).substr(0, 20), -1},
      {"BigTIFF magic", std::string("II+\0\x08\0\0\0", 8), -1},
      {"JPEG data", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), -1},
      {"empty file", std::string(), -1},
      {"header only", std::string("MM\0*", 4), -1},
  };
  const auto dir = vd::test::TestFolder();
  for (const Case& c : cases) {
    const auto path = dir / "t.tif";
    vd::test::WriteFile(path, c.data);
    EXPECT_EQ(CountTiffPages(path.string()), c.pages) << c.what;
  }
  EXPECT_EQ(CountTiffPages((dir / "missing.tif").string()), -1);
  EXPECT_EQ(CountTiffPages(dir.string()), -1);  // a folder
}

// The links 1 to 999 and the end mark make 1000 directories, the last at offset 8 + 999 * 18 =
// 17990.
TEST(CountTiffPages, LongChainOfDistinctDirectoriesIsCountedInFull) {
  std::vector<long long> next;
  for (int i = 0; i < 999; ++i) next.push_back(i + 1);
  next.push_back(-1);
  const auto dir = vd::test::TestFolder();
  vd::test::WriteFile(dir / "many.tif", TiffChain(false, next));
  EXPECT_EQ(CountTiffPages((dir / "many.tif").string()), 1000);
}

}  // namespace

namespace {

// These files also hold pixel data, which TiffChain never writes, and the two runs cover both byte
// orders.
TEST(CountTiffPages, AgreesWithFilesMadeByTheImageTools) {
  const auto dir = vd::test::TestFolder();
  const std::string big = (dir / "big.tif").string();
  const std::string little = (dir / "little.tif").string();
  if (!vd::test::HaveTool("convert")) GTEST_SKIP() << "ImageMagick convert is not available";
  const vd::test::ToolRun made_big =
      vd::test::RunTool({"convert", "-size", "8x8", "xc:white", "xc:black", "xc:gray", "-endian", "MSB", big});
  ASSERT_TRUE(made_big.ok()) << made_big.err;
  const vd::test::ToolRun made_little =
      vd::test::RunTool({"convert", "-size", "8x8", "xc:white", "xc:black", "-endian", "LSB", little});
  ASSERT_TRUE(made_little.ok()) << made_little.err;
  EXPECT_EQ(CountTiffPages(big), 3);
  EXPECT_EQ(CountTiffPages(little), 2);
}

}  // namespace

namespace {

// The seed is 8 + 4 * 18 = 80 bytes. A round makes one to six random byte writes, and every
// seventh round also cuts the data to a random shorter length, possibly to nothing.
TEST(CountTiffPages, MutatedFilesNeverHangOrReadOutside) {
  const std::string seed = TiffChain(true, {1, 2, 3, -1});
  std::mt19937 random(12345);  // fixed: the same inputs on every run
  const auto dir = vd::test::TestFolder();
  const auto path = dir / "m.tif";
  for (int round = 0; round < 3000; ++round) {
    std::string data = seed;
    const int flips = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < flips; ++i) data[random() % data.size()] = static_cast<char>(random());
    if (round % 7 == 0) data.resize(random() % data.size());
    vd::test::WriteFile(path, data);
    const int pages = CountTiffPages(path.string());
    EXPECT_GE(pages, -1);
    // No chain can hold more directories than fit in the file.
    EXPECT_LE(pages, static_cast<int>(data.size() / 6)) << round;
  }
}

}  // namespace

}  // namespace vorta3

/*
 * Cuts patterned pages into blocks, feeds them through LineAssembler and compares what reaches a
 * recording sink with the page sliced at its line boundaries. Received plays the writer: the sink
 * it hands out stores the lines and the size of each accepted call, and can refuse one with an
 * error code. The tests go through Start, Put and Finish, then look at the error return and at an
 * assembler with no page: before Start, after a Start with zero-byte lines, and after Release.
 */
#include "filters/common/line_assembler.h"

#include <gtest/gtest.h>

#include <vector>

namespace vd::filters {
namespace {

// Lines as the writer receives them, one entry per line.
struct Received {
  std::vector<std::vector<std::uint8_t>> lines;
  std::vector<std::uint32_t> counts;  // lines per sink call
  // Bytes per line; the sink slices its data by this, so it must be set before the first Put.
  std::size_t line = 0;
  int fail_at_call = -1;  // this call returns 87
  int result = 87;

  // The returned function holds a pointer to this object, which must outlive it; every sink made
  // here adds to the same vectors.
  LineAssembler::Sink Sink() {
    return [this](const std::uint8_t* data, std::uint32_t count) {
      // Compared with the calls accepted so far: 0 refuses the first call, 1 the second, and -1
      // matches none. A refused call is not recorded.
      if (static_cast<int>(counts.size()) == fail_at_call) return result;
      counts.push_back(count);
      for (std::uint32_t i = 0; i < count; ++i) lines.emplace_back(data + i * line, data + (i + 1) * line);
      return 0;
    };
  }
};

std::vector<std::uint8_t> Pattern(std::size_t bytes) {
  std::vector<std::uint8_t> d(bytes);
  // With 13-byte lines, line k starts with 92 * k modulo 256 (0, 92, 184, 20 and so on), so all
  // nine lines differ and a swapped or repeated one shows.
  for (std::size_t i = 0; i < bytes; ++i) d[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
  return d;
}

// Every way a block can cut a line gives back the page line for line, and
// a last line that came in part is completed with the page's white.
TEST(LineAssemblerTest, BlocksOfAnySizeBecomeWholeLines) {
  constexpr std::size_t kLine = 13;
  constexpr std::size_t kLines = 9;
  struct Case {
    const char* what;
    std::size_t block;
    std::size_t extra;  // bytes of a line that came in part
    std::uint8_t white;
  } cases[] = {
      {"single bytes", 1, 0, 0xFF},          {"one short of a line", kLine - 1, 0, 0xFF},
      {"exactly a line", kLine, 0, 0x00},    {"one past a line", kLine + 1, 5, 0x00},
      {"runs of lines", 3 * kLine + 2, 0, 0xFF}, {"the whole page", kLine * kLines + 4, 4, 0xFF},
      {"empty blocks between", 0, 0, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto page = Pattern(kLine * kLines + c.extra);
    LineAssembler a;
    a.Start(kLine, c.white);
    ASSERT_TRUE(a.Ready());
    Received got;
    got.line = kLine;
    // A step of 0 would never end the loop below, so this case puts an empty block before each
    // whole line instead; it must succeed and add nothing.
    if (c.block == 0) {
      for (std::size_t at = 0; at < page.size(); at += kLine) {
        ASSERT_EQ(a.Put(page.data() + at, 0, got.Sink()), 0);
        ASSERT_EQ(a.Put(page.data() + at, std::min(kLine, page.size() - at), got.Sink()), 0);
      }
    } else {
      for (std::size_t at = 0; at < page.size(); at += c.block) {
        ASSERT_EQ(a.Put(page.data() + at, std::min(c.block, page.size() - at), got.Sink()), 0);
      }
    }
    ASSERT_EQ(a.Finish(got.Sink()), 0);
    ASSERT_EQ(got.lines.size(), kLines + (c.extra > 0 ? 1 : 0));
    for (std::size_t i = 0; i < kLines; ++i) {
      EXPECT_EQ(got.lines[i], std::vector<std::uint8_t>(page.begin() + i * kLine, page.begin() + (i + 1) * kLine))
          << "line " << i;
    }
    if (c.extra > 0) {
      std::vector<std::uint8_t> last(page.end() - static_cast<std::ptrdiff_t>(c.extra), page.end());
      last.resize(kLine, c.white);
      EXPECT_EQ(got.lines.back(), last);
    }
    // Nothing waits after the page end.
    EXPECT_EQ(a.Finish(got.Sink()), 0);
    EXPECT_EQ(got.lines.size(), kLines + (c.extra > 0 ? 1 : 0));
  }
}

TEST(LineAssemblerTest, TheWritersErrorStopsTheBlockAndNothingRunsWithoutAPage) {
  constexpr std::size_t kLine = 4;
  const auto page = Pattern(kLine * 6 + 2);
  for (int fail_at : {0, 1}) {
    SCOPED_TRACE(fail_at);
    LineAssembler a;
    a.Start(kLine, 0xFF);
    Received got;
    got.line = kLine;
    got.fail_at_call = fail_at;
    ASSERT_EQ(a.Put(page.data(), 1, got.Sink()), 0);
    // The first Put left 1 byte waiting. This one completes that line (sink call 0), then hands on
    // the run of five whole lines (call 1), so the two cases hit each kind of call.
    EXPECT_EQ(a.Put(page.data() + 1, page.size() - 1, got.Sink()), 87);
    EXPECT_EQ(got.counts.size(), static_cast<std::size_t>(fail_at));
  }

  LineAssembler none;
  Received got;
  got.line = 1;
  EXPECT_FALSE(none.Ready());
  EXPECT_LT(none.Put(page.data(), page.size(), got.Sink()), 0);
  EXPECT_EQ(none.Finish(got.Sink()), 0);
  none.Start(0, 0xFF);  // a page type the writer cannot take
  EXPECT_FALSE(none.Ready());
  none.Start(kLine, 0xFF);
  // Two of four bytes are left waiting, so that Release has a part line to drop.
  ASSERT_EQ(none.Put(page.data(), 2, got.Sink()), 0);
  none.Release();
  EXPECT_FALSE(none.Ready());
  EXPECT_EQ(none.Finish(got.Sink()), 0) << "a released page hands on nothing";
  EXPECT_TRUE(got.lines.empty());
}

}  // namespace
}  // namespace vd::filters

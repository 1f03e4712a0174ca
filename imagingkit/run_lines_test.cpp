// The run-length form of 1-bit lines against a pixel-at-a-time reading of the
// same lines: every width class around the 64-pixel words, with set padding
// bits, and lines cut short on the way back.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "imagingkit/run_lines.h"

namespace vd::pixkit {
namespace {

bool Bit(const std::vector<uint8_t>& line, int32_t x) {
  return (line[static_cast<size_t>(x) >> 3] >> (7 - (x & 7))) & 1;
}

// The reference the encoder is checked against. Colour starts at 0, so a line beginning with a 1
// bit pushes an empty run without moving x, and the flipped colour then lets the next pass
// advance. The byte 0xE0 at width 8 gives runs 0, 3, 5, and with the count in front 3, 0, 3, 5.
std::vector<uint32_t> RunsOnePixelAtATime(const std::vector<uint8_t>& line, int32_t width) {
  std::vector<uint32_t> runs;
  bool colour = false;
  for (int32_t x = 0; x < width;) {
    int32_t end = x;
    while (end < width && Bit(line, end) == colour) ++end;
    runs.push_back(static_cast<uint32_t>(end - x));
    x = end;
    colour = !colour;
  }
  runs.insert(runs.begin(), static_cast<uint32_t>(runs.size()));
  return runs;
}

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> b(words.size() * 4);
  std::memcpy(b.data(), words.data(), b.size());
  return b;
}

struct Lines {
  const char* name;
  // The draw is 0 to 255, so 0 never changes colour and 256 changes it at each pixel.
  int density;  // chance in 256 that a pixel differs from its left neighbour
};

TEST(RunLines, WordAtATimeRunsMatchPixelAtATimeAndDecodeBack) {
  const int32_t widths[] = {1, 7, 8, 9, 63, 64, 65, 127, 128, 129, 200, 1728, 2550};
  const Lines kinds[] = {{"blank", 0}, {"text", 12}, {"halftone", 128}, {"checker", 256}};
  std::mt19937 rng(7);
  for (const int32_t width : widths) {
    // The seed is fixed, so a failure repeats with the same lines as long as the order of the
    // loops and draws stays the same.
    for (const Lines& kind : kinds) {
      for (const bool starts_black : {false, true}) {
        SCOPED_TRACE(testing::Message() << width << " " << kind.name << " " << starts_black);
        const size_t stride = (static_cast<size_t>(width) + 7) / 8;
        // Random bits past the width: they are not part of the line.
        std::vector<uint8_t> line(stride);
        for (uint8_t& b : line) b = static_cast<uint8_t>(rng());
        bool colour = starts_black;
        for (int32_t x = 0; x < width; ++x) {
          if (static_cast<int>(rng() % 256) < kind.density) colour = !colour;
          const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
          if (colour) line[static_cast<size_t>(x) >> 3] |= bit;
          else line[static_cast<size_t>(x) >> 3] &= static_cast<uint8_t>(~bit);
        }
        const std::vector<uint32_t> expected = RunsOnePixelAtATime(line, width);
        // One word more than the documented maximum, so that a marker remains to be checked even
        // when a line that alternates from a first 1 bit fills width + 2 words.
        std::vector<uint32_t> runs(MaxRunLineWords(width) + 1, 0xDEADBEEF);
        const size_t words = EncodeRunLine(line, width, runs);
        ASSERT_EQ(std::vector<uint32_t>(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(words)), expected);
        EXPECT_EQ(runs[words], 0xDEADBEEF) << "nothing written past the line";

        const std::vector<uint8_t> coded = Bytes(expected);
        // The non-zero fill shows up any byte the decoder fails to write.
        std::vector<uint8_t> back(stride, 0x5A);
        size_t used = 0;
        // Cuts of 0 and 3 bytes end before the count is complete; the last cut has the count but
        // lacks one byte of the final run.
        for (const size_t cut : {size_t{0}, size_t{3}, coded.size() - 1}) {
          ASSERT_EQ(DecodeRunLine(std::span(coded).first(cut), width, back, used), PIX_OK);
          EXPECT_EQ(used, 0u);
        }
        ASSERT_EQ(DecodeRunLine(coded, width, back, used), PIX_OK);
        EXPECT_EQ(used, coded.size());
        // The decoder leaves padding at 0 while the input has random bits there, so they are
        // masked off before comparing. At width 9 the mask is 0x80, which keeps one pixel.
        if (width % 8) line.back() &= static_cast<uint8_t>(0xFF00u >> (width % 8));
        EXPECT_EQ(back, line);
      }
    }
  }
}

// The buffer is a single word here, preset to 7 so that the written count of 0 is visible.
TEST(RunLines, ALineOfNoPixelsHasNoRuns) {
  std::vector<uint32_t> runs(MaxRunLineWords(0), 7);
  EXPECT_EQ(EncodeRunLine({}, 0, runs), 1u);
  EXPECT_EQ(runs, (std::vector<uint32_t>{0}));
}

}  // namespace
}  // namespace vd::pixkit

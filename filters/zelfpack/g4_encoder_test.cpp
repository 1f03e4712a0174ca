/*
 * Tests the Group 4 coder in three ways. Small lines are compared with code bits written out by
 * hand, patterned pages go through TiffWriter and must decode in libtiff to the same pixels, and
 * generated pages must give streams with known hashes. The decoding test shows that a stream is
 * correct, while the hashes also catch a change to a different but still valid stream or to the
 * moment at which bytes are handed out.
 */
#include "filters/zelfpack/g4_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "filters/zelfpack/test_support.h"
#include "filters/zelfpack/tiff_writer.h"

namespace vd::zelfpack {
namespace {

using testing::ReadTiffPages;
using testing::ScratchDir;

// Spells bytes from the highest bit down, the order in which the coder places its codes, so a
// result can be compared with codes written side by side.
std::string Bits(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  for (auto b : bytes) {
    for (int i = 7; i >= 0; --i) s += ((b >> i) & 1) ? '1' : '0';
  }
  return s;
}

// Blackens pixels from `from` up to but not including `to`. It only sets bits, so the line must
// start out white; pixel 10 is mask 0x20 in byte 1.
void SetPixels(std::vector<std::uint8_t>& line, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t x = from; x < to; ++x) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

TEST(G4EncoderTest, EmptyFirstLineIsOneVerticalZeroThenEofb) {
  G4Encoder coder(100);
  ASSERT_TRUE(coder.Ready());
  std::vector<std::uint8_t> line(13, 0), out;
  ASSERT_EQ(coder.EncodeLine(line, out), 0);
  EXPECT_TRUE(out.empty()) << "a partly filled word waits for the next line";
  coder.Finish(out);
  // One bit for the line and 24 for the end marker make 25, so 7 zero bits fill the second 16-bit
  // word.
  EXPECT_EQ(Bits(out), "1" "000000000001" "000000000001" "0000000");
}

TEST(G4EncoderTest, LongWhiteRunUsesExtendedMakeUpCodes) {
  // White 5000, black 10, white to the end: horizontal mode against the
  // white reference, then V0 at the end of the line.
  G4Encoder coder(6000);
  // The white run splits as 5000 = 2560 + 2432 + 8: one 2560 code, then 2440 / 64 = 38 units, then
  // the remainder.
  std::vector<std::uint8_t> line(750, 0), out;
  SetPixels(line, 5000, 5010);
  ASSERT_EQ(coder.EncodeLine(line, out), 0);
  coder.Finish(out);
  const std::string expected = std::string("001") + "000000011111" /* 2560 */ +
                               "000000011101" /* 2432 */ + "10011" /* white 8 */ +
                               "0000100" /* black 10 */ + "1" /* V0 */ +
                               "000000000001000000000001";
  const std::string got = Bits(out);
  // The line's codes take 40 bits and the end marker 24, which fills four words exactly, so the
  // zero tail compared below is empty.
  ASSERT_EQ(got.size() % 16, 0u);
  EXPECT_EQ(got.substr(0, expected.size()), expected);
  EXPECT_EQ(got.substr(expected.size()), std::string(got.size() - expected.size(), '0'));
}

TEST(G4EncoderTest, RefusesUnusableWidthsAndShortLines) {
  EXPECT_FALSE(G4Encoder(0).Ready());
  EXPECT_FALSE(G4Encoder(2'000'000).Ready());
  // A width of 64 needs 8 bytes and the line below has 7.
  G4Encoder coder(64);
  std::vector<std::uint8_t> line(7, 0), out;
  EXPECT_EQ(coder.EncodeLine(line, out), -4500);
}

// Pages coded through the TIFF writer decode to the same pixels in libtiff.
struct PagePattern {
  const char* name;
  std::uint32_t width;
  std::uint32_t length;
  // Gets a line that is all white and may set bits past the width; the test clears those
  // afterwards.
  std::function<void(std::vector<std::uint8_t>&, std::uint32_t width, std::uint32_t y, std::mt19937&)> fill;
};

std::vector<PagePattern> Patterns() {
  return {
      {"noise", 203, 61, [](auto& l, auto, auto, auto& rng) { for (auto& b : l) b = static_cast<std::uint8_t>(rng()); }},
      {"all_black", 77, 5, [](auto& l, auto w, auto, auto&) { SetPixels(l, 0, w); }},
      {"single_pixel_width", 1, 9, [](auto& l, auto, auto y, auto&) { l[0] = (y % 2) ? 0x80 : 0; }},
      {"every_pixel_changes", 30001, 4,  // more changes per line than any fixed list of 10,000
       [](auto& l, auto, auto y, auto&) { for (auto& b : l) b = (y % 2) ? 0x55 : 0xAA; }},
      {"long_random_runs", 20011, 12,
       [](auto& l, auto w, auto, auto& rng) {
         std::uint32_t x = 0;
         bool black = false;
         while (x < w) {
           // About half the runs stay below 70 pixels and the rest reach up to 6999, so both short
           // codes and repeated 2560 codes occur. A run of 0 just flips the colour, which joins
           // its neighbours into one run.
           const std::uint32_t run = rng() % 2 ? rng() % 70 : rng() % 7000;
           if (black) SetPixels(l, x, std::min(w, x + run));
           x += run;
           black = !black;
         }
       }},
      {"shifted_edges", 131, 40,  // vertical modes -3..+3 and pass modes
       [](auto& l, auto w, auto y, auto&) {
         // s goes 0, 5, 3, 1, 6, 4, 2 and repeats, so edges move left by 2 or right by 5 between
         // lines. A move of 5 clears the 4-pixel run above, which leads to a pass code.
         const std::uint32_t s = (y * 5) % 7;
         for (std::uint32_t x = 3 + s; x + 4 < w; x += 11) SetPixels(l, x, x + 4);
       }},
  };
}

TEST(G4EncoderTest, PagesDecodeBitExactInLibtiff) {
  ScratchDir dir;
  for (const auto& p : Patterns()) {
    SCOPED_TRACE(p.name);
    const std::size_t line_bytes = (p.width + 7) / 8;
    std::vector<std::uint8_t> page(line_bytes * p.length, 0);
    std::mt19937 rng(7);
    for (std::uint32_t y = 0; y < p.length; ++y) {
      std::vector<std::uint8_t> line(line_bytes, 0);
      p.fill(line, p.width, y, rng);
      // The coder ignores bits past the width, so they would not come back from the decoder and
      // must be zero for the final comparison. Width 203 leaves 3 pixels in the last byte, giving
      // mask 0xE0.
      if (p.width % 8) line.back() &= static_cast<std::uint8_t>(0xFF << (8 - p.width % 8));
      std::copy(line.begin(), line.end(), page.begin() + y * line_bytes);
    }
    const std::string path = dir.Path(std::string(p.name) + ".tif");
    TiffWriter w;
    ASSERT_EQ(w.Open(path), 0);
    // TIFF tags 256, 257 and 259 are width, length and compression; compression 4 selects Group 4.
    ASSERT_EQ(w.SetField(256, p.width), 0);
    ASSERT_EQ(w.SetField(257, p.length), 0);
    ASSERT_EQ(w.SetField(259, 4), 0);
    ASSERT_EQ(w.WriteScanLines(page, p.length), 0);
    ASSERT_EQ(w.Close(), 0);
    const auto pages = ReadTiffPages(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].compression, 4);
    EXPECT_EQ(pages[0].pixels, page);
  }
}

}  // namespace
}  // namespace vd::zelfpack

namespace vd::zelfpack {
namespace {

// The coded bytes of generated pages of several kinds, pinned by their
// FNV-1a hash: a faster coder must write exactly the same stream, line for
// line.
TEST(G4EncoderTest, CodedBytesStayTheSame) {
  struct Case {
    const char* what;
    std::uint32_t width, length, seed;
    // A density of 6 gives runs of about 256 / 6, or 43 pixels, on average.
    int density;  // chance in 256 of a colour change per pixel
    std::uint64_t hash;
  } cases[] = {
      {"text-like A4 line width", 2480, 300, 1, 6, 14547087697409351124ull},
      {"halftone", 1728, 120, 2, 100, 15851701413264370740ull},
      {"narrow, odd width", 37, 50, 3, 40, 13204314918250721355ull},
      {"long runs past 2560", 9000, 20, 4, 1, 17769069395058878971ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t stride = (c.width + 7) / 8;
    std::mt19937 rng(c.seed);
    G4Encoder coder(c.width);
    std::vector<std::uint8_t> out;
    // This is the 64-bit FNV-1a starting value; the multiplier used below is its prime.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint32_t y = 0; y < c.length; ++y) {
      std::vector<std::uint8_t> line(stride, 0);
      // One draw picks the line's first colour and one more follows per pixel. The hashes depend
      // on this exact order of draws, so changing it changes the pages.
      bool black = (rng() & 1) != 0;
      for (std::uint32_t x = 0; x < c.width; ++x) {
        if (static_cast<int>(rng() % 256) < c.density) black = !black;
        if (black) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
      const std::size_t before = out.size();
      ASSERT_EQ(coder.EncodeLine(line, out), 0);
      // When the bytes come out is part of the stream's contract too.
      const std::uint64_t made = out.size() - before;
      // Feeds in the number of bytes this line produced, low byte first. A coder that held words
      // back for a later line would fail even if its final stream were identical.
      for (int i = 0; i < 8; ++i) hash = (hash ^ ((made >> (8 * i)) & 0xFF)) * 1099511628211ull;
    }
    coder.Finish(out);
    // The stream itself is hashed after Finish, so the end marker and the padded last word count
    // too.
    for (const std::uint8_t b : out) hash = (hash ^ b) * 1099511628211ull;
    EXPECT_EQ(hash, c.hash) << std::hex << hash;
  }
}

}  // namespace
}  // namespace vd::zelfpack

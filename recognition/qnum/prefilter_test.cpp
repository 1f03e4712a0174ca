#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/qnum/prefilter.h"

namespace qnum {
namespace {

// A plane from rows of '#' (ink) and '.'.
Plane P(std::vector<std::string> rows) {
  Plane p;
  p.height = static_cast<int>(rows.size());
  p.width = static_cast<int>(rows[0].size());
  for (const std::string& r : rows)
    for (char c : r) p.px.push_back(c == '#');
  return p;
}

std::vector<std::string> Rows(const Plane& p) {
  std::vector<std::string> out;
  for (int y = 0; y < p.height; ++y) {
    std::string r;
    for (int x = 0; x < p.width; ++x) r += p.At(x, y) ? '#' : '.';
    out.push_back(r);
  }
  return out;
}

template <typename Op>
std::vector<std::string> Apply(Op op, std::vector<std::string> rows) {
  const Plane in = P(rows);
  Plane out = in;
  op(in, out);
  return Rows(out);
}

TEST(QnumPlaneOperations, MajoritiesKeepBlocksAndDropLonePixels) {
  EXPECT_EQ(Apply(BiasedMajority, {".....", ".....", "..#..", ".....", "....."}),
            (std::vector<std::string>{".....", ".....", ".....", ".....", "....."}));
  // A solid block keeps its centre; corners of the plane always end as 0.
  EXPECT_EQ(Apply(BiasedMajority, {"#####", "#####", "#####", "#####", "#####"}),
            (std::vector<std::string>{".###.", "#####", "#####", "#####", ".###."}));
  // An ink pixel with exactly three ink neighbours stays; a blank pixel
  // with four does not become ink, with five it does.
  EXPECT_EQ(Apply(BiasedMajority, {".....", ".###.", "..#..", ".....", "....."})[2][2], '#');
  EXPECT_EQ(Apply(BiasedMajority, {".....", ".##..", ".#.#.", ".....", "....."})[2][2], '.');
  EXPECT_EQ(Apply(BiasedMajority, {".....", ".##..", ".#.#.", "..#..", "....."})[2][2], '#');
  EXPECT_EQ(Apply(PlainMajority, {".....", ".###.", "..#..", ".....", "....."})[2][2], '.');
}

TEST(QnumPlaneOperations, ErosionDilationSpread) {
  EXPECT_EQ(Apply(Erode, {"....", ".##.", ".##.", "...."}),
            (std::vector<std::string>{"....", "....", "....", "...."}));
  EXPECT_EQ(Apply(Dilate, {"....", "....", "..#.", "...."}),
            (std::vector<std::string>{"....", ".###", ".###", ".###"}));
  EXPECT_EQ(Apply(WideSpread, {".......", "...#...", "......."}),
            (std::vector<std::string>{"..###..", ".##.##.", "..###.."}));
}

TEST(QnumPlaneOperations, BridgeCutErasesThinStrokesButTheirEnds) {
  EXPECT_EQ(Apply(BridgeCut, {"........", ".######.", "........"}),
            (std::vector<std::string>{"........", ".#....#.", "........"}));
  // Upright, the first case also clears the pixels above and below each
  // examined one, so the ends go as well.
  EXPECT_EQ(Apply(BridgeCut, {"...", ".#.", ".#.", ".#.", ".#.", "..."}),
            (std::vector<std::string>{"...", "...", "...", "...", "...", "..."}));
  const std::vector<std::string> thick{"........", ".######.", ".######.", "........"};
  EXPECT_EQ(Apply(BridgeCut, thick), thick);
}

struct PackedImage {
  std::vector<std::uint8_t> bytes;
  QnumImage image;
  PackedImage(std::vector<std::string> rows, int resolution) {
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    const int bpr = (w + 7) / 8;
    bytes.assign(static_cast<std::size_t>(bpr) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (rows[y][x] == '#') bytes[static_cast<std::size_t>(y) * bpr + x / 8] |= 0x80 >> (x % 8);
    image = QnumImage{bytes.data(), bpr, w, h, resolution};
  }
  char At(int x, int y) const { return (bytes[static_cast<std::size_t>(y) * image.bytes_per_row + x / 8] >> (7 - x % 8)) & 1 ? '#' : '.'; }
};

TEST(QnumFilters, WorkOnlyInsideTheArea) {
  PackedImage img({"#.........", "..........", "...#......", "..........", ".........#"}, 200);
  const auto before = img.bytes;
  // The isolated pixel at (3, 2) is inside the area and goes; the corner
  // pixels outside the area stay.
  ASSERT_EQ(SmoothingFilter(img.image, img.bytes, QnumArea{1, 1, 6, 3}), 0);
  EXPECT_EQ(img.At(3, 2), '.');
  EXPECT_EQ(img.At(0, 0), '#');
  EXPECT_EQ(img.At(9, 4), '#');
  // An area one pixel wide or high is left unchanged.
  img.bytes = before;
  ASSERT_EQ(StrokeFilter(img.image, img.bytes, QnumArea{3, 0, 1, 5}), 0);
  EXPECT_EQ(img.bytes, before);
  // Thickening grows a lone pixel into a blob.
  PackedImage lone({"........", "........", "...#....", "........", "........"}, 200);
  ASSERT_EQ(ThickeningFilter(lone.image, lone.bytes, QnumArea{0, 0, 8, 5}), 0);
  EXPECT_EQ(lone.At(3, 2), '#');
  EXPECT_EQ(lone.At(2, 2), '#');
  EXPECT_EQ(lone.At(3, 1), '#');
}

TEST(QnumFilters, StrokeFilterFollowsTheResolution) {
  // Above 240 dpi: erosion then dilation (opening) removes a thin line; at
  // 240 or below the bridge cut keeps its two end pixels.
  const std::vector<std::string> rows{"..........", ".########.", ".........."};
  PackedImage high(rows, 300), low(rows, 240);
  ASSERT_EQ(StrokeFilter(high.image, high.bytes, QnumArea{0, 0, 10, 3}), 0);
  ASSERT_EQ(StrokeFilter(low.image, low.bytes, QnumArea{0, 0, 10, 3}), 0);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(high.At(x, 1), '.') << x;
  EXPECT_EQ(low.At(2, 1), '.');
}

}  // namespace
}  // namespace qnum

// The normalised shape of a character: its ink box scaled onto a square
// grid of ink fractions, and the ink box's height to width ratio. The
// dictionary generator and the recogniser describe glyphs the same way.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace qnum {

inline constexpr int kShapeGrid = 16;

struct GlyphShape {
  std::array<std::uint8_t, kShapeGrid * kShapeGrid> cells{};  // 0..255 ink
  std::uint16_t aspectMilli = 0;  // height * 1000 / width, capped
};

// `ink(x, y)` for 0 <= x < width, 0 <= y < height. False when there is no
// ink.
bool DescribeShape(int width, int height, const std::function<bool(int, int)>& ink, GlyphShape& out);

// 0 (different) to 10000 (same).
int CompareShapes(const GlyphShape& a, const GlyphShape& b);

}  // namespace qnum

/*
 * Measures the ink of a glyph into a grid of coverage bytes plus an aspect ratio, and scores two
 * such shapes against each other. DescribeShape goes through the pixels twice, first for the ink
 * box and then for the cells, so `ink` must answer the same for the same pixel both times.
 * CompareShapes works on the stored values alone.
 */
#include "recognition/qnum/glyph_shape.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qnum {

bool DescribeShape(int width, int height, const std::function<bool(int, int)>& ink, GlyphShape& out) {
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (ink(x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  // Without ink x1 is still -1, and `out` is left untouched.
  if (x1 < 0) return false;
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  out.aspectMilli = static_cast<std::uint16_t>(std::min<long long>(65535, 1000LL * h / w));
  // Each source pixel spreads over the grid cells it covers, so thin
  // strokes of small glyphs still leave their trace.
  std::vector<double> acc(kShapeGrid * kShapeGrid, 0.0), area(kShapeGrid * kShapeGrid, 0.0);
  const double sx = static_cast<double>(kShapeGrid) / w, sy = static_cast<double>(kShapeGrid) / h;
  for (int y = 0; y < h; ++y) {
    const double gy0 = y * sy, gy1 = (y + 1) * sy;
    for (int x = 0; x < w; ++x) {
      const double gx0 = x * sx, gx1 = (x + 1) * sx;
      const bool on = ink(x0 + x, y0 + y);
      // A pixel adds its overlap to each cell it touches. With w = 32 a pixel is half a cell wide:
      // x = 3 spans 1.5 to 2.0 and counts 0.5 across in cell 1 alone.
      for (int cy = static_cast<int>(gy0); cy < kShapeGrid && cy < gy1; ++cy) {
        const double fy = std::min(gy1, cy + 1.0) - std::max(gy0, static_cast<double>(cy));
        if (fy <= 0) continue;
        for (int cx = static_cast<int>(gx0); cx < kShapeGrid && cx < gx1; ++cx) {
          const double fx = std::min(gx1, cx + 1.0) - std::max(gx0, static_cast<double>(cx));
          if (fx <= 0) continue;
          area[cy * kShapeGrid + cx] += fx * fy;
          if (on) acc[cy * kShapeGrid + cx] += fx * fy;
        }
      }
    }
  }
  for (int i = 0; i < kShapeGrid * kShapeGrid; ++i)
    out.cells[i] = area[i] > 0 ? static_cast<std::uint8_t>(std::lround(255.0 * acc[i] / area[i])) : 0;
  return true;
}

int CompareShapes(const GlyphShape& a, const GlyphShape& b) {
  long diff = 0;
  for (int i = 0; i < kShapeGrid * kShapeGrid; ++i) diff += std::abs(a.cells[i] - b.cells[i]);
  const double cellTerm = static_cast<double>(diff) / (255.0 * kShapeGrid * kShapeGrid);
  const double ra = std::max<int>(a.aspectMilli, 1), rb = std::max<int>(b.aspectMilli, 1);
  // The logarithm weighs a ratio the same either way round, and the floor of 1 keeps it finite.
  // Equal cells with one glyph twice as tall give 1 - 0.35 * 0.693, scored 7574.
  const double aspectTerm = std::abs(std::log(ra / rb));
  const double score = 1.0 - 1.6 * cellTerm - 0.35 * aspectTerm;
  return static_cast<int>(std::lround(std::clamp(score, 0.0, 1.0) * 10000));
}

}  // namespace qnum

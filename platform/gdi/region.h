// A region of device pixels: a rectangle, or a one-byte-per-pixel mask over
// its bounding box. Clips and region objects are regions; they combine by
// AND, OR, XOR, DIFF and COPY at pixel resolution, which is what lets any
// path be added to or cut from a clip.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace vd::gdi {

class Region {
 public:
  Region() = default;  // empty
  static Region FromRect(const RECT& r);
  // cells: box width × height bytes, row by row; non-zero = inside.
  static Region FromMask(const RECT& box, std::vector<uint8_t> cells);
  static Region Combine(const Region& a, const Region& b, int mode);

  bool Empty() const { return box_.left >= box_.right || box_.top >= box_.bottom; }
  const RECT& Box() const { return box_; }
  // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
  int Kind() const;
  bool Contains(int x, int y) const {
    if (x < box_.left || x >= box_.right || y < box_.top || y >= box_.bottom) return false;
    if (cells_.empty()) return true;
    return cells_[static_cast<size_t>(y - box_.top) * Width() + static_cast<size_t>(x - box_.left)] != 0;
  }
  // Whether every pixel of row y from x0 to x1 (exclusive) is inside.
  bool RowCovers(int y, int x0, int x1) const;
  // Narrows [x0, x1) to the first and last pixel of row y inside the
  // region; false when none of them is.
  bool RowExtent(int y, int& x0, int& x1) const;
  void Offset(int dx, int dy);
  // Row y's cells from the box's left edge (inside: non-zero), or null when
  // the whole box is inside.
  const uint8_t* RowCells(int y) const {
    return cells_.empty() ? nullptr : cells_.data() + static_cast<size_t>(y - box_.top) * Width();
  }
  static constexpr uint8_t kInsideFrom = 1;

 private:
  size_t Width() const { return static_cast<size_t>(box_.right - box_.left); }
  // Shrinks the box to the pixels inside and drops the mask when it is full.
  void Normalize();

  RECT box_{};
  std::vector<uint8_t> cells_;  // empty: the whole box is inside
};

// The index of the first non-zero cell of n, or n.
size_t FirstSetCell(const uint8_t* cells, size_t n);

// Narrows [x0, x1) to the first and last non-zero cell of a row of cells
// covering [left, right); false when none is non-zero there.
bool MaskRowExtent(const uint8_t* row, LONG left, LONG right, int& x0, int& x1);

// Intersection of two rectangles; an empty result is all zeros.
RECT IntersectRects(const RECT& a, const RECT& b);
RECT UnionRects(const RECT& a, const RECT& b);
bool RectEmpty(const RECT& r);

}  // namespace vd::gdi

// A region of device pixels: a rectangle, or for each row of its bounding
// box the runs of pixels inside, left to right. Clips and region objects
// are regions; they combine by AND, OR, XOR, DIFF and COPY at pixel
// resolution, which is what lets any path be added to or cut from a clip.
// Runs keep a clip as small as its outline: the one-pixel outline of a
// page-sized rectangle is two runs a row, not a page of cells.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace vd::gdi {

class Region {
 public:
  // Pixels [x0, x1) of a row.
  struct Run {
    LONG x0, x1;
  };

  Region() = default;  // empty
  static Region FromRect(const RECT& r);
  // cells: box width × height bytes, row by row; non-zero = inside.
  static Region FromMask(const RECT& box, std::span<const uint8_t> cells);
  // The same over rows `stride` bytes apart whose cells are inside from
  // 128 on; only [x0, x1) of row y as `extent(y, x0, x1)` narrows it (false:
  // nothing in the row) is read.
  template <class Extent>
  static Region FromCells(const RECT& box, const uint8_t* cells, size_t stride, Extent&& extent);
  static Region Combine(const Region& a, const Region& b, int mode);

  bool Empty() const { return box_.left >= box_.right || box_.top >= box_.bottom; }
  const RECT& Box() const { return box_; }
  // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
  int Kind() const;
  bool Contains(int x, int y) const;
  // Whether every pixel of row y from x0 to x1 (exclusive) is inside.
  bool RowCovers(int y, int x0, int x1) const;
  // Narrows [x0, x1) to the first and last pixel of row y inside the
  // region; false when none of them is.
  bool RowExtent(int y, int& x0, int& x1) const;
  void Offset(int dx, int dy);
  // Row y's runs, left to right (none outside the box).
  std::span<const Run> RowRuns(int y) const;
  // Calls run(a, b) for each stretch [a, b) of row y's pixels inside within
  // [x0, x1), left to right.
  template <class Fn>
  void ForEachRun(int y, int x0, int x1, Fn&& run) const {
    for (const Run& r : RowRuns(y)) {
      const int a = std::max<int>(r.x0, x0), b = std::min<int>(r.x1, x1);
      if (r.x0 >= x1) break;
      if (a < b) run(a, b);
    }
  }
  // Row y's pixels from x0 to x1 (exclusive) as cells: 1 inside, else 0.
  void RowInto(int y, LONG x0, LONG x1, uint8_t* out) const;

 private:
  // Adds row y's runs (after those of the rows above).
  void EndRow() { rowEnd_.push_back(static_cast<uint32_t>(runs_.size())); }
  void AddRun(LONG x0, LONG x1);
  // Shrinks the box to the pixels inside and drops the runs when they fill
  // it. rowEnd_ holds one entry a row of the box.
  void Normalize();

  RECT box_{};
  Run whole_{};  // a rectangle's one run a row
  // Empty: the whole box is inside. Otherwise row y's runs are
  // runs_[rowEnd_[y - top - 1] (0 for the top row), rowEnd_[y - top]).
  std::vector<uint32_t> rowEnd_;
  std::vector<Run> runs_;
};

// The index of the first non-zero cell of n, or n.
size_t FirstSetCell(const uint8_t* cells, size_t n);
// The index of the first cell of n below 128, or n; and of the first from
// 128 on, or n.
size_t FirstCellBelowHalf(const uint8_t* cells, size_t n);
size_t FirstCellFromHalf(const uint8_t* cells, size_t n);

// Narrows [x0, x1) to the first and last non-zero cell of a row of cells
// covering [left, right); false when none is non-zero there.
bool MaskRowExtent(const uint8_t* row, LONG left, LONG right, int& x0, int& x1);

// Intersection of two rectangles; an empty result is all zeros.
RECT IntersectRects(const RECT& a, const RECT& b);
RECT UnionRects(const RECT& a, const RECT& b);
bool RectEmpty(const RECT& r);

template <class Extent>
Region Region::FromCells(const RECT& box, const uint8_t* cells, size_t stride, Extent&& extent) {
  Region out;
  if (RectEmpty(box)) return out;
  out.box_ = box;
  for (int y = box.top; y < box.bottom; ++y) {
    int x0 = box.left, x1 = box.right;
    if (extent(y, x0, x1)) {
      const uint8_t* row = cells + static_cast<size_t>(y - box.top) * stride - box.left;
      for (int x = x0; x < x1;) {
        x += static_cast<int>(FirstCellFromHalf(row + x, static_cast<size_t>(x1 - x)));
        if (x >= x1) break;
        const int end = x + static_cast<int>(FirstCellBelowHalf(row + x, static_cast<size_t>(x1 - x)));
        out.AddRun(x, end);
        x = end;
      }
    }
    out.EndRow();
  }
  out.Normalize();
  return out;
}

}  // namespace vd::gdi

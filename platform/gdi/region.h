// A region of device pixels: a rectangle, or bands of rows of its bounding
// box, each band the rows that hold the same runs of pixels inside, left to
// right. Clips and region objects are regions; they combine by AND, OR,
// XOR, DIFF and COPY at pixel resolution, which is what lets any path be
// added to or cut from a clip. Bands keep a clip as small as its outline:
// the one-pixel outline of a page-sized rectangle is three bands, not a
// page of cells.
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
  // Calls band(top, bottom, runs) for each stretch of rows [top, bottom)
  // holding the same runs, from the top; rows without runs are passed too.
  template <class Fn>
  void ForEachBand(Fn&& band) const {
    if (Empty()) return;
    if (bands_.empty()) {
      band(box_.top, box_.bottom, std::span<const Run>(&whole_, 1));
      return;
    }
    uint32_t from = 0;
    for (const Band& b : bands_) {
      band(b.top, b.bottom, std::span<const Run>(runs_).subspan(from, b.runEnd - from));
      from = b.runEnd;
    }
  }
  // Row y's pixels from x0 to x1 (exclusive) as cells: 1 inside, else 0.
  void RowInto(int y, LONG x0, LONG x1, uint8_t* out) const;

 private:
  friend class PixelMarks;
  // Rows [top, bottom) holding runs_[previous band's runEnd, runEnd).
  struct Band {
    LONG top, bottom;
    uint32_t runEnd;
  };
  // Row y's runs and the row below the last one holding the same runs.
  struct RowAt {
    std::span<const Run> runs;
    LONG sameUntil;
  };
  RowAt At(int y) const;
  // Building row by row from the box's top: a run of the next row, then
  // the end of that row, standing for `rows` rows alike.
  void AddRun(LONG x0, LONG x1);
  void EndRows(LONG rows);
  // Shrinks the box to the pixels inside and drops the bands when they fill
  // it. The bands cover the box's rows, one after another.
  void Normalize();

  RECT box_{};
  Run whole_{};  // a rectangle's one run a row
  std::vector<Band> bands_;  // empty: the whole box is inside
  std::vector<Run> runs_;
};

// Pixels marked one at a time within a box (a one-pixel line's), kept as
// points and made a region at the end.
class PixelMarks {
 public:
  explicit PixelMarks(const RECT& box) : box_(box) {}
  bool Empty() const { return box_.left >= box_.right || box_.top >= box_.bottom; }
  const RECT& Box() const { return box_; }
  // Puts a pixel of the box inside.
  void Mark(int x, int y) {
    if (!spans_.empty()) {
      Span& last = spans_.back();  // a line goes on along its row
      if (last.y == y && last.x1 == x) {
        ++last.x1;
        return;
      }
      if (last.y == y && last.x0 == x + 1) {
        --last.x0;
        return;
      }
    }
    spans_.push_back({y, x, x + 1});
  }
  // Puts pixels [x0, x1) of row y, all in the box, inside.
  void MarkSpan(int y, int x0, int x1) { spans_.push_back({y, x0, x1}); }
  Region ToRegion();

 private:
  struct Span {
    LONG y, x0, x1;
  };
  RECT box_;
  std::vector<Span> spans_;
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
    out.EndRows(1);
  }
  out.Normalize();
  return out;
}

}  // namespace vd::gdi

// Coverage masks borrowed from one buffer a drawing context keeps: a shape
// drawn at once is rasterised into it and painted straight from it, so the
// many small pieces of a shading or a pattern do not each allocate and
// zero a mask of their own (on a page at 150 dpi that was most of the time).
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/region.h"

namespace vd::gdi {

class MaskScratch;

// Written cells of a mask row lie in [x0, x1) (x0 >= x1: none); until the
// row has been searched, [x0, x1) is where they can lie.
struct MaskRowSpan {
  int x0 = INT_MAX, x1 = INT_MIN;
  bool searched = true;
};

// One byte per pixel over `Box()`, rows `Stride()` bytes apart (a multiple
// of 4, as the rasteriser wants); a pixel is inside when its byte is 128 or
// more. All zero when lent; whatever was written is zeroed again when it
// goes back. Each row remembers the stretch written in it (marked pixels,
// or found by a search once the cells have been handed out), so painting
// and giving back do not search a wide row for a thin shape twice.
class BorrowedMask {
 public:
  BorrowedMask(const BorrowedMask&) = delete;
  BorrowedMask& operator=(const BorrowedMask&) = delete;
  ~BorrowedMask();

  bool Empty() const { return RectEmpty(box_); }
  const RECT& Box() const { return box_; }
  size_t Stride() const { return stride_; }
  // The cells, for a writer that does not say which it writes.
  uint8_t* Cells();
  // After such a writer: the stretch of row y it can have written in (the
  // row is searched only there).
  void LimitSearch(int y, int x0, int x1) {
    MaskRowSpan& s = spans_[static_cast<size_t>(y - box_.top)];
    if (s.searched) return;
    s.x0 = std::max(s.x0, x0);
    s.x1 = std::min(s.x1, x1);
  }
  // Puts a pixel of the box inside.
  void Mark(int x, int y) {
    Row(y)[x - box_.left] = 0xFF;
    MaskRowSpan& s = spans_[static_cast<size_t>(y - box_.top)];
    if (x < s.x0) s.x0 = x;
    if (x >= s.x1) s.x1 = x + 1;
  }

  // Puts pixels [x0, x1) of row y, all in the box, inside.
  void MarkSpan(int y, int x0, int x1) {
    std::fill(Row(y) + (x0 - box_.left), Row(y) + (x1 - box_.left), uint8_t{0xFF});
    MaskRowSpan& s = spans_[static_cast<size_t>(y - box_.top)];
    if (x0 < s.x0) s.x0 = x0;
    if (x1 > s.x1) s.x1 = x1;
  }

  bool Contains(int x, int y) const {
    if (x < box_.left || x >= box_.right || y < box_.top || y >= box_.bottom) return false;
    return cells_[static_cast<size_t>(y - box_.top) * stride_ + static_cast<size_t>(x - box_.left)] >= 128;
  }
  // Row y's cells from the box's left edge.
  const uint8_t* RowCells(int y) const { return Row(y); }
  // Calls run(a, b) for each stretch [a, b) of row y's pixels inside within
  // [x0, x1) (already narrowed by RowExtent), left to right.
  template <class Fn>
  void ForEachRun(int y, int x0, int x1, Fn&& run) const {
    const uint8_t* cells = Row(y) - box_.left;
    for (int x = x0; x < x1;) {
      x += static_cast<int>(FirstCellFromHalf(cells + x, static_cast<size_t>(x1 - x)));
      if (x >= x1) break;
      const int end = x + static_cast<int>(FirstCellBelowHalf(cells + x, static_cast<size_t>(x1 - x)));
      run(x, end);
      x = end;
    }
  }
  // As Region::RowExtent: [x0, x1) narrowed to the row's first and last
  // written pixel; false when the row has none there.
  bool RowExtent(int y, int& x0, int& x1) const;
  // The pixels inside, as a region of their own.
  Region ToRegion() const;

 private:
  friend class MaskScratch;
  BorrowedMask(const RECT& box, MaskScratch& scratch);

  uint8_t* Row(int y) const { return cells_ + static_cast<size_t>(y - box_.top) * stride_; }
  const MaskRowSpan& SpanOf(int y) const;

  RECT box_{};
  uint8_t* cells_ = nullptr;
  size_t stride_ = 0;
  MaskRowSpan* spans_ = nullptr;  // one a row
  bool* lent_ = nullptr;          // the scratch's flag, when its buffers are lent
  std::vector<uint8_t> ownCells_;  // a mask of its own, when the buffers were out
  std::vector<MaskRowSpan> ownSpans_;
};

class MaskScratch {
 public:
  MaskScratch() = default;
  // A copied context starts with no buffer of its own.
  MaskScratch(const MaskScratch&) {}
  MaskScratch& operator=(const MaskScratch&) { return *this; }

  // A zeroed mask over `box` (an empty one for an empty box). The buffers
  // grow to the largest box asked for and stay that size; asked again
  // while they are out, a mask of its own is made.
  BorrowedMask Borrow(const RECT& box);

 private:
  friend class BorrowedMask;
  std::vector<uint8_t> cells_;  // all zero while it is not lent
  std::vector<MaskRowSpan> spans_;
  bool lent_ = false;
};

}  // namespace vd::gdi

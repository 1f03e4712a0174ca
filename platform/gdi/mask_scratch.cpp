/*
 * Lends zeroed coverage masks from a reusable buffer and tracks the written span of each row. The
 * constructor takes the buffer if it is free, writers fill the cells, readers narrow rows through
 * RowExtent, and the destructor wipes the spans and ends the loan. Raw writes through Cells must
 * be finished before a row is first read, because the search result is then cached.
 */
#include "platform/gdi/mask_scratch.h"

#include <algorithm>
#include <cstring>

namespace vd::gdi {

BorrowedMask::BorrowedMask(const RECT& box, MaskScratch& scratch) {
  if (RectEmpty(box)) return;
  box_ = box;
  const auto width = static_cast<size_t>(box.right - box.left);
  // Rounds up to a multiple of 4: a width of 5 gives (5 + 3) & ~3 = 8.
  stride_ = (width + 3) & ~size_t{3};
  const auto height = static_cast<size_t>(box.bottom - box.top);
  const size_t bytes = stride_ * height;
  if (scratch.lent_) {
    // Here lent_ stays null, so the destructor leaves the scratch and its running loan alone.
    ownCells_.assign(bytes, 0);
    ownSpans_.resize(height);
    cells_ = ownCells_.data();
    spans_ = ownSpans_.data();
    return;
  }
  // New bytes are zero, and the old ones are zero again after each use.
  if (scratch.cells_.size() < bytes) scratch.cells_.resize(bytes);
  scratch.spans_.assign(height, MaskRowSpan{});  // nothing written yet
  scratch.lent_ = true;
  lent_ = &scratch.lent_;
  cells_ = scratch.cells_.data();
  spans_ = scratch.spans_.data();
}

BorrowedMask::~BorrowedMask() {
  if (!lent_) return;
  for (int y = box_.top; y < box_.bottom; ++y) {
    const MaskRowSpan& s = SpanOf(y);
    if (s.x0 < s.x1) std::memset(Row(y) + (s.x0 - box_.left), 0, static_cast<size_t>(s.x1 - s.x0));
  }
  *lent_ = false;
}

uint8_t* BorrowedMask::Cells() {
  std::fill_n(spans_, box_.bottom - box_.top, MaskRowSpan{box_.left, box_.right, false});
  return cells_;
}

const MaskRowSpan& BorrowedMask::SpanOf(int y) const {
  MaskRowSpan& s = spans_[static_cast<size_t>(y - box_.top)];
  if (!s.searched) {
    int x0 = s.x0, x1 = s.x1;
    s = x0 < x1 && MaskRowExtent(Row(y), box_.left, box_.right, x0, x1) ? MaskRowSpan{x0, x1} : MaskRowSpan{};
  }
  return s;
}

bool BorrowedMask::RowExtent(int y, int& x0, int& x1) const {
  if (y < box_.top || y >= box_.bottom) return false;
  const MaskRowSpan& s = SpanOf(y);
  if (x0 <= s.x0 && x1 >= s.x1) {
    x0 = s.x0;
    x1 = s.x1;
    return x0 < x1;
  }
  // The request cuts into the span, so its new ends may fall in a gap and the row is searched
  // again.
  x0 = std::max(x0, s.x0);
  x1 = std::min(x1, s.x1);
  return x0 < x1 && MaskRowExtent(Row(y), box_.left, box_.right, x0, x1);
}

Region BorrowedMask::ToRegion() const {
  return Region::FromCells(box_, cells_, stride_, [this](int y, int& x0, int& x1) { return RowExtent(y, x0, x1); });
}

BorrowedMask MaskScratch::Borrow(const RECT& box) { return BorrowedMask(box, *this); }

}  // namespace vd::gdi

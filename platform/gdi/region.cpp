#include "platform/gdi/region.h"

#include <algorithm>
#include <cstring>

namespace vd::gdi {
namespace {

// Masks are mostly zeros around a thin shape, so rows are searched a
// block of four words, then a word, at a time.
constexpr size_t kWord = sizeof(uint64_t);
constexpr size_t kBlock = 4 * kWord;

bool WordClear(const uint8_t* p) {
  uint64_t w = 0;
  std::memcpy(&w, p, kWord);
  return w == 0;
}

bool BlockClear(const uint8_t* p) {
  uint64_t w[4];
  std::memcpy(w, p, kBlock);
  return (w[0] | w[1] | w[2] | w[3]) == 0;
}

// One past the index of the last non-zero cell of n, or 0.
size_t EndOfSet(const uint8_t* cells, size_t n) {
  size_t i = n;
  while (i >= kBlock && BlockClear(cells + i - kBlock)) i -= kBlock;
  while (i >= kWord && WordClear(cells + i - kWord)) i -= kWord;
  while (i > 0 && !cells[i - 1]) --i;
  return i;
}

}  // namespace

size_t FirstSetCell(const uint8_t* cells, size_t n) {
  size_t i = 0;
  while (i + kBlock <= n && BlockClear(cells + i)) i += kBlock;
  while (i + kWord <= n && WordClear(cells + i)) i += kWord;
  while (i < n && !cells[i]) ++i;
  return i;
}

bool RectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

RECT IntersectRects(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return RectEmpty(r) ? RECT{} : r;
}

RECT UnionRects(const RECT& a, const RECT& b) {
  if (RectEmpty(a)) return RectEmpty(b) ? RECT{} : b;
  if (RectEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

Region Region::FromRect(const RECT& r) {
  Region out;
  if (!RectEmpty(r)) out.box_ = r;
  return out;
}

Region Region::FromMask(const RECT& box, std::vector<uint8_t> cells) {
  Region out;
  if (RectEmpty(box)) return out;
  out.box_ = box;
  out.cells_ = std::move(cells);
  out.Normalize();
  return out;
}

int Region::Kind() const {
  if (Empty()) return NULLREGION;
  return cells_.empty() ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::RowCovers(int y, int x0, int x1) const {
  if (y < box_.top || y >= box_.bottom || x0 < box_.left || x1 > box_.right) return false;
  if (cells_.empty()) return true;
  const uint8_t* row = cells_.data() + static_cast<size_t>(y - box_.top) * Width();
  return std::all_of(row + (x0 - box_.left), row + (x1 - box_.left), [](uint8_t c) { return c != 0; });
}

bool MaskRowExtent(const uint8_t* row, LONG left, LONG right, int& x0, int& x1) {
  x0 = std::max(x0, static_cast<int>(left));
  x1 = std::min(x1, static_cast<int>(right));
  if (x0 >= x1) return false;
  const uint8_t* from = row + (x0 - left);
  const auto n = static_cast<size_t>(x1 - x0);
  const size_t first = FirstSetCell(from, n);
  if (first == n) return false;
  x1 = x0 + static_cast<int>(EndOfSet(from, n));
  x0 += static_cast<int>(first);
  return true;
}

bool Region::RowExtent(int y, int& x0, int& x1) const {
  if (y < box_.top || y >= box_.bottom) return false;
  if (!cells_.empty()) {
    return MaskRowExtent(cells_.data() + static_cast<size_t>(y - box_.top) * Width(), box_.left, box_.right, x0, x1);
  }
  x0 = std::max(x0, static_cast<int>(box_.left));
  x1 = std::min(x1, static_cast<int>(box_.right));
  return x0 < x1;
}

void Region::Offset(int dx, int dy) {
  if (Empty()) return;
  box_.left += dx;
  box_.right += dx;
  box_.top += dy;
  box_.bottom += dy;
}

namespace {

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

Region Region::Combine(const Region& a, const Region& b, int mode) {
  // A whole rectangle round the other region decides OR and AND at once:
  // adding outlines to a clip that is the whole surface stays cheap.
  const bool aHoldsB = a.cells_.empty() && !a.Empty() && Inside(b.box_, a.box_);
  const bool bHoldsA = b.cells_.empty() && !b.Empty() && Inside(a.box_, b.box_);
  if (mode == RGN_OR && (aHoldsB || b.Empty())) return a;
  if (mode == RGN_OR && (bHoldsA || a.Empty())) return b;
  if (mode == RGN_AND && aHoldsB) return b;
  if (mode == RGN_AND && bHoldsA) return a;
  RECT box{};
  switch (mode) {
    case RGN_COPY:
      return a;
    case RGN_AND:
      box = IntersectRects(a.box_, b.box_);
      if (a.cells_.empty() && b.cells_.empty()) return FromRect(box);
      break;
    case RGN_OR:
    case RGN_XOR:
      box = UnionRects(a.box_, b.box_);
      break;
    case RGN_DIFF:
      box = a.box_;
      break;
    default:
      return {};
  }
  if (RectEmpty(box)) return {};
  const size_t w = static_cast<size_t>(box.right - box.left);
  std::vector<uint8_t> cells(w * static_cast<size_t>(box.bottom - box.top));
  size_t i = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x, ++i) {
      const bool in1 = a.Contains(x, y);
      const bool in2 = b.Contains(x, y);
      bool in = false;
      switch (mode) {
        case RGN_AND: in = in1 && in2; break;
        case RGN_OR: in = in1 || in2; break;
        case RGN_XOR: in = in1 != in2; break;
        default: in = in1 && !in2; break;
      }
      cells[i] = in ? 1 : 0;
    }
  }
  return FromMask(box, std::move(cells));
}

void Region::Normalize() {
  if (cells_.empty()) return;
  const size_t w = Width();
  const int h = box_.bottom - box_.top;
  int top = h, bottom = -1;
  size_t left = w, right = 0;  // right: one past the last column inside
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = cells_.data() + static_cast<size_t>(y) * w;
    const size_t first = FirstSetCell(row, w);
    if (first == w) continue;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, EndOfSet(row + first, w - first) + first);
  }
  if (bottom < 0) {
    *this = Region();
    return;
  }
  const RECT tight{box_.left + static_cast<LONG>(left), box_.top + top, box_.left + static_cast<LONG>(right),
                   box_.top + bottom + 1};
  const size_t tw = right - left;
  const size_t th = static_cast<size_t>(bottom - top + 1);
  bool full = true;
  for (size_t y = 0; y < th && full; ++y) {
    const uint8_t* from = cells_.data() + (static_cast<size_t>(top) + y) * w + left;
    full = std::all_of(from, from + tw, [](uint8_t c) { return c != 0; });
  }
  if (full) {
    cells_.clear();
    box_ = tight;
    return;
  }
  if (tight == box_) return;
  std::vector<uint8_t> cells(tw * th);
  for (size_t y = 0; y < th; ++y) {
    const uint8_t* from = cells_.data() + (static_cast<size_t>(top) + y) * w + static_cast<size_t>(left);
    std::copy(from, from + tw, cells.data() + y * tw);
  }
  cells_ = std::move(cells);
  box_ = tight;
}

}  // namespace vd::gdi

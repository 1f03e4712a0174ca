#include "platform/gdi/region.h"

#include <cstring>
#include <limits>

namespace vd::gdi {
namespace {

// Masks are mostly zeros around a thin shape, or solid inside one, so rows
// are searched a block of four words, then a word, at a time.
constexpr size_t kWord = sizeof(uint64_t);
constexpr size_t kBlock = 4 * kWord;
constexpr uint64_t kLow = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

uint64_t Word(const uint8_t* p) {
  uint64_t w = 0;
  std::memcpy(&w, p, kWord);
  return w;
}

bool BlockClear(const uint8_t* p) {
  uint64_t w[4];
  std::memcpy(w, p, kBlock);
  return (w[0] | w[1] | w[2] | w[3]) == 0;
}

// Whether no byte of w is zero.
constexpr bool NoZeroByte(uint64_t w) { return ((w - kLow) & ~w & kHigh) == 0; }

// The first index from `i` on of n where `stop(cell)` holds, or n, words
// where `pass(word)` says none of its cells stops being skipped at once.
template <class Pass, class Stop>
size_t Scan(const uint8_t* cells, size_t i, size_t n, Pass&& pass, Stop&& stop) {
  while (i + kWord <= n && pass(Word(cells + i))) i += kWord;
  while (i < n && !stop(cells[i])) ++i;
  return i;
}

// One past the index of the last non-zero cell of n, or 0.
size_t EndOfSet(const uint8_t* cells, size_t n) {
  size_t i = n;
  while (i >= kBlock && BlockClear(cells + i - kBlock)) i -= kBlock;
  while (i >= kWord && Word(cells + i - kWord) == 0) i -= kWord;
  while (i > 0 && !cells[i - 1]) --i;
  return i;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

size_t FirstSetCell(const uint8_t* cells, size_t n) {
  size_t i = 0;
  while (i + kBlock <= n && BlockClear(cells + i)) i += kBlock;
  return Scan(cells, i, n, [](uint64_t w) { return w == 0; }, [](uint8_t c) { return c != 0; });
}

size_t FirstCellBelowHalf(const uint8_t* cells, size_t n) {
  return Scan(cells, 0, n, [](uint64_t w) { return (w & kHigh) == kHigh; }, [](uint8_t c) { return c < 128; });
}

size_t FirstCellFromHalf(const uint8_t* cells, size_t n) {
  size_t i = 0;
  while (i + kBlock <= n && BlockClear(cells + i)) i += kBlock;
  return Scan(cells, i, n, [](uint64_t w) { return (w & kHigh) == 0; }, [](uint8_t c) { return c >= 128; });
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

Region Region::FromRect(const RECT& r) {
  Region out;
  if (!RectEmpty(r)) {
    out.box_ = r;
    out.whole_ = {r.left, r.right};
  }
  return out;
}

Region Region::FromMask(const RECT& box, std::span<const uint8_t> cells) {
  Region out;
  if (RectEmpty(box)) return out;
  out.box_ = box;
  const auto w = static_cast<size_t>(box.right - box.left);
  for (int y = box.top; y < box.bottom; ++y) {
    const uint8_t* row = cells.data() + static_cast<size_t>(y - box.top) * w;
    for (size_t x = 0; x < w;) {
      x += FirstSetCell(row + x, w - x);
      if (x >= w) break;
      const size_t end = Scan(row, x, w, NoZeroByte, [](uint8_t c) { return c == 0; });
      out.AddRun(box.left + static_cast<LONG>(x), box.left + static_cast<LONG>(end));
      x = end;
    }
    out.EndRows(1);
  }
  out.Normalize();
  return out;
}

int Region::Kind() const {
  if (Empty()) return NULLREGION;
  return bands_.empty() ? SIMPLEREGION : COMPLEXREGION;
}

Region::RowAt Region::At(int y) const {
  if (y < box_.top) return {{}, box_.top};
  if (y >= box_.bottom) return {{}, std::numeric_limits<LONG>::max()};
  if (bands_.empty()) return {{&whole_, 1}, box_.bottom};
  const auto band = std::upper_bound(bands_.begin(), bands_.end(), y, [](int v, const Band& b) { return v < b.bottom; });
  const uint32_t from = band == bands_.begin() ? 0 : (band - 1)->runEnd;
  return {std::span<const Run>(runs_).subspan(from, band->runEnd - from), band->bottom};
}

std::span<const Region::Run> Region::RowRuns(int y) const { return At(y).runs; }

bool Region::Contains(int x, int y) const {
  if (x < box_.left || x >= box_.right || y < box_.top || y >= box_.bottom) return false;
  if (bands_.empty()) return true;
  const std::span<const Run> runs = RowRuns(y);
  // The last run starting at or before x.
  const auto after = std::upper_bound(runs.begin(), runs.end(), x, [](int v, const Run& r) { return v < r.x0; });
  return after != runs.begin() && x < (after - 1)->x1;
}

bool Region::RowCovers(int y, int x0, int x1) const {
  if (x0 >= x1) return y >= box_.top && y < box_.bottom && x0 >= box_.left && x1 <= box_.right;
  const std::span<const Run> runs = RowRuns(y);
  const auto after = std::upper_bound(runs.begin(), runs.end(), x0, [](int v, const Run& r) { return v < r.x0; });
  return after != runs.begin() && x1 <= (after - 1)->x1;
}

bool Region::RowExtent(int y, int& x0, int& x1) const {
  const std::span<const Run> runs = RowRuns(y);
  int first = x1, last = x0;
  for (const Run& r : runs) {
    if (r.x0 >= x1) break;
    const int a = std::max<int>(r.x0, x0), b = std::min<int>(r.x1, x1);
    if (a >= b) continue;
    first = std::min(first, a);
    last = b;
  }
  if (first >= last) return false;
  x0 = first;
  x1 = last;
  return true;
}

void Region::Offset(int dx, int dy) {
  if (Empty()) return;
  box_.left += dx;
  box_.right += dx;
  box_.top += dy;
  box_.bottom += dy;
  whole_ = {box_.left, box_.right};
  for (Run& r : runs_) {
    r.x0 += dx;
    r.x1 += dx;
  }
  for (Band& b : bands_) {
    b.top += dy;
    b.bottom += dy;
  }
}

void Region::RowInto(int y, LONG x0, LONG x1, uint8_t* out) const {
  std::memset(out, 0, static_cast<size_t>(x1 - x0));
  ForEachRun(y, x0, x1, [&](int a, int b) { std::memset(out + (a - x0), 1, static_cast<size_t>(b - a)); });
}

void Region::AddRun(LONG x0, LONG x1) {
  if (x0 >= x1) return;
  const uint32_t rowFrom = bands_.empty() ? 0 : bands_.back().runEnd;
  if (runs_.size() > rowFrom && runs_.back().x1 == x0) {
    runs_.back().x1 = x1;  // runs that touch are one
    return;
  }
  runs_.push_back({x0, x1});
}

void Region::EndRows(LONG rows) {
  const LONG top = bands_.empty() ? box_.top : bands_.back().bottom;
  const auto rowFrom = static_cast<ptrdiff_t>(bands_.empty() ? 0 : bands_.back().runEnd);
  if (!bands_.empty()) {
    // The same runs as the band above: that band grows instead.
    const auto bandFrom = static_cast<ptrdiff_t>(bands_.size() > 1 ? bands_[bands_.size() - 2].runEnd : 0);
    const auto above = runs_.begin() + bandFrom, row = runs_.begin() + rowFrom;
    if (std::equal(above, row, row, runs_.end(),
                   [](const Run& p, const Run& q) { return p.x0 == q.x0 && p.x1 == q.x1; })) {
      runs_.erase(row, runs_.end());
      bands_.back().bottom += rows;
      return;
    }
  }
  bands_.push_back({top, top + rows, static_cast<uint32_t>(runs_.size())});
}

Region PixelMarks::ToRegion() {
  Region out;
  if (spans_.empty() || Empty()) return out;
  // The spans sorted into their rows (counted, then placed), then each
  // row's in order of their left ends: a line's pixels come a row or a
  // column at a time, so rows are short or in order already.
  const auto rows = static_cast<size_t>(box_.bottom - box_.top);
  std::vector<uint32_t> rowEnd(rows + 1, 0);
  for (const Span& p : spans_) ++rowEnd[static_cast<size_t>(p.y - box_.top) + 1];
  for (size_t r = 0; r < rows; ++r) rowEnd[r + 1] += rowEnd[r];
  using Run = Region::Run;
  std::vector<Run> placed(spans_.size());
  std::vector<uint32_t> fill(rowEnd.begin(), rowEnd.end() - 1);
  for (const Span& p : spans_) placed[fill[static_cast<size_t>(p.y - box_.top)]++] = {p.x0, p.x1};
  const auto byLeft = [](const Run& p, const Run& q) { return p.x0 < q.x0; };
  out.box_ = box_;
  for (size_t r = 0; r < rows; ++r) {
    const auto from = placed.begin() + rowEnd[r], to = placed.begin() + rowEnd[r + 1];
    if (std::is_sorted(from, to, [&](const Run& p, const Run& q) { return byLeft(q, p); })) {
      std::reverse(from, to);  // a line drawn leftwards
    } else if (!std::is_sorted(from, to, byLeft)) {
      std::sort(from, to, byLeft);
    }
    // Spans that overlap or touch are one run.
    for (auto at = from; at != to;) {
      LONG x0 = at->x0, x1 = at->x1;
      for (++at; at != to && at->x0 <= x1; ++at) x1 = std::max(x1, at->x1);
      out.AddRun(x0, x1);
    }
    out.EndRows(1);
  }
  out.Normalize();
  return out;
}

namespace {

bool ModeHolds(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    default: return a && !b;
  }
}

}  // namespace

Region Region::Combine(const Region& a, const Region& b, int mode) {
  // A whole rectangle round the other region decides OR and AND at once:
  // adding outlines to a clip that is the whole surface stays cheap.
  const bool aHoldsB = a.bands_.empty() && !a.Empty() && Inside(b.box_, a.box_);
  const bool bHoldsA = b.bands_.empty() && !b.Empty() && Inside(a.box_, b.box_);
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
      if (a.bands_.empty() && b.bands_.empty()) return FromRect(box);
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
  Region out;
  out.box_ = box;
  // A row of each band where either region's runs change stands for the
  // rows down to the next change.
  for (LONG y = box.top; y < box.bottom;) {
    const RowAt atA = a.At(y), atB = b.At(y);
    const LONG next = std::min({atA.sameUntil, atB.sameUntil, box.bottom});
    // The boundaries of both rows in order; a run of the result opens and
    // closes as the mode's answer changes.
    const std::span<const Run> ra = atA.runs, rb = atB.runs;
    size_t i = 0, j = 0;
    bool inA = false, inB = false, in = false;
    LONG start = 0;
    while (i < ra.size() || j < rb.size()) {
      constexpr LONG kNone = std::numeric_limits<LONG>::max();
      const LONG na = i < ra.size() ? (inA ? ra[i].x1 : ra[i].x0) : kNone;
      const LONG nb = j < rb.size() ? (inB ? rb[j].x1 : rb[j].x0) : kNone;
      const LONG x = std::min(na, nb);
      if (na == x) {
        if (inA) ++i;
        inA = !inA;
      }
      if (nb == x) {
        if (inB) ++j;
        inB = !inB;
      }
      const bool now = ModeHolds(mode, inA, inB);
      if (now && !in) start = x;
      if (!now && in) out.AddRun(start, x);
      in = now;
    }
    out.EndRows(next - y);
    y = next;
  }
  out.Normalize();
  return out;
}

void Region::Normalize() {
  if (bands_.empty()) return;
  // The bands from the first to the last holding a run.
  size_t first = bands_.size(), last = 0;
  LONG left = box_.right, right = box_.left;
  for (size_t k = 0; k < bands_.size(); ++k) {
    const uint32_t from = k == 0 ? 0 : bands_[k - 1].runEnd, to = bands_[k].runEnd;
    if (from == to) continue;
    first = std::min(first, k);
    last = k;
    left = std::min(left, runs_[from].x0);
    right = std::max(right, runs_[to - 1].x1);
  }
  if (first == bands_.size()) {
    *this = Region();
    return;
  }
  const RECT tight{left, bands_[first].top, right, bands_[last].bottom};
  // One band of one run is the rectangle itself (bands alike are one).
  if (first == last && bands_[first].runEnd - (first == 0 ? 0 : bands_[first - 1].runEnd) == 1) {
    *this = FromRect(tight);
    return;
  }
  if (first > 0 || last + 1 < bands_.size()) {
    const uint32_t drop = first == 0 ? 0 : bands_[first - 1].runEnd;
    runs_.erase(runs_.begin() + bands_[last].runEnd, runs_.end());
    runs_.erase(runs_.begin(), runs_.begin() + drop);
    bands_.erase(bands_.begin() + static_cast<ptrdiff_t>(last) + 1, bands_.end());
    bands_.erase(bands_.begin(), bands_.begin() + static_cast<ptrdiff_t>(first));
    for (Band& b : bands_) b.runEnd -= drop;
  }
  box_ = tight;
  whole_ = {box_.left, box_.right};
}

}  // namespace vd::gdi

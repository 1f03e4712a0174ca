#include "platform/gdi/paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/gdi/dc_access.h"
#include "platform/gdi/pixel_rows.h"
#include "platform/gdi/raster_cairo.h"
#include "platform/gdi/rop.h"

namespace vd::gdi {
RECT SurfaceRect(DcObj& dc) {
  const RECT bounds = DcBounds(dc);
  if (!RectEmpty(bounds)) return bounds;
  return {0, 0, std::max(dc.caps.horzRes, 0), std::max(dc.caps.vertRes, 0)};
}

namespace {

// How far a cosmetic pen's style has got along a figure: runs of pixels
// drawn and left out in turn (none: every pixel drawn).
class StyleWalk {
 public:
  explicit StyleWalk(std::vector<int64_t> runs) : runs_(std::move(runs)) {
    if (std::none_of(runs_.begin(), runs_.end(), [](int64_t r) { return r > 0; })) runs_.clear();
  }
  // Whether every pixel is drawn.
  bool Solid() const { return runs_.empty(); }
  void Restart() {
    index_ = 0;
    done_ = 0;
    on_ = true;
  }
  // Whether the next pixel is drawn.
  bool Next() {
    if (runs_.empty()) return true;
    while (runs_[index_] <= 0) Advance();
    const bool on = on_;
    if (++done_ >= runs_[index_]) Advance();
    return on;
  }
  // Moves on by n pixels, as n calls of Next would.
  void Skip(int64_t n) {
    if (runs_.empty() || n <= 0) return;
    // A whole cycle (twice the runs when their count is odd, drawn and
    // left out swapping) ends where it began.
    int64_t cycle = 0;
    for (const int64_t r : runs_) cycle += std::max<int64_t>(r, 0);
    if (runs_.size() % 2 != 0) cycle *= 2;
    n %= cycle;
    while (n > 0) {
      while (runs_[index_] <= 0) Advance();
      const int64_t step = std::min(n, runs_[index_] - done_);
      done_ += step;
      n -= step;
      if (done_ >= runs_[index_]) Advance();
    }
  }

 private:
  void Advance() {
    done_ = 0;
    on_ = !on_;
    index_ = (index_ + 1) % runs_.size();
  }
  std::vector<int64_t> runs_;
  size_t index_ = 0;
  int64_t done_ = 0;
  bool on_ = true;
};

// The runs of a cosmetic pen's style, in pixels.
std::vector<int64_t> StyleRuns(const PenObj& pen) {
  switch (pen.style & PS_STYLE_MASK) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: {
      std::vector<int64_t> runs;
      for (const double d : pen.dashes) runs.push_back(std::llround(std::clamp(d, 0.0, 1.0e6)));
      return runs;
    }
    default: return {};
  }
}

// Bresenham from a to b, leaving out b; each pixel passed takes a step of
// the style.
template <class Marks>
void PlotLine(POINT a, POINT b, Marks& mask, StyleWalk& style) {
  const int64_t dx = std::abs(int64_t{b.x} - a.x), dy = -std::abs(int64_t{b.y} - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int64_t err = dx + dy;
  int64_t x = a.x, y = a.y;
  const RECT& box = mask.Box();
  // A solid line along a row covers its pixels from a to b at once.
  if (dy == 0 && style.Solid()) {
    if (y < box.top || y >= box.bottom) return;
    const int64_t from = sx > 0 ? x : b.x + 1, to = sx > 0 ? b.x : x + 1;
    const int64_t x0 = std::max<int64_t>(from, box.left), x1 = std::min<int64_t>(to, box.right);
    if (x0 < x1) mask.MarkSpan(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1));
    return;
  }
  // Steps bounded by the longer side; points outside the box are skipped.
  // The longer side's coordinate moves on every step, the other one after
  // round(k * shorter / longer) of k steps: the steps before the longer
  // side's coordinate reaches the box are taken at once.
  const int64_t ady = -dy, all = std::max(dx, ady);
  int64_t ahead = 0;
  if (dx >= ady) {
    if (sx > 0 && x < box.left) ahead = box.left - x;
    if (sx < 0 && x >= box.right) ahead = x - (box.right - 1);
  } else {
    if (sy > 0 && y < box.top) ahead = box.top - y;
    if (sy < 0 && y >= box.bottom) ahead = y - (box.bottom - 1);
  }
  ahead = std::min(ahead, all);
  if (ahead > 0) {
    if (dx >= ady) {
      const int64_t moves = (2 * ady * ahead + dx) / (2 * dx);
      x += sx * ahead, y += sy * moves, err += ahead * dy + moves * dx;
    } else {
      const int64_t moves = (2 * dx * ahead + ady) / (2 * ady);
      y += sy * ahead, x += sx * moves, err += moves * dy + ahead * dx;
    }
    style.Skip(ahead);
  }
  // x and y only ever move towards b: the rest of a side that has passed
  // the box marks nothing and only moves the style on. A side millions of
  // pixels long is walked for the box's width at most.
  const auto passed = [&] {
    return (x >= box.right && (sx > 0 || dx == 0)) || (x < box.left && (sx < 0 || dx == 0)) ||
           (y >= box.bottom && (sy > 0 || dy == 0)) || (y < box.top && (sy < 0 || dy == 0));
  };
  for (int64_t steps = all - ahead; steps > 0; --steps) {
    if (passed()) {
      style.Skip(steps);
      break;
    }
    if (style.Next() && x >= box.left && x < box.right && y >= box.top && y < box.bottom) {
      mask.Mark(static_cast<int>(x), static_cast<int>(y));
    }
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

POINT Pixel(const DPoint& p) {
  auto c = [](double v) { return static_cast<LONG>(std::lround(ClampCoordinate(v, 4.0e6))); };
  return {c(p.x), c(p.y)};
}

// One pixel wide; a styled pen's pattern runs on along each figure and
// starts afresh with the next.
template <class Marks>
void PlotCosmetic(const PenObj& pen, std::span<const PathPoint> path, Marks& mask) {
  if (mask.Empty()) return;
  DevicePath flat;
  if (PathHasCurves(path)) {
    flat = FlattenDevicePath(path);
    path = flat;
  }
  StyleWalk style(StyleRuns(pen));
  ForEachFigureSide(
      path, [&style] { style.Restart(); },
      [&](DPoint a, DPoint b) { PlotLine(Pixel(a), Pixel(b), mask, style); });
}

// The pixels the selected pen covers along the path, drawn into a mask
// borrowed from `scratch` within `limit` and handed to `use`; nothing for a
// null pen.
template <class Use>
void PenCoverage(DcObj& dc, std::span<const PathPoint> path, const RECT& limit, MaskScratch& scratch, Use&& use) {
  const PenObj* pen = dc.state.penObj.get();
  if (!pen || pen->Null() || path.empty()) return;
  if (!pen->Geometric()) {
    BorrowedMask mask = scratch.Borrow(IntersectRects(PathBounds(path), limit));
    PlotCosmetic(*pen, path, mask);
    use(mask);
    return;
  }
  StrokeStyle style;
  style.width = pen->width;
  style.endCap = pen->style & PS_ENDCAP_MASK;
  style.join = pen->style & PS_JOIN_MASK;
  style.miterLimit = dc.state.miterLimit;
  if ((pen->style & PS_STYLE_MASK) == PS_USERSTYLE) style.dashes = pen->dashes;
  style.toDevice = LogicalToDevice(dc.state);
  BorrowedMask mask = scratch.Borrow(StrokeBounds(path, style, limit));
  if (RasterStrokeInto(path, style, mask)) use(mask);
}

// What P is at a pixel: one value, or a pattern tile aligned to the brush origin.
struct PaintSource {
  uint32_t solid = 0;
  const BitmapObj* pattern = nullptr;
  POINT origin{};
};

// Paints the pixels of a coverage (a region or a borrowed mask: its box,
// RowExtent and ForEachRun) through the ROP2 and the clip. Each row is
// walked from its first to its last pixel inside, a run of pixels inside
// at a time, cut to the clip's runs; only those are read and written back.
template <class Coverage>
void Paint(DcObj& dc, const Coverage& region, const PaintSource& source) {
  BitmapObj* target = DcTarget(dc);
  if (!target || region.Empty()) return;
  const RECT box = IntersectRects(region.Box(), PaintLimit(dc));
  if (RectEmpty(box)) return;
  PixelRows rows(*target);
  // A clip that is one rectangle is already in the box (PaintLimit), so
  // only a clip of runs cuts the runs painted.
  const Region* clip = dc.state.clip && dc.state.clip->Kind() == COMPLEXREGION ? dc.state.clip.get() : nullptr;
  const int rop2 = dc.state.rop2;
  std::vector<uint32_t> line(static_cast<size_t>(box.right - box.left));
  const auto valueAt = [&](int x, int y) {
    if (!source.pattern) return source.solid;
    const BitmapObj& t = *source.pattern;
    const int px = ((x - source.origin.x) % t.width + t.width) % t.width;
    const int py = ((y - source.origin.y) % t.height + t.height) % t.height;
    const auto* row = reinterpret_cast<const uint32_t*>(t.firstRow + py * t.rowStep);
    return rows.ValueOf(ColorRefOf(row[px] & kValueMask));
  };
  const auto paintInside = [&](int y, int x0, int x1) {
    if (!source.pattern && rop2 == R2_COPYPEN) {
      rows.Fill(y, x0, x1, source.solid);
      return;
    }
    // 32-bit rows are painted where they lie; runs are short.
    if (uint32_t* px = rows.Row32(y)) {
      for (int x = x0; x < x1; ++x) px[x] = 0xFF000000u | Rop2(rop2, valueAt(x, y), px[x] & kValueMask);
      return;
    }
    rows.Load(y, x0, x1, line.data());
    for (int x = x0; x < x1; ++x) {
      uint32_t& d = line[static_cast<size_t>(x - x0)];
      d = Rop2(rop2, valueAt(x, y), d);
    }
    rows.Store(y, x0, x1, line.data());
  };
  const auto paintRun = [&](int y, int x0, int x1) {
    if (!clip) {
      paintInside(y, x0, x1);
      return;
    }
    clip->ForEachRun(y, x0, x1, [&](int a, int b) { paintInside(y, a, b); });
  };
  for (int y = box.top; y < box.bottom; ++y) {
    int x0 = box.left, x1 = box.right;
    if (!region.RowExtent(y, x0, x1)) continue;
    region.ForEachRun(y, x0, x1, [&](int a, int b) { paintRun(y, a, b); });
  }
}

// The pen's colour; false when nothing is painted with it.
bool PenSource(DcObj& dc, PaintSource* source) {
  const PenObj* pen = dc.state.penObj.get();
  BitmapObj* target = DcTarget(dc);
  if (!pen || pen->Null() || !target) return false;
  source->solid = PixelRows(*target).ValueOf(pen->color);
  return true;
}

// The brush's colour or pattern; false when nothing is painted with it.
bool BrushSource(DcObj& dc, PaintSource* source) {
  const BrushObj* brush = dc.state.brushObj.get();
  BitmapObj* target = DcTarget(dc);
  if (!brush || brush->style == BS_NULL || !target) return false;
  source->solid = PixelRows(*target).ValueOf(brush->color);
  if (brush->pattern) {
    source->pattern = brush->pattern.get();
    source->origin = dc.state.brushOrg;
  }
  return true;
}

// Pixel value d under colour c at coverage a (0..255), each channel
// rounded to the nearer level.
constexpr uint32_t Blend(uint32_t d, uint32_t c, unsigned a) {
  uint32_t out = 0;
  for (int s = 0; s <= 16; s += 8) {
    const int dv = static_cast<int>((d >> s) & 0xFF), cv = static_cast<int>((c >> s) & 0xFF);
    const int v = dv + ((cv - dv) * static_cast<int>(a) + (cv >= dv ? 127 : -127)) / 255;
    out |= static_cast<uint32_t>(v) << s;
  }
  return out;
}

// A channel at level d (low byte) under black at coverage a (high byte).
// Made on first use rather than by the compiler: some compilers stop
// evaluating a constant expression of this many steps.
const uint8_t* UnderBlack() {
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> v{};
    for (unsigned i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(Blend(i & 0xFF, 0, i >> 8));
    return v;
  }();
  return table.data();
}

// Calls paint(x, a) for the pixels x of [x0, x1) with their cells (x's at
// cells[x - left]); runs of eight empty cells, the gaps between a line's
// glyphs, are passed at once, and the rest are all handed over, empty ones
// too (the blends leave a pixel as it was at coverage 0): within a glyph
// ink and no ink alternate too irregularly to branch on.
template <class Paint>
void EachInk(const uint8_t* cells, LONG left, int x0, int x1, Paint&& paint) {
  for (int x = x0; x < x1;) {
    const int end = std::min(x + 8, x1);
    if (end - x == 8) {
      uint64_t eight = 0;
      std::memcpy(&eight, cells + (x - left), sizeof eight);
      if (eight == 0) {
        x = end;
        continue;
      }
    }
    for (; x < end; ++x) paint(x, cells[x - left]);
  }
}

}  // namespace

RECT PaintLimit(DcObj& dc) {
  const RECT surface = SurfaceRect(dc);
  return dc.state.clip ? IntersectRects(surface, dc.state.clip->Box()) : surface;
}

Region PenRegion(DcObj& dc, std::span<const PathPoint> path, const RECT& limit) {
  // A one-pixel line marks few pixels of its box: they are gathered as
  // points rather than in a mask as wide as the box.
  const PenObj* pen = dc.state.penObj.get();
  if (pen && !pen->Null() && !pen->Geometric() && !path.empty()) {
    PixelMarks marks(IntersectRects(PathBounds(path), limit));
    PlotCosmetic(*pen, path, marks);
    return marks.ToRegion();
  }
  Region out;
  PenCoverage(dc, path, limit, dc.maskScratch, [&out](const BorrowedMask& mask) { out = mask.ToRegion(); });
  return out;
}

Region FillRegion(DcObj& dc, std::span<const PathPoint> path, const RECT& limit) {
  return RasterFill(path, dc.state.polyFillMode, limit);
}

void FillWithBrush(DcObj& dc, std::span<const PathPoint> path) {
  PaintSource source;
  if (path.empty() || !BrushSource(dc, &source)) return;
  BorrowedMask mask = dc.maskScratch.Borrow(IntersectRects(PathBounds(path), PaintLimit(dc)));
  if (RasterFillInto(path, dc.state.polyFillMode, mask)) Paint(dc, mask, source);
}

void StrokeWithPen(DcObj& dc, std::span<const PathPoint> path) {
  PaintSource source;
  if (!PenSource(dc, &source)) return;
  PenCoverage(dc, path, PaintLimit(dc), dc.maskScratch, [&](const BorrowedMask& mask) { Paint(dc, mask, source); });
}

void PaintWithColor(DcObj& dc, const Region& region, COLORREF color) {
  BitmapObj* target = DcTarget(dc);
  if (!target) return;
  Paint(dc, region, {PixelRows(*target).ValueOf(color & 0xFFFFFF)});
}

void PaintCoverage(DcObj& dc, const BorrowedMask& mask, COLORREF color, bool smoothed) {
  BitmapObj* target = DcTarget(dc);
  if (!target || mask.Empty()) return;
  PixelRows rows(*target);
  if (!smoothed || rows.Mono() || dc.state.rop2 != R2_COPYPEN) {
    Paint(dc, mask, {rows.ValueOf(color & 0xFFFFFF)});
    return;
  }
  const RECT box = IntersectRects(mask.Box(), PaintLimit(dc));
  if (RectEmpty(box)) return;
  const Region* clip = dc.state.clip && dc.state.clip->Kind() == COMPLEXREGION ? dc.state.clip.get() : nullptr;
  const uint32_t c = RgbOf(color);
  const LONG left = mask.Box().left;
  std::vector<uint32_t> line(static_cast<size_t>(box.right - box.left));
  std::vector<uint8_t> clipCells(clip ? line.size() : 0);
  for (int y = box.top; y < box.bottom; ++y) {
    int x0 = box.left, x1 = box.right;
    if (!mask.RowExtent(y, x0, x1)) continue;
    const uint8_t* cells = mask.RowCells(y);  // x's cell at x - left
    uint8_t* bytes = rows.Row24(y);
    uint32_t* px = rows.Row32(y);
    // The page's rows are seldom in the cache when text comes to them: the
    // next row's stretch is asked for while this one is blended.
    if (bytes != nullptr && y + 1 < box.bottom) {
      const uint8_t* next = rows.Row24(y + 1);
      for (size_t at = static_cast<size_t>(x0) * 3; at < static_cast<size_t>(x1) * 3; at += 64) {
        __builtin_prefetch(next + at, 1);
      }
    }
    // Whether pixel x takes coverage a (a clip of runs is laid out as
    // cells of the row's stretch first).
    if (clip) clip->RowInto(y, x0, x1, clipCells.data());
    const auto inside = [&](int x, unsigned a) { return a != 0 && (!clip || clipCells[static_cast<size_t>(x - x0)]); };
    // 24-bit rows are blended where they lie: text leaves most of a row's
    // stretch untouched, which a copy back and forth would pay for. Black
    // text, most of it, is looked up a channel at a time.
    if (bytes != nullptr && c == 0 && !clip) {
      const uint8_t* underBlack = UnderBlack();
      EachInk(cells, left, x0, x1, [&](int x, unsigned a) {
        uint8_t* p = bytes + static_cast<size_t>(x) * 3;
        const uint8_t* level = underBlack + (size_t{a} << 8);
        p[0] = level[p[0]];
        p[1] = level[p[1]];
        p[2] = level[p[2]];
      });
    } else if (bytes != nullptr) {
      EachInk(cells, left, x0, x1, [&](int x, unsigned a) {
        if (!inside(x, a)) return;
        uint8_t* p = bytes + static_cast<size_t>(x) * 3;
        const uint32_t v = Blend((uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0], c, a);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
      });
    } else if (px != nullptr) {
      EachInk(cells, left, x0, x1, [&](int x, unsigned a) {
        if (inside(x, a)) px[x] = 0xFF000000u | Blend(px[x] & kValueMask, c, a);
      });
    } else {
      rows.Load(y, x0, x1, line.data());
      EachInk(cells, left, x0, x1, [&](int x, unsigned a) {
        uint32_t& v = line[static_cast<size_t>(x - x0)];
        if (inside(x, a)) v = Blend(v, c, a);
      });
      rows.Store(y, x0, x1, line.data());
    }
  }
}

int CombineClip(DcObj& dc, const Region& region, int mode) {
  Region combined;
  if (mode == RGN_COPY) {
    combined = region;
  } else {
    const Region whole = dc.state.clip ? Region() : Region::FromRect(SurfaceRect(dc));
    const Region& current = dc.state.clip ? *dc.state.clip : whole;
    // A clip that a rectangle holds stays as it is under AND, and under OR
    // with nothing: the clip's pixels are shared, not copied.
    const bool unchanged = (mode == RGN_AND && region.Kind() == SIMPLEREGION &&
                            IntersectRects(current.Box(), region.Box()) == current.Box()) ||
                           ((mode == RGN_OR || mode == RGN_XOR || mode == RGN_DIFF) && region.Empty());
    if (unchanged && dc.state.clip) return dc.state.clip->Kind();
    combined = Region::Combine(current, region, mode);
  }
  dc.state.clip = std::make_shared<const Region>(std::move(combined));
  return dc.state.clip->Kind();
}

}  // namespace vd::gdi

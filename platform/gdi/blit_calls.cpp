// Blits and single pixels: a destination rectangle in logical units is
// walked pixel by pixel in device space (so scaled, mirrored and rotated
// transforms all work), each pixel's centre is taken back to the source,
// and the ternary raster operation combines pattern, source and
// destination.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/gdi/area_average.h"
#include "platform/gdi/call_log.h"
#include "platform/gdi/dc_access.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/pixel_rows.h"
#include "platform/gdi/rop.h"

namespace vd::gdi {
namespace {

// floor(v) as an int, or a value outside every bitmap when v is not a
// number of that size (a source position far off a hostile mapping).
int FloorToInt(double v) {
  if (!(v > -1e9 && v < 1e9)) return std::numeric_limits<int>::min();
  return static_cast<int>(std::floor(v));
}

// A pixel's raw value (see PixelRows) at (x, y) of the top-down rows; a
// 4- or 8-bit source's pixel gives its colour.
uint32_t ReadPixel(const BitmapObj& b, int x, int y) {
  const uint8_t* row = b.firstRow + static_cast<ptrdiff_t>(y) * b.rowStep;
  switch (b.bitCount) {
    case 32: return reinterpret_cast<const uint32_t*>(row)[x] & kValueMask;
    case 24: {
      const uint8_t* p = row + static_cast<size_t>(x) * 3;
      return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    case 8: return RgbOfQuad((*b.palette)[row[x]]);
    case 4: return RgbOfQuad((*b.palette)[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]);
    default: return ((row[x >> 3] >> (7 - (x & 7))) & 1) ? kValueMask : 0;
  }
}

enum class MonoColours {
  DestTextAndBk,  // a 1-bit DC bitmap: 0 is the text colour, 1 the background colour
  Palette,        // a 1-bit DIB: its own two colours
};

struct BlitSource {
  const BitmapObj* bitmap = nullptr;
  MonoColours mono = MonoColours::DestTextAndBk;
  double x = 0, y = 0, w = 0, h = 0;  // the source rectangle, in its pixels
  // Colour to a 1-bit destination: 1 where the pixel is this colour (a DC
  // source: its background colour); none: the nearer of the two colours.
  std::optional<uint32_t> monoMatch;
};

struct BlitMask {
  const BitmapObj* bitmap = nullptr;
  int x = 0, y = 0;
};

struct BlitRequest {
  double x = 0, y = 0, w = 0, h = 0;  // destination, logical
  const BlitSource* source = nullptr;
  const BlitMask* mask = nullptr;
  const BrushObj* brush = nullptr;  // the pattern; the DC's brush when null
  uint8_t fore = 0;                 // the raster operation (where the mask is 1, or everywhere)
  uint8_t back = 0;                 // where the mask is 0
};

// The source value at a pixel in the destination's value space.
class SourceReader {
 public:
  SourceReader(const BlitSource& s, const DcState& dest, const PixelRows& rows) : s_(s), rows_(rows) {
    text_ = RgbOf(dest.textColor);
    bk_ = RgbOf(dest.bkColor);
  }
  uint32_t At(int x, int y) const { return OfRaw(ReadPixel(*s_.bitmap, x, y)); }
  // A raw source value (see ReadPixel) in the destination's value space.
  uint32_t OfRaw(uint32_t raw) const {
    const bool srcMono = s_.bitmap->bitCount == 1;
    if (srcMono && rows_.Mono()) {
      if (s_.mono == MonoColours::DestTextAndBk) return raw;
      return rows_.ValueOf(ColorRefOf(RgbOfQuad(s_.bitmap->mono[raw & 1])));
    }
    if (srcMono) {
      if (s_.mono == MonoColours::Palette) return RgbOfQuad(s_.bitmap->mono[raw & 1]);
      return raw ? bk_ : text_;
    }
    if (rows_.Mono()) {
      if (s_.monoMatch) return raw == *s_.monoMatch ? kValueMask : 0;
      return rows_.ValueOf(ColorRefOf(raw));
    }
    return raw;
  }
  // BLACKONWHITE keeps dark pixels (AND), WHITEONBLACK light ones (OR),
  // HALFTONE averages; over the source pixels one destination pixel covers.
  uint32_t Combined(int x0, int x1, int y0, int y1, int mode) const {
    uint32_t andAll = kValueMask, orAll = 0;
    uint64_t sum[3] = {0, 0, 0}, n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const uint32_t v = At(x, y);
        andAll &= v;
        orAll |= v;
        sum[0] += v & 0xFF;
        sum[1] += (v >> 8) & 0xFF;
        sum[2] += (v >> 16) & 0xFF;
        ++n;
      }
    }
    if (mode == BLACKONWHITE) return andAll;
    if (mode == WHITEONBLACK) return orAll;
    if (n == 0) return 0;
    const uint32_t avg = static_cast<uint32_t>(sum[0] / n) | (static_cast<uint32_t>(sum[1] / n) << 8) |
                         (static_cast<uint32_t>(sum[2] / n) << 16);
    return rows_.Mono() ? (avg >= 0x808080 ? kValueMask : 0) : avg;
  }

 private:
  const BlitSource& s_;
  const PixelRows& rows_;
  uint32_t text_ = 0, bk_ = 0;
};

// Where a device pixel falls along one axis of a blit: inside the
// destination side or not, the source index its centre takes, and the
// source pixels whose centres it covers (for combining when shrinking; the
// one its centre takes where that axis is not shrunk). Neighbouring device
// pixels share no source pixel, so each counts once.
struct AxisPlace {
  bool inside = false;
  int s = 0, s0 = 0, s1 = 0;
};

// centre, lo and hi: the pixel's centre and corners taken back to logical
// units along the axis; origin/size: the destination side; from/length/
// limit: the source side and its bitmap's size (no source: length 0).
AxisPlace PlaceOnAxis(double centre, double lo, double hi, double origin, double size, double from, double length,
                      int limit, bool hasSource, bool shrink) {
  AxisPlace out;
  const double f = (centre - origin) / size;
  if (!(f >= 0 && f < 1)) return out;
  if (hasSource) {
    out.s = FloorToInt(from + f * length);
    if (out.s < 0 || out.s >= limit) return out;
    if (shrink) {
      double a = from + (lo - origin) / size * length, b = from + (hi - origin) / size * length;
      if (a > b) std::swap(a, b);
      // Pixel i's centre i + 0.5 lies in [a, b) for i from ceil(a - 0.5) to before ceil(b - 0.5).
      const auto first = [limit](double v) {
        return std::clamp(FloorToInt(std::ceil(std::clamp(v - 0.5, -1.0, double(limit)))), 0, limit);
      };
      out.s0 = first(a);
      out.s1 = first(b);
      if (out.s1 <= out.s0) out.s0 = out.s, out.s1 = out.s + 1;
    }
  }
  out.inside = true;
  return out;
}

bool Blit(DcObj& dest, const BlitRequest& r) {
  if (r.w == 0 || r.h == 0) return true;
  BitmapObj* target = DcTarget(dest);
  if (!target) return true;  // a DC without pixels draws nothing
  const DcState& s = dest.state;
  const Affine toDevice = LogicalToDevice(s);
  const auto toLogical = toDevice.Inverse();
  if (!toLogical) return false;
  const DPoint corners[4] = {toDevice.Apply(r.x, r.y), toDevice.Apply(r.x + r.w, r.y),
                             toDevice.Apply(r.x, r.y + r.h), toDevice.Apply(r.x + r.w, r.y + r.h)};
  const auto [x0, y0, x1, y1] = BoxOf(corners);
  auto fit = [](double v) { return static_cast<LONG>(ClampCoordinate(v, 4.0e6)); };
  const RECT box = IntersectRects({fit(std::floor(x0)), fit(std::floor(y0)), fit(std::ceil(x1)), fit(std::ceil(y1))},
                                  PaintLimit(dest));
  if (RectEmpty(box)) return true;

  PixelRows rows(*target);
  const BrushObj* brush = r.brush ? r.brush : s.brushObj.get();
  const uint32_t solid = brush && brush->style != BS_NULL ? rows.ValueOf(brush->color) : 0;
  const BitmapObj* pattern = brush ? brush->pattern.get() : nullptr;
  const Region* clip = s.clip.get();
  std::optional<SourceReader> reader;
  if (r.source) reader.emplace(*r.source, s, rows);
  const bool shrinkCombine =
      r.source && s.stretchMode != COLORONCOLOR && toDevice.AxisAligned() &&
      (std::abs(r.source->w) > std::abs(x1 - x0) + 0.5 || std::abs(r.source->h) > std::abs(y1 - y0) + 0.5);
  const BlitSource none;
  const BlitSource& so = r.source ? *r.source : none;
  const int sw = so.bitmap ? so.bitmap->width : 0, sh = so.bitmap ? so.bitmap->height : 0;
  const auto placeX = [&](const DPoint& centre, const DPoint& lo, const DPoint& hi) {
    return PlaceOnAxis(centre.x, lo.x, hi.x, r.x, r.w, so.x, so.w, sw, r.source != nullptr, shrinkCombine);
  };
  const auto placeY = [&](const DPoint& centre, const DPoint& lo, const DPoint& hi) {
    return PlaceOnAxis(centre.y, lo.y, hi.y, r.y, r.h, so.y, so.h, sh, r.source != nullptr, shrinkCombine);
  };
  // An axis-aligned transform takes each column and each row back on its
  // own, so their places are worked out once rather than per pixel.
  const bool separable = toLogical->AxisAligned();
  std::vector<AxisPlace> columns;
  if (separable) {
    const double y = box.top;
    for (int x = box.left; x < box.right; ++x) {
      columns.push_back(placeX(toLogical->Apply(x + 0.5, y + 0.5), toLogical->Apply(x, y),
                               toLogical->Apply(x + 1.0, y + 1.0)));
    }
  }

  // A solid pattern copied through no clip but the box's (FillRect, PatBlt
  // PATCOPY) fills each row's stretch of inside columns at once: under an
  // axis-aligned transform those columns follow one another.
  // So are the means of a HALFTONE reduction copied (SRCCOPY).
  const bool rectClip = !clip || clip->Kind() == SIMPLEREGION;
  bool solidFill = separable && !r.source && !pattern && r.fore == 0xF0 && rectClip;
  int fillFrom = box.right, fillTo = box.right;
  const auto insideRun = [&] {
    const auto inside = [](const AxisPlace& c) { return c.inside; };
    const auto first = std::find_if(columns.begin(), columns.end(), inside);
    const auto end = std::find_if_not(first, columns.end(), inside);
    fillFrom = box.left + static_cast<int>(first - columns.begin());
    fillTo = box.left + static_cast<int>(end - columns.begin());
    return std::none_of(end, columns.end(), inside);
  };
  if (solidFill) solidFill = insideRun();

  // HALFTONE onto colour: each row's means of all columns at once (a
  // shrinking transform is axis-aligned, so the columns are known).
  std::optional<AreaAverage> average;
  std::vector<uint32_t> means;
  if (shrinkCombine && separable && s.stretchMode == HALFTONE && !rows.Mono()) {
    std::vector<AreaAverage::Span> spans;
    spans.reserve(columns.size());
    for (const AxisPlace& c : columns) spans.push_back(c.inside ? AreaAverage::Span{c.s0, c.s1} : AreaAverage::Span{});
    average = AreaAverage::Make(*so.bitmap, reader->OfRaw(0), reader->OfRaw(kValueMask), std::move(spans));
    means.resize(columns.size());
  }
  const bool copyMeans = average && r.fore == 0xCC && r.back == 0xCC && !r.mask && rectClip && insideRun();

  std::vector<uint32_t> line(static_cast<size_t>(box.right - box.left));
  // A clip of runs laid out as cells of each row's stretch.
  std::vector<uint8_t> clipCells(rectClip ? 0 : line.size());
  for (int y = box.top; y < box.bottom; ++y) {
    AxisPlace row;
    if (separable) {
      const double x = box.left;
      row = placeY(toLogical->Apply(x + 0.5, y + 0.5), toLogical->Apply(x, y), toLogical->Apply(x + 1.0, y + 1.0));
      if (!row.inside) continue;
    }
    if (average) average->Means(row.s0, row.s1, means);
    // 32-bit rows are combined where they lie, others through a copy.
    uint32_t* direct = rows.Row32(y);
    if (copyMeans) {
      const uint32_t* from = means.data() + (fillFrom - box.left);
      if (direct) {
        for (int x = fillFrom; x < fillTo; ++x) direct[x] = 0xFF000000u | *from++;
      } else if (fillFrom < fillTo) {
        rows.Store(y, fillFrom, fillTo, from);
      }
      continue;
    }
    if (solidFill) {
      rows.Fill(y, fillFrom, fillTo, solid);
      continue;
    }
    if (!direct) rows.Load(y, box.left, box.right, line.data());
    if (!rectClip) clip->RowInto(y, box.left, box.right, clipCells.data());
    bool changed = false;
    for (int x = box.left; x < box.right; ++x) {
      if (!rectClip && !clipCells[static_cast<size_t>(x - box.left)]) continue;
      AxisPlace column;
      if (separable) {
        column = columns[static_cast<size_t>(x - box.left)];
      } else {
        const DPoint l = toLogical->Apply(x + 0.5, y + 0.5);
        const DPoint a = toLogical->Apply(x, y), b = toLogical->Apply(x + 1.0, y + 1.0);
        column = placeX(l, a, b);
        row = placeY(l, a, b);
      }
      if (!column.inside || !row.inside) continue;
      uint32_t src = 0;
      uint8_t rop = r.fore;
      if (r.source) {
        const int sx = column.s, sy = row.s;
        if (average) {
          src = means[static_cast<size_t>(x - box.left)];
        } else {
          src = shrinkCombine ? reader->Combined(column.s0, column.s1, row.s0, row.s1, s.stretchMode)
                              : reader->At(sx, sy);
        }
        if (r.mask) {
          const int64_t mx = int64_t{r.mask->x} + sx - FloorToInt(so.x);
          const int64_t my = int64_t{r.mask->y} + sy - FloorToInt(so.y);
          const bool inMask = mx >= 0 && my >= 0 && mx < r.mask->bitmap->width && my < r.mask->bitmap->height;
          if (!inMask || !(ReadPixel(*r.mask->bitmap, static_cast<int>(mx), static_cast<int>(my)) & 1)) rop = r.back;
        }
      }
      uint32_t p = solid;
      if (pattern) {
        const int px = ((x - s.brushOrg.x) % pattern->width + pattern->width) % pattern->width;
        const int py = ((y - s.brushOrg.y) % pattern->height + pattern->height) % pattern->height;
        p = rows.ValueOf(ColorRefOf(ReadPixel(*pattern, px, py)));
      }
      if (direct) {
        direct[x] = 0xFF000000u | Rop3(rop, p, src, direct[x] & kValueMask);
        continue;
      }
      uint32_t& d = line[static_cast<size_t>(x - box.left)];
      d = Rop3(rop, p, src, d);
      changed = true;
    }
    if (changed) rows.Store(y, box.left, box.right, line.data());
  }
  return true;
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  if (CallFails("PatBlt", hdc, x, y, width, height, rop)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc || Rop3UsesSource(Rop3Table(rop))) return FALSE;
  BlitRequest r{double(x), double(y), double(width), double(height)};
  r.fore = r.back = Rop3Table(rop);
  return Blit(*dc, r) ? TRUE : FALSE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (CallFails("FillRect", hdc, rect ? rect->left : 0, rect ? rect->top : 0, rect ? rect->right : 0,
                rect ? rect->bottom : 0, brush)) {
    return 0;
  }
  auto dc = Find<DcObj>(hdc);
  auto b = Find<BrushObj>(brush);
  if (!dc || !b || !rect) return 0;
  if (b->style == BS_NULL) return 1;
  BlitRequest r{double(rect->left), double(rect->top), double(rect->right - rect->left),
                double(rect->bottom - rect->top)};
  if (r.w <= 0 || r.h <= 0) return 1;
  r.brush = b.get();
  r.fore = r.back = Rop3Table(PATCOPY);
  return Blit(*dc, r) ? 1 : 0;
}

namespace {

// The source of a DC-to-DC blit: the source DC's pixels under a logical
// rectangle of that DC. False when the source cannot be read (no DC, or a
// rotated source mapping); a source DC without pixels gives no bitmap.
bool SourceOfDc(HDC src, double x, double y, double w, double h, std::shared_ptr<DcObj>& holder,
                BlitSource& out) {
  holder = Find<DcObj>(src);
  if (!holder) return false;
  const Affine sm = LogicalToDevice(holder->state);
  if (!sm.AxisAligned()) return false;
  const DPoint a = sm.Apply(x, y), b = sm.Apply(x + w, y + h);
  out = {DcTarget(*holder), MonoColours::DestTextAndBk, a.x, a.y, b.x - a.x, b.y - a.y,
         RgbOf(holder->state.bkColor)};
  return true;
}

BOOL BlitFromDc(HDC dest, BlitRequest r, HDC src, double sx, double sy, double sw, double sh) {
  auto d = Find<DcObj>(dest);
  if (!d) return FALSE;
  if (!Rop3UsesSource(r.fore) && !Rop3UsesSource(r.back)) return Blit(*d, r) ? TRUE : FALSE;
  std::shared_ptr<DcObj> holder;
  BlitSource source;
  if (!SourceOfDc(src, sx, sy, sw, sh, holder, source)) return FALSE;
  if (!source.bitmap) return DcTarget(*d) ? FALSE : TRUE;  // nothing to read, nothing to draw on
  r.source = &source;
  return Blit(*d, r) ? TRUE : FALSE;
}

}  // namespace

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  if (CallFails("StretchBlt", dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop)) return FALSE;
  BlitRequest r{double(x), double(y), double(width), double(height)};
  r.fore = r.back = Rop3Table(rop);
  return BlitFromDc(dest, r, src, srcX, srcY, srcWidth, srcHeight);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  if (CallFails("BitBlt", dest, x, y, width, height, src, srcX, srcY, rop)) return FALSE;
  // The source is as many of its own logical units as the destination.
  BlitRequest r{double(x), double(y), double(width), double(height)};
  r.fore = r.back = Rop3Table(rop);
  return BlitFromDc(dest, r, src, srcX, srcY, width, height);
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, HBITMAP mask, int maskX,
             int maskY, DWORD rop4) {
  if (CallFails("MaskBlt", dest, x, y, width, height, src, srcX, srcY, mask, maskX, maskY, rop4)) return FALSE;
  BlitRequest r{double(x), double(y), double(width), double(height)};
  r.fore = Rop3Table(rop4);
  r.back = static_cast<uint8_t>(rop4 >> 24);
  std::shared_ptr<BitmapObj> m;
  BlitMask maskView;
  if (mask != kNoHandle) {
    m = Find<BitmapObj>(mask);
    if (!m || m->bitCount != 1) return FALSE;
    maskView = {m.get(), maskX, maskY};
    r.mask = &maskView;
  } else {
    r.back = r.fore;
  }
  return BlitFromDc(dest, r, src, srcX, srcY, width, height);
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  std::span<const uint8_t> bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (CallFails("StretchDIBits", hdc, x, y, width, height, srcX, srcY, srcWidth, srcHeight, rop)) return 0;
  auto dc = Find<DcObj>(hdc);
  if (!dc || !info || usage != DIB_RGB_COLORS) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biCompression != dib::kBiRgb || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return 0;
  const size_t image = dib::ImageBytes(h);
  if (image == 0 || bits.size() < image) return 0;  // the rows the header promises must be there
  const int rowsTotal = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const bool bottomUp = h.biHeight > 0;

  // A view over the caller's rows; 4- and 8-bit ones are read through a
  // full table of their colours (indexes past a short table show black, as
  // a display shows them).
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32) {
    return 0;
  }
  BitmapObj view;
  std::array<RGBQUAD, 256> colours{};
  view.width = h.biWidth;
  view.height = rowsTotal;
  view.bitCount = h.biBitCount;
  const auto stride = static_cast<ptrdiff_t>(dib::RowBytes(h.biWidth, h.biBitCount));
  auto* start = const_cast<uint8_t*>(bits.data());  // read only: blits never write their source
  view.firstRow = bottomUp ? start + stride * (rowsTotal - 1) : start;
  view.rowStep = bottomUp ? -stride : stride;
  if (h.biBitCount == 1) view.mono = {info->bmiColors[0], info->bmiColors[1]};
  if (h.biBitCount == 4 || h.biBitCount == 8) {
    std::copy_n(info->bmiColors.begin(), dib::PaletteEntries(h), colours.begin());
    view.palette = &colours;
  }
  // For a bottom-up DIB the source rectangle is counted from the bottom row.
  const double top = bottomUp ? double(rowsTotal) - srcY - srcHeight : double(srcY);
  BlitSource source{&view, MonoColours::Palette, double(srcX), top, double(srcWidth), double(srcHeight), std::nullopt};
  BlitRequest r{double(x), double(y), double(width), double(height)};
  r.fore = r.back = Rop3Table(rop);
  if (Rop3UsesSource(r.fore)) r.source = &source;
  if (!Blit(*dc, r)) return 0;
  return std::abs(srcHeight);
}

namespace {

// The device pixel of a logical point where it may be drawn or read, or
// none (outside the surface or the clip, or a DC without pixels).
std::optional<POINT> DrawablePixel(DcObj& dc, int x, int y) {
  if (!DcTarget(dc)) return std::nullopt;
  const DPoint d = LogicalToDevice(dc.state).Apply(x, y);
  const LONG px = static_cast<LONG>(std::floor(ClampCoordinate(d.x, 4.0e6)));
  const LONG py = static_cast<LONG>(std::floor(ClampCoordinate(d.y, 4.0e6)));
  const RECT limit = PaintLimit(dc);
  if (px < limit.left || px >= limit.right || py < limit.top || py >= limit.bottom) return std::nullopt;
  if (dc.state.clip && !dc.state.clip->Contains(px, py)) return std::nullopt;
  return POINT{px, py};
}

}  // namespace

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  if (CallFails("SetPixel", hdc, x, y, color)) return CLR_INVALID;
  auto dc = Find<DcObj>(hdc);
  const auto at = dc ? DrawablePixel(*dc, x, y) : std::nullopt;
  if (!at) return CLR_INVALID;
  PixelRows rows(*DcTarget(*dc));
  const uint32_t v = rows.ValueOf(color & 0xFFFFFF);
  rows.Store(at->y, at->x, at->x + 1, &v);
  return rows.ColorOf(v);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  if (CallFails("GetPixel", hdc, x, y)) return CLR_INVALID;
  auto dc = Find<DcObj>(hdc);
  const auto at = dc ? DrawablePixel(*dc, x, y) : std::nullopt;
  if (!at) return CLR_INVALID;
  PixelRows rows(*DcTarget(*dc));
  uint32_t v = 0;
  rows.Load(at->y, at->x, at->x + 1, &v);
  return rows.ColorOf(v);
}

}  // namespace vd::gdi

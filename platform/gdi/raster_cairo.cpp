#include "platform/gdi/raster_cairo.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>

#include "platform/gdi/gdi_limits.h"
#include "platform/gdi/raster_scan_fill.h"

namespace vd::gdi {
namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using ContextPtr = std::unique_ptr<cairo_t, ContextFree>;

double Clamp(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -kMaxDeviceCoordinate, kMaxDeviceCoordinate);
}

void AddPath(cairo_t* cr, std::span<const PathPoint> path) {
  for (size_t i = 0; i < path.size(); ++i) {
    const PathPoint& p = path[i];
    switch (p.type & ~PT_CLOSEFIGURE) {
      case PT_MOVETO:
        cairo_move_to(cr, Clamp(p.x), Clamp(p.y));
        break;
      case PT_BEZIERTO:
        if (i + 2 >= path.size()) return;
        cairo_curve_to(cr, Clamp(p.x), Clamp(p.y), Clamp(path[i + 1].x), Clamp(path[i + 1].y),
                       Clamp(path[i + 2].x), Clamp(path[i + 2].y));
        i += 2;
        break;
      default:
        if (!cairo_has_current_point(cr)) cairo_move_to(cr, Clamp(p.x), Clamp(p.y));
        cairo_line_to(cr, Clamp(p.x), Clamp(p.y));
        break;
    }
    if (path[i].type & PT_CLOSEFIGURE) cairo_close_path(cr);
  }
}

// The mask's pixels drawn by `paint` through cairo onto the mask's own
// bytes; false when cairo fails (the mask may then hold a part).
template <class Paint>
bool Rasterise(BorrowedMask& mask, Paint&& paint) {
  if (mask.Empty()) return false;
  const RECT& box = mask.Box();
  SurfacePtr surface(cairo_image_surface_create_for_data(mask.Cells(), CAIRO_FORMAT_A8, box.right - box.left,
                                                         box.bottom - box.top, static_cast<int>(mask.Stride())));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_set_device_offset(surface.get(), -box.left, -box.top);
  ContextPtr cr(cairo_create(surface.get()));
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
  paint(cr.get());
  cairo_surface_flush(surface.get());
  return cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
}

cairo_line_cap_t CapOf(UINT cap) {
  if (cap == PS_ENDCAP_SQUARE) return CAIRO_LINE_CAP_SQUARE;
  if (cap == PS_ENDCAP_FLAT) return CAIRO_LINE_CAP_BUTT;
  return CAIRO_LINE_CAP_ROUND;
}

cairo_line_join_t JoinOf(UINT join) {
  if (join == PS_JOIN_BEVEL) return CAIRO_LINE_JOIN_BEVEL;
  if (join == PS_JOIN_MITER) return CAIRO_LINE_JOIN_MITER;
  return CAIRO_LINE_JOIN_ROUND;
}

// The least a unit length grows under the transform's linear part (its
// smaller singular value).
double SmallestStretch(const Affine& m) {
  const double sum = m.m11 * m.m11 + m.m12 * m.m12 + m.m21 * m.m21 + m.m22 * m.m22;
  const double det = m.Determinant();
  return std::sqrt(std::max(0.0, (sum - std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2));
}

// How many dash periods the path spans, measured in the units the dash
// lengths are given in (the control polygon bounds a curve's length).
double DashPeriods(std::span<const PathPoint> path, const Affine& toDevice, double period) {
  const auto toUser = toDevice.Inverse();
  if (!toUser || period <= 0) return 0;
  double length = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    if ((path[i].type & ~PT_CLOSEFIGURE) == PT_MOVETO) continue;
    const DPoint v = toUser->ApplyVector(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    length += std::hypot(v.x, v.y);
  }
  return length / period;
}

// A pixel is filled when its centre is inside the path (points rounded to
// 1/256 pixel), so it lies on the row's centre line between two sides: a
// row's pixels lie within the sides' reach a pixel above and below that
// line, widened by a pixel. A small polygon's rows are bounded so; rows no
// side comes near hold nothing. Curves and larger paths are left alone.
void BoundFillRows(std::span<const PathPoint> path, BorrowedMask& mask) {
  if (mask.Empty() || path.size() > kMaxBoundedFillSides || PathHasCurves(path)) return;
  const RECT& box = mask.Box();
  std::vector<MaskRowSpan> rows(static_cast<size_t>(box.bottom - box.top));
  const auto side = [&](DPoint a, DPoint b) {
    a = {Clamp(a.x), Clamp(a.y)};
    b = {Clamp(b.x), Clamp(b.y)};
    const auto first = static_cast<int>(std::max<double>(box.top, std::floor(std::min(a.y, b.y) - 1.5)));
    const auto last = static_cast<int>(std::min<double>(box.bottom - 1, std::ceil(std::max(a.y, b.y) + 0.5)));
    for (int y = first; y <= last; ++y) {
      double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
      if (a.y != b.y) {
        const double t0 = std::clamp((y - 0.5 - a.y) / (b.y - a.y), 0.0, 1.0);
        const double t1 = std::clamp((y + 1.5 - a.y) / (b.y - a.y), 0.0, 1.0);
        x0 = std::min(a.x + t0 * (b.x - a.x), a.x + t1 * (b.x - a.x));
        x1 = std::max(a.x + t0 * (b.x - a.x), a.x + t1 * (b.x - a.x));
      }
      MaskRowSpan& r = rows[static_cast<size_t>(y - box.top)];
      r.x0 = std::min(r.x0, static_cast<int>(std::floor(x0)) - 1);
      r.x1 = std::max(r.x1, static_cast<int>(std::ceil(x1)) + 2);
    }
  };
  ForEachFilledSide(path, side);
  for (int y = box.top; y < box.bottom; ++y) {
    const MaskRowSpan& r = rows[static_cast<size_t>(y - box.top)];
    mask.LimitSearch(y, r.x0, r.x1);
  }
}

}  // namespace

bool RasterFillInto(std::span<const PathPoint> path, int polyFillMode, BorrowedMask& mask) {
  if (path.empty()) return false;
  if (path.size() > kMaxCairoFillPoints) {
    if (mask.Empty()) return false;
    ScanFillInto(FlattenDevicePath(path), polyFillMode, mask);
    return true;
  }
  const bool drawn = Rasterise(mask, [&](cairo_t* cr) {
    cairo_set_fill_rule(cr, polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    AddPath(cr, path);
    cairo_fill(cr);
  });
  BoundFillRows(path, mask);
  return drawn;
}

namespace {

// The rectangle a path of four corners on whole pixels with axis-aligned
// sides is (a closing fifth point back on the first allowed): its pixels
// are exactly those whose centres it holds, under either fill mode.
std::optional<RECT> WholePixelRectangle(std::span<const PathPoint> path) {
  size_t n = path.size();
  if (n == 5 && path[4].x == path[0].x && path[4].y == path[0].y) n = 4;
  if (n != 4 || (path[0].type & ~PT_CLOSEFIGURE) != PT_MOVETO) return std::nullopt;
  for (size_t i = 0; i < path.size(); ++i) {
    const PathPoint& p = path[i];
    if (i > 0 && (p.type & ~PT_CLOSEFIGURE) != PT_LINETO) return std::nullopt;
    if (!(std::abs(p.x) <= kMaxDeviceCoordinate && std::abs(p.y) <= kMaxDeviceCoordinate) ||
        p.x != std::floor(p.x) || p.y != std::floor(p.y)) {
      return std::nullopt;
    }
  }
  const auto& p = path;
  const bool across = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool down = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  if (!across && !down) return std::nullopt;
  return RECT{static_cast<LONG>(std::min(p[0].x, p[2].x)), static_cast<LONG>(std::min(p[0].y, p[2].y)),
              static_cast<LONG>(std::max(p[0].x, p[2].x)), static_cast<LONG>(std::max(p[0].y, p[2].y))};
}

}  // namespace

Region RasterFill(std::span<const PathPoint> path, int polyFillMode, const RECT& limit) {
  // Clips are often such rectangles as large as the surface.
  if (const auto rect = WholePixelRectangle(path)) return Region::FromRect(IntersectRects(*rect, limit));
  MaskScratch scratch;
  BorrowedMask mask = scratch.Borrow(IntersectRects(PathBounds(path), limit));
  return RasterFillInto(path, polyFillMode, mask) ? mask.ToRegion() : Region();
}

RECT StrokeBounds(std::span<const PathPoint> path, const StrokeStyle& style, const RECT& limit) {
  const Affine& m = style.toDevice;
  if (path.empty() || !m.IsFinite() || m.Determinant() == 0 || !std::isfinite(style.width)) return {};
  // How far the pen reaches beyond the path, in device pixels: half the
  // width stretched by the transform, a miter's reach at most.
  const double stretch = std::sqrt(m.m11 * m.m11 + m.m12 * m.m12 + m.m21 * m.m21 + m.m22 * m.m22);
  const double reachFactor = style.join == PS_JOIN_MITER ? std::max(style.miterLimit, 1.5) : 1.5;
  const double reach = std::min(0.5 * std::abs(style.width) * stretch * reachFactor + 2, kMaxDeviceCoordinate);
  const RECT box = PathBounds(path);
  const auto r = static_cast<LONG>(std::ceil(reach));
  return IntersectRects({box.left - r, box.top - r, box.right + r, box.bottom + r}, limit);
}

namespace {

// A stretch of a path stroked on its own, and how far into its figure it
// starts, in the pen's units (its dash phase there).
struct StrokePiece {
  DevicePath points;
  double phase = 0;
};

// A path of more points than cairo strokes in time, flattened and cut into
// pieces of at most kMaxCairoStrokePoints points: a figure cut goes on in
// the next piece from where the last ended, dashes in phase (a cut figure
// meets itself there with caps, not a join), and a closed figure cut ends
// with its closing side.
std::vector<StrokePiece> StrokePieces(std::span<const PathPoint> path, const Affine& toDevice) {
  const auto toUser = toDevice.Inverse();
  const DevicePath flat = FlattenDevicePath(path);
  std::vector<StrokePiece> pieces;
  StrokePiece piece;
  DPoint start{}, last{};
  double walked = 0;  // of the figure, in the pen's units
  bool cut = false;   // the figure runs over more than one piece
  const auto flush = [&] {
    if (piece.points.size() > 1) pieces.push_back(std::move(piece));
    piece = StrokePiece{};
  };
  const auto walk = [&](DPoint a, DPoint b) {
    if (!toUser) return;
    const DPoint v = toUser->ApplyVector(b.x - a.x, b.y - a.y);
    walked += std::hypot(v.x, v.y);
  };
  for (const PathPoint& p : flat) {
    const DPoint at{p.x, p.y};
    if ((p.type & ~PT_CLOSEFIGURE) == PT_MOVETO || piece.points.empty()) {
      flush();
      piece.points.push_back({p.x, p.y, PT_MOVETO});
      start = at;
      walked = 0;
      cut = false;
    } else {
      if (piece.points.size() >= kMaxCairoStrokePoints) {
        flush();
        piece.points.push_back({last.x, last.y, PT_MOVETO});
        piece.phase = walked;
        cut = true;
      }
      piece.points.push_back({p.x, p.y, PT_LINETO});
      walk(last, at);
    }
    last = at;
    if (p.type & PT_CLOSEFIGURE) {
      if (cut) {
        piece.points.push_back({start.x, start.y, PT_LINETO});
        walk(last, start);
      } else {
        piece.points.back().type |= PT_CLOSEFIGURE;
      }
      last = start;
    }
  }
  flush();
  return pieces;
}

// How far a stroke is moved right and down before its pixels are taken.
// A pixel is covered when its centre is inside the stroke; an edge that
// runs exactly through centres (a one-pixel line on a whole coordinate,
// or on a pixel's middle) would otherwise take the pixels above and to the
// left of the line. Moved by a step finer than any placement shows,
// the line covers the pixel at its own position instead, as a line drawn
// pixel by pixel does, and as edges rounded half up place it.
constexpr double kStrokeTieNudge = 1.0 / 256;

// The path (device space) added to cr nudged off the pixel centres.
void AddStrokePath(cairo_t* cr, std::span<const PathPoint> path) {
  cairo_identity_matrix(cr);
  cairo_translate(cr, kStrokeTieNudge, kStrokeTieNudge);
  AddPath(cr, path);
}

// Strokes the path (device space) with the pen, its dashes starting at
// phase (in the pen's units).
void StrokeOnto(cairo_t* cr, std::span<const PathPoint> path, const StrokeStyle& style, bool dashed, double phase) {
  const Affine& m = style.toDevice;
  AddStrokePath(cr, path);  // the path is built in device space
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
  cairo_set_matrix(cr, &matrix);  // width and dashes are read in logical units
  cairo_set_line_width(cr, std::abs(style.width));
  cairo_set_line_cap(cr, CapOf(style.endCap));
  cairo_set_line_join(cr, JoinOf(style.join));
  cairo_set_miter_limit(cr, std::max(style.miterLimit, 1.0));
  if (dashed) {
    cairo_set_dash(cr, style.dashes.data(), static_cast<int>(style.dashes.size()), phase);
  }
  cairo_stroke(cr);
  // A pen thinner than a device pixel in some direction would leave gaps
  // or nothing: like a zero width, it also draws one pixel wide there,
  // its dashes taken at the transform's mean scale.
  const double thinnest = std::abs(style.width) * SmallestStretch(m);
  if (thinnest >= 1) return;
  AddStrokePath(cr, path);
  cairo_identity_matrix(cr);
  cairo_set_line_width(cr, 1);
  if (dashed) {
    const double mean = std::sqrt(std::abs(m.Determinant()));
    std::vector<double> device(style.dashes);
    for (double& d : device) d *= mean;
    cairo_set_dash(cr, device.data(), static_cast<int>(device.size()), phase * mean);
  }
  cairo_stroke(cr);
}

}  // namespace

bool RasterStrokeInto(std::span<const PathPoint> path, const StrokeStyle& style, BorrowedMask& mask) {
  const Affine& m = style.toDevice;
  if (path.empty() || !m.IsFinite() || m.Determinant() == 0 || !std::isfinite(style.width)) return false;
  const double dashTotal = std::accumulate(style.dashes.begin(), style.dashes.end(), 0.0);
  const bool dashed = dashTotal > 0 && std::isfinite(dashTotal) &&
                      DashPeriods(path, m, dashTotal) * static_cast<double>(style.dashes.size()) <= kMaxDashesPerStroke;
  if (path.size() <= kMaxCairoStrokePoints) {
    return Rasterise(mask, [&](cairo_t* cr) { StrokeOnto(cr, path, style, dashed, 0); });
  }
  // cairo's time to stroke a path grows with the crossings of its outline:
  // a long scribble is stroked a piece at a time.
  const std::vector<StrokePiece> pieces = StrokePieces(path, m);
  return Rasterise(mask, [&](cairo_t* cr) {
    for (const StrokePiece& piece : pieces) StrokeOnto(cr, piece.points, style, dashed, piece.phase);
  });
}

Region RasterStroke(std::span<const PathPoint> path, const StrokeStyle& style, const RECT& limit) {
  MaskScratch scratch;
  BorrowedMask mask = scratch.Borrow(StrokeBounds(path, style, limit));
  return RasterStrokeInto(path, style, mask) ? mask.ToRegion() : Region();
}

GdiSurface GdiSurfaceOfCairo(cairo_surface_t* surface) {
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
    return {};
  }
  cairo_surface_flush(surface);
  return {reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)), cairo_image_surface_get_width(surface),
          cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)};
}

}  // namespace vd::gdi

/*
 * Turns page paths, stored as points with PolyDraw point types, into GDI calls on a drawing
 * context. PdfPathDraw picks a route by transform mode, path kind, dash pattern and paint flags;
 * the routes read coordinates from the context's devicePoints and convert them through
 * PageToDevice while scope objects hold the mapping, and where needed the world transform, at
 * device pixels. Solid paths go out as PolyDraw, polygons or single segments. Dashed ones run
 * through DashWalker, which carries its place in the pattern from one segment to the next,
 * starting where PdfDashStart puts it. PdfGdiPolyDraw is a separate entry for points passed in
 * directly, and shares the segment and dash walks.
 */
#include "folvex/render/render_device_path.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <vector>

#include "folvex/render/render_gdi.h"
#include "folvex/render/render_limits.h"

namespace folvex {
namespace {

struct DPt {
  double x = 0, y = 0;
  bool operator==(const DPt&) const = default;
};

double Distance(DPt a, DPt b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The clamp comes before the cast because converting an out-of-range double to int32_t is
// undefined in C++. The cast drops the fraction, so callers round beforehand.
int32_t ToInt(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The world transform of device points for a scope (the identity, or the
// scale of a path mapped in fractions of a pixel), the old one back
// afterwards.
class DevicePointWorldScope {
 public:
  DevicePointWorldScope(PdfRenderDc* dc, const PdfRenderContext& ctx)
      : dc_(dc), had_(PdfGdiGetWorldTransform(dc, &old_)) {
    // Undoes the factor PageToDevice multiplies in: with pathSubpixels 16, pixel 10 is stored as
    // 160 and this scale of 1/16 brings it back to 10.
    const float unit = ctx.pathSubpixels > 1 ? 1.0f / static_cast<float>(ctx.pathSubpixels) : 1.0f;
    PdfGdiSetWorldTransform(dc, PdfMatrix{unit, 0, 0, unit, 0, 0});
  }
  ~DevicePointWorldScope() {
    if (had_) PdfGdiSetWorldTransform(dc_, old_);
  }
  DevicePointWorldScope(const DevicePointWorldScope&) = delete;
  DevicePointWorldScope& operator=(const DevicePointWorldScope&) = delete;

 private:
  PdfRenderDc* dc_;
  // Must stay declared before had_: members are initialised in declaration order, and the
  // initialiser of had_ writes into old_.
  PdfMatrix old_;
  bool had_;
};

// One page point (× 10000) to a device pixel.
PdfPoint PageToDevice(DPt p, const PdfRenderContext& c, PdfPoint windowOrg, PdfPoint viewportOrg) {
  // The 0.0001 applies to the products only, since e and f are already in points. With a = d = 2,
  // e = 5, rotation 270 on a 100 × 100 page, scale 0.5 and viewport origin (7, 3), the input
  // (100000, 50000) becomes (25, 10), then (90, 75), then (52, 40.5), and with the 0.5 for
  // rounding (52, 41).
  const PdfMatrix& m = c.baseMatrix;
  float X = static_cast<float>((p.y * m.c + p.x * m.a) * 0.0001 + m.e);
  float Y = static_cast<float>((p.y * m.d + p.x * m.b) * 0.0001 + m.f);
  // The result is ignored: for a rotation other than 0, 90, 180 or 270 the point goes on unrotated
  // and without the y flip.
  PdfPathRotatePoint(&X, &Y, c.pageWidth, c.pageHeight, static_cast<int32_t>(c.rotation));
  const double k = c.pathSubpixels > 1 ? c.pathSubpixels : 1;
  return {ToInt((X * c.unitsPerPointX + (viewportOrg.x - windowOrg.x)) * k + 0.5),
          ToInt((Y * c.unitsPerPointY + (viewportOrg.y - windowOrg.y)) * k + 0.5)};
}

}  // namespace

std::vector<PdfPoint> PdfPathPointsToDevice(std::span<const PdfPoint> points, const PdfRenderContext& c,
                                            const PdfMapping& old) {
  const bool unit = old.windowOrg == PdfPoint{} && old.viewportOrg == PdfPoint{} && old.windowExt == PdfSize{1, 1} &&
                    old.viewportExt == PdfSize{1, 1};
  const PdfMapping& origins = unit ? c.callerMapping : old;
  std::vector<PdfPoint> out(points.size());
  PdfPathToDevice(points, out, &c, origins.windowOrg, origins.viewportOrg);
  return out;
}

namespace {

std::vector<PdfPoint> AllToDevice(std::span<const PdfPoint> points, const PdfRenderContext& c, const PdfMapping& old) {
  return PdfPathPointsToDevice(points, c, old);
}

// The segment walk over PolyDraw types; false at the first failed call.
bool WalkSegments(PdfRenderDc* dc, std::span<const PdfPoint> p, std::span<const uint8_t> types) {
  const size_t n = std::min(p.size(), types.size());
  PdfPoint start{}, prev{};
  bool ok = true;
  for (size_t i = 0; i < n && ok;) {
    const uint8_t t = types[i];
    // A curve needs three entries. One cut short by the end of the list falls through to the last
    // branch and is skipped entry by entry.
    if ((t == kPdfPtBezierTo || t == kPdfPtBezierClose) && i + 2 < n) {
      ok = dc->PolyBezierTo(p.subspan(i, 3));
      if (ok && types[i + 2] == kPdfPtBezierClose) ok = dc->CloseFigure();
      prev = p[i + 2];
      i += 3;
    } else if (t == kPdfPtLineTo) {
      // A line to the point already reached makes no call and counts as success.
      if (!(p[i] == prev)) ok = dc->LineTo(p[i].x, p[i].y);
      prev = p[i++];
    } else if (t == kPdfPtLineClose) {
      // The move back to the start makes a following line without its own move begin there,
      // matching what prev records.
      ok = dc->LineTo(p[i].x, p[i].y) && dc->CloseFigure() && dc->MoveToEx(start.x, start.y, nullptr);
      prev = start;
      ++i;
    } else if (t == kPdfPtMoveTo) {
      ok = dc->MoveToEx(p[i].x, p[i].y, nullptr);
      start = prev = p[i++];
    } else {
      ++i;  // other values are skipped
    }
  }
  return ok;
}

// Samples of a curve the dash walk takes (t in steps of 0.001).
constexpr size_t kCurveSamples = 1000;

// The dash walk: lines and curves cut into elements, "on" ones drawn.
class DashWalker {
 public:
  // lengths must not be empty and element must index into it, which holds after PdfDashStart
  // returns true for the same pattern. Even elements are drawn and odd ones are gaps; a remainder
  // of 0 means the element is still whole.
  DashWalker(PdfRenderDc* dc, std::vector<double> lengths, size_t element, double remainder,
             std::function<PdfPoint(DPt)> toDevice, bool dots)
      : dc_(dc), lengths_(std::move(lengths)), element_(element), remainder_(remainder),
        toDevice_(std::move(toDevice)), dots_(dots) {}

  // Moves the pen without touching element_ or remainder_, so the pattern runs on into the next
  // figure.
  void Move(DPt p) {
    last_ = toDevice_(p);
    dc_->MoveToEx(last_.x, last_.y, nullptr);
  }

  // Cuts the line at element boundaries. With lengths 10 and 10 and a line of 25, it draws to 10,
  // moves to 20, draws to 25 and leaves remainder_ at 5, so the next segment first draws 5 more
  // before its gap.
  void Line(DPt p, DPt q) {
    const double whole = Distance(p, q);
    if (whole == 0 || !std::isfinite(whole)) return;  // a line of length 0 (or none) emits nothing
    DPt at = p;
    while (true) {
      // The count covers the whole path and is shared with Bezier. Once it is used up, later lines
      // are also drawn solid in one call each.
      if (++steps_ > limits::kMaxDashWalkSteps) {
        Draw(q, true);  // a pattern finer than anything shown: the rest solid
        return;
      }
      const double length = remainder_ > 0 ? remainder_ : lengths_[element_];
      remainder_ = 0;
      const double left = Distance(at, q);
      // Starts as q itself, not a computed point, so the exact comparison at the end of the loop
      // recognises the end of the line.
      DPt boundary = q;
      if (length < left) {
        const double f = length / left;
        boundary = {at.x + (q.x - at.x) * f, at.y + (q.y - at.y) * f};
      } else {
        // Becomes 0 when the element ends exactly at q; the walk then steps to the next element
        // before returning.
        remainder_ = length - left;
      }
      Draw(boundary, element_ % 2 == 0);
      at = boundary;
      if (remainder_ > 0) return;  // the element goes on in the next segment
      element_ = (element_ + 1) % lengths_.size();
      if (at == q) return;
    }
  }

  void Bezier(DPt p0, DPt p1, DPt p2, DPt p3) {
    // Charged before any sampling, so a curve that would exceed the budget is drawn solid from its
    // start instead of changing midway.
    samples_ += kCurveSamples;
    if (samples_ > limits::kMaxDashCurveSamples) {
      Draw(p3, true);  // curves past the budget: drawn solid to their end
      return;
    }
    DPt anchor = p0;
    double need = remainder_ > 0 ? remainder_ : lengths_[element_];
    remainder_ = 0;
    bool justMoved = false;
    double t = 0;
    for (size_t k = 1; k <= kCurveSamples; ++k) {
      t += 0.001;
      const double u = 1 - t;
      const DPt b{u * u * u * p0.x + 3 * t * u * u * p1.x + 3 * t * t * u * p2.x + t * t * t * p3.x,
                  u * u * u * p0.y + 3 * t * u * u * p1.y + 3 * t * t * u * p2.y + t * t * t * p3.y};
      // Lengths are measured as the straight distance from the element's first sample, not along
      // the arc. At most one boundary is taken per sample, so elements shorter than the sample
      // spacing stretch to one sample each.
      if (Distance(anchor, b) >= need) {
        if (++steps_ > limits::kMaxDashWalkSteps) {
          Draw(p3, true);
          return;
        }
        element_ = (element_ + 1) % lengths_.size();
        anchor = b;
        need = lengths_[element_];
        if (element_ % 2 == 0) {
          last_ = toDevice_(b);
          dc_->MoveToEx(last_.x, last_.y, nullptr);
          justMoved = true;
        }
        continue;
      }
      // Gaps make no calls here; the MoveToEx at the start of the next dash carries the pen
      // across.
      if (element_ % 2 != 0) continue;
      const PdfPoint d = toDevice_(b);
      if (!(d == last_)) {
        dc_->LineTo(d.x, d.y);
        last_ = d;
        // Cleared once the dash has left its first pixel or has its dot, so a short dash gets one
        // dot, not one for each sample in that pixel.
        justMoved = false;
      } else if (justMoved && dots_) {
        Dot(d);
        justMoved = false;
      }
    }
    // What the element still lacks at the curve's end goes to the next segment: with 10 needed and
    // 4 covered, 6 remain.
    remainder_ = std::max(0.0, need - Distance(anchor, p3));
  }

 private:
  // LineTo leaves out its end pixel, so a line to the same point would show nothing; one diagonal
  // step marks the pixel. Moving back keeps the pen at the position last_ records.
  void Dot(PdfPoint d) {
    dc_->LineTo(d.x + 1, d.y + 1);
    dc_->MoveToEx(d.x, d.y, nullptr);
  }
  void Draw(DPt to, bool on) {
    const PdfPoint d = toDevice_(to);
    if (!on) {
      dc_->MoveToEx(d.x, d.y, nullptr);
    } else if (dots_ && d == last_) {
      Dot(d);
    } else {
      dc_->LineTo(d.x, d.y);
    }
    // Recorded for gaps as well, so the next dash is compared with the pixel it really starts
    // from.
    last_ = d;
  }

  PdfRenderDc* dc_;
  std::vector<double> lengths_;
  size_t element_;
  double remainder_;
  std::function<PdfPoint(DPt)> toDevice_;
  bool dots_;
  PdfPoint last_{};
  size_t steps_ = 0;
  size_t samples_ = 0;
};

// The type walk of both dash walkers.
void WalkDashed(std::span<const DPt> p, std::span<const uint8_t> types, DashWalker& w) {
  const size_t n = std::min(p.size(), types.size());
  DPt start, prev;
  for (size_t i = 0; i < n;) {
    const uint8_t t = types[i];
    if (t == kPdfPtMoveTo) {
      w.Move(p[i]);
      start = prev = p[i++];
    } else if (t == kPdfPtLineTo) {
      if (!(p[i] == prev)) w.Line(prev, p[i]);
      prev = p[i++];
    } else if (t == kPdfPtLineClose) {
      if (!(p[i] == prev)) w.Line(prev, p[i]);
      if (!(p[i] == start)) w.Line(p[i], start);
      prev = start;
      ++i;
    } else if ((t == kPdfPtBezierTo || t == kPdfPtBezierClose) && i + 2 < n) {
      w.Bezier(prev, p[i], p[i + 1], p[i + 2]);
      prev = p[i + 2];
      if (types[i + 2] == kPdfPtBezierClose && !(prev == start)) {
        w.Line(prev, start);
        prev = start;
      }
      i += 3;
    } else {
      ++i;
    }
  }
}

bool HasCurve(std::span<const uint8_t> types) {
  return std::any_of(types.begin(), types.end(),
                     [](uint8_t t) { return t == kPdfPtBezierTo || t == kPdfPtBezierClose; });
}

// The element lengths of a pattern (the phase left out), scaled.
std::vector<double> Lengths(std::span<const uint32_t> dash, double scale) {
  std::vector<double> out;
  // Written as i + 1 < size because size - 1 would wrap around on an empty pattern.
  for (size_t i = 0; i + 1 < dash.size(); ++i) out.push_back(dash[i] * scale);
  return out;
}

}  // namespace

int PdfPathRotatePoint(float* x, float* y, float pageWidth, float pageHeight, int32_t rotation) {
  // Both inputs are copied first because the 90 and 270 cases swap the axes and would otherwise
  // read a value already overwritten.
  const float X = *x, Y = *y;
  switch (rotation) {
    case 0: *y = pageHeight - Y; return 0;
    case 90: *x = Y; *y = X; return 0;
    // A half turn flips both axes and the downward device y flips y again, so x alone changes: 30
    // on a page 200 wide becomes 170.
    case 180: *x = pageWidth - X; return 0;
    case 270: *x = pageHeight - Y; *y = pageWidth - X; return 0;
    default: return -1;
  }
}

int PdfPathToDevice(std::span<const PdfPoint> in, std::span<PdfPoint> out, const PdfRenderContext* ctx,
                    PdfPoint windowOrg, PdfPoint viewportOrg) {
  // Checked before the loop, so on failure nothing has been written to out.
  if (!ctx || out.size() < in.size()) return -1;
  for (size_t i = 0; i < in.size(); ++i) {
    out[i] = PageToDevice({double(in[i].x), double(in[i].y)}, *ctx, windowOrg, viewportOrg);
  }
  return 0;
}

bool PdfDashStart(std::span<const uint32_t> dash, size_t* element, double* remainder) {
  if (dash.size() < 2) return false;
  const std::span<const uint32_t> lengths = dash.first(dash.size() - 1);
  // Summed as double, so large 32-bit lengths cannot wrap.
  const double sum = std::accumulate(lengths.begin(), lengths.end(), 0.0);
  if (sum <= 0) return false;
  *element = 0;
  *remainder = 0;
  const double phase = dash.back();
  // The remainder stays 0, which the walker reads as the whole first element.
  if (phase == 0) return true;
  double rest = std::fmod(phase, sum);
  for (size_t k = 0; k < lengths.size(); ++k) {
    rest -= lengths[k];
    // Strictly below 0, so a phase ending exactly on a boundary starts the next element whole.
    // Lengths 30000 and 10000 with phase 35000 leave 5000 after the first and -5000 after the
    // second: element 1 with 5000 to go.
    if (rest < 0) {
      *element = k;
      *remainder = -rest;
      return true;
    }
  }
  return true;  // the phase was a whole number of periods
}

int PdfPathDrawSegments(PdfRenderDc* dc, std::span<const uint8_t> types, PdfRenderContext* ctx) {
  if (!dc || !ctx) return 0;
  // The converted points are pixels already, so the mapping has to be one to one while they are
  // drawn; the origins it replaced are added during conversion through unit.old().
  PdfGdiUnitMappingScope unit(dc);
  const size_t n = std::min(types.size(), ctx->devicePoints.size());
  const auto device = AllToDevice(std::span(ctx->devicePoints).first(n), *ctx, unit.old());
  return WalkSegments(dc, device, types.first(n)) ? 1 : 0;
}

int PdfPathPolyDraw(PdfRenderDc* dc, std::span<const uint8_t> types, PdfRenderContext* ctx) {
  if (!dc || !ctx) return 0;
  // Declared before the mapping scope, so the mapping is restored first and the world transform
  // last.
  DevicePointWorldScope identity(dc, *ctx);
  PdfGdiUnitMappingScope unit(dc);
  const size_t n = std::min(types.size(), ctx->devicePoints.size());
  const auto device = AllToDevice(std::span(ctx->devicePoints).first(n), *ctx, unit.old());
  return dc->PolyDraw(device, types.first(n)) ? 1 : 0;
}

int PdfPathDrawRectPolygon(PdfRenderDc* dc, size_t first, size_t count, PdfRenderContext* ctx) {
  // first is compared with the size before the subtraction, which would otherwise wrap around.
  if (!dc || !ctx || count != 4 || first > ctx->devicePoints.size() || ctx->devicePoints.size() - first < 4) {
    return -1;
  }
  PdfGdiUnitMappingScope unit(dc);
  const auto device = AllToDevice(std::span(ctx->devicePoints).subspan(first, 4), *ctx, unit.old());
  // A rectangle thinner than a pixel: the painting widens such ones.
  if (device[0] == device[1] || device[1] == device[2] || device[2] == device[3] || device[3] == device[0]) {
    // Equal neighbours appear after rounding: edges at 10.0 and 10.2 both land on pixel 10. The
    // flag is only set here, so one thin rectangle marks the whole run.
    ctx->rectangleFlag() = 1;
  }
  return dc->Polygon(device) ? 1 : 0;
}

namespace {

// The old mode's dashed path: curves flattened first when flatten says so
// (on a copy scaled down by 50, which keeps the flattening within 16-bit
// coordinates, and scaled back up), then walked in path units.
void DrawDashed(PdfRenderDc* dc, std::span<const uint8_t> types, std::span<const uint32_t> dash,
                PdfRenderContext* ctx, bool flattenCurves) {
  size_t element = 0;
  double remainder = 0;
  if (!PdfDashStart(dash, &element, &remainder)) {
    PdfPathDrawSegments(dc, types, ctx);  // no lengths: solid
    return;
  }
  const size_t n = std::min(types.size(), ctx->devicePoints.size());
  std::vector<DPt> points;
  std::vector<uint8_t> walkTypes(types.begin(), types.begin() + static_cast<ptrdiff_t>(n));
  for (size_t i = 0; i < n; ++i) points.push_back({double(ctx->devicePoints[i].x), double(ctx->devicePoints[i].y)});
  if (flattenCurves && HasCurve(walkTypes)) {
    // If the memory context, the flattening or GetPath fails, points and walkTypes keep the
    // original curves and the walker samples them itself.
    if (auto memory = dc->CreateCompatibleDC()) {
      std::vector<PdfPoint> small(n);
      // Integer division loses up to 49 units, under 0.005 point: 123456 becomes 2469 and returns
      // as 123450. In a path with a curve this applies to its straight lines too.
      for (size_t i = 0; i < n; ++i) small[i] = {ctx->devicePoints[i].x / 50, ctx->devicePoints[i].y / 50};
      std::vector<PdfPoint> flat;
      std::vector<uint8_t> flatTypes;
      memory->BeginPath();
      PdfGdiPolyDrawSegments(memory.get(), small, walkTypes);
      memory->EndPath();
      if (memory->FlattenPath() && memory->GetPath(&flat, &flatTypes)) {
        points.clear();
        for (const PdfPoint& p : flat) points.push_back({double(p.x) * 50, double(p.y) * 50});
        // Replaced together with points, since flattening changes the number of entries and the
        // two lists must match index by index.
        walkTypes = std::move(flatTypes);
      }
    }
  }
  PdfGdiUnitMappingScope unit(dc);
  const PdfMapping old = unit.old();
  DashWalker walker(dc, Lengths(dash, 1), element, remainder,
                    [ctx, old](DPt p) { return PageToDevice(p, *ctx, old.windowOrg, old.viewportOrg); }, true);
  WalkDashed(points, walkTypes, walker);
}

}  // namespace

int PdfPathDrawDashed(PdfRenderDc* dc, std::span<const uint8_t> types, std::span<const uint32_t> dash,
                      PdfRenderContext* ctx) {
  if (!dc || !ctx) return 0;
  DrawDashed(dc, types, dash, ctx, ctx->devicePixelFixed > 100);
  return 0;
}

int PdfRenderDashPath(PdfRenderDc* dc, std::span<const uint8_t> types, std::span<const uint32_t> dash,
                      PdfRenderContext* ctx) {
  if (!dc || !ctx) return 0;
  DrawDashed(dc, types, dash, ctx, ctx->penCache.realWidth > kFlattenPenWidth);
  return 0;
}

int PdfPathDrawRectPolygons(PdfRenderDc* dc, size_t count, PdfRenderContext* ctx) {
  // Only a rectangle thinner than a pixel marks the shape thin (the word
  // also told the painting that the path holds a rectangle).
  ctx->rectangleFlag() = 0;
  int result = 0;
  // One to three points left over at the end are ignored, and a count below 4 draws nothing and
  // returns 0.
  for (size_t i = 0; i + 4 <= count; i += 4) result = PdfPathDrawRectPolygon(dc, i, 4, ctx);
  return result;
}

int PdfPathDraw(PdfRenderDc* dc, std::span<const PdfPoint> points, std::span<const uint8_t> types,
                std::span<const uint32_t> dash, PdfRenderContext* ctx) {
  if (!dc || !ctx || points.empty() || types.empty()) return -1;
  // points contributes only its length here; the coordinates drawn come from ctx->devicePoints.
  const size_t count = std::min(points.size(), types.size());
  const bool rectangles = ctx->pathKind == kPdfPathRects && count % 4 == 0;
  // A lone 0 means no pattern, so it must not divert a rectangle path in mode 2 from the polygon
  // route.
  const bool dashed = !dash.empty() && !(dash.size() == 1 && dash[0] == 0);
  auto drawRectangles = [&] { return PdfPathDrawRectPolygons(dc, count, ctx); };
  if (PdfTransformMode() == 2) {
    if (dashed) return PdfPathDrawDashed(dc, types.first(count), dash, ctx);
    if (rectangles) return drawRectangles();
    return PdfPathDrawSegments(dc, types.first(count), ctx);
  }
  if (rectangles) {
    // Needed because the rectangle code sets the mapping but not the world transform.
    // PdfPathPolyDraw creates this scope itself, so its route below goes without one.
    DevicePointWorldScope identity(dc, *ctx);
    return drawRectangles();
  }
  if (ctx->paintFlags != kPdfFolvNtBanding) return PdfPathPolyDraw(dc, types.first(count), ctx);
  DevicePointWorldScope identity(dc, *ctx);
  return PdfPathDrawSegments(dc, types.first(count), ctx);
}

int PdfGdiPolyDrawSegments(PdfRenderDc* dc, std::span<const PdfPoint> points, std::span<const uint8_t> types) {
  if (dc) WalkSegments(dc, points, types);
  return 1;
}

int PdfGdiPolyDraw(PdfRenderDc* dc, std::span<const PdfPoint> points, std::span<const uint8_t> types,
                   std::span<const uint32_t> dash, int32_t flags) {
  if (!dc || points.empty() || types.empty()) return 0;
  const size_t n = std::min(points.size(), types.size());
  points = points.first(n);
  types = types.first(n);
  // In mode 1 the points go out as given; the dash pattern and the kept transform play no part.
  if (PdfTransformMode() == 1) {
    if (flags == kPdfFolvNtBanding) {
      PdfGdiPolyDrawSegments(dc, points, types);
      return 0;
    }
    dc->PolyDraw(points, types);
    return 1;
  }
  PdfMatrix kept;
  const bool hasKept = PdfGdiOwnTransform(dc, &kept);
  size_t element = 0;
  double remainder = 0;
  if (!dash.empty() && PdfDashStart(dash, &element, &remainder)) {
    // In drawing units: through the kept transform, or points × 0.0001;
    // lengths from points to 1/20 point.
    std::vector<DPt> drawn;
    for (const PdfPoint& p : points) {
      drawn.push_back(hasKept ? DPt{kept.e + kept.a * p.x + kept.c * p.y, kept.f + kept.b * p.x + kept.d * p.y}
                              : DPt{p.x * 0.0001, p.y * 0.0001});
    }
    // The remainder takes the same factor as the lengths: 30000, which is 3 points, becomes 60.
    DashWalker walker(dc, Lengths(dash, 0.002), element, remainder * 0.002,
                      [](DPt p) { return PdfPoint{ToInt(std::floor(p.x + 0.5)), ToInt(std::floor(p.y + 0.5))}; },
                      false);
    WalkDashed(drawn, types, walker);
    return 1;
  }
  if (!hasKept) {
    PdfGdiPolyDrawSegments(dc, points, types);
    return 0;
  }
  std::vector<PdfPoint> moved;
  // Large results stop at 32767: x = 100 under a scale of 1000 gives 32767 instead of 100000. A
  // NaN fails the comparison and becomes 0 in ToInt.
  auto fit = [](double v) { return v > 32767 ? 32767 : ToInt(std::round(v)); };
  for (const PdfPoint& p : points) {
    moved.push_back({fit(kept.e + kept.a * p.x + kept.c * p.y), fit(kept.f + kept.b * p.x + kept.d * p.y)});
  }
  PdfGdiPolyDrawSegments(dc, moved, types);
  return 0;
}

}  // namespace folvex

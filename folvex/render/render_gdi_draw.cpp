/*
 * Draws lines, shapes, pixels and picture copies on a context while honouring the transform that
 * the old mode keeps outside it. The drawing calls ask Kept for that matrix; when there is one
 * they map the coordinates themselves, otherwise they pass them on unchanged. Points are truncated
 * to integers, and path points are also held to a 16-bit range. Picture copies whose kept matrix
 * turns or skews go to PdfGdiTurnedCopy, which makes an upright copy offscreen and then plots it
 * pixel by pixel through the inverse mapping.
 */
#include "folvex/render/render_gdi_draw.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "folvex/cos/status.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_math.h"
#include "folvex/render/render_offscreen.h"
#include "folvex/render/render_pixel_plot.h"

namespace folvex {
namespace {

// The signed 16-bit range that Clamped and PenRule hold coordinates to.
constexpr double kMin16 = -32768, kMax16 = 32767;

// Drops the fraction towards zero, so -2.7 gives -2. The clamp and the NaN test come first because
// casting a double that does not fit an int32_t is undefined behaviour; 3e9 gives 2147483647.
int32_t Truncate(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The old mode's kept transform of the context, when it has one.
std::optional<PdfMatrix> Kept(PdfRenderDc* dc) {
  PdfMatrix m;
  // Only mode 2 counts here, which is narrower than PdfGdiOwnTransform, whose sole exclusion is
  // mode 1.
  if (PdfTransformMode() != 2 || !PdfGdiOwnTransform(dc, &m)) return std::nullopt;
  return m;
}

PdfPoint Through(const PdfMatrix& m, int32_t x, int32_t y) {
  PdfPoint p{x, y};
  PdfGdiTransformPoints(std::span(&p, 1), &m);
  return p;
}

PdfPoint Clamped(PdfPoint p) {
  return {Truncate(std::clamp<double>(p.x, kMin16, kMax16)), Truncate(std::clamp<double>(p.y, kMin16, kMax16))};
}

// LineTo's rule: beyond the range, a coordinate is pulled in by the pen's
// width so that a wide pen's end stays representable.
int32_t PenRule(double v, int32_t width) {
  // With a pen 10 wide, 40000 becomes 32767 - 10.5, truncated to 32756. At the low end the pull is
  // 1000 units larger: -40000 becomes -31757.
  if (v > kMax16) return Truncate(kMax16 - (width + 0.5));
  if (v < kMin16) return Truncate(width + 1000.5 + kMin16);
  return Truncate(v);
}

// A shape given by two corners, through the kept transform when there is one. 0.
int ThroughCorners(PdfRenderDc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   bool (PdfRenderDc::*shape)(int32_t, int32_t, int32_t, int32_t)) {
  // Only the two corners are mapped, so the shape stays upright between the mapped points. The
  // result of the shape call is dropped, and 0 comes back in every case.
  if (!dc) return 0;
  if (const auto m = Kept(dc)) {
    const PdfPoint a = Through(*m, left, top), b = Through(*m, right, bottom);
    (dc->*shape)(a.x, a.y, b.x, b.y);
    return 0;
  }
  (dc->*shape)(left, top, right, bottom);
  return 0;
}

// A kept transform that turns or skews the picture.
bool Turns(const PdfMatrix& m) { return m.b != 0 || m.c != 0; }

// Raster operations a copy of a turned picture can combine: with the
// destination, not with a brush.
bool CombinesPixelwise(uint32_t rop) {
  // PdfGdiTurnedCopy refuses any operation not listed here.
  return rop == kPdfSrcCopy || rop == kPdfSrcAnd || rop == kPdfSrcPaint || rop == kPdfSrcInvert || rop == kPdfMergePaint;
}

// The context's logical units onto device pixels: its world transform,
// then its mapping.
PdfAffine LogicalToDevice(PdfRenderDc* dc) {
  PdfMatrix world;
  if (!dc->GetWorldTransform(&world)) world = PdfMatrix{};
  PdfPoint wo, vo;
  PdfSize we{1, 1}, ve{1, 1};
  dc->GetWindowOrgEx(&wo);
  dc->GetViewportOrgEx(&vo);
  dc->GetWindowExtEx(&we);
  dc->GetViewportExtEx(&ve);
  // A zero extent would divide by zero, so that axis falls back to scale 1. A window of 2000 on a
  // viewport of 100 gives 0.05.
  const double sx = we.cx != 0 ? double(ve.cx) / we.cx : 1, sy = we.cy != 0 ? double(ve.cy) / we.cy : 1;
  // Expands (x - window origin) * scale + viewport origin. With origins 100 and 10 and scale 0.05
  // the offset is 5, so x = 300 lands on 20.
  const PdfAffine mapping{sx, 0, 0, sy, vo.x - wo.x * sx, vo.y - wo.y * sy};
  return PdfAffineThen(PdfAffineOf(world), mapping);
}

}  // namespace

int PdfGdiTransformPoints(std::span<PdfPoint> points, const PdfMatrix* m) {
  // A span without storage is an error, 5, even when it is empty; a missing matrix leaves the
  // points alone and counts as success.
  if (points.data() == nullptr) return 5;
  if (!m) return 0;
  for (PdfPoint& p : points) {
    // Both inputs are copied first, because the new y still needs the old x.
    const double x = p.x, y = p.y;
    p = {Truncate(x * m->a + y * m->c + m->e), Truncate(x * m->b + y * m->d + m->f)};
  }
  return 0;
}

void PdfGdiMoveTo(PdfRenderDc* dc, int32_t x, int32_t y, PdfPoint* old) {
  if (!dc) return;
  if (const auto m = Kept(dc)) {
    const PdfPoint p = Clamped(Through(*m, x, y));
    dc->MoveToEx(p.x, p.y, old);
    return;
  }
  dc->MoveToEx(x, y, old);
}

void PdfGdiLineTo(PdfRenderDc* dc, int32_t x, int32_t y) {
  if (!dc) return;
  if (const auto m = Kept(dc)) {
    const double tx = x * double(m->a) + y * double(m->c) + m->e;
    const double ty = x * double(m->b) + y * double(m->d) + m->f;
    // A negative width would make PenRule push the end outwards instead of pulling it in.
    const int32_t width = std::max(dc->CurrentPenWidth(), 0);
    // Truncating before the range test keeps 32767.4 at 32767; untruncated it would count as out
    // of range and be pulled in by the pen's width.
    dc->LineTo(PenRule(std::trunc(tx), width), PenRule(std::trunc(ty), width));
    return;
  }
  dc->LineTo(x, y);
}

int PdfGdiRectOutline(PdfRenderDc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!dc) return 0;
  const auto m = Kept(dc);
  if (!m) {
    dc->Rectangle(left, top, right, bottom);
    return 0;
  }
  // Corners are clamped after mapping, and the outline is then traced as an upright rectangle
  // between them.
  const PdfPoint a = Clamped(Through(*m, left, top)), b = Clamped(Through(*m, right, bottom));
  dc->MoveToEx(a.x, a.y, nullptr);
  dc->LineTo(b.x, a.y);
  dc->LineTo(b.x, b.y);
  dc->LineTo(a.x, b.y);
  // Supplies the fourth side. In GDI this works only while a path is open, so the caller must have
  // begun one.
  dc->CloseFigure();
  return 0;
}

int PdfGdiRectangle(PdfRenderDc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return ThroughCorners(dc, left, top, right, bottom, &PdfRenderDc::Rectangle);
}

int PdfGdiEllipsePath(PdfRenderDc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!dc) return 0;
  if (PdfTransformMode() != 2) {
    dc->Ellipse(left, top, right, bottom);
    return 0;
  }
  // Sorting the edges makes the curve start at the left and run the same way round whichever
  // corners were given.
  const int32_t x0 = std::min(left, right), x1 = std::max(left, right);
  const int32_t y0 = std::min(top, bottom), y1 = std::max(top, bottom);
  // The sum is taken in 64 bits because two large int32_t edges could overflow before the halving.
  const int32_t cx = static_cast<int32_t>((int64_t{x0} + x1) / 2), cy = static_cast<int32_t>((int64_t{y0} + y1) / 2);
  // Four Bézier arcs of three points: two controls and an end. For a box from 0,0 to 100,60 the
  // first arc leaves (0,30), has its second control at the corner (0,0) and ends at (50,0).
  PdfPoint arcs[12] = {{x0, cy}, {x0, y0}, {cx, y0}, {cx, y0}, {x1, y0}, {x1, cy},
                       {x1, cy}, {x1, y1}, {cx, y1}, {cx, y1}, {x0, y1}, {x0, cy}};
  // Mapping every control point lets the curve turn and skew with the matrix, which mapping two
  // corners could not do.
  if (const auto m = Kept(dc)) PdfGdiTransformPoints(arcs, &*m);
  // The last arc's end is also the first arc's start, so the curve closes on itself.
  dc->MoveToEx(arcs[11].x, arcs[11].y, nullptr);
  dc->PolyBezierTo(arcs);
  return 0;
}

int PdfGdiEllipse(PdfRenderDc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return ThroughCorners(dc, left, top, right, bottom, &PdfRenderDc::Ellipse);
}

void PdfGdiSetPixel(PdfRenderDc* dc, int32_t x, int32_t y, uint32_t color) {
  if (!dc) return;
  if (const auto m = Kept(dc)) {
    const PdfPoint p = Through(*m, x, y);
    dc->SetPixel(p.x, p.y, color);
    return;
  }
  dc->SetPixel(x, y, color);
}

int PdfGdiLPtoDP(PdfRenderDc* dc, std::span<PdfPoint> points) {
  // Gives 0 for a null context or a failed conversion, and 1 otherwise; the points are overwritten
  // in place.
  if (!dc || !dc->LPtoDP(points)) return 0;
  PdfMatrix m;
  if (PdfGdiOwnTransform(dc, &m)) PdfGdiTransformPoints(points, &m);
  return 1;
}

int PdfGdiBitBlt(PdfRenderDc* dest, int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source, int32_t sx,
                 int32_t sy, uint32_t rop) {
  if (!dest) return 0;
  if (const auto m = Kept(dest); m && Turns(*m)) {
    // Source and destination sizes are the same here, as a plain block copy does not scale.
    return PdfGdiTurnedCopy(dest, *m, x, y, w, h, source, sx, sy, w, h, rop) ? 1 : 0;
  }
  return dest->BitBlt(x, y, w, h, source, sx, sy, rop) ? 1 : 0;
}

int PdfGdiStretchBlt(PdfRenderDc* dc, int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source, int32_t sx,
                     int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
  // Failure is -6031 and success kPdfOk, unlike the neighbouring copies, which give 1 for success
  // and 0 for failure.
  if (!dc) return -6031;
  const auto m = Kept(dc);
  if (m && Turns(*m)) return PdfGdiTurnedCopy(dc, *m, x, y, w, h, source, sx, sy, sw, sh, rop) ? kPdfOk : -6031;
  dc->SetStretchBltMode(kPdfColorOnColor);
  if (m) {
    // The corner as a point, the extent as a vector (no translation).
    const PdfPoint corner = Through(*m, x, y);
    // With a = 2, d = -1 and e = 100, an extent of 50 by 30 becomes 100 by -30. Leaving e in would
    // add 100 to the width.
    const PdfPoint extent = Through(PdfMatrix{m->a, m->b, m->c, m->d, 0, 0}, w, h);
    x = corner.x, y = corner.y, w = extent.x, h = extent.y;
  }
  return dc->StretchBlt(x, y, w, h, source, sx, sy, sw, sh, rop) ? kPdfOk : -6031;
}

int PdfGdiStretchBltScaled(PdfRenderDc* dest, int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source,
                           int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
  if (!dest) return 0;
  const auto m = Kept(dest);
  if (m && Turns(*m)) return PdfGdiTurnedCopy(dest, *m, x, y, w, h, source, sx, sy, sw, sh, rop) ? 1 : 0;
  // Only the corner is mapped on this route; w and h reach the context as given.
  const PdfPoint corner = m ? Through(*m, x, y) : PdfPoint{x, y};
  dest->SetStretchBltMode(kPdfColorOnColor);
  return dest->StretchBlt(corner.x, corner.y, w, h, source, sx, sy, sw, sh, rop) ? 1 : 0;
}

// True means there is nothing left to do, which includes a copy that covers no area or lies
// outside the clip. False means it could not be made.
bool PdfGdiTurnedCopy(PdfRenderDc* dest, const PdfMatrix& kept, int32_t x, int32_t y, int32_t w, int32_t h,
                      PdfRenderDc* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
  if (!dest || !source || w == 0 || h == 0 || !CombinesPixelwise(rop)) return false;
  // The rectangle's corner and sides on the device.
  const PdfAffine toDevice = PdfAffineThen(PdfAffineOf(kept), LogicalToDevice(dest));
  const auto at = [&](double px, double py) {
    return std::pair{toDevice.a * px + toDevice.c * py + toDevice.e, toDevice.b * px + toDevice.d * py + toDevice.f};
  };
  const auto [ox, oy] = at(x, y);
  // Widened before adding, since x + w could overflow an int32_t.
  const auto [ux1, uy1] = at(double(x) + w, y);
  const auto [vx1, vy1] = at(x, double(y) + h);
  const double ux = ux1 - ox, uy = uy1 - oy, vx = vx1 - ox, vy = vy1 - oy;
  // The signed area spanned by the two sides. It is the divisor in sourceOf, so values near zero
  // have to leave before that.
  const double det = ux * vy - uy * vx;
  if (!std::isfinite(det) || !std::isfinite(ox + oy)) return false;
  if (std::fabs(det) < 1e-9) return true;  // the copy covers no area
  // The upright copy: as many pixels as the turned sides are long.
  const auto side = [](double dx, double dy) {
    return std::clamp(std::ceil(std::hypot(dx, dy)), 1.0, double(limits::kMaxOffscreenSide));
  };
  // A side running 30 across and 40 down is 50 pixels long, so the upright copy is 50 wide.
  const int32_t iw = static_cast<int32_t>(side(ux, uy)), ih = static_cast<int32_t>(side(vx, vy));
  if (int64_t{iw} * ih > limits::kMaxPixelPlotPixels) return false;
  PdfRect clip;
  if (PdfGdiDeviceClipBox(dest, &clip) == 0) return false;
  const double xs[4] = {ox, ox + ux, ox + vx, ox + ux + vx}, ys[4] = {oy, oy + uy, oy + vy, oy + uy + vy};
  // The box around all four corners, rounded outwards and cut to the clip, limits which pixels are
  // visited.
  PdfRect box{static_cast<int32_t>(std::max<double>(clip.left, std::floor(*std::min_element(xs, xs + 4)))),
              static_cast<int32_t>(std::max<double>(clip.top, std::floor(*std::min_element(ys, ys + 4)))),
              static_cast<int32_t>(std::min<double>(clip.right, std::ceil(*std::max_element(xs, xs + 4)))),
              static_cast<int32_t>(std::min<double>(clip.bottom, std::ceil(*std::max_element(ys, ys + 4))))};
  if (box.left >= box.right || box.top >= box.bottom) return true;  // nothing of it shows
  if (int64_t{box.right - box.left} * (box.bottom - box.top) > limits::kMaxPixelPlotPixels) return false;

  PdfTileBitmap upright;
  if (!PdfOffscreenMake(&upright, dest, iw, ih)) return false;
  upright.dc->SetStretchBltMode(kPdfColorOnColor);
  // Copied plainly; rop is applied once, when the pixels are combined with the destination below.
  if (!upright.dc->StretchBlt(0, 0, iw, ih, source, sx, sy, sw, sh, kPdfSrcCopy)) return false;

  // Each device pixel the turned rectangle covers takes the upright pixel
  // its centre falls on, so that no pixel is skipped whatever the scale.
  PdfMatrix world;
  const bool hadWorld = dest->GetWorldTransform(&world);
  // With the identity here and the unit mapping below, logical coordinates are device pixels, as
  // box and sourceOf expect.
  dest->SetWorldTransform(PdfMatrix{});
  {
    PdfGdiUnitMappingScope unit(dest);
    const auto sourceOf = [&, x0 = ox, y0 = oy](int32_t px, int32_t py, int32_t* i, int32_t* j) {
      const double dx = px + 0.5 - x0, dy = py + 0.5 - y0;
      // Solves d = u * U + v * V for the pixel's centre. With sides U = (0,100) and V = (-50,0),
      // det is 5000, and an offset of (-12.5, 40.5) gives u = 0.405 and v = 0.25, which is pixel
      // 40,12 of a 100 by 50 copy.
      const double u = (dx * vy - dy * vx) / det, v = (ux * dy - uy * dx) / det;
      // The upper bounds are exclusive so that i stays below iw and j below ih.
      if (u < 0 || u >= 1 || v < 0 || v >= 1) return false;
      *i = static_cast<int32_t>(u * iw), *j = static_cast<int32_t>(v * ih);
      return true;
    };
    PdfGdiPlotArea(dest, upright.dc.get(), box, sourceOf, rop);
  }
  // Runs after the scope has put the mapping back, so the destination leaves with both restored.
  if (hadWorld) dest->SetWorldTransform(world);
  return true;
}

}  // namespace folvex

#include "folvex/render/render_gdi_draw.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "folvex/render/render_gdi.h"
#include "folvex/render/render_math.h"

namespace folvex {
namespace {

constexpr double kMin16 = -32768, kMax16 = 32767;

int32_t Truncate(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The old mode's kept transform of the context, when it has one.
std::optional<PdfMatrix> Kept(PdfRenderDc* dc) {
  PdfMatrix m;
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
  if (v > kMax16) return Truncate(kMax16 - (width + 0.5));
  if (v < kMin16) return Truncate(width + 1000.5 + kMin16);
  return Truncate(v);
}

// A shape given by two corners, through the kept transform when there is one. 0.
int ThroughCorners(PdfRenderDc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   bool (PdfRenderDc::*shape)(int32_t, int32_t, int32_t, int32_t)) {
  if (!dc) return 0;
  if (const auto m = Kept(dc)) {
    const PdfPoint a = Through(*m, left, top), b = Through(*m, right, bottom);
    (dc->*shape)(a.x, a.y, b.x, b.y);
    return 0;
  }
  (dc->*shape)(left, top, right, bottom);
  return 0;
}

}  // namespace

int PdfGdiTransformPoints(std::span<PdfPoint> points, const PdfMatrix* m) {
  if (points.data() == nullptr) return 5;
  if (!m) return 0;
  for (PdfPoint& p : points) {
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
    const int32_t width = std::max(dc->CurrentPenWidth(), 0);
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
  const PdfPoint a = Clamped(Through(*m, left, top)), b = Clamped(Through(*m, right, bottom));
  dc->MoveToEx(a.x, a.y, nullptr);
  dc->LineTo(b.x, a.y);
  dc->LineTo(b.x, b.y);
  dc->LineTo(a.x, b.y);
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
  const int32_t x0 = std::min(left, right), x1 = std::max(left, right);
  const int32_t y0 = std::min(top, bottom), y1 = std::max(top, bottom);
  const int32_t cx = static_cast<int32_t>((int64_t{x0} + x1) / 2), cy = static_cast<int32_t>((int64_t{y0} + y1) / 2);
  PdfPoint arcs[12] = {{x0, cy}, {x0, y0}, {cx, y0}, {cx, y0}, {x1, y0}, {x1, cy},
                       {x1, cy}, {x1, y1}, {cx, y1}, {cx, y1}, {x0, y1}, {x0, cy}};
  if (const auto m = Kept(dc)) PdfGdiTransformPoints(arcs, &*m);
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
  if (!dc || !dc->LPtoDP(points)) return 0;
  PdfMatrix m;
  if (PdfGdiOwnTransform(dc, &m)) PdfGdiTransformPoints(points, &m);
  return 1;
}

int PdfGdiBitBlt(PdfRenderDc* dest, int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source, int32_t sx,
                 int32_t sy, uint32_t rop) {
  if (!dest) return 0;
  if (const auto m = Kept(dest); m && (m->b != 0 || m->c != 0)) return 0;
  return dest->BitBlt(x, y, w, h, source, sx, sy, rop) ? 1 : 0;
}

int PdfGdiStretchBltScaled(PdfRenderDc* dest, int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source,
                           int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
  if (!dest) return 0;
  const auto m = Kept(dest);
  if (m && (m->b != 0 || m->c != 0)) return 0;
  const PdfPoint corner = m ? Through(*m, x, y) : PdfPoint{x, y};
  dest->SetStretchBltMode(kPdfColorOnColor);
  return dest->StretchBlt(corner.x, corner.y, w, h, source, sx, sy, sw, sh, rop) ? 1 : 0;
}

}  // namespace folvex

#include "folvex/render/render_pen.h"

#include <algorithm>
#include <cmath>

#include "folvex/render/render_gdi.h"
#include "folvex/render/render_limits.h"

namespace folvex {
namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// A device length as a pen or style takes it: finite, not negative, within
// what a drawing context can stroke.
uint32_t DeviceUnits(double v, uint32_t limit = limits::kMaxPenUnits) {
  if (!(v > 0)) return 0;
  return static_cast<uint32_t>(std::min(v, static_cast<double>(limit)));
}

// 10000 / x scale of m, the factor from path units to logical units of
// the 1/20-point transform; 0 when the matrix has no x scale.
int32_t PenWidthScale(const PdfMatrix& m) {
  float sx = 0, sy = 0, angle = 0;
  PdfMatrixDecompose(m, &sx, &sy, &angle);
  const double scale = 10000.0 / sx;
  if (!std::isfinite(scale) || std::fabs(scale) > INT32_MAX) return 0;
  return static_cast<int32_t>(scale);
}

}  // namespace

PdfMatrix PdfRenderPageXform(int32_t rotation, float pageWidth, float pageHeight, const PdfMatrix& m, bool twips) {
  const float k = twips ? 0.002f : 0.0001f;
  const float m11 = m.a * k, m12 = -m.b * k, m21 = m.c * k, m22 = -m.d * k;
  const float e = m.e, f = pageHeight - m.f;
  PdfMatrix x;
  switch (rotation) {
    case 0: x = {m11, m12, m21, m22, e, f}; break;
    case 90: x = {-m12, m11, -m22, m21, m.f, m.e}; break;
    case 180: x = {-m11, -m12, -m21, -m22, pageWidth - m.e, m.f}; break;
    case 270: x = {m12, -m11, m22, -m21, f, pageWidth - m.e}; break;
    default: {
      // Any other angle turns about the origin; no page offset is added.
      const double t = rotation * kDegreesToRadians;
      const PdfMatrix r{static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t)),
                        static_cast<float>(-std::sin(t)), static_cast<float>(std::cos(t)), 0, 0};
      PdfMatrixConcat(&x, PdfMatrix{m11, m12, m21, m22, e, f}, r);
      break;
    }
  }
  if (twips) {
    x.e *= 20;
    x.f *= 20;
  }
  return x;
}

int PdfRenderSetPageTransform(PdfRenderDc* dc, int32_t rotation, float pageWidth, float pageHeight,
                              const PdfMatrix& m) {
  PdfGdiSetWorldTransform(dc, PdfRenderPageXform(rotation, pageWidth, pageHeight, m, true));
  return PdfTransformMode() == 2 ? 20 : PenWidthScale(m);
}

int PdfRenderSetPageTransformPoints(PdfRenderDc* dc, int32_t rotation, float pageWidth, float pageHeight,
                                    const PdfMatrix& m, int32_t* scale) {
  PdfGdiSetWorldTransform(dc, PdfRenderPageXform(rotation, pageWidth, pageHeight, m, false));
  if (scale != nullptr) *scale = PdfTransformMode() == 2 ? 1 : PenWidthScale(m);
  return 0;
}

void PdfGdiSetFillMode(PdfRenderDc* dc, int mode, PdfRenderContext* ctx) {
  if (ctx->fillModeCache != 0 && ctx->fillModeCache == mode) return;
  ctx->fillModeCache = mode;
  dc->SetPolyFillMode(mode);
}

uint32_t PdfRenderPenStyle(int32_t lineCap, int32_t lineJoin) {
  const uint32_t cap = lineCap == 0 ? kPdfPsEndcapFlat : lineCap == 2 ? kPdfPsEndcapSquare : kPdfPsEndcapRound;
  const uint32_t join = lineJoin == 0 ? kPdfPsJoinMiter : lineJoin == 2 ? kPdfPsJoinBevel : kPdfPsJoinRound;
  return kPdfPsGeometric | cap | join;
}

float PdfRenderLengthScale(const PdfMatrix& m) {
  const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
  const double s = std::sqrt(std::fabs(det));
  return std::isfinite(s) ? static_cast<float>(s) : 0.0f;
}

std::vector<uint32_t> PdfRenderDashStyle(std::span<const int32_t> dash, double scale, uint32_t limit) {
  if (dash.size() < 2) return {};
  const auto lengths = dash.first(std::min(dash.size() - 1, limits::kMaxDashEntries));
  std::vector<uint32_t> units;
  units.reserve(lengths.size() + 2);
  uint64_t period = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    uint32_t v = DeviceUnits(lengths[i] * scale * 0.0001, limit);
    if (v == 0 && i % 2 == 0) v = 1;  // a dash never vanishes
    units.push_back(v);
    period += v;
  }
  if (period == 0) return {};
  // An odd list repeats with dashes and gaps swapped: taken twice it is even.
  if (units.size() % 2 != 0) {
    const size_t n = units.size();
    for (size_t i = 0; i < n; ++i) units.push_back(units[i]);
    period *= 2;
  }
  const uint64_t phase = DeviceUnits(static_cast<double>(dash.back()) * scale * 0.0001, limit) % period;
  if (phase == 0) return units;
  // Start inside the pattern: find the element the phase falls in.
  size_t at = 0;
  uint64_t into = phase;
  while (into >= units[at]) into -= units[at++];
  std::vector<uint32_t> out;
  out.reserve(units.size() + 2);
  if (at % 2 != 0) out.push_back(0);  // starting in a gap: an empty dash first
  out.push_back(static_cast<uint32_t>(units[at] - into));
  for (size_t i = at + 1; i < units.size(); ++i) out.push_back(units[i]);
  for (size_t i = 0; i < at; ++i) out.push_back(units[i]);
  if (into > 0) out.push_back(static_cast<uint32_t>(into));
  if (out.size() % 2 != 0) out.push_back(0);  // keep dash/gap pairs whole
  return out;
}

uint32_t PdfGdiCreateDashPen(PdfRenderDc* dc, uint32_t style, uint32_t width, uint32_t color,
                             std::span<const uint32_t> dash) {
  if ((style & kPdfPsTypeMask) != kPdfPsGeometric) return 0;
  if (dash.empty()) return dc->ExtCreatePen(style & ~kPdfPsStyleMask, width, color, {});
  return dc->ExtCreatePen((style & ~kPdfPsStyleMask) | kPdfPsUserStyle, width, color, dash);
}

namespace {

// Everything a cached pen is reused by: the whole dash pattern and the
// scale it was made at take part.
struct PenKey {
  uint32_t style = 0;
  float realWidth = 0;  // device pixels
  uint32_t width = 0;   // in the pen's units
  uint32_t color = 0;
  std::span<const int32_t> dash;
  double dashScale = 0;
  int32_t unitsPerPixel = 1;
};

bool CachedPenIs(const PdfRenderContext& ctx, const PenKey& k) {
  const PdfPenCache& cache = ctx.penCache;
  return ctx.pen != 0 && ctx.previousPen != 0 && cache.style == static_cast<int32_t>(k.style) &&
         cache.realWidth == k.realWidth && cache.width == static_cast<int32_t>(k.width) &&
         cache.brushColor == k.color && std::ranges::equal(cache.dash, k.dash) && cache.dashScale == k.dashScale &&
         cache.unitsPerPixel == k.unitsPerPixel;
}

// Makes the pen, selects it and caches it in place of the previous one.
void SelectNewPen(PdfRenderDc* dc, const PenKey& k, std::span<const uint32_t> styleUnits, PdfRenderContext* ctx) {
  const uint32_t pen = PdfGdiCreateDashPen(dc, k.style, k.width, k.color, styleUnits);
  if (pen == 0) return;
  PdfPenCache& cache = ctx->penCache;
  cache.style = static_cast<int32_t>(k.style);
  cache.realWidth = k.realWidth;
  cache.width = static_cast<int32_t>(k.width);
  cache.brushColor = k.color;
  cache.dash.assign(k.dash.begin(), k.dash.end());
  cache.dashCount = static_cast<int32_t>(k.dash.size());
  cache.dashScale = k.dashScale;
  cache.unitsPerPixel = k.unitsPerPixel;
  const uint32_t before = dc->SelectObject(pen);
  if (ctx->previousPen == 0) ctx->previousPen = before;
  if (ctx->pen != 0) dc->DeleteObject(ctx->pen);
  ctx->pen = pen;
}

// Every length of the pattern and its phase falls on a whole device unit.
bool WholeDeviceLengths(std::span<const int32_t> dash, double scale) {
  return std::ranges::all_of(dash, [scale](int32_t v) {
    const double units = v * scale * 0.0001;
    return std::fabs(units - std::round(units)) < 1e-6;
  });
}

}  // namespace

void PdfRenderSelectPen(PdfRenderDc* dc, uint32_t style, float width, uint32_t color, std::span<const int32_t> dash,
                        double dashScale, PdfRenderContext* ctx, bool fractions) {
  // Dash lengths between pixels would drift along a line if each were cut
  // to whole pixels, and a width between pixels rounded to a whole one
  // draws a line a pixel thinner or thicker than the same line in a form
  // (whose pen is in path units): such a pen is made in fractions of a
  // pixel. At most a pixel stays one pixel wide.
  const bool styled = PdfTransformMode() == 1 && !dash.empty();
  const bool between = PdfTransformMode() == 1 && width > 1 && width != std::round(width);
  const int32_t perPixel =
      fractions && (between || (styled && !WholeDeviceLengths(dash, dashScale))) ? kPdfDashUnitsPerPixel : 1;
  const auto scale = static_cast<uint32_t>(perPixel);
  const uint32_t units = width > 1 ? std::max(DeviceUnits(static_cast<double>(width) * scale + 0.5,
                                                          limits::kMaxPenUnits * scale), scale)
                                   : scale;
  const PenKey key{style, width, units, color, dash, dashScale, perPixel};
  if (CachedPenIs(*ctx, key)) return;
  const std::vector<uint32_t> styleUnits =
      styled ? PdfRenderDashStyle(dash, dashScale * perPixel, perPixel > 1 ? INT32_MAX : limits::kMaxPenUnits)
             : std::vector<uint32_t>{};
  SelectNewPen(dc, key, styleUnits, ctx);
}

int32_t PdfRenderPenUnits(double units) { return static_cast<int32_t>(DeviceUnits(units + 0.5, INT32_MAX)); }

void PdfRenderSelectPenA(PdfRenderDc* dc, uint32_t style, int32_t width, float deviceWidth, uint32_t color,
                         std::span<const int32_t> dash, PdfRenderContext* ctx) {
  const PenKey key{style, deviceWidth, static_cast<uint32_t>(std::max(width, 0)), color, dash, 0, 0};
  if (CachedPenIs(*ctx, key)) return;
  // Path units are scaled by the page transform: 10000 × 0.0001 keeps them.
  const std::vector<uint32_t> styleUnits =
      PdfTransformMode() == 1 ? PdfRenderDashStyle(dash, 10000.0, INT32_MAX) : std::vector<uint32_t>{};
  SelectNewPen(dc, key, styleUnits, ctx);
}

void PdfRenderSelectBrush(PdfRenderDc* dc, uint32_t color, PdfRenderContext* ctx) {
  if (ctx->brush != 0 && ctx->previousBrush != 0 && ctx->brushColor == color) return;
  const uint32_t brush = dc->CreateSolidBrush(color);
  if (brush == 0) return;
  const uint32_t before = dc->SelectObject(brush);
  if (ctx->previousBrush == 0) ctx->previousBrush = before;
  if (ctx->brush != 0) dc->DeleteObject(ctx->brush);
  ctx->brush = brush;
  ctx->brushColor = color;
}

}  // namespace folvex

/*
 * Draws a path as device-pixel polygons, either into a path the caller has open or directly as a
 * fill. The type bytes are cut into signed point counts, and those counts are then walked in step
 * with the converted points, so both must come from the same first n entries. The direct fill
 * first measures the closed subpaths, because a thin path has to be recorded in a path bracket and
 * painted at the end, while others are painted as they are drawn.
 */
#include "folvex/render/render_polygon_fill.h"

#include <algorithm>
#include <cmath>

#include "folvex/render/render_device_path.h"
#include "folvex/render/render_gdi.h"

namespace folvex {
namespace {

// The context's path in device pixels, drawn under the identity mapping.
std::vector<PdfPoint> DevicePoints(const PdfGdiUnitMappingScope& unit, std::span<const uint8_t> types,
                                   const PdfRenderContext& ctx) {
  const size_t n = std::min(types.size(), ctx.devicePoints.size());
  // The conversion uses the mapping held by the scope, so the scope has to be set up before the
  // points are converted.
  return PdfPathPointsToDevice(std::span(ctx.devicePoints).first(n), ctx, unit.old());
}

// The polygons in batches of kPolygonBatch; the last PolyPolygon's result
// (true when there is none).
bool DrawPolygons(PdfRenderDc* dc, std::span<const PdfPoint> device, std::span<const int32_t> counts) {
  bool result = true;
  std::vector<PdfPoint> points;
  std::vector<int32_t> batch;
  size_t at = 0;
  const auto flush = [&] {
    if (batch.empty()) return;
    result = dc->PolyPolygon(points, batch);
    points.clear();
    batch.clear();
  };
  for (int32_t count : counts) {
    // A negative count draws nothing but still moves past its points: counts 4, -1, 3 draw points
    // 0 to 3 and 5 to 7.
    const size_t n = static_cast<size_t>(std::abs(count));
    if (count > 0) {
      points.insert(points.end(), device.begin() + static_cast<ptrdiff_t>(at),
                    device.begin() + static_cast<ptrdiff_t>(at + n));
      batch.push_back(count);
      if (batch.size() == kPolygonBatch) flush();
    }
    at += n;
  }
  flush();
  return result;
}

// A rectangle's device corners show no width or no height (the page's
// rotation decides which corners face each other).
bool Degenerate(std::span<const PdfPoint> r, int32_t rotation) {
  // At 0 and 180 degrees corners 0 and 1 span the width; after a quarter turn corners 0 and 3 do,
  // so the compared pairs swap.
  if (rotation % 180 != 0) return r[0].x == r[3].x || r[0].y == r[1].y;
  return r[0].x == r[1].x || r[0].y == r[3].y;
}

}  // namespace

std::vector<int32_t> PdfRenderPolygonCounts(std::span<const uint8_t> types) {
  std::vector<int32_t> counts;
  int32_t open = 0;
  const auto end = [&] {
    // A lone point is recorded as -1 so that later polygons keep their place in the point list.
    if (open > 0) counts.push_back(open >= 2 ? open : -open);
    open = 0;
  };
  for (uint8_t t : types) {
    if (t == kPdfPtMoveTo) end();
    ++open;
    if ((t & kPdfPtClose) != 0) end();
  }
  end();
  return counts;
}

int PdfRenderPolygonPath(PdfRenderDc* dc, std::span<const uint8_t> types, PdfRenderContext* ctx) {
  // Nothing to draw counts as success here, whereas PdfRenderSmoothFill returns 0 for the same
  // input.
  if (!dc || !ctx) return 1;
  const size_t n = std::min(types.size(), ctx->devicePoints.size());
  if (ctx->pathKind == kPdfPathRects && n % 4 == 0) return n == 0 ? 1 : PdfPathDrawRectPolygons(dc, n, ctx);
  // This and the rectangle case return before the unit mapping is set up, so their helpers run
  // under the caller's mapping.
  if (ctx->pathKind == kPdfPathGeneral) return PdfPathDrawSegments(dc, types.first(n), ctx);
  PdfGdiUnitMappingScope unit(dc);
  const std::vector<PdfPoint> device = DevicePoints(unit, types.first(n), *ctx);
  return DrawPolygons(dc, device, PdfRenderPolygonCounts(types.first(n))) ? 1 : 0;
}

int PdfRenderSmoothFill(PdfRenderDc* dc, std::span<const uint8_t> types, PdfRenderContext* ctx, float lineWidth) {
  if (!dc || !ctx) return 0;
  const size_t n = std::min(types.size(), ctx->devicePoints.size());
  types = types.first(n);
  PdfGdiUnitMappingScope unit(dc);
  const std::vector<PdfPoint> device = DevicePoints(unit, types, *ctx);
  // The tallest closed subpath decides whether the path is thin. (Its
  // closing point counts: it is the subpath's last vertex, marked closed.)
  int32_t tallest = -1;
  int32_t low = 65535, high = -65535;
  for (size_t i = 0; i < n; ++i) {
    // Starting over at a move-to discards the extent of a subpath that was never closed; only
    // closed ones reach tallest.
    if (types[i] == kPdfPtMoveTo) low = 65535, high = -65535;
    low = std::min(low, device[i].y), high = std::max(high, device[i].y);
    if ((types[i] & kPdfPtClose) != 0) {
      tallest = std::max(tallest, high - low);
      low = 65535, high = -65535;
    }
  }
  // With no closed subpath the height becomes 1, which makes the path thin.
  if (tallest < 0) tallest = 1;
  // One tall subpath is enough to make the whole path not thin: heights 2 and 5 give 5, while 2
  // alone is below the limit of 3.
  const bool thin = tallest < kSmoothThinHeight;
  if (thin) dc->BeginPath();
  bool result = true;
  if (ctx->pathKind == kPdfPathRects && n % 4 == 0) {
    const int32_t rotation = static_cast<int32_t>(ctx->rotation);
    bool degenerate = false;
    for (size_t i = 0; i + 4 <= n; i += 4) {
      const std::span<const PdfPoint> r = std::span(device).subspan(i, 4);
      // The flag stays set, so every rectangle after the first degenerate one is also drawn with
      // the pen already selected.
      degenerate = degenerate || Degenerate(r, rotation);
      if (degenerate || thin) {
        result = dc->Polygon(r);
      } else {
        PdfSelectedObject none(dc, dc->CreatePen(kPdfPsNull, 1, 0));
        result = dc->Polygon(r);
      }
    }
  } else if (thin) {
    result = DrawPolygons(dc, device, PdfRenderPolygonCounts(types));
  } else {
    // The clamp comes before the conversion to int, so a negative width becomes 0 and a huge one
    // 65535.
    PdfSelectedObject none(dc, dc->CreatePen(kPdfPsNull, static_cast<int>(std::clamp(lineWidth, 0.0f, 65535.0f)), 0));
    result = DrawPolygons(dc, device, PdfRenderPolygonCounts(types));
  }
  // Until here the calls of a thin path were only recorded; the path has to be ended before it can
  // be painted, and the painting call's result replaces theirs.
  if (thin) {
    dc->EndPath();
    result = ctx->rectangleFlag() != 0 ? dc->StrokeAndFillPath() : dc->FillPath();
  }
  return result ? 1 : 0;
}

}  // namespace folvex

#include "folvex/render/render_path_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ranges>

#include "folvex/render/render_device_path.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_paint.h"
#include "folvex/render/render_pen.h"
#include "folvex/render/render_polygon_fill.h"
#include "folvex/render/render_stitch.h"
#include "folvex/resources/res_records.h"
#include "folvex/cos/image/color_convert.h"

namespace folvex {
namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr double kShortShare = 0.2;  // above it, short segments decide the fill
constexpr int32_t kDotZoom = 200;    // percent; above it nothing is drawn as dots

double Share(int32_t part, int32_t whole) { return whole > 0 ? static_cast<double>(part) / whole : 0.0; }

// The fill of the path's dash pattern as the device path takes it.
std::vector<uint32_t> DashForPath(const std::vector<int32_t>& dash) {
  std::vector<uint32_t> out;
  out.reserve(dash.size());
  for (int32_t v : dash) out.push_back(static_cast<uint32_t>(std::max(v, 0)));
  return out;
}

// What an outline is built for: the old mode builds fill outlines as
// polygons and dashes strokes in code. kPen: what the selected pen strokes
// (or widens) as the painting's own line; the current mode builds it in
// fractions of a pixel, so that a line is drawn on the pixels under it
// rather than on those of its position rounded to a pixel corner.
enum class Outline { kStroke, kFill, kPen };

// A pen's line is mapped in 1/256 pixel, as finely as the drawing context
// rasterises; the device coordinates it can reach (±4e6) stay in 32 bits.
constexpr int32_t kPenPathSubpixels = 256;

// The context maps points in fractions of a pixel for a scope.
class SubpixelScope {
 public:
  SubpixelScope(PdfRenderContext* ctx, bool on) : ctx_(ctx), old_(ctx->pathSubpixels) {
    if (on) ctx_->pathSubpixels = kPenPathSubpixels;
  }
  ~SubpixelScope() { ctx_->pathSubpixels = old_; }
  SubpixelScope(const SubpixelScope&) = delete;
  SubpixelScope& operator=(const SubpixelScope&) = delete;

 private:
  PdfRenderContext* ctx_;
  int32_t old_;
};

// Where the printer path's pens are read: the page transform (path units to
// points) and the drawing's mapping with its window extents in points
// instead of 1/20 point. Paths are built in device pixels; only the strokes
// take this space, so that pen widths and dash lengths keep the precision of
// path units however the device scales them. Inactive: pens in device
// pixels.
struct PenSpace {
  bool active = false;
  bool world = false;  // the page transform too (the current mode)
  PdfMatrix xform;
  PdfMapping mapping;
};

// The space the selected pen is read in for one call that reads it:
// the pen space, or for a screen pen made in fractions of a pixel their
// scale; device pixels (origins 0, extents 1, identity transform) again
// afterwards.
class InPenSpace {
 public:
  InPenSpace(PdfRenderDc* dc, const PenSpace& space, const PdfRenderContext& ctx)
      : dc_(dc), mapping_(space.active), world_(space.active ? space.world : ctx.penCache.unitsPerPixel > 1) {
    if (mapping_) PdfGdiSetMapping(dc_, space.mapping, nullptr);
    if (!world_) return;
    if (space.active) {
      PdfGdiSetWorldTransform(dc_, space.xform);
    } else {
      const float fraction = 1.0f / static_cast<float>(ctx.penCache.unitsPerPixel);
      PdfGdiSetWorldTransform(dc_, PdfMatrix{fraction, 0, 0, fraction, 0, 0});
    }
  }
  ~InPenSpace() {
    if (world_) PdfGdiSetWorldTransform(dc_, PdfMatrix{});
    if (mapping_) PdfGdiSetMapping(dc_, PdfMapping{}, nullptr);
  }
  InPenSpace(const InPenSpace&) = delete;
  InPenSpace& operator=(const InPenSpace&) = delete;

 private:
  PdfRenderDc* dc_;
  bool mapping_, world_;
};

// Strokes, strokes and fills, or widens the built path with the selected
// pen read in its space.
bool StrokePath(PdfRenderDc* dc, const PenSpace& pens, const PdfRenderContext& ctx) {
  InPenSpace in(dc, pens, ctx);
  return dc->StrokePath();
}
bool StrokeAndFillPath(PdfRenderDc* dc, const PenSpace& pens, const PdfRenderContext& ctx) {
  InPenSpace in(dc, pens, ctx);
  return dc->StrokeAndFillPath();
}
bool WidenPath(PdfRenderDc* dc, const PenSpace& pens, const PdfRenderContext& ctx) {
  InPenSpace in(dc, pens, ctx);
  return dc->WidenPath();
}

// The printer path's pen space for the drawing's mapping; inactive where
// that mapping has no extents in 1/20 point to divide.
PenSpace PrinterPenSpace(const PdfMapping& drawing, const PdfRenderContext& ctx) {
  PenSpace space;
  if (drawing.mode == kPdfMmText) return space;
  space.mapping = drawing;
  if (PdfTransformMode() == 1) {
    space.mapping.windowExt = PdfSize{drawing.windowExt.cx / 20, drawing.windowExt.cy / 20};
    if (space.mapping.windowExt.cx == 0 || space.mapping.windowExt.cy == 0) return space;
    space.world = true;
    space.xform = PdfRenderPageXform(static_cast<int32_t>(ctx.rotation), ctx.pageWidth, ctx.pageHeight,
                                     ctx.baseMatrix, false);
  }
  space.active = true;
  return space;
}

// Draws points [begin, end) of the path inside a BeginPath/EndPath pair
// (the device path maps the record's points, so those are swapped in).
bool BuildPath(PdfRenderDc* dc, const PdfPathBuffer& path, size_t begin, size_t end, std::span<const uint32_t> dash,
               PdfRenderContext* ctx, Outline outline = Outline::kStroke) {
  end = std::min({end, path.count(), ctx->devicePoints.size()});
  if (begin >= end) return false;
  const auto draw = [&](std::span<const PdfPoint> points, std::span<const uint8_t> types) {
    const bool dashed = !dash.empty() && !(dash.size() == 1 && dash[0] == 0);
    if (PdfTransformMode() == 2 && outline == Outline::kFill) {
      PdfRenderPolygonPath(dc, types, ctx);
    } else if (PdfTransformMode() == 2 && dashed) {
      PdfRenderDashPath(dc, types, dash, ctx);
    } else {
      PdfPathDraw(dc, points, types, dash, ctx);
    }
  };
  const SubpixelScope fine(ctx, outline == Outline::kPen && PdfTransformMode() == 1);
  dc->BeginPath();
  if (begin == 0 && end == ctx->devicePoints.size()) {
    draw(std::span(path.points).first(end), std::span(path.types).first(end));
  } else {
    std::vector<PdfPoint> all = std::move(ctx->devicePoints);
    ctx->devicePoints.assign(all.begin() + static_cast<ptrdiff_t>(begin), all.begin() + static_cast<ptrdiff_t>(end));
    draw(std::span(path.points).subspan(begin, end - begin), std::span(path.types).subspan(begin, end - begin));
    ctx->devicePoints = std::move(all);
  }
  return dc->EndPath();
}

// The old mode's smoothing fill is asked for (DrawEx2's control bit 0) and
// can be used: a path without curves and a clip of one rectangle.
bool Smoothing(PdfRenderDc* dc, const PdfRenderContext& ctx) {
  PdfRect box;
  return PdfTransformMode() == 2 && ctx.bit0 != 0 && ctx.pathKind != kPdfPathGeneral &&
         dc->GetClipBox(&box) == kPdfSimpleRegion;
}

// The device pixels of the path's points, as the painting maps them.
std::vector<PdfPoint> DeviceOf(const PdfPathBuffer& path, const PdfRenderContext* ctx) {
  const size_t n = std::min(path.count(), ctx->devicePoints.size());
  std::vector<PdfPoint> device(n);
  PdfPathToDevice(std::span(ctx->devicePoints).first(n), device, ctx, ctx->callerMapping.windowOrg,
                  ctx->callerMapping.viewportOrg);
  return device;
}

// Points that lie on one device row or column.
bool OnOneLine(std::span<const PdfPoint> device) {
  if (device.empty()) return false;
  const auto [minX, maxX] = std::ranges::minmax(device, {}, &PdfPoint::x);
  const auto [minY, maxY] = std::ranges::minmax(device, {}, &PdfPoint::y);
  return minX.x == maxX.x || minY.y == maxY.y;
}

// Marks the record when a closed subpath of a lines-only path (or of one
// rectangle given with a stray move) lies on one device row or column: a
// fill alone would paint nothing there, so it is stroked as well.
void MarkThinShape(const PdfPathBuffer& path, PdfRenderContext* ctx) {
  const size_t n = std::min(path.count(), ctx->devicePoints.size());
  const std::span<const PdfPoint> points = std::span(ctx->devicePoints).first(n);
  const std::span<const uint8_t> types = std::span(path.types).first(n);
  const bool rectangleAndMove =
      n == 5 && ((PdfPathIsAxisRect(points, types, 0) != 0 && types[4] == kPdfPtMoveTo) ||
                 (types[0] == kPdfPtMoveTo && PdfPathIsAxisRect(points, types, 1) != 0));
  if (ctx->pathKind != kPdfPathLines && !rectangleAndMove) return;
  const std::vector<PdfPoint> device = DeviceOf(path, ctx);
  size_t from = 0;
  for (size_t i = 0; i < n; ++i) {
    if (types[i] != (kPdfPtLineTo | kPdfPtClose)) continue;
    if (OnOneLine(std::span(device).subspan(from, i + 1 - from))) ctx->rectangleFlag() = 1;
    from = i + 1;
  }
}

// Adds the one-pixel outline of the points to the clip.
void WidenInto(PdfRenderDc* dc, const PdfPathBuffer& path, size_t begin, size_t end, PdfRenderContext* ctx) {
  if (!BuildPath(dc, path, begin, end, {}, ctx)) return;
  dc->WidenPath();
  dc->SelectClipPath(kPdfRgnOr);
  ctx->rectangleFlag() = 0;
}

void ClipPiece(PdfRenderDc* dc, const PdfPathBuffer& path, size_t begin, size_t end, int mode, bool widen,
               PdfRenderContext* ctx) {
  if (BuildPath(dc, path, begin, end, {}, ctx)) dc->SelectClipPath(mode);
  if (widen) WidenInto(dc, path, begin, end, ctx);
}

// Sets the closing points of tiny closed subpaths as single pixels; true
// when these dots are all that is drawn.
bool PaintDots(PdfRenderDc* dc, const PdfPathBuffer& path, uint32_t color, PdfRenderContext* ctx) {
  const std::vector<PdfPoint> device = DeviceOf(path, ctx);
  const size_t n = device.size();
  size_t start = 0, quadStart = 0;
  size_t dots = 0, quads = 0;
  for (size_t k = 1; k < n; ++k) {
    if (path.points[k] != path.points[start] || (path.types[k] & kPdfPtClose) == 0) continue;
    dc->SetPixel(device[k].x, device[k].y, color);
    ++dots;
    if (k == quadStart + 4) {
      ++quads;
      quadStart = k + 1;
    }
    start = k + 1 < n ? k + 1 : k;
  }
  return dots > 0 && Share(static_cast<int32_t>(quads), static_cast<int32_t>(dots)) >= kShortShare;
}

// The calls of one fill (kinds 3 and 4) of a built path.
void Fill(PdfRenderDc* dc, const PdfGState& state, const PdfPathBuffer& path, uint32_t color, bool nested,
          const PenSpace& pens, PdfRenderContext* ctx) {
  if (path.count() <= 2) {
    WidenPath(dc, pens, *ctx);
    dc->FillPath();
    return;
  }
  const bool thin = ctx->rectangleFlag() != 0;
  PdfFillWay way;
  if (ctx->printer != 0) {
    way = PdfRenderPrinterFillDecision(thin);
  } else if (nested) {
    way = PdfRenderNestedFillDecision(state.pathStats, path.count(), ctx->zoom);
  } else {
    way = PdfRenderFillDecision(state.pathStats, thin, ctx->zoom);
  }
  switch (way) {
    case PdfFillWay::kFill: dc->FillPath(); break;
    case PdfFillWay::kStrokeAndFill: StrokeAndFillPath(dc, pens, *ctx); break;
    case PdfFillWay::kDots:
      if (!PaintDots(dc, path, color, ctx)) StrokeAndFillPath(dc, pens, *ctx);
      break;
  }
  ctx->rectangleFlag() = 0;
}

}  // namespace

PdfFillWay PdfRenderFillDecision(const PdfPathStats& s, bool thinShape, int32_t zoom) {
  if (thinShape) return PdfFillWay::kStrokeAndFill;
  const double lines = Share(s.shortLines, s.lines), curves = Share(s.shortCurves, s.curves);
  if (lines <= kShortShare && curves <= kShortShare) return PdfFillWay::kFill;
  const double all = Share(s.shortLines + s.shortCurves, s.lines + s.curves);
  if (all != 1.0 || zoom > kDotZoom) return PdfFillWay::kStrokeAndFill;
  return PdfFillWay::kDots;
}

PdfFillWay PdfRenderNestedFillDecision(const PdfPathStats& s, size_t points, int32_t zoom) {
  // The thin-rectangle byte of the flag word counts only for rectangles
  // alone: a point count that is no multiple of 4, or a curve (or, on the
  // printer path, any line) in the path, clears it.
  const bool rectanglesOnly = points % 4 == 0 && (s.flags & kPdfPathStatsCurves) == 0;
  if (rectanglesOnly && (s.flags & kPdfPathStatsThinRect) != 0) return PdfFillWay::kStrokeAndFill;
  return PdfRenderFillDecision(s, false, zoom);
}

PdfFillWay PdfRenderPrinterFillDecision(bool thinShape) {
  return thinShape ? PdfFillWay::kStrokeAndFill : PdfFillWay::kFill;
}

void PdfRenderDropSubPixelDashes(std::vector<int32_t>* dash, double pixelFixed) {
  if (dash->size() < 3 || !(pixelFixed > 0)) return;
  const size_t lengths = dash->size() - 1;
  const auto pixel = static_cast<int64_t>(std::min(std::ceil(pixelFixed), double(INT32_MAX)));
  std::vector<int32_t> kept;
  size_t i = 0;
  for (; i + 1 < lengths; i += 2) {
    const int64_t on = (*dash)[i], off = (*dash)[i + 1];
    if (on + off <= pixel) continue;
    kept.push_back(static_cast<int32_t>(std::max(on, pixel)));
    kept.push_back((*dash)[i + 1]);
  }
  if (kept.empty()) {
    dash->clear();
    return;
  }
  for (; i < lengths; ++i) kept.push_back((*dash)[i]);  // an unpaired last length stays
  kept.push_back(dash->back());
  *dash = std::move(kept);
}

std::vector<size_t> PdfRenderClipChunkEnds(std::span<const uint8_t> types) {
  std::vector<size_t> ends;
  const auto closes = [&](size_t i) { return (types[i] & kPdfPtClose) != 0; };
  size_t begin = 0;
  while (begin < types.size()) {
    const size_t left = types.size() - begin;
    size_t end = types.size();
    if (left >= kClipChunkPoints) {
      if (closes(begin + kClipChunkPoints - 1)) {
        end = begin + kClipChunkPoints;
      } else {
        end = 0;
        for (size_t i = begin + kClipChunkPoints - 2; i > begin && end == 0; --i) {
          if (closes(i)) end = i + 1;
        }
        if (end == 0) {
          end = types.size();
          for (size_t i = begin + kClipChunkPoints; i < types.size(); ++i) {
            if (closes(i)) {
              end = i + 1;
              break;
            }
          }
        }
      }
    }
    ends.push_back(end);
    begin = end;
  }
  return ends;
}

void PdfRenderClipPath(PdfRenderDc* dc, PdfGState* state, PdfRenderContext* ctx, const PdfPathBuffer& path,
                       int fillMode, bool printerPath) {
  const uint32_t pen = dc->CreatePen(static_cast<int>(kPdfPsSolid), 1, kWhite);
  const uint32_t before = pen != 0 ? dc->SelectObject(pen) : 0;
  PdfGdiSetFillMode(dc, fillMode, ctx);
  PdfRect box;
  const bool haveBox = dc->GetClipBox(&box) != 0;
  // A pattern colour's clip keeps to the path itself.
  const bool widen = state->stroke.op != 'P' && state->fill.op != 'p';
  const size_t n = std::min(path.count(), ctx->devicePoints.size());
  // Raster printers and nested drawings outline only the first clip of a
  // graphics state, and a raster printer only a clip thinner than a pixel
  // (a wider one loses nothing the outline would give back).
  const bool widenPath =
      widen && (!printerPath || (state->clipOpCount <= 1 && (ctx->printer == 0 || OnOneLine(DeviceOf(path, ctx)))));

  if (ctx->pathKind == kPdfPathRects && n % 4 == 0) {
    const auto rectangles = [&](size_t begin, size_t end, int mode) {
      dc->BeginPath();
      for (size_t i = begin; i + 4 <= end; i += 4) PdfPathDrawRectPolygon(dc, i, 4, ctx);
      if (dc->EndPath()) dc->SelectClipPath(mode);
    };
    if (n <= kClipRectPoints) {
      rectangles(0, n, kPdfRgnAnd);
      if (n == 4 && state->clipOpCount <= 1 && widen) {
        dc->BeginPath();
        PdfPathDrawRectPolygon(dc, 0, 4, ctx);
        if (dc->EndPath()) {
          dc->WidenPath();
          dc->SelectClipPath(kPdfRgnOr);
        }
        ctx->rectangleFlag() = 0;
      }
    } else {
      rectangles(0, kClipRectPoints, kPdfRgnAnd);
      const int more = state->pendingClip == kPdfClipEvenOdd ? kPdfRgnXor : kPdfRgnOr;
      for (size_t begin = kClipRectPoints; begin < n; begin += kClipRectPoints) {
        rectangles(begin, std::min(n, begin + kClipRectPoints), more);
      }
    }
  } else if (n <= kClipRectPoints) {
    ClipPiece(dc, path, 0, n, kPdfRgnAnd, widenPath, ctx);
  } else {
    const int more = fillMode == kPdfWinding ? kPdfRgnOr : kPdfRgnXor;
    size_t begin = 0;
    for (size_t end : PdfRenderClipChunkEnds(std::span(path.types).first(n))) {
      ClipPiece(dc, path, begin, end, begin == 0 ? kPdfRgnAnd : more, widenPath, ctx);
      begin = end;
    }
  }

  // Outlines and later chunks may reach past the clip the path started in.
  if (haveBox) {
    dc->BeginPath();
    dc->MoveToEx(box.left, box.top, nullptr);
    dc->LineTo(box.right, box.top);
    dc->LineTo(box.right, box.bottom);
    dc->LineTo(box.left, box.bottom);
    dc->CloseFigure();
    if (dc->EndPath()) dc->SelectClipPath(kPdfRgnAnd);
  }
  state->pendingClip = kPdfClipNone;
  if (pen != 0) {
    dc->SelectObject(before);
    dc->DeleteObject(pen);
  }
}

namespace {

bool Fills(int kind) { return kind >= kPdfPaintFill; }
bool Strokes(int kind) { return kind != kPdfPaintFill && kind != kPdfPaintFillEvenOdd; }
bool EvenOdd(int kind) {
  return kind == kPdfPaintFillEvenOdd || kind == kPdfPaintFillStrokeEvenOdd || kind == kPdfPaintCloseFillStrokeEvenOdd;
}

// Selects the pen and brush a painting of kind uses: a fill alone strokes
// with a one-unit pen of the fill colour and no dashes.
void SelectPenAndBrush(PdfRenderDc* dc, const PdfGState& state, int kind, const PenSpace& pens,
                       PdfRenderContext* ctx) {
  const uint32_t fillColor = PdfColorToColorref(state.fill), strokeColor = PdfColorToColorref(state.stroke);
  const bool fillOnly = !Strokes(kind);
  const std::span<const int32_t> dash = fillOnly ? std::span<const int32_t>{} : std::span(state.dash);
  dc->SetMiterLimit(state.miterLimit);
  const uint32_t style = PdfRenderPenStyle(state.lineCap, state.lineJoin);
  const uint32_t color = fillOnly ? fillColor : strokeColor;
  const float lineWidth = fillOnly ? 0.0f : state.lineWidth;
  const float scale = PdfRenderLengthScale(ctx->baseMatrix);
  const float deviceWidth = ctx->unitsPerPointX * lineWidth * scale;
  if (pens.active) {
    // Path units under the page transform carry the matrix's rotation and
    // scale; the old mode's 1/20 point only its size.
    const double units = pens.world ? 10000.0 * lineWidth : 20.0 * lineWidth * scale;
    PdfRenderSelectPenA(dc, style, PdfRenderPenUnits(units), deviceWidth, color, dash, ctx);
  } else {
    PdfRenderSelectPen(dc, style, deviceWidth, color, dash, static_cast<double>(ctx->unitsPerPointX) * scale, ctx,
                       true);
  }
  PdfRenderSelectBrush(dc, Fills(kind) ? fillColor : strokeColor, ctx);
}

// Fills and strokes the path in solid colours.
void PaintSolid(PdfGState* state, const PdfPathBuffer& path, int kind, bool nested, const PenSpace& pens,
                PdfRenderContext* ctx) {
  PdfRenderDc* dc = ctx->dc;
  SelectPenAndBrush(dc, *state, kind, pens, ctx);
  const std::vector<uint32_t> strokeDash = DashForPath(state->dash);
  const size_t n = path.count();
  const bool fills = Fills(kind);
  if (fills) PdfGdiSetFillMode(dc, EvenOdd(kind) ? kPdfAlternate : kPdfWinding, ctx);
  if (!fills) {
    if (BuildPath(dc, path, 0, n, strokeDash, ctx, Outline::kPen)) StrokePath(dc, pens, *ctx);
  } else if (!Strokes(kind)) {
    if (PdfTransformMode() == 1) MarkThinShape(path, ctx);
    if (Smoothing(dc, *ctx)) {
      PdfRenderSmoothFill(dc, std::span(path.types).first(n), ctx, state->lineWidth);
      ctx->rectangleFlag() = 0;
    } else if (BuildPath(dc, path, 0, n, {}, ctx, Outline::kFill)) {
      Fill(dc, *state, path, PdfColorToColorref(state->fill), nested, pens, ctx);
    }
  } else if (PdfTransformMode() == 2 &&
             (kind == kPdfPaintCloseFillStroke || kind == kPdfPaintCloseFillStrokeEvenOdd) && state->dash.empty()) {
    if (BuildPath(dc, path, 0, n, {}, ctx)) StrokeAndFillPath(dc, pens, *ctx);
  } else {
    if (BuildPath(dc, path, 0, n, {}, ctx, Outline::kFill)) dc->FillPath();
    if (BuildPath(dc, path, 0, n, strokeDash, ctx, Outline::kPen)) StrokePath(dc, pens, *ctx);
  }
}

// One part (the fill, or the stroke) in a pattern colour: the clip is cut
// to the path (a stroke: to its widened outline) for the tile to cover it.
// Without a tile nothing is painted. Pen, brush and fill mode are chosen
// before SaveDC so that the record's caches still hold after RestoreDC.
void PaintPatternPart(PdfGState* state, const PdfPathBuffer& path, int kind, bool stroke,
                      const PdfPatternTile* tile, const PdfMapping& drawing, const PenSpace& pens,
                      PdfRenderContext* ctx) {
  const PdfPattern* shadingPattern =
      state->pattern.pattern != nullptr && state->pattern.pattern->type == 2 ? state->pattern.pattern : nullptr;
  if (tile == nullptr && shadingPattern == nullptr) return;
  PdfRenderDc* dc = ctx->dc;
  const int fillMode = !stroke && EvenOdd(kind) ? kPdfAlternate : kPdfWinding;
  SelectPenAndBrush(dc, *state, stroke ? kPdfPaintStroke : kind, pens, ctx);
  // An uncoloured tile paints its underlying colour, kept as RGB.
  const PdfGStateColor& color = stroke ? state->stroke : state->fill;
  if (tile != nullptr && tile->uncoloured) PdfRenderSelectBrush(dc, PdfColorOpToColorref('r', color.comps.data()), ctx);
  PdfGdiSetFillMode(dc, fillMode, ctx);
  if (dc->SaveDC() == 0) return;
  if (stroke) {
    if (BuildPath(dc, path, 0, path.count(), DashForPath(state->dash), ctx, Outline::kPen) &&
        WidenPath(dc, pens, *ctx)) {
      dc->SelectClipPath(kPdfRgnAnd);
    }
  } else {
    // The path's clip, not a pending W: that one is applied after painting.
    const int32_t pending = state->pendingClip;
    PdfRenderClipPath(dc, state, ctx, path, fillMode);
    state->pendingClip = pending;
  }
  if (tile != nullptr) {
    PdfPatternCover(dc, *tile, *ctx);
  } else {
    PdfPatternShade(dc, *shadingPattern, drawing, ctx);
  }
  dc->RestoreDC(-1);
}

}  // namespace

void PdfRenderPaintPath(PdfGState* state, PdfPathBuffer* path, int kind, PdfRenderContext* ctx,
                        const PdfPatternTile* tile, bool nested) {
  PdfRenderDc* dc = ctx->dc;
  if (nested && ctx->printer == 0 && PdfTransformMode() == 1 && kind != kPdfPaintNone) {
    PdfRenderDropSubPixelDashes(&state->dash, double(ctx->devicePixel) * 10000);
  }
  if (ctx->pathTransformSet == 0) {
    PdfGdiSetWorldTransform(dc, PdfMatrix{});
    ctx->pathTransformSet = 1;
  }
  // Points, pens and dashes are in device pixels, so they are painted in
  // them too: nested content and printers draw under the caller's mapping.
  // Shading patterns are drawn in 1/20-point units: under the caller's
  // mapping, which the display variant has set aside.
  const PdfMapping drawing = PdfGdiDrawingMapping(dc, ctx->callerMapping);
  PdfGdiUnitMappingScope unit(dc);
  // Raster printers and nested drawings read their pens in path units.
  const PenSpace pens = nested || ctx->printer != 0 ? PrinterPenSpace(drawing, *ctx) : PenSpace{};
  const auto cleanUp = [&] {
    state->pathStats = PdfPathStats{};
    path->Clear();
    ctx->devicePoints.clear();
    ctx->pathKind = kPdfPathEmpty;
    ctx->rectangleFlag() = 0;
  };
  const auto clipPending = [&] {
    if (state->pendingClip != kPdfClipNone) {
      PdfRenderClipPath(dc, state, ctx, *path, state->pendingClip == kPdfClipEvenOdd ? kPdfAlternate : kPdfWinding,
                        nested || ctx->printer != 0);
    }
  };
  if (kind < kPdfPaintNone || kind > kPdfPaintCloseFillStrokeEvenOdd || path->count() == 0) {
    cleanUp();
    return;
  }
  const bool patternFill = Fills(kind) && state->fill.op == 'p';
  const bool patternStroke = Strokes(kind) && state->stroke.op == 'P';
  if (kind == kPdfPaintNone) {
    // n: the clip alone.
  } else if (!patternFill && !patternStroke) {
    if (kind == kPdfPaintFill) PdfRenderStitchToImage(*state, path, ctx);
    PaintSolid(state, *path, kind, nested, pens, ctx);
  } else {
    // Fill part, then stroke part, each in its own colour.
    if (Fills(kind)) {
      if (patternFill) PaintPatternPart(state, *path, kind, false, tile, drawing, pens, ctx);
      else PaintSolid(state, *path, EvenOdd(kind) ? kPdfPaintFillEvenOdd : kPdfPaintFill, nested, pens, ctx);
    }
    if (Strokes(kind)) {
      if (patternStroke) PaintPatternPart(state, *path, kind, true, tile, drawing, pens, ctx);
      else PaintSolid(state, *path, kPdfPaintStroke, nested, pens, ctx);
    }
  }
  // W and W* clip after the painting they come with (W f paints, then clips).
  clipPending();
  cleanUp();
}

}  // namespace folvex

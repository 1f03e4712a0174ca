// Device paths: a page path collected as points (page units × 10000) with
// PolyDraw point types is put on the drawing context inside a GDI path —
// with PolyDraw, as segments or as rectangles in the current transform
// mode, and in the old mode with dash patterns walked in code. Also the
// PolyDraw wrapper of the output layer for short point lists already in
// logical units.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "folvex/render/render_context.h"

namespace folvex {

// Point types; a 4 whose entry two places later is 5 closes after the curve.
inline constexpr uint8_t kPdfPtLineClose = 3, kPdfPtBezierClose = 5;
// The drawing flag of the old NT banding path.
inline constexpr int32_t kPdfFolvNtBanding = 4;

// The page rotation applied to a point in points: 0: (X, H - Y); 90: (Y, X);
// 180: (W - X, Y); 270: (H - Y, W - X). -1 (point unchanged) for any other.
int PdfPathRotatePoint(float* x, float* y, float pageWidth, float pageHeight, int32_t rotation);

// Page points (× 10000) to device pixels (in 1/ctx.pathSubpixels of one)
// through the context's base matrix, the page rotation and the device scale,
// with the origins the context had before its mapping was set to identity.
// -1 when a span is short or the context is missing.
int PdfPathToDevice(std::span<const PdfPoint> in, std::span<PdfPoint> out, const PdfRenderContext* ctx,
                    PdfPoint windowOrg, PdfPoint viewportOrg);

// Where a dash pattern starts: `dash` holds n - 1 lengths then the phase.
// The starting element and what is left of it (0: all of it). False when
// the pattern has no lengths or all are 0 (the path is drawn solid).
bool PdfDashStart(std::span<const uint32_t> dash, size_t* element, double* remainder);

// Points of the context's path to device pixels, placed with the origins
// of old (the mapping a unit-mapping scope set aside) or, when that was a
// unit mapping itself, with the caller's.
std::vector<PdfPoint> PdfPathPointsToDevice(std::span<const PdfPoint> points, const PdfRenderContext& ctx,
                                            const PdfMapping& old);

// The context's device points as segments (MoveToEx/LineTo/PolyBezierTo/
// CloseFigure): non-zero when the last call succeeded, 0 when one failed.
int PdfPathDrawSegments(PdfRenderDc* dc, std::span<const uint8_t> types, PdfRenderContext* ctx);
// The same as one PolyDraw under the device points' world transform (the
// identity, or 1/ctx.pathSubpixels); its result.
int PdfPathPolyDraw(PdfRenderDc* dc, std::span<const uint8_t> types, PdfRenderContext* ctx);
// The old mode's dashed drawing; 0. Curves are flattened first when a
// device pixel is larger than 0.01 point.
int PdfPathDrawDashed(PdfRenderDc* dc, std::span<const uint8_t> types, std::span<const uint32_t> dash,
                      PdfRenderContext* ctx);
// The same walk as the painting's path builder makes it for a stroke: curves
// are flattened first when the selected pen is wider than kFlattenPenWidth
// device pixels (its samples would otherwise overlap into blots). 0.
inline constexpr float kFlattenPenWidth = 5.0f;
int PdfRenderDashPath(PdfRenderDc* dc, std::span<const uint8_t> types, std::span<const uint32_t> dash,
                      PdfRenderContext* ctx);
// Four of the context's points from `first` as one polygon in device
// pixels; marks the context when two edges coincide. The Polygon result,
// -1 without context or points.
int PdfPathDrawRectPolygon(PdfRenderDc* dc, size_t first, size_t count, PdfRenderContext* ctx);

// The first count of the context's points as rectangles, four points
// each: the thin-shape mark is cleared, then set by a rectangle thinner
// than a pixel. The last Polygon result.
int PdfPathDrawRectPolygons(PdfRenderDc* dc, size_t count, PdfRenderContext* ctx);

// The route: rectangles, PolyDraw, segments or dashes by transform mode,
// path kind, dash pattern and drawing flags. -1 when points, types or the
// context are missing.
int PdfPathDraw(PdfRenderDc* dc, std::span<const PdfPoint> points, std::span<const uint8_t> types,
                std::span<const uint32_t> dash, PdfRenderContext* ctx);

// Points in logical units: PolyDraw, or segments, or the dash walk, by mode,
// kept transform and flags. 0 when points or types are missing.
int PdfGdiPolyDraw(PdfRenderDc* dc, std::span<const PdfPoint> points, std::span<const uint8_t> types,
                   std::span<const uint32_t> dash, int32_t flags);
// The points as segments; 1.
int PdfGdiPolyDrawSegments(PdfRenderDc* dc, std::span<const PdfPoint> points, std::span<const uint8_t> types);

}  // namespace folvex

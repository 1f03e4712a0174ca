// Painting the current path on any device context that is not a raster
// printer: points mapped to device pixels by our own arithmetic and drawn
// under the identity world transform, filled, stroked or taken as a clip,
// with the small-shape fill decision and clips fed in chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "folvex/render/render_context.h"
#include "folvex/render/render_gstate.h"
#include "folvex/render/render_operands.h"
#include "folvex/render/render_pattern_tile.h"

namespace folvex {

// Clip paths go to the drawing context in pieces: rectangles 1000 points
// at a time, other paths in chunks of at most 2000 points.
inline constexpr size_t kClipRectPoints = 1000, kClipChunkPoints = 2000;

// How a fill of more than two points is done, from the path statistics.
enum class PdfFillWay {
  kFill,           // FillPath
  kStrokeAndFill,  // StrokeAndFillPath: keeps shapes thinner than a pixel
  kDots,           // every segment is short: closing points as pixels
};
PdfFillWay PdfRenderFillDecision(const PdfPathStats& stats, bool thinShape, int32_t zoom);

// Nested drawings on other devices: a path of rectangles alone holding
// one no wider or higher than a device pixel (the flag word of the path
// statistics) is stroked as well; otherwise the screen's rule without its
// thin-shape mark.
PdfFillWay PdfRenderNestedFillDecision(const PdfPathStats& stats, size_t points, int32_t zoom);

// The raster printer's fill: a shape marked thin (it lies on one device
// row or column) is stroked as well, everything else filled alone.
PdfFillWay PdfRenderPrinterFillDecision(bool thinShape);

// Nested drawings on devices that are not raster printers drop dash pairs
// that together are no longer than a device pixel (pixelFixed: its size in
// points × 10000) from the graphics state, and lengthen shorter dashes to
// a pixel, so that no pattern finer than the device is asked of it; a
// pattern with no pair left becomes solid (empty).
void PdfRenderDropSubPixelDashes(std::vector<int32_t>* dash, double pixelFixed);

// Where a clip of a general path is cut: the end index of each chunk of at
// most kClipChunkPoints points, cut after a closing point where there is one.
std::vector<size_t> PdfRenderClipChunkEnds(std::span<const uint8_t> types);

// Intersects the clip with the path (kPdfWinding or kPdfAlternate) and
// clears the pending clip. The path's one-pixel outline is added where
// allowed (not for a pattern colour; on the printer path, which draws raster
// printers' pages and nested content, only for a graphics state's first
// clip, and on raster printers only when the path is flat on the device).
void PdfRenderClipPath(PdfRenderDc* dc, PdfGState* state, PdfRenderContext* ctx, const PdfPathBuffer& path,
                       int fillMode, bool printerPath = false);

// Paints the path for a paint code (render_paint.h), then applies a pending
// clip, and empties it with the per-path counters, the path kind and the
// thin-shape flag. A part in a pattern colour is covered with tile (nothing
// is painted of it without one).
// nested: the content is drawn inside other content (a form, a pattern
// cell, an appearance, a glyph) and takes the nested drawings' dash rule.
void PdfRenderPaintPath(PdfGState* state, PdfPathBuffer* path, int paintCode, PdfRenderContext* ctx,
                        const PdfPatternTile* tile = nullptr, bool nested = false);

}  // namespace folvex

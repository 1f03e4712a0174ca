// The old transform mode's fills: a fill outline built as polygons handed
// to the drawing context in batches, and the smoothing fill, which paints
// the polygons directly with a null pen so that no outline thickens them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "folvex/render/render_context.h"

namespace folvex {

// Polygons a PolyPolygon call takes at most.
inline constexpr size_t kPolygonBatch = 32;
// A path whose closed subpaths are all less high than this (device pixels)
// is thin: the smoothing fill draws it through a path, stroked as well as
// filled where the painting marked it.
inline constexpr int32_t kSmoothThinHeight = 3;
// The pen style that draws nothing.
inline constexpr int kPdfPsNull = 5;

// The point counts of the polygons of a path of lines: every subpath is
// one polygon (a move-to starts the next, a closing point ends its own);
// polygons of fewer than two points are left out, their points skipped
// (negative counts mark them).
std::vector<int32_t> PdfRenderPolygonCounts(std::span<const uint8_t> types);

// Draws the fill outline of the context's path into the open path: the
// rectangles of a rectangles-only path as polygons, a path with curves as
// segments, other paths as polygons in batches of kPolygonBatch. 1, or the
// result of the last PolyPolygon.
int PdfRenderPolygonPath(PdfRenderDc* dc, std::span<const uint8_t> types, PdfRenderContext* ctx);

// Fills the context's path directly (no path bracket unless it is thin):
// rectangles one by one with Polygon (under a null pen until one of them,
// or the path, is thin), other paths as batched polygons under a null pen
// of lineWidth. A thin path is filled (or, marked thin-shaped, stroked and
// filled) through a path instead. The result of the last drawing call.
int PdfRenderSmoothFill(PdfRenderDc* dc, std::span<const uint8_t> types, PdfRenderContext* ctx, float lineWidth);

}  // namespace folvex

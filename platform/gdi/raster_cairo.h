// The rasteriser: paths filled or stroked into pixel regions by cairo with
// antialiasing off (a pixel is inside when its centre is). This file and its
// .cpp are the only place that talks to cairo.
#pragma once

#include <span>
#include <vector>

#include "platform/gdi/affine.h"
#include "platform/gdi/device_path.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/mask_scratch.h"
#include "platform/gdi/region.h"

typedef struct _cairo_surface cairo_surface_t;

namespace vd::gdi {

// The pixels inside the path under ALTERNATE or WINDING, within `limit`.
Region RasterFill(std::span<const PathPoint> path, int polyFillMode, const RECT& limit);
// The same drawn into a zeroed mask (its box: the path's bounds within a
// limit); false when nothing could be drawn.
bool RasterFillInto(std::span<const PathPoint> path, int polyFillMode, BorrowedMask& mask);

struct StrokeStyle {
  double width = 1;          // in the units `toDevice` maps from
  UINT endCap = PS_ENDCAP_ROUND;
  UINT join = PS_JOIN_ROUND;
  double miterLimit = 10;
  std::vector<double> dashes;  // empty: solid
  Affine toDevice;             // logical (user) units to device pixels
};

// The pixels a geometric pen covers along the path (whose points are in
// device space), within `limit`.
Region RasterStroke(std::span<const PathPoint> path, const StrokeStyle& style, const RECT& limit);
// The box a stroke can reach within `limit`, and the stroke drawn into a
// zeroed mask over it; false when nothing could be drawn.
RECT StrokeBounds(std::span<const PathPoint> path, const StrokeStyle& style, const RECT& limit);
bool RasterStrokeInto(std::span<const PathPoint> path, const StrokeStyle& style, BorrowedMask& mask);

// A cairo image surface in ARGB32 seen as drawing-context rows; an empty
// surface for any other format.
GdiSurface GdiSurfaceOfCairo(cairo_surface_t* surface);

}  // namespace vd::gdi

// A path in device space: points with PolyDraw types (PT_MOVETO,
// PT_LINETO, PT_BEZIERTO, each possibly with PT_CLOSEFIGURE), the form the
// path calls build, the rasteriser reads and GetPath hands back.
#pragma once

#include <span>
#include <vector>

#include "platform/gdi/affine.h"
#include "platform/gdi/region.h"

namespace vd::gdi {

struct PathPoint {
  double x = 0;
  double y = 0;
  BYTE type = PT_MOVETO;
};

using DevicePath = std::vector<PathPoint>;

// Béziers replaced by line segments (at most kMaxBezierSegments per curve,
// fine enough that no segment strays from the curve by a quarter pixel).
DevicePath FlattenDevicePath(std::span<const PathPoint> path);

// The figures of a flattened path as polylines; a closed figure repeats
// its first point at the end.
std::vector<std::vector<DPoint>> PathFigures(std::span<const PathPoint> path);

// Bounding box of the points (empty path: all zeros), rounded outwards.
RECT PathBounds(std::span<const PathPoint> path);

// A path covering exactly the pixels of a region: one closed rectangle per
// run of pixels (runs repeated on following rows share one rectangle).
DevicePath RegionToPath(const Region& region);

}  // namespace vd::gdi

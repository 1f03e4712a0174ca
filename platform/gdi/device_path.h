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

// The figures of a flattened path walked as polylines: `begin()` as each
// figure starts, then `segment(a, b)` for each of its sides in order (a
// closed figure's last side runs back to its first point; a figure of one
// point has none).
template <class Begin, class Segment>
void ForEachFigureSide(std::span<const PathPoint> path, Begin&& begin, Segment&& segment) {
  bool open = false;
  DPoint previous{}, start{};
  for (const PathPoint& p : path) {
    const DPoint at{p.x, p.y};
    if ((p.type & ~PT_CLOSEFIGURE) == PT_MOVETO || !open) {
      begin();
      open = true;
      start = at;
    } else {
      segment(previous, at);
    }
    previous = at;
    if (p.type & PT_CLOSEFIGURE) {
      segment(previous, start);
      begin();  // a figure after a close starts where it closed
      previous = start;
    }
  }
}

// The sides of a flattened path as it is filled: those of ForEachFigureSide
// and, for every figure left open, the side from its last point back to its
// first.
template <class Segment>
void ForEachFilledSide(std::span<const PathPoint> path, Segment&& segment) {
  bool open = false;
  DPoint start{}, end{};
  const auto close = [&] {
    if (open) segment(end, start);
    open = false;
  };
  ForEachFigureSide(path, close, [&](DPoint a, DPoint b) {
    if (!open) start = a;
    open = true;
    segment(a, b);
    end = b;
  });
  close();
}

// Whether the path holds a Bézier.
bool PathHasCurves(std::span<const PathPoint> path);

// Bounding box of the points (empty path: all zeros), rounded outwards.
RECT PathBounds(std::span<const PathPoint> path);

// A path covering exactly the pixels of a region: one closed rectangle per
// run of pixels (runs repeated on following rows share one rectangle).
DevicePath RegionToPath(const Region& region);

}  // namespace vd::gdi

#include "platform/gdi/device_path.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gdi/gdi_limits.h"

namespace vd::gdi {
namespace {

DPoint At(const PathPoint& p) { return {p.x, p.y}; }

// Segments enough that the chord stays within a quarter pixel: the second
// differences of the control polygon bound the deviation.
int BezierSegments(DPoint p0, DPoint p1, DPoint p2, DPoint p3) {
  const double ddx = std::max(std::abs(p0.x - 2 * p1.x + p2.x), std::abs(p1.x - 2 * p2.x + p3.x));
  const double ddy = std::max(std::abs(p0.y - 2 * p1.y + p2.y), std::abs(p1.y - 2 * p2.y + p3.y));
  const double dd = std::hypot(ddx, ddy);
  if (!std::isfinite(dd)) return 1;
  const double n = std::ceil(std::sqrt(dd * 3.0));  // 0.75·dd / n² ≤ 0.25
  return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxBezierSegments)));
}

}  // namespace

DevicePath FlattenDevicePath(std::span<const PathPoint> path) {
  DevicePath out;
  out.reserve(path.size());
  DPoint last{};
  for (size_t i = 0; i < path.size(); ++i) {
    const PathPoint& p = path[i];
    const BYTE kind = p.type & ~PT_CLOSEFIGURE;
    if (kind == PT_BEZIERTO && i + 2 < path.size()) {
      const DPoint c1 = At(p), c2 = At(path[i + 1]), end = At(path[i + 2]);
      const int n = BezierSegments(last, c1, c2, end);
      for (int k = 1; k <= n; ++k) {
        const double t = static_cast<double>(k) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        PathPoint q{a * last.x + b * c1.x + c * c2.x + d * end.x, a * last.y + b * c1.y + c * c2.y + d * end.y,
                    PT_LINETO};
        if (k == n) q = {end.x, end.y, static_cast<BYTE>(PT_LINETO | (path[i + 2].type & PT_CLOSEFIGURE))};
        out.push_back(q);
      }
      last = end;
      i += 2;
      continue;
    }
    if (kind == PT_BEZIERTO) break;  // a curve without its three points ends the path
    out.push_back(p);
    last = At(p);
  }
  return out;
}

bool PathHasCurves(std::span<const PathPoint> path) {
  return std::ranges::any_of(path, [](const PathPoint& p) { return (p.type & ~PT_CLOSEFIGURE) == PT_BEZIERTO; });
}

RECT PathBounds(std::span<const PathPoint> path) {
  if (path.empty()) return {};
  double x0 = path[0].x, x1 = x0, y0 = path[0].y, y1 = y0;
  for (const PathPoint& p : path) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  auto clampToLong = [](double v) {
    return static_cast<LONG>(ClampCoordinate(v, kMaxDeviceCoordinate));
  };
  return {clampToLong(std::floor(x0)), clampToLong(std::floor(y0)), clampToLong(std::ceil(x1)) + 1,
          clampToLong(std::ceil(y1)) + 1};
}

namespace {

// A run of pixels [left, right) inside a row, open since row `top`.
struct OpenRun {
  int left, right, top;
};

}  // namespace

DevicePath RegionToPath(const Region& region) {
  DevicePath out;
  auto emit = [&out](const OpenRun& run, int bottom) {
    out.push_back({double(run.left), double(run.top), PT_MOVETO});
    out.push_back({double(run.right), double(run.top), PT_LINETO});
    out.push_back({double(run.right), double(bottom), PT_LINETO});
    out.push_back({double(run.left), double(bottom), PT_LINETO | PT_CLOSEFIGURE});
  };
  // A run repeated on the next rows goes on as one rectangle; the runs that
  // end at a row are closed there, left to right. Both lists are in order
  // of their left edges, so they are walked side by side.
  std::vector<OpenRun> open, next;
  const auto closeAt = [&](int y) {
    size_t k = 0;
    for (OpenRun& run : next) {
      while (k < open.size() && open[k].left < run.left) emit(open[k++], y);
      if (k < open.size() && open[k].left == run.left) {
        if (open[k].right == run.right) {
          run.top = open[k++].top;
        } else {
          emit(open[k++], y);
        }
      }
    }
    while (k < open.size()) emit(open[k++], y);
    std::swap(open, next);
  };
  int bottom = 0;
  region.ForEachBand([&](int top, int end, std::span<const Region::Run> runs) {
    next.clear();
    for (const Region::Run& r : runs) next.push_back({r.x0, r.x1, top});
    closeAt(top);
    bottom = end;
  });
  next.clear();
  closeAt(bottom);
  return out;
}

}  // namespace vd::gdi

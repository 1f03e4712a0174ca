#include "platform/gdi/raster_scan_fill.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_limits.h"

namespace vd::gdi {
namespace {

// A side going down the rows first..last (their centre lines), with its
// direction for the winding count.
struct Side {
  double x = 0, y = 0, slope = 0;  // its upper end, and x gained a row
  int first = 0, last = 0;
  int direction = 0;
};

double Snapped(double v) {
  if (!std::isfinite(v)) return 0;
  return std::round(std::clamp(v, -kMaxDeviceCoordinate, kMaxDeviceCoordinate) * 256) / 256;
}

// The sides of the path that cross a row centre of box.
std::vector<Side> SidesOf(std::span<const PathPoint> flat, const RECT& box) {
  std::vector<Side> sides;
  const auto add = [&](DPoint a, DPoint b) {
    a = {Snapped(a.x), Snapped(a.y)};
    b = {Snapped(b.x), Snapped(b.y)};
    if (a.y == b.y) return;
    const int direction = b.y > a.y ? 1 : -1;
    if (direction < 0) std::swap(a, b);
    // Rows whose centre y + 0.5 lies in [a.y, b.y).
    const double first = std::max<double>(box.top, std::ceil(a.y - 0.5));
    const double last = std::min<double>(box.bottom - 1, std::ceil(b.y - 0.5) - 1);
    if (first > last) return;
    sides.push_back({a.x, a.y, (b.x - a.x) / (b.y - a.y), static_cast<int>(first), static_cast<int>(last), direction});
  };
  ForEachFilledSide(flat, add);
  return sides;
}

}  // namespace

void ScanFillInto(std::span<const PathPoint> flat, int polyFillMode, BorrowedMask& mask) {
  if (mask.Empty()) return;
  const RECT& box = mask.Box();
  std::vector<Side> sides = SidesOf(flat, box);
  std::ranges::sort(sides, {}, &Side::first);
  const bool winding = polyFillMode == WINDING;
  std::vector<const Side*> active;
  std::vector<std::pair<double, int>> crossings;
  size_t next = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    if (active.empty()) {
      if (next == sides.size()) break;
      y = std::max(y, sides[next].first);
    }
    while (next < sides.size() && sides[next].first <= y) active.push_back(&sides[next++]);
    std::erase_if(active, [y](const Side* s) { return s->last < y; });
    crossings.clear();
    const double centre = y + 0.5;
    for (const Side* s : active) crossings.emplace_back(s->x + (centre - s->y) * s->slope, s->direction);
    std::ranges::sort(crossings);
    int count = 0;
    for (size_t k = 0; k + 1 < crossings.size(); ++k) {
      count += winding ? crossings[k].second : 1;
      if (winding ? count == 0 : (count & 1) == 0) continue;
      // Pixels whose centre x + 0.5 lies in [this crossing, the next).
      const double x0 = std::max<double>(box.left, std::ceil(crossings[k].first - 0.5));
      const double x1 = std::min<double>(box.right, std::ceil(crossings[k + 1].first - 0.5));
      if (x0 < x1) mask.MarkSpan(y, static_cast<int>(x0), static_cast<int>(x1));
    }
  }
}

}  // namespace vd::gdi

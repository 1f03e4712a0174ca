// The arithmetic of logical-to-device transforms: a 2×3 matrix in double
// precision (XFORM's layout: x' = x·m11 + y·m21 + dx), composition,
// inversion and conversion from and to XFORM.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "platform/gdi/gdi_types.h"

namespace vd::gdi {

struct DPoint {
  double x = 0;
  double y = 0;
};

struct Affine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  DPoint Apply(double x, double y) const { return {x * m11 + y * m21 + dx, x * m12 + y * m22 + dy}; }
  // Vectors ignore the translation.
  DPoint ApplyVector(double x, double y) const { return {x * m11 + y * m21, x * m12 + y * m22}; }
  double Determinant() const { return m11 * m22 - m12 * m21; }
  bool IsFinite() const {
    return std::isfinite(m11) && std::isfinite(m12) && std::isfinite(m21) && std::isfinite(m22) &&
           std::isfinite(dx) && std::isfinite(dy);
  }
  bool AxisAligned() const { return m12 == 0 && m21 == 0; }

  std::optional<Affine> Inverse() const {
    const double det = Determinant();
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    Affine r;
    r.m11 = m22 / det;
    r.m12 = -m12 / det;
    r.m21 = -m21 / det;
    r.m22 = m11 / det;
    r.dx = -(dx * r.m11 + dy * r.m21);
    r.dy = -(dx * r.m12 + dy * r.m22);
    return r;
  }

  // This transform, then `next`.
  Affine Then(const Affine& next) const {
    Affine r;
    r.m11 = m11 * next.m11 + m12 * next.m21;
    r.m12 = m11 * next.m12 + m12 * next.m22;
    r.m21 = m21 * next.m11 + m22 * next.m21;
    r.m22 = m21 * next.m12 + m22 * next.m22;
    r.dx = dx * next.m11 + dy * next.m21 + next.dx;
    r.dy = dx * next.m12 + dy * next.m22 + next.dy;
    return r;
  }

  static Affine From(const XFORM& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
  XFORM ToXform() const {
    return {static_cast<float>(m11), static_cast<float>(m12), static_cast<float>(m21),
            static_cast<float>(m22), static_cast<float>(dx), static_cast<float>(dy)};
  }
};

// The axis-aligned box round a few points: {left, top, right, bottom}.
struct DBox {
  double x0, y0, x1, y1;
};
template <size_t N>
DBox BoxOf(const DPoint (&points)[N]) {
  DBox b{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const DPoint& p : points) {
    b.x0 = std::min(b.x0, p.x);
    b.x1 = std::max(b.x1, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

// v within ±limit; 0 for a value that is not a number. Every conversion
// of a computed coordinate to an integer goes through here first.
inline double ClampCoordinate(double v, double limit) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, -limit, limit);
}

// GDI rounds device coordinates to the nearest integer (halves away from 0).
inline long RoundCoordinate(double v) { return std::lround(v); }

}  // namespace vd::gdi

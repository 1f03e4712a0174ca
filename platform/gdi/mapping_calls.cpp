// Mapping modes, window and viewport origins and extents, world transforms
// and the conversions between logical and device points.
#include <cmath>
#include <limits>

#include "platform/gdi/call_log.h"
#include "platform/gdi/dc_access.h"

namespace vd::gdi {

Affine PageToDevice(const DcState& s) {
  double sx = 1, sy = 1;
  if (s.mapMode == MM_ANISOTROPIC) {
    sx = static_cast<double>(s.viewportExt.cx) / s.windowExt.cx;
    sy = static_cast<double>(s.viewportExt.cy) / s.windowExt.cy;
  }
  return {sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx, s.viewportOrg.y - s.windowOrg.y * sy};
}

Affine LogicalToDevice(const DcState& s) {
  const Affine page = PageToDevice(s);
  // The world transform acts first and the page mapping second; outside GM_ADVANCED a stored world
  // transform is ignored.
  return s.graphicsMode == GM_ADVANCED ? s.world.Then(page) : page;
}

int SetMapMode(HDC hdc, int mode) {
  if (CallFails("SetMapMode", hdc, mode)) return 0;
  auto dc = Find<DcObj>(hdc);
  if (!dc || (mode != MM_TEXT && mode != MM_ANISOTROPIC)) return 0;
  const int previous = dc->state.mapMode;
  dc->state.mapMode = mode;
  // Only the extents are reset; the origins survive a change of mode and go on shifting points in
  // MM_TEXT.
  if (mode == MM_TEXT) dc->state.windowExt = dc->state.viewportExt = {1, 1};
  return previous;
}

int GetMapMode(HDC hdc) {
  if (CallFails("GetMapMode", hdc)) return 0;
  auto dc = Find<DcObj>(hdc);
  return dc ? dc->state.mapMode : 0;
}


// The member pointer picks the window or the viewport origin, so both setters share one path. The
// old value is read out before the new one is stored.
static BOOL SetOrigin(const char* name, HDC hdc, POINT DcState::*field, int x, int y, POINT* previous) {
  if (CallFails(name, hdc, x, y)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->state.*field;
  dc->state.*field = {x, y};
  return TRUE;
}

static BOOL SetExtent(const char* name, HDC hdc, SIZE DcState::*field, int cx, int cy, SIZE* previous) {
  if (CallFails(name, hdc, cx, cy)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc) return FALSE;
  // The current extent is reported even when the call goes on to change nothing or to refuse a
  // zero.
  if (previous) *previous = dc->state.*field;
  // Extents mean something only in MM_ANISOTROPIC; elsewhere they stay 1×1.
  if (dc->state.mapMode != MM_ANISOTROPIC) return TRUE;
  // A zero window extent would divide by zero in PageToDevice, and a zero viewport extent would
  // leave no inverse for DPtoLP. Negative extents pass and mirror the axis.
  if (cx == 0 || cy == 0) return FALSE;
  dc->state.*field = {cx, cy};
  return TRUE;
}

template <class T>
static BOOL GetPairField(const char* name, HDC hdc, T DcState::*field, T* out) {
  if (CallFails(name, hdc)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->state.*field;
  return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
  return SetOrigin("SetWindowOrgEx", hdc, &DcState::windowOrg, x, y, previous);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
  return SetOrigin("SetViewportOrgEx", hdc, &DcState::viewportOrg, x, y, previous);
}
BOOL SetWindowExtEx(HDC hdc, int cx, int cy, SIZE* previous) {
  return SetExtent("SetWindowExtEx", hdc, &DcState::windowExt, cx, cy, previous);
}
BOOL SetViewportExtEx(HDC hdc, int cx, int cy, SIZE* previous) {
  return SetExtent("SetViewportExtEx", hdc, &DcState::viewportExt, cx, cy, previous);
}
BOOL GetWindowOrgEx(HDC hdc, POINT* out) { return GetPairField("GetWindowOrgEx", hdc, &DcState::windowOrg, out); }
BOOL GetViewportOrgEx(HDC hdc, POINT* out) {
  return GetPairField("GetViewportOrgEx", hdc, &DcState::viewportOrg, out);
}
BOOL GetWindowExtEx(HDC hdc, SIZE* out) { return GetPairField("GetWindowExtEx", hdc, &DcState::windowExt, out); }
BOOL GetViewportExtEx(HDC hdc, SIZE* out) {
  return GetPairField("GetViewportExtEx", hdc, &DcState::viewportExt, out);
}

namespace {

// Refuses null, non-finite and singular transforms, so that the stored world transform can be
// inverted.
bool UsableXform(const XFORM* x) {
  if (!x) return false;
  const Affine a = Affine::From(*x);
  return a.IsFinite() && a.Determinant() != 0;
}

}  // namespace

BOOL SetWorldTransform(HDC hdc, const XFORM* xform) {
  if (CallFails("SetWorldTransform", hdc, xform ? xform->eM11 : 0.f, xform ? xform->eM12 : 0.f,
                xform ? xform->eM21 : 0.f, xform ? xform->eM22 : 0.f, xform ? xform->eDx : 0.f,
                xform ? xform->eDy : 0.f)) {
    return FALSE;
  }
  auto dc = Find<DcObj>(hdc);
  // Only in GM_ADVANCED, and never a transform that flattens the plane.
  if (!dc || dc->state.graphicsMode != GM_ADVANCED || !UsableXform(xform)) return FALSE;
  dc->state.world = Affine::From(*xform);
  return TRUE;
}

BOOL GetWorldTransform(HDC hdc, XFORM* out) {
  if (CallFails("GetWorldTransform", hdc)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->state.world.ToXform();
  return TRUE;
}

BOOL ModifyWorldTransform(HDC hdc, const XFORM* xform, DWORD mode) {
  if (CallFails("ModifyWorldTransform", hdc, mode)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc || dc->state.graphicsMode != GM_ADVANCED) return FALSE;
  // MWT_IDENTITY stores this default-built value and never looks at xform, which may then be null.
  Affine next;
  switch (mode) {
    case MWT_IDENTITY:
      break;
    // Left multiplication applies the new transform before the current one, right multiplication
    // after it. With a world that doubles and a shift by 10, x = 1 goes to (1 + 10) * 2 = 22 on
    // the left and to 1 * 2 + 10 = 12 on the right.
    case MWT_LEFTMULTIPLY:
      if (!UsableXform(xform)) return FALSE;
      next = Affine::From(*xform).Then(dc->state.world);
      break;
    case MWT_RIGHTMULTIPLY:
      if (!UsableXform(xform)) return FALSE;
      next = dc->state.world.Then(Affine::From(*xform));
      break;
    default:
      return FALSE;
  }
  // Two usable factors can still overflow, or underflow to a zero determinant, so the product is
  // tested again before it replaces the world transform.
  if (!next.IsFinite() || next.Determinant() == 0) return FALSE;
  dc->state.world = next;
  return TRUE;
}

BOOL CombineTransform(XFORM* out, const XFORM* first, const XFORM* second) {
  if (CallFails("CombineTransform")) return FALSE;
  if (!out || !first || !second) return FALSE;
  // The result is built in a local first, so out may be the same record as first or second. A
  // singular product is accepted here, unlike in SetWorldTransform.
  const Affine r = Affine::From(*first).Then(Affine::From(*second));
  if (!r.IsFinite()) return FALSE;
  *out = r.ToXform();
  return TRUE;
}

namespace {

// Has to hold before a cast to LONG, since converting an out-of-range or non-finite double to an
// integer is undefined.
bool FitsLong(double v) {
  return std::isfinite(v) && v >= std::numeric_limits<LONG>::min() && v <= std::numeric_limits<LONG>::max();
}

// Converts in place and stops at the first point that does not fit; the points before it have been
// overwritten by then. A count of zero succeeds as long as points is not null.
BOOL MapPoints(POINT* points, int count, const Affine& m) {
  if (!points || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    const DPoint d = m.Apply(points[i].x, points[i].y);
    if (!FitsLong(d.x) || !FitsLong(d.y)) return FALSE;
    points[i] = {static_cast<LONG>(RoundCoordinate(d.x)), static_cast<LONG>(RoundCoordinate(d.y))};
  }
  return TRUE;
}

}  // namespace

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
  if (CallFails("LPtoDP", hdc, count)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc) return FALSE;
  return MapPoints(points, count, LogicalToDevice(dc->state));
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
  if (CallFails("DPtoLP", hdc, count)) return FALSE;
  auto dc = Find<DcObj>(hdc);
  if (!dc) return FALSE;
  // The whole logical-to-device matrix is inverted at once, and the call fails when it has no
  // inverse.
  const auto inverse = LogicalToDevice(dc->state).Inverse();
  return inverse ? MapPoints(points, count, *inverse) : FALSE;
}

}  // namespace vd::gdi

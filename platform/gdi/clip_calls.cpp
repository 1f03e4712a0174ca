// Region objects and the DC's clip.
#include <algorithm>
#include <cmath>

#include "platform/gdi/call_log.h"
#include "platform/gdi/dc_access.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/raster_cairo.h"

namespace vd::gdi {

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  if (CallFails("CreateRectRgn", left, top, right, bottom)) return kNoHandle;
  RegionObj r;
  // Corners may come in any order: each axis is sorted first, so (10, 8, 2, 3) gives the box from
  // 2,3 to 10,8.
  r.region = Region::FromRect({std::min(left, right), std::min(top, bottom), std::max(left, right),
                               std::max(top, bottom)});
  return Add(std::move(r));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  if (CallFails("CombineRgn", dest, src1, src2, mode)) return RGN_ERROR;
  auto out = Find<RegionObj>(dest);
  auto a = Find<RegionObj>(src1);
  // RGN_COPY takes src1 alone, so a stands in for the second operand and an unknown src2 does not
  // fail the call.
  auto b = mode == RGN_COPY ? a : Find<RegionObj>(src2);
  if (!out || !a || !b || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
  // dest must exist already and keeps its handle; only its contents are replaced. It may also be
  // one of the sources, since the assignment comes after Combine has returned.
  out->region = Region::Combine(a->region, b->region, mode);
  return out->region.Kind();
}

int GetRgnBox(HRGN region, RECT* out) {
  if (CallFails("GetRgnBox", region)) return RGN_ERROR;
  auto r = Find<RegionObj>(region);
  if (!r || !out) return RGN_ERROR;
  *out = r->region.Box();
  return r->region.Kind();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  if (CallFails("PtInRegion", region, x, y)) return FALSE;
  auto r = Find<RegionObj>(region);
  return r && r->region.Contains(x, y) ? TRUE : FALSE;
}

int GetClipBox(HDC hdc, RECT* out) {
  if (CallFails("GetClipBox", hdc)) return RGN_ERROR;
  auto dc = Find<DcObj>(hdc);
  if (!dc || !out) return RGN_ERROR;
  const Region* clip = dc->state.clip.get();
  const RECT device = clip ? clip->Box() : SurfaceRect(*dc);
  const int kind = clip ? clip->Kind() : SIMPLEREGION;
  // Answered before the mapping is inverted, so an empty clip gives NULLREGION and a zeroed box
  // even where the transform has no inverse.
  if (RectEmpty(device)) {
    *out = {};
    return NULLREGION;
  }
  const auto toLogical = LogicalToDevice(dc->state).Inverse();
  if (!toLogical) return RGN_ERROR;
  // The clip is kept in device pixels, the answer is in logical units. All four corners go back
  // because two do not bound a rotated box: turned by 45 degrees, (0,0) and (10,10) land on one
  // vertical line, and only the other two corners give the width.
  const DPoint corners[4] = {toLogical->Apply(device.left, device.top), toLogical->Apply(device.right, device.top),
                             toLogical->Apply(device.right, device.bottom),
                             toLogical->Apply(device.left, device.bottom)};
  const DBox box = BoxOf(corners);
  // The clamp to 2.0e9 keeps the rounded value within a 32-bit LONG.
  auto fit = [](double v) { return static_cast<LONG>(std::lround(ClampCoordinate(v, 2.0e9))); };
  *out = {fit(box.x0), fit(box.y0), fit(box.x1), fit(box.y1)};
  return kind;
}

// Returns 1 with the clip put into region, 0 when the DC has no clip (region is then left as it
// was), and -1 on failure. Unlike GetClipBox, the result stays in device pixels.
int GetClipRgn(HDC hdc, HRGN region) {
  if (CallFails("GetClipRgn", hdc, region)) return -1;
  auto dc = Find<DcObj>(hdc);
  auto r = Find<RegionObj>(region);
  if (!dc || !r) return -1;
  if (!dc->state.clip) return 0;
  r->region = *dc->state.clip;
  return 1;
}

// The clip set from a region (none: removed with RGN_COPY); the region kind.
int SelectClip(HDC hdc, HRGN region, int mode) {
  auto dc = Find<DcObj>(hdc);
  if (!dc || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
  if (region == kNoHandle) {
    // Without a region there is nothing to combine, so RGN_COPY is the one mode that means
    // something here.
    if (mode != RGN_COPY) return RGN_ERROR;
    dc->state.clip.reset();  // no clip: the whole surface
    return SIMPLEREGION;
  }
  auto r = Find<RegionObj>(region);
  if (!r) return RGN_ERROR;
  return CombineClip(*dc, r->region, mode);
}

int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
  if (CallFails("ExtSelectClipRgn", hdc, region, mode)) return RGN_ERROR;
  return SelectClip(hdc, region, mode);
}

int SelectClipRgn(HDC hdc, HRGN region) {
  if (CallFails("SelectClipRgn", hdc, region)) return RGN_ERROR;
  // Goes through SelectClip rather than ExtSelectClipRgn so that a recording sees one call, not
  // two.
  return SelectClip(hdc, region, RGN_COPY);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  if (CallFails("IntersectClipRect", hdc, left, top, right, bottom)) return RGN_ERROR;
  auto dc = Find<DcObj>(hdc);
  if (!dc) return RGN_ERROR;
  const Affine toDevice = LogicalToDevice(dc->state);
  Region rect;
  if (toDevice.AxisAligned()) {
    // Opposite corners are enough while the axes stay aligned; min and max put them in order again
    // when the mapping mirrors an axis.
    const DPoint a = toDevice.Apply(left, top), b = toDevice.Apply(right, bottom);
    auto fit = [](double v) { return static_cast<LONG>(std::lround(ClampCoordinate(v, 4.0e6))); };
    rect = Region::FromRect({fit(std::min(a.x, b.x)), fit(std::min(a.y, b.y)), fit(std::max(a.x, b.x)),
                             fit(std::max(a.y, b.y))});
  } else {
    // A rotated or skewed rectangle is no longer a box, so its outline is filled into a region
    // within the surface. The corners must go round the outline in order; swapping two would make
    // a crossed figure.
    const DevicePath figure = {
        {toDevice.Apply(left, top).x, toDevice.Apply(left, top).y, PT_MOVETO},
        {toDevice.Apply(right, top).x, toDevice.Apply(right, top).y, PT_LINETO},
        {toDevice.Apply(right, bottom).x, toDevice.Apply(right, bottom).y, PT_LINETO},
        {toDevice.Apply(left, bottom).x, toDevice.Apply(left, bottom).y, PT_LINETO | PT_CLOSEFIGURE}};
    rect = RasterFill(figure, WINDING, SurfaceRect(*dc));
  }
  return CombineClip(*dc, rect, RGN_AND);
}

}  // namespace vd::gdi

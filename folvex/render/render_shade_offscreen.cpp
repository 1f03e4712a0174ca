#include "folvex/render/render_shade_offscreen.h"

#include <algorithm>
#include <cmath>

#include "folvex/render/render_gdi.h"
#include "folvex/render/render_gdi_draw.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_offscreen.h"
#include "folvex/render/render_paint.h"

namespace folvex {
namespace {

// The largest logical coordinate a page side is given as (1/20 point).
constexpr float kMaxPageUnits = float(1 << 30);

int32_t PageUnits(float points) { return static_cast<int32_t>(std::clamp(points * 20.0f, 0.0f, kMaxPageUnits)); }

// The context's mapping as it is set now (extents 1 in MM_TEXT).
PdfMapping CurrentMapping(PdfRenderDc* dc) {
  PdfMapping m;
  m.mode = dc->GetMapMode();
  dc->GetWindowOrgEx(&m.windowOrg);
  dc->GetViewportOrgEx(&m.viewportOrg);
  if (m.mode != kPdfMmText) {
    dc->GetWindowExtEx(&m.windowExt);
    dc->GetViewportExtEx(&m.viewportExt);
  }
  return m;
}

// The page's mapping onto the copy: the device pixel less the copy's
// corner, divided by the copy's reduction. False when the extents do not fit.
bool CopyMapping(const PdfMapping& page, PdfPoint corner, int32_t reduction, PdfMapping* out) {
  const int64_t wx = int64_t{page.windowExt.cx} * reduction, wy = int64_t{page.windowExt.cy} * reduction;
  if (wx > INT32_MAX || wy > INT32_MAX || wx < INT32_MIN || wy < INT32_MIN) return false;
  *out = page;
  out->mode = kPdfMmAnisotropic;
  out->windowExt = {static_cast<int32_t>(wx), static_cast<int32_t>(wy)};
  out->viewportOrg = {static_cast<int32_t>((int64_t{page.viewportOrg.x} - corner.x) / reduction),
                      static_cast<int32_t>((int64_t{page.viewportOrg.y} - corner.y) / reduction)};
  return true;
}

}  // namespace

int PdfShadeDrawOffscreen(PdfRenderContext* ctx, const PdfMatrix& ctm, float width, float height,
                          const PdfShading& shading) {
  PdfRenderDc* dc = ctx->dc;
  PdfMatrix saved;
  PdfGdiGetWorldTransform(dc, &saved);
  PdfGdiSetWorldTransform(dc, PdfMatrix{});
  // The page (1/20 point) on the device, within the clip.
  const int32_t w = PageUnits(width), h = PageUnits(height);
  PdfPoint corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  PdfRect area;
  const PdfMapping page = CurrentMapping(dc);
  int status = 0;
  if (w > 0 && h > 0 && PdfGdiDeviceBoundsInClip(dc, corners, &area)) {
    const int64_t aw = area.right - area.left, ah = area.bottom - area.top;
    int32_t reduction = 1;
    while (((aw + reduction - 1) / reduction) * ((ah + reduction - 1) / reduction) >
           limits::kMaxShadeOffscreenPixels) {
      ++reduction;
    }
    const auto mw = static_cast<int32_t>((aw + reduction - 1) / reduction);
    const auto mh = static_cast<int32_t>((ah + reduction - 1) / reduction);
    PdfTileBitmap copy;
    PdfMapping onCopy;
    bool made = CopyMapping(page, {area.left, area.top}, reduction, &onCopy);
    if (made && PdfTransformMode() == 2) {
      // The old mode draws into a DIB section.
      copy.dc = PdfGdiCreateMemoryDC(dc);
      copy.bitmap = copy.dc ? copy.dc->CreateDibSection24(mw, mh) : 0;
      if (copy.bitmap != 0) copy.previousBitmap = copy.dc->SelectObject(copy.bitmap);
      made = copy.bitmap != 0;
    } else if (made) {
      made = PdfOffscreenMake(&copy, dc, mw, mh);
    }
    if (made) {
      PdfRenderDc* memory = copy.dc.get();
      PdfGdiSetMapping(memory, PdfMapping{}, nullptr);
      memory->FillRect(PdfRect{0, 0, mw, mh}, memory->GetStockObject(kPdfWhiteBrush));
      memory->SetMapMode(onCopy.mode);
      PdfGdiSetMapping(memory, onCopy, nullptr);
      PdfGdiSetWorldTransform(memory, saved);
      dc->SaveDC();
      ctx->paint->ShadeDraw(dc, memory, ctm, static_cast<int>(ctx->rotation), width, height, shading, ctx);
      PdfGdiSetWorldTransform(memory, PdfMatrix{});
      PdfGdiSetMapping(memory, PdfMapping{}, nullptr);
      PdfGdiSetWorldTransform(dc, PdfMatrix{});
      {
        PdfGdiUnitMappingScope unit(dc);
        status = PdfGdiStretchBlt(dc, area.left, area.top, static_cast<int32_t>(aw), static_cast<int32_t>(ah),
                                  memory, 0, 0, mw, mh, kPdfSrcCopy);
      }
      dc->RestoreDC(-1);
      // What the old mode kept for the memory context goes with it.
      PdfGdiForgetXform(memory);
    }
  }
  PdfGdiSetWorldTransform(dc, saved);
  return status;
}

}  // namespace folvex

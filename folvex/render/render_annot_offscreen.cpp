/*
 * Paints an appearance's content text into a white bitmap as large as the device pixels its BBox
 * covers, then ANDs that bitmap onto the page, so that white leaves the page as it was. DeviceBox
 * finds the pixels, the bitmap takes the page's mapping shifted to their corner, and
 * PdfRenderPlacedContent draws through a copy of the context aimed at the bitmap. The page's
 * pixels change only in the last blit, so a 0 leaves the caller free to draw the appearance
 * another way.
 */
#include "folvex/render/render_annot_offscreen.h"

#include <algorithm>
#include <array>

#include "folvex/render/render_annot_appearance.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_offscreen.h"
#include "folvex/render/render_pen.h"
#include "folvex/resources/res_records.h"

namespace folvex {
namespace {

// The device pixels the form's BBox covers on the page, within the clip.
bool DeviceBox(const PdfFormXObject& form, const PdfMatrix& m, const PdfRenderContext& ctx, const PdfBox& box,
               int32_t rotation, PdfRect* out) {
  if (form.bbox.size() != 4) return false;
  PdfRenderDc* dc = ctx.dc;
  // User space in 1/20 point onto logical units, as the page places it.
  PdfGdiSetWorldTransform(dc, PdfRenderPageXform(rotation, box.urx - box.llx, box.ury - box.lly,
                                                 PdfMatrix{500, 0, 0, 500, 0, 0}, true));
  std::array<PdfPoint, 4> corners;
  const float xs[2] = {form.bbox[0], form.bbox[2]}, ys[2] = {form.bbox[1], form.bbox[3]};
  size_t i = 0;
  for (const float x : xs) {
    for (const float y : ys) {
      const double ux = double{m.a} * x + double{m.c} * y + m.e - box.llx;
      const double uy = double{m.b} * x + double{m.d} * y + m.f - box.lly;
      // Twentieths of a point keep part of the fraction in integer corners: 10.37 becomes 207. The
      // clamp comes before the cast, because converting a double outside the range of int32_t is
      // undefined.
      const auto twips = [](double v) { return static_cast<int32_t>(std::clamp(v * 20, -1.0e9, 1.0e9)); };
      corners[i++] = PdfPoint{twips(ux), twips(uy)};
    }
  }
  const bool shows = PdfGdiDeviceBoundsInClip(dc, corners, out);
  PdfGdiSetWorldTransform(dc, PdfMatrix{});
  return shows;
}

}  // namespace

int PdfRenderAppearanceOffscreen(const PdfFormXObject& form, std::string_view text, const PdfMatrix& m,
                                 PdfRenderContext* ctx, const PdfBox& box, int32_t rotation) {
  PdfRenderDc* dc = ctx->dc;
  PdfRect area;
  if (!DeviceBox(form, m, *ctx, box, rotation, &area)) return 0;
  const int32_t w = area.right - area.left, h = area.bottom - area.top;
  // Widened before multiplying: 50000 by 50000 pixels is 2500000000, more than int32_t holds.
  if (int64_t{w} * h > limits::kMaxAppearanceOffscreenPixels) return 0;
  PdfTileBitmap copy;
  if (!PdfOffscreenMake(&copy, dc, w, h)) return 0;
  PdfRenderDc* memory = copy.dc.get();
  memory->FillRect(PdfRect{0, 0, w, h}, memory->GetStockObject(kPdfWhiteBrush));
  // The page's mapping, moved so that the area's corner is the copy's.
  PdfMapping mapping;
  mapping.mode = dc->GetMapMode();
  dc->GetWindowOrgEx(&mapping.windowOrg);
  dc->GetViewportOrgEx(&mapping.viewportOrg);
  dc->GetWindowExtEx(&mapping.windowExt);
  dc->GetViewportExtEx(&mapping.viewportExt);
  // With area.left at 300 a viewport origin of 0 becomes -300, so page column 300 is column 0 of
  // the copy.
  mapping.viewportOrg.x -= area.left;
  mapping.viewportOrg.y -= area.top;
  PdfGdiSetCallerMapping(memory, mapping);
  PdfRenderContext offscreen = *ctx;
  offscreen.dc = memory;
  offscreen.callerMapping = mapping;
  PdfGdiDeviceClipBox(memory, &offscreen.deviceClipBox);
  PdfRenderPlacedContent(form, text, m, &offscreen, box, rotation, 0);
  // The nested drawing sets the flag on the copied context, so it is handed back for the page's
  // drawing to stop.
  if (offscreen.cancelled) ctx->cancelled = true;
  // The copy ANDed onto the page, pixel for pixel: both read in pixels.
  PdfGdiUnitMappingScope unit(dc);
  PdfGdiUnitMappingScope memoryUnit(memory);
  PdfGdiSetWorldTransform(dc, PdfMatrix{});
  PdfGdiSetWorldTransform(memory, PdfMatrix{});
  return dc->BitBlt(area.left, area.top, w, h, memory, 0, 0, kPdfSrcAnd) ? 1 : 0;
}

}  // namespace folvex

/*
 * Sets up a memory context with a bitmap selected into it, runs content through
 * PdfRenderDrawContentA on a changed copy of the render context, and leaves the pixels ready for
 * copying. PdfTileBitmap owns both handles, so a target that got a context but no bitmap still
 * cleans up. The affine helpers keep placement in double precision and narrow to float only in
 * PdfAffineToMatrix.
 */
#include "folvex/render/render_tile_bitmap.h"

#include <cmath>
#include <utility>

#include "folvex/render/render_device_path.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_setup.h"

namespace folvex {

PdfTileBitmap::~PdfTileBitmap() {
  if (dc && bitmap != 0) {
    // GDI does not delete a bitmap that is still selected, so the previous one goes back first.
    dc->SelectObject(previousBitmap);
    dc->DeleteObject(bitmap);
  }
  // Runs while dc is still alive; the member is destroyed after this body.
  if (dc) PdfGdiForgetXform(dc.get());
}

PdfAffine PdfAffineOf(const PdfMatrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

PdfMatrix PdfAffineToMatrix(const PdfAffine& m) {
  return PdfMatrix{static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
                   static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f)};
}

// Row-vector order, so q also acts on p's offset: a shift by 10 in x, then a scale by 2, gives e =
// 10 * 2 = 20.
PdfAffine PdfAffineThen(const PdfAffine& p, const PdfAffine& q) {
  return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d, p.c * q.a + p.d * q.c,
          p.c * q.b + p.d * q.d, p.e * q.a + p.f * q.c + q.e, p.e * q.b + p.f * q.d + q.f};
}

bool PdfAffineFinite(const PdfAffine& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

PdfAffine PdfRenderPageToDevice(const PdfRenderContext& ctx) {
  const auto map = [&ctx](float x, float y) {
    PdfPathRotatePoint(&x, &y, ctx.pageWidth, ctx.pageHeight, static_cast<int32_t>(ctx.rotation));
    const PdfMapping& m = ctx.callerMapping;
    return std::pair<double, double>{double{x} * ctx.unitsPerPointX + (m.viewportOrg.x - m.windowOrg.x),
                                     double{y} * ctx.unitsPerPointY + (m.viewportOrg.y - m.windowOrg.y)};
  };
  // The images of the origin and the two unit points fix the whole map. If (0,0) lands on (0,800)
  // and (0,1) on (0,792), then c = 0, d = -8 and f = 800.
  const auto [ox, oy] = map(0, 0);
  const auto [xx, xy] = map(1, 0);
  const auto [yx, yy] = map(0, 1);
  return {xx - ox, xy - oy, yx - ox, yy - oy, ox, oy};
}

bool PdfTileBitmapDraw(PdfTileBitmap* target, int32_t w, int32_t h, int background, PdfRenderRequest* nested,
                       PdfRenderPlacement placement, std::string_view text, PdfRenderContext* ctx) {
  target->dc = PdfGdiCreateMemoryDC(ctx->dc);
  if (target->dc) {
    // The compatible bitmap is asked of the page's context, because a new GDI memory context holds
    // a monochrome bitmap and would give another one.
    target->bitmap = PdfTransformMode() == 2 ? target->dc->CreateDibSection24(w, h)
                                             : ctx->dc->CreateCompatibleBitmap(w, h);
  }
  if (target->bitmap == 0) return false;
  PdfRenderDc* memory = target->dc.get();
  target->previousBitmap = memory->SelectObject(target->bitmap);
  // The content in 1/20-point logical units, a point a pixel, on the background.
  memory->SetWindowExtEx(2000, 2000, nullptr);
  memory->SetViewportExtEx(100, 100, nullptr);
  // One pixel of margin on each side: for w = 50 the fill runs from -20 to 1020 units, pixels -1
  // to 51.
  memory->FillRect(PdfRect{-20, -20, 20 * (w + 1), 20 * (h + 1)}, memory->GetStockObject(background));
  placement.box = PdfBox{0, 0, static_cast<float>(w), static_cast<float>(h)};
  PdfRenderContext copy = *ctx;
  copy.dc = memory;
  copy.matrixStack.Free();
  copy.baseMatrix = PdfMatrix{};
  copy.caps = PdfRenderDeviceCaps(memory);
  copy.unitsPerPointX = copy.unitsPerPointY = 1;
  copy.callerMapping = PdfMapping{kPdfMmAnisotropic, {}, {}, {2000, 2000}, {100, 100}};
  PdfGdiDeviceClipBox(memory, &copy.deviceClipBox);
  PdfRenderDrawContentA(nested, text, 0, 0, &placement, &copy);
  // The flag was set on the copy, so it is carried back for the outer drawing to see. The result
  // is still true, with whatever was drawn by then.
  if (copy.cancelled) ctx->cancelled = true;
  copy.matrixStack.Free();
  // From here on the bitmap is read pixel for pixel.
  memory->SetWindowExtEx(1, 1, nullptr);
  memory->SetViewportExtEx(1, 1, nullptr);
  PdfGdiSetWorldTransform(memory, PdfMatrix{});
  return true;
}

}  // namespace folvex

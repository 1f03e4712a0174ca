// Page drawing entry.
#include "folvex/render/render_page.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/status.h"
#include "folvex/render/render_annot.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_painter.h"
#include "folvex/render/render_setup.h"
#include "folvex/resources/res_font_registry.h"

namespace folvex {
namespace {

// How far a page drawing raises the font registry's limit.
constexpr int32_t kFontLimitRaise = 4;

}  // namespace

int PdfRenderControlBit29(int32_t flags) { return (flags >> 29) & 1; }

PdfDeviceCaps PdfRenderDeviceCaps(PdfRenderDc* dc) {
  return PdfDeviceCaps{dc->GetDeviceCaps(kPdfCapTechnology), dc->GetDeviceCaps(kPdfCapRasterCaps),
                       dc->GetDeviceCaps(kPdfCapLogPixelsX), dc->GetDeviceCaps(kPdfCapLogPixelsY),
                       dc->GetDeviceCaps(kPdfCapHorzRes),    dc->GetDeviceCaps(kPdfCapVertRes),
                       dc->GetDeviceCaps(kPdfCapNumColors),  dc->GetDeviceCaps(kPdfCapBitsPixel)};
}

int PdfRenderPage(const PdfPage* page, const PdfPageContent* content, PdfRenderDc* dc, PdfRenderPaint* paint,
                  int32_t zoom, int32_t flags, const PdfCancelToken* cancel, PdfFontRegistry* registry,
                  std::span<const PdfRenderAnnot* const> annots) {
  if (page == nullptr || dc == nullptr) return kPdfBadArgument;
  std::unique_ptr<PdfRenderPainter> painter;
  if (paint == nullptr) {
    painter = std::make_unique<PdfRenderPainter>();
    paint = painter.get();
  }
  // Images and pattern tiles are placed through world transforms.
  const int previousMode = dc->SetGraphicsMode(kPdfGmAdvanced);
  PdfRenderContext ctx;
  ctx.dc = dc;
  ctx.paint = paint;
  ctx.baseMatrix = ctx.matrixStack.Top();

  PdfSize window, viewport;
  dc->GetWindowExtEx(&window);
  dc->GetViewportExtEx(&viewport);
  const bool printer = dc->GetDeviceCaps(kPdfCapTechnology) == kPdfDtRasPrinter;
  const auto perPoint = [](int32_t v, int32_t w) { return w / 20 != 0 ? static_cast<float>(v) / (w / 20.0f) : 0.0f; };
  ctx.unitsPerPointX = perPoint(viewport.cx, window.cx);
  ctx.unitsPerPointY = perPoint(viewport.cy, window.cy);
  // The caller's mapping, read whole first (switching to MM_TEXT resets the
  // extents): painting in device pixels places its points with its origins.
  PdfMapping& saved = ctx.callerMapping;
  saved.mode = dc->GetMapMode();
  dc->GetWindowOrgEx(&saved.windowOrg);
  dc->GetViewportOrgEx(&saved.viewportOrg);
  saved.windowExt = window;
  saved.viewportExt = viewport;
  // The display variant draws in device units; the caller's mapping is put
  // back around text, images and shadings, and at the end.
  if (!printer) PdfGdiSetUnitMapping(dc);
  ctx.caps = PdfRenderDeviceCaps(dc);
  PdfGdiDeviceClipBox(dc, &ctx.deviceClipBox);
  // Fonts may be made ready for this drawing beyond the usual number.
  if (registry != nullptr) registry->RaiseLimit(kFontLimitRaise);
  ctx.fontRegistry = registry;
  ctx.cancel = cancel;
  ctx.work = std::make_shared<PdfDrawWork>();

  int status = kPdfOk;
  if (content != nullptr && !content->contents.empty()) {
    ctx.callerZoom = PdfGdiIsNt4() ? zoom : 0;
    PdfRenderRequest request;
    request.page = page;
    request.pageContent = content;
    request.bit29 = printer ? 0 : PdfRenderControlBit29(flags);
    ctx.bit0 = flags & 1;
    status = printer ? PdfRenderDrawContentA(&request, {}, 0, 0, nullptr, &ctx)
                     : PdfRenderDrawContentB(&request, {}, 0, 0, nullptr, &ctx);
    // A page past the bounds of one drawing's work is not drawn whole.
    if (status == kPdfOk && PdfRenderSpent(ctx)) status = kPdfNoMemory;
  }
  PdfBox box;
  // Annotations are drawn over a page drawn whole: over content that failed
  // they would show on a page that is not there.
  if (status == kPdfOk && !annots.empty() && !ctx.cancelled && PdfRenderPageBox(*page, &box) == 0) {
    // Appearances are nested content, drawn under the caller's mapping as
    // forms are.
    if (!printer) PdfGdiSetCallerMapping(dc, ctx.callerMapping);
    status = PdfRenderAnnotations(annots, page->rotate, box, &ctx);
    if (status == kPdfOk && PdfRenderSpent(ctx)) status = kPdfNoMemory;
  }
  if (registry != nullptr) {
    // A screen gives the page's fonts back; a printer keeps them pinned.
    if (!printer && content != nullptr && content->resources && content->resources->tables[kPdfResFont]) {
      registry->ReleasePage(*content->resources->tables[kPdfResFont], page->index, true);
    }
    registry->LowerLimit(kFontLimitRaise);
  }
  ctx.matrixStack.Free();
  if (!printer) {
    dc->SetMapMode(ctx.callerMapping.mode);
    PdfGdiSetMapping(dc, ctx.callerMapping, nullptr);
  }
  if (previousMode != 0 && previousMode != kPdfGmAdvanced) {
    dc->SetWorldTransform(PdfMatrix{});
    dc->SetGraphicsMode(previousMode);
  }
  if (cancel != nullptr && ctx.cancelled) return kPdfRenderCancelled;
  // An image left out for want of a decoder is reported, the rest drawn.
  return status != kPdfOk ? status : ctx.undecodedImage;
}

int PdfRenderPageZoomed(const PdfPage* page, const PdfPageContent* content, PdfRenderDc* dc, PdfRenderPaint* paint,
                        bool forgetTransform, int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t originX, int32_t originY, float zoom, int32_t flags,
                        std::span<const PdfRenderAnnot* const> annots) {
  if (dc == nullptr) return kPdfBadArgument;
  dc->SetGraphicsMode(kPdfGmAdvanced);
  dc->SetBkMode(kPdfBkTransparent);
  dc->SetMapMode(kPdfMmAnisotropic);
  if (!PdfGdiSetWindowExt(dc, 100, 100, nullptr)) return -1000;
  // A zoom that is no usable number is refused as an extent would be.
  if (!(zoom >= 1.0f && zoom <= 1.0e6f)) return -1001;
  const int32_t z = static_cast<int32_t>(zoom);
  if (!dc->SetViewportExtEx(z, z, nullptr)) return -1001;
  if (!dc->SetViewportOrgEx(originX, -originY, nullptr)) return -1002;
  const auto unzoom = [zoom](int32_t v) {
    return static_cast<int32_t>(std::clamp(std::trunc(v * 100.0 / zoom + 0.5), -1.0e8, 1.0e8));
  };
  if (PdfGdiIntersectClipRect(dc, unzoom(left), unzoom(top), unzoom(right), unzoom(bottom)) == 0) return -1005;
  // A page drawn without an image it had no decoder for is a drawn page
  // for thumbnails and the clipboard.
  const int status = PdfRenderPage(page, content, dc, paint, z, flags, nullptr, nullptr, annots);
  if (status != 0 && status != kPdfFilterUnknown) return status;
  if (forgetTransform) PdfGdiForgetXform(dc);
  dc->SetWindowExtEx(100, 100, nullptr);
  return kPdfOk;
}

}  // namespace folvex

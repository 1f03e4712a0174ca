#include "folvex/render/render_offscreen.h"

#include "folvex/render/render_gdi.h"

namespace folvex {

bool PdfOffscreenMake(PdfTileBitmap* out, PdfRenderDc* target, int32_t w, int32_t h) {
  out->dc = PdfGdiCreateMemoryDC(target);
  if (!out->dc) return false;
  // Its users place pixels: logical units are device pixels.
  if (!PdfGdiSetMapping(out->dc.get(), PdfMapping{}, nullptr)) return false;
  out->bitmap = target->CreateCompatibleBitmap(w, h);
  if (out->bitmap == 0) return false;
  out->previousBitmap = out->dc->SelectObject(out->bitmap);
  return true;
}

}  // namespace folvex

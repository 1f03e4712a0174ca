#include "folvex/render/render_offscreen.h"

#include "folvex/render/render_gdi.h"

namespace folvex {

bool PdfOffscreenMake(PdfTileBitmap* out, PdfRenderDc* target, int32_t w, int32_t h) {
  out->dc = PdfGdiCreateMemoryDC(target);
  if (!out->dc) return false;
  out->bitmap = target->CreateCompatibleBitmap(w, h);
  if (out->bitmap == 0) return false;
  out->previousBitmap = out->dc->SelectObject(out->bitmap);
  return true;
}

}  // namespace folvex

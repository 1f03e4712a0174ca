// The output layer's drawing primitives and blit: in the current mode each
// is the GDI call itself; in the old mode the context's kept transform is
// applied here and coordinates are held within 16 bits, as GDI then needed.
#pragma once

#include <cstdint>
#include <span>

#include "folvex/render/render_dc.h"

namespace folvex {

// x' = x·a + y·c + e, y' = x·b + y·d + f, truncated toward zero. 5 when
// there are no points to hold the result, 0 otherwise (nothing done without
// a transform).
int PdfGdiTransformPoints(std::span<PdfPoint> points, const PdfMatrix* m);

void PdfGdiMoveTo(PdfRenderDc* dc, int32_t x, int32_t y, PdfPoint* old);
void PdfGdiLineTo(PdfRenderDc* dc, int32_t x, int32_t y);
// Outline only: in the old mode four lines and CloseFigure (closing a
// figure when the caller opened a path). 0.
int PdfGdiRectOutline(PdfRenderDc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
int PdfGdiRectangle(PdfRenderDc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// In the old mode four Bézier arcs, each with its first control point on
// its start and its second on the box corner. 0.
int PdfGdiEllipsePath(PdfRenderDc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
int PdfGdiEllipse(PdfRenderDc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
void PdfGdiSetPixel(PdfRenderDc* dc, int32_t x, int32_t y, uint32_t color);
// LPtoDP, then the kept transform when there is one; 0 when LPtoDP fails.
int PdfGdiLPtoDP(PdfRenderDc* dc, std::span<PdfPoint> points);
// BitBlt; with a kept transform that turns the picture it fails (the old
// mode's pixel-by-pixel copy is not built). Its result.
int PdfGdiBitBlt(PdfRenderDc* dest, int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source, int32_t sx,
                 int32_t sy, uint32_t rop);

// StretchBlt for annotation appearances: COLORONCOLOR; with a kept
// transform that does not turn the picture, the corner goes through it.
// With one that turns it, 0 and nothing drawn (the old mode's
// pixel-by-pixel copy is not built). The StretchBlt result.
int PdfGdiStretchBltScaled(PdfRenderDc* dest, int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source,
                           int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop);

}  // namespace folvex

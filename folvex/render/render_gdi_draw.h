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
// BitBlt; with a kept transform that turns the picture, the pixel-by-pixel
// copy below (1 when it is made, else 0). Its result otherwise.
int PdfGdiBitBlt(PdfRenderDc* dest, int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source, int32_t sx,
                 int32_t sy, uint32_t rop);
// StretchBlt, COLORONCOLOR: with a kept transform the corner goes through
// it as a point and the extent as a vector; one that turns the picture
// makes the pixel-by-pixel copy. 0, or -6031 when it fails.
int PdfGdiStretchBlt(PdfRenderDc* dc, int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source, int32_t sx,
                     int32_t sy, int32_t sw, int32_t sh, uint32_t rop);
// StretchBlt for annotation appearances: COLORONCOLOR; with a kept
// transform that does not turn the picture only the corner goes through
// it; with one that turns it, the pixel-by-pixel copy. The StretchBlt
// result (1 for a copy made).
int PdfGdiStretchBltScaled(PdfRenderDc* dest, int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source,
                           int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop);

// The old mode's copy under a turning kept transform: the source rectangle
// is stretched into an upright bitmap as large as the turned sides are long
// on the device, and every device pixel inside the turned rectangle (and
// the clip) is set from the upright pixel its centre falls on
// (PdfGdiPlotArea), combined with the destination for SRCAND, SRCPAINT,
// SRCINVERT and MERGEPAINT. False when the raster operation needs a brush,
// a bitmap cannot be made or the copy would pass
// limits::kMaxPixelPlotPixels; nothing is drawn then.
bool PdfGdiTurnedCopy(PdfRenderDc* dest, const PdfMatrix& kept, int32_t x, int32_t y, int32_t w, int32_t h,
                      PdfRenderDc* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop);

}  // namespace folvex

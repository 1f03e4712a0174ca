// Putting a bitmap on the page where the graphics state places it, on every
// kind of device and in both transform modes. Under a world transform the
// bitmap goes onto the unit square (upright and quarter-turned placements
// snapped to whole device pixels; one-bit printers stretch in halftone);
// in the old mode, which has none, an upright or quarter-turned placement
// becomes a device rectangle with positive extents (the bits are turned,
// mirrored or read bottom row first to match, always in a copy), and a
// skewed one is copied pixel by pixel.
// Printers get large bitmaps in bands; a bitmap the device refuses is sent
// again in bands, in vertical stripes or reduced to the device size.
#pragma once

#include <cstdint>
#include <span>

#include "folvex/render/render_context.h"
#include "folvex/render/render_dc.h"

namespace folvex {

// A device rectangle snapped to whole pixels: each corner to the nearest
// pixel (halves away from zero), the extents so that the far edge is
// snapped too, never below one pixel in their direction.
void PdfGdiSnapRect(float* x, float* y, float* width, float* height);

// The bands a bitmap is sent to a printer in: by the size of its bits
// (limits::kMaxDibBandBytes a band) and, with pixelRule, by its pixels
// (limits::kMaxDibBandPixels a band); at least 1, and no more than the
// smaller of its rows and |destHeight| where that splits it.
int32_t PdfDibBandCount(const PdfDib& dib, int32_t destHeight, bool pixelRule);

// The bitmap in four vertical stripes (a quarter of its columns each, onto
// the destination columns they cover) onto the rectangle. The last
// stripe's scan lines; 0 when a stripe is refused or the bitmap is
// narrower than four pixels. Each stripe covers its own destination
// columns, so every raster operation works.
int PdfGdiStretchDIBitsStripes(PdfRenderDc* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                               std::span<const uint8_t> bits, const PdfDib& dib, uint32_t rop);

// How the bitmap combines with the page.
struct PdfDibPaint {
  uint32_t rop = kPdfSrcCopy;
  // The brush colour kPdfPsdPxax paints where the bitmap is black (the
  // brush itself is selected by the caller).
  uint32_t brushColor = 0;
  // The context's kit-scaling switch (its bit29, set from the caller's
  // control flags and never on printers): every blit goes through
  // PdfGdiStretchDIBitsKit, which reduces a bitmap drawn smaller than its
  // pixels by averaging first, and a refused bitmap is reduced by averaging
  // too. Off, blits pick the nearest pixels.
  bool averaged = false;
  // Set by PdfRenderDrawDib where its blits reduce in HALFTONE (a copy onto
  // a colour screen): a refused bitmap is then reduced by averaging too.
  bool halftone = false;
};

// The bitmap in `bands` horizontal bands onto the rectangle (logical
// units), each band's rows onto the destination rows they cover. The sum
// of the scan lines drawn; -1 as soon as a band is refused.
int PdfGdiDrawDibBands(PdfRenderDc* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                       std::span<const uint8_t> bits, const PdfDib& dib, const PdfDibPaint& paint, int32_t bands);

// Draws the bitmap over the unit square that ctm maps onto page space
// (points, y up), its first row at the square's top. The scan lines drawn
// (> 0), or 0 when nothing could be drawn. The caller's bits are never
// changed.
int PdfRenderDrawDib(std::span<const uint8_t> bits, const PdfDib& dib, const PdfDibPaint& paint,
                     const PdfMatrix& ctm, PdfRenderContext* ctx);

}  // namespace folvex

// The old transform mode's copy of a picture under a transform that turns
// or skews it, which no blit can do: every pixel of a memory context's
// bitmap is read and set on the destination at the point a placement gives
// it, combined with what is there by the raster operation.
#pragma once

#include <cstdint>
#include <functional>

#include "folvex/render/render_dc.h"
#include "folvex/render/render_math.h"

namespace folvex {

// The destination point (in its logical units) of the source pixel (i, j).
using PdfPixelPlace = std::function<PdfPoint(int32_t i, int32_t j)>;

// Copies the width × height pixels of source from its corner onto dest:
// SRCCOPY sets the pixel, SRCAND ANDs it with the destination, SRCPAINT
// ORs it, SRCINVERT XORs it, MERGEPAINT ORs its inverse in, kPdfPsdPxax puts brushColor where it is black and
// keeps the destination where it is white (any other operation copies).
// Destination pixels outside its clip stay as they are. False, drawing
// nothing, when the size is not positive or passes
// limits::kMaxPixelPlotPixels.
bool PdfGdiPlotPixels(PdfRenderDc* dest, PdfRenderDc* source, int32_t width, int32_t height,
                      const PdfPixelPlace& where, uint32_t rop, uint32_t brushColor = 0);

// The source pixel (i, j) that shows at the destination pixel (x, y);
// false where none does.
using PdfPixelSource = std::function<bool(int32_t x, int32_t y, int32_t* i, int32_t* j)>;

// The same copy driven from the destination: every pixel of area (dest's
// logical units) that sourceOf gives a source pixel is set from it,
// combined as above, so that a copy enlarged or turned leaves no pixel of
// its area out. False, drawing nothing, when the area is empty or passes
// limits::kMaxPixelPlotPixels.
bool PdfGdiPlotArea(PdfRenderDc* dest, PdfRenderDc* source, const PdfRect& area, const PdfPixelSource& sourceOf,
                    uint32_t rop, uint32_t brushColor = 0);

}  // namespace folvex

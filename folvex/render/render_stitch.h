// On raster printers a rectangle filled edge to edge with an image would
// leave a hairline of paper between them where the two round apart: such a
// rectangle is grown into the image by a pixel and a half.
#pragma once

#include "folvex/render/render_context.h"
#include "folvex/render/render_gstate.h"
#include "folvex/render/render_operands.h"

namespace folvex {

// Remembers the image just drawn (its matrix: the unit square onto page space).
void PdfRenderNoteImage(const PdfMatrix& imageMatrix, PdfRenderContext* ctx);

// For a fill of the four points of one rectangle on a raster printer after
// an image: when the rectangle shares the image's left edge and meets its
// top or bottom, or shares its bottom edge and meets its left or right
// side, the touching side moves 1.5 device pixels into the image, in the
// path and in the points the painting maps. True when it moved.
bool PdfRenderStitchToImage(const PdfGState& state, PdfPathBuffer* path, PdfRenderContext* ctx);

}  // namespace folvex

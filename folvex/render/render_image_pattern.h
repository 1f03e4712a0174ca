// An image mask painted with a pattern colour: the pattern where the mask's
// samples paint, the page everywhere else.
#pragma once

#include "folvex/render/render_context.h"
#include "folvex/render/render_gstate.h"
#include "folvex/render/render_image_bitmap.h"
#include "folvex/render/render_pattern_tile.h"

namespace folvex {

// Where an image is drawn: a world transform for its unit square (the
// current transform mode), or in the old mode a destination rectangle in
// logical units under the identity (upright placements) or, turned or
// skewed, wherever the bitmap drawing lays the image under the CTM.
struct PdfImageTarget {
  bool transformed = true;
  bool turned = false;
  PdfMatrix place;
  int32_t x = 0, y = 0, w = 1, h = 1;
};

// Covers the mask's area with the fill pattern (tile for a tiling pattern;
// a shading pattern needs none) and keeps the pattern only where the mask
// paints: the page is copied aside, the pattern XORed with it, ANDed with
// the mask and XORed back. Done in bands of at most
// limits::kMaxMaskPatternBandPixels device pixels. The blits' result: 0
// when one was refused.
int PdfImageMaskPattern(const PdfImageBitmap& bitmap, const PdfImageTarget& target, PdfGState* state,
                        PdfRenderContext* ctx, const PdfPatternTile* tile);

}  // namespace folvex

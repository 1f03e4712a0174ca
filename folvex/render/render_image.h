// Drawing sampled images: image XObjects named by Do and inline images
// (BI ... ID ... EI), each stretched over the unit square the current
// transformation matrix maps onto the page.
#pragma once

#include <cstddef>
#include <string_view>

#include "folvex/cos/image/image_records.h"
#include "folvex/render/render_context.h"
#include "folvex/render/render_gstate.h"
#include "folvex/render/render_image_bitmap.h"

namespace folvex {

struct PdfPatternTile;

// How the bitmap combines with the page: copied, XORed or ANDed.
enum class PdfImageRaster { kCopy, kInvert, kAnd };

// The world transform (1/20-point logical units) that maps the image's
// bitmap, one logical unit for the whole bitmap with its first row on top,
// through ctm and the page rotation onto the page.
PdfMatrix PdfImagePlacement(const PdfMatrix& ctm, float pageWidth, float pageHeight, int32_t rotation);

// Draws one image; an image mask paints the fill colour where its samples
// say so, a fill pattern through tile (a tiling pattern's, made by the
// painting). kOk when the drawing context took it.
PdfImageStatus PdfImageDraw(const PdfImage& image, PdfGState* state, PdfRenderContext* ctx,
                            PdfImageRaster raster = PdfImageRaster::kCopy, const PdfPatternTile* tile = nullptr);

// Do: true when name is an image XObject of the request's resources (it is
// then drawn, or skipped when it cannot be); false sends Do on to forms.
bool PdfXObjectDrawImage(const PdfRenderRequest& request, std::string_view name, PdfRenderContext* ctx,
                         PdfGState* state, const PdfPatternTile* tile = nullptr);

// BI: reads the inline image whose dictionary starts afterBI and draws it;
// the bytes taken up to and including EI, 0 when no end was found.
size_t PdfInlineImageDraw(const PdfRenderRequest& request, std::string_view afterBI, PdfRenderContext* ctx,
                          PdfGState* state, const PdfPatternTile* tile = nullptr);

}  // namespace folvex

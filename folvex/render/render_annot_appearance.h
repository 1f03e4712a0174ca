// Placing an annotation's appearance form on its rectangle and drawing it
// as nested content of the page.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "folvex/render/render_annot.h"

namespace folvex {

// The matrix from the appearance's space to the page's user space: the
// form's Matrix, scaled so that its transformed BBox covers the rectangle
// (left alone when the scale is within the usual tolerance of 1) and moved
// onto the rectangle; with NoRotate on a turned page, then turned by the
// page's rotation about the rectangle's upper-left corner so that it stays
// upright on screen. False when the result is no usable matrix.
bool PdfAnnotAppearanceMatrix(const PdfFormXObject& form, const std::array<float, 4>& rect, int32_t rotation,
                              uint32_t flags, PdfMatrix* out);

// Draws one appearance placed at the rectangle, clipped to its BBox. 1 when
// the stream was drawn, 0 when it gave no data or could not be placed.
int PdfRenderAppearance(const PdfRenderAppearanceEntry& entry, PdfRenderContext* ctx, const PdfBox& box,
                        int32_t rotation, const std::array<float, 4>& rect, uint32_t flags);

// As PdfRenderAppearance; with offscreen allowed (highlights) its paint is
// combined with the page by AND (the page shows through wherever the
// appearance is light) instead of covering it.
int PdfRenderAnnotAppearance(const PdfRenderAppearanceEntry& entry, PdfRenderContext* ctx, const PdfBox& box,
                             int32_t rotation, const std::array<float, 4>& rect, uint32_t flags,
                             bool offscreenAllowed);

// Draws content text in the form's space placed by m (appearance space onto
// user space), clipped to the form's BBox when it has one; raster operation
// rop2 for its pens and brushes. 1 when drawn.
int PdfRenderPlacedContent(const PdfFormXObject& form, std::string_view text, const PdfMatrix& m,
                           PdfRenderContext* ctx, const PdfBox& box, int32_t rotation, int rop2);

}  // namespace folvex

// Drawing form XObjects named by Do: the form's content as nested content
// under its Matrix, clipped to its BBox inside the clip already in force.
// A form that invokes itself, directly or through other forms, is drawn
// once along that chain; forms nested deeper than the form bound are not
// drawn.
#pragma once

#include <string_view>

#include "folvex/render/render_context.h"
#include "folvex/render/render_gstate.h"

namespace folvex {

// The form's Matrix then the CTM (an absent or short Matrix is the identity).
PdfMatrix PdfFormMatrix(const PdfFormXObject& form, const PdfMatrix& ctm);

// Intersects the clip in force with the form's BBox mapped through
// formToPage (its Matrix then the CTM); the context's page size and rotation
// place it. False when the form has no BBox or the clip could not be set.
bool PdfFormClipToBBox(const PdfFormXObject& form, const PdfMatrix& formToPage, PdfRenderContext* ctx);

// Do of a form. False when nothing was drawn: no form of that name, no
// content, a form already being drawn on this chain, or the nesting bound.
bool PdfXObjectDrawForm(const PdfRenderRequest& request, std::string_view name, PdfRenderContext* ctx,
                        PdfGState* state, PdfGStateStack* stack);

}  // namespace folvex

// The sh operator's copy for shadings drawn in pieces (function-based and
// mesh shadings, axial ones too): drawn into an offscreen bitmap at the
// device's resolution over the part of the page that shows, then copied
// onto the page through the clip the pieces leave.
#pragma once

#include "folvex/render/render_context.h"

namespace folvex {

struct PdfShading;

// Draws shading (ctm: its user space) through an offscreen copy of the
// page's visible device pixels, width x height points being the page as
// turned. The copy has one pixel per device pixel up to
// limits::kMaxShadeOffscreenPixels, fewer (by a whole factor) past it. The
// copy's status: 0, or -6031 when the blit fails; 0 and nothing drawn when
// nothing of the page shows or no bitmap can be made.
int PdfShadeDrawOffscreen(PdfRenderContext* ctx, const PdfMatrix& ctm, float width, float height,
                          const PdfShading& shading);

}  // namespace folvex

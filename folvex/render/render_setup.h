// Drawing set-up: every piece of content (a page, a form, a tiling pattern's
// cell, an appearance, a glyph procedure) is drawn through one of these. It
// works out the device pixel, the box and base matrix of what is drawn,
// makes a fresh graphics state, operands and path, interprets the content
// (a page's streams one after the other) and releases everything again.
#pragma once

#include <string_view>

#include "folvex/render/render_context.h"

namespace folvex {

// The printer variant (raster printers and nested content) and the display
// variant. text is the content when the request holds no page; width and
// height the box when it holds neither page, form nor pattern.
// A returns the status of the last content stream's decoding (0 when there
// was none or text was given); B the same with LZW streams counted as 0, or
// the non-zero status of its interpreter. Content nested deeper than the
// drawing bound draws nothing and returns 0.
int PdfRenderDrawContentA(PdfRenderRequest* request, std::string_view text, float width, float height,
                          const PdfRenderPlacement* placement, PdfRenderContext* ctx);
int PdfRenderDrawContentB(PdfRenderRequest* request, std::string_view text, float width, float height,
                          const PdfRenderPlacement* placement, PdfRenderContext* ctx);

// The visible box of a page: MediaBox ∩ CropBox; 1 when it is empty.
int PdfRenderPageBox(const PdfPage& page, PdfBox* out);

}  // namespace folvex

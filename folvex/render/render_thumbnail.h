// A page's thumbnail image: the page drawn at one sixth of its size.
#pragma once

#include <array>
#include <span>

#include "folvex/render/render_page_bitmap.h"

namespace folvex {

struct PdfPage;
struct PdfPageContent;
struct PdfRenderAnnot;

// The thumbnail's size is the page's visible box times this; the page is
// drawn into it at zoom 16, so a little white stays at the right and the
// bottom.
inline constexpr float kPdfThumbnailScale = 0.16666667f;
inline constexpr float kPdfThumbnailZoom = 16.0f;

// visibleBox: the page's visible box in points (x0, y0, x1, y1, turned as
// shown); annots: the page's, drawn after its content. 0 with the image; 5
// for no page; -1 when the box gives no drawable bitmap; else the page
// drawing's status (no image then).
int PdfRenderThumbnailImage(const PdfPage* page, const PdfPageContent* content, const std::array<float, 4>& visibleBox,
                            PdfRgbImage* out, std::span<const PdfRenderAnnot* const> annots = {});

}  // namespace folvex

// Page geometry read straight from the page list, without loading a page.
#pragma once

#include <array>

#include "folvex/cos/document/document.h"

namespace folvex {

inline constexpr int kPdfPageNone = -1007;

// Crop box ∩ media box coordinate by coordinate (x0, y0 the larger, x1, y1 the
// smaller); x and y swapped for a page turned by 90 or 270 degrees. Nothing
// is normalised: reversed corners stay reversed. 0 or -1007 for no page.
int PdfPageGetVisibleBox(const PdfPage* page, std::array<float, 4>* box);
// Width and height of the visible box. 0 or -1007.
int PdfPageGetSize(const PdfPage* page, std::array<float, 2>* size);
// The media box as stored. 0 or -1007.
int PdfPageGetMediaBox(const PdfPage* page, std::array<float, 4>* box);

}  // namespace folvex

// Page geometry read straight from the page list, without loading a page.
#pragma once

#include <array>
#include <cstdint>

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

inline constexpr int kPdfPageBadRotation = -705;
inline constexpr int kPdfPageNoRotationPage = -706;

// 0, 90, 180 or 270 stored, written with the page at the next save. -705 for
// another angle (nothing changed), -706 for no page.
int PdfPageSetRotate(PdfPage* page, int32_t angle);
// The stored angle, or -706 for no page.
int PdfPageGetRotate(const PdfPage* page, int32_t* angle);
// The crop box with y measured down from the top of a page of the media
// box's height H: (x0, H - y0, x1, H - y1). 0 or -1007.
int PdfPageGetCropBox(const PdfPage* page, std::array<float, 4>* box);
// The inverse: a box in that top-down form becomes the crop box (as reals,
// unchecked: an empty or inverted box is stored as given). 0 or -1007.
int PdfPageSetCropBox(PdfPage* page, const std::array<float, 4>& box);

}  // namespace folvex

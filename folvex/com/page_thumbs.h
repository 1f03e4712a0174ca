// Thumbnail images made for the pages of a document and stored as their
// /Thumb, so that the next save writes them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/render/render_dc.h"

namespace folvex {

inline constexpr int kPdfThumbsNoDocument = -112;
inline constexpr int kPdfThumbsNoPageList = -113;
inline constexpr int kPdfThumbsBadRange = -1200;

// Each page of first..last without a thumbnail gets one, drawn at one sixth
// of its size; a page that cannot be loaded or drawn is left without. 0;
// -112 no document; -9007 when the document's rights forbid changes;
// -113 no page list; -1200 for a range outside the pages.
int PdfRenderCreateThumbs(PdfDocument* doc, PdfPageCache* pages, int32_t first, int32_t last);

// The viewer's thumbnail strip: pages first.. (up to ten, within the
// document) drawn on pane with their stored thumbnail images; rects gets
// each frame (PdfRenderThumbnailStrip). 0; -112 no document; -113 no page
// list; -1200 for a first page outside the pages.
int PdfDocThumbnailStrip(PdfDocument* doc, PdfPageCache* pages, int32_t first, PdfRenderDc* pane,
                         std::vector<std::array<int32_t, 4>>* rects);

// Drops the page's /Thumb (a turned page's thumbnail no longer shows it),
// so that the next CreateThumbs draws a new one.
void PdfPageDropThumb(PdfDocument* doc, PdfPage* page);

// The page has a /Thumb entry.
bool PdfPageHasThumb(const PdfPage& page);

}  // namespace folvex

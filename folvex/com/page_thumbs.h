// Thumbnail images made for the pages of a document and stored as their
// /Thumb, so that the next save writes them.
#pragma once

#include <cstdint>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"

namespace folvex {

inline constexpr int kPdfThumbsNoDocument = -112;
inline constexpr int kPdfThumbsNoPageList = -113;
inline constexpr int kPdfThumbsBadRange = -1200;

// Each page of first..last without a thumbnail gets one, drawn at one sixth
// of its size; a page that cannot be loaded or drawn is left without. 0;
// -112 no document; -9007 when the document's rights forbid changes;
// -113 no page list; -1200 for a range outside the pages.
int PdfRenderCreateThumbs(PdfDocument* doc, PdfPageCache* pages, int32_t first, int32_t last);

// The page has a /Thumb entry.
bool PdfPageHasThumb(const PdfPage& page);

}  // namespace folvex

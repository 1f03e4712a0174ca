// Colour pages: whether a page shows colour, asked first of what its
// resources and annotations can paint and, only when they say no, of the
// colour operators of its content. "Colour" is a colour value whose
// components differ once converted to RGB, or a colour space or image that
// can only hold colour; greys and equal components are no colour.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/image/image_records.h"
#include "folvex/cos/page/page_load.h"

namespace folvex {

inline constexpr int kPdfColorBadArgument = -2001;
inline constexpr int kPdfColorNoPageRecord = -113;

// 1 when the space can hold colour: DeviceRGB, DeviceCMYK, CalRGB, Lab, an
// ICC profile of more than one component; Separation and DeviceN by their
// alternate, Pattern by its underlying space, Indexed by its table.
int PdfColorSpaceIsColor(const PdfColorSpace* cs);
// An Indexed space over grey is no colour, over RGB colour when an entry of
// its table is, over any other base colour.
int PdfIndexedIsColor(const PdfColorSpace& cs);

// The page tests: 1 colour, 0 none found. They never fail. The resource
// test reads the page's annotations from the document, and with a store the
// resources of their appearances through it (names the appearances use
// are then found).
int PdfPageIsColorByResources(PdfDocument* doc, const PdfPageContent& content, PdfResourceStore* store = nullptr);
int PdfPageIsColorByContents(const PdfPageContent& content);
// Content text read for colour operators, names looked up in resources
// (may be null); form XObjects it draws are read too, each once.
int PdfContentIsColor(std::string_view text, const PdfResources* resources);

// The indexes of the colour pages of start .. start + count - 1 (count -1:
// every page from the first), ascending. 0; -2001 bad range; -113 a page
// without its record; the page count's or a page load's status.
int PdfDocGetColorPages(PdfDocument* doc, PdfPageCache* pages, int32_t start, int32_t count,
                        std::vector<int32_t>* out);

}  // namespace folvex

// Annotations drawn from their own keys when they have no appearance: each
// becomes a little content text in page space (pen, colours and path), run
// through the content drawing like any other content.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/render/render_annot.h"

namespace folvex {

// The numbers of a flat array text ("[3 2]"), at most limit; reading stops
// at the first element that is no number.
std::vector<float> PdfAnnotNumbers(std::string_view array, size_t limit);

// A /Border array: the first three numbers (horizontal and vertical corner
// radius, width; further ones ignored) as integers, and a dash array when
// one follows. False when the text is no array.
bool PdfAnnotParseBorder(std::string_view text, std::array<int32_t, 3>* numbers, std::vector<float>* dash);

// The content text of each direct drawing; empty when the annotation gives
// nothing to draw (a colour it needs absent, too few numbers).
std::string PdfAnnotLineContent(const PdfRenderAnnot& a);
std::string PdfAnnotSquareContent(const PdfRenderAnnot& a);
std::string PdfAnnotCircleContent(const PdfRenderAnnot& a);
std::string PdfAnnotInkContent(const PdfRenderAnnot& a);
std::string PdfAnnotUnderlineContent(const PdfRenderAnnot& a);
std::string PdfAnnotStrikeOutContent(const PdfRenderAnnot& a);
// rounded: each quadrilateral as a band with curved ends (the highlight of
// an annotation that has an appearance list).
std::string PdfAnnotHighlightContent(const PdfRenderAnnot& a, bool rounded);
std::string PdfAnnotFreeTextContent(const PdfRenderAnnot& a);
// The poster placed on the rectangle for the page's rotation, and the
// border around it.
std::string PdfAnnotMoviePosterContent(const PdfRenderAnnot& a, int32_t rotation);
std::string PdfAnnotMovieBorderContent(const PdfRenderAnnot& a);

// Draws content text in the page's user space; rop2 (0: the context's) is
// the raster operation of its pens and brushes. 1 when drawn.
int PdfRenderAnnotDirect(std::string_view text, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx,
                         int rop2 = 0);

}  // namespace folvex

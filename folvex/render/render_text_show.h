// Showing text: the string operators (Tj, ', ", TJ) drawn through the
// drawing context's fonts, one lock per font record, and the logical font
// the context makes for a page font. The painting routines call these for
// their text members.
#pragma once

#include <string_view>

#include "folvex/render/render_context.h"
#include "folvex/render/render_gstate.h"

namespace folvex {

struct PdfFont;
struct PdfPatternTile;

// Decodes and draws one string token (its delimiters included) in the
// current font; returns the advance in default-space units along the
// writing direction, which the interpreter adds to the text position. A
// non-zero *status (-108: no memory) stops the interpretation; the advance
// is then 0. Text with no current font draws nothing and advances 0.
// tile is the fill's pattern tile when the fill colour is a pattern (the
// glyphs are then covered with it; none: the fill is not painted).
float PdfRenderTextShowString(std::string_view token, PdfGState* state, PdfRenderContext* ctx,
                              const PdfRenderRequest& request, int* status, const PdfPatternTile* tile = nullptr);

// Shows a TJ array token (brackets included): the strings' codes as one
// run, each number moving the glyph after it back by number / 1000 text
// units; the text matrix is moved by the routine itself.
void PdfRenderTextShowArray(std::string_view arrayToken, PdfGState* state, PdfRenderContext* ctx,
                            const PdfRenderRequest& request, int* status, const PdfPatternTile* tile = nullptr);

// The logical font the drawing context makes for font: face from the
// BaseFont (style suffixes to weight and italic, vertical CMaps to an "@"
// face turned by 2700), charset from the encoding, pitch and family from
// the descriptor's flags.
PdfLogFont PdfRenderFontLogFont(const PdfFont& font);

}  // namespace folvex

// Type 3 glyphs: each glyph procedure drawn as nested content under the
// glyph's matrix (FontMatrix, font size, rise and the text position), with
// the font's own resources and the text's colours, advancing by the
// font's Widths through the FontMatrix.
#pragma once

#include "folvex/render/render_context.h"
#include "folvex/render/render_gstate.h"
#include "folvex/render/render_text_font.h"

namespace folvex {

// Draws codes in the Type 3 font tf; the text-space advance. A glyph
// procedure of a font already being drawn on this thread (a glyph showing
// text in its own font), or past limits::kMaxType3Nesting, only advances.
// *status stays 0: a glyph whose procedure does not decode is left out.
double PdfType3Show(PdfTextFont& tf, const PdfTextCodes& codes, PdfGState* state, PdfRenderContext* ctx,
                    const PdfRenderRequest& request, int* status);

// The matrix of the glyph at pen (text space) for font matrix fm (six
// numbers, else the default 0.001 scale).
PdfMatrix PdfType3GlyphMatrix(const std::vector<float>& fm, const PdfTextState& t, double pen);

}  // namespace folvex

// Text in the old transform mode, which has no world transform to draw a
// run under: every glyph is put at its own device point. A run whose space
// reaches the device only turned and scaled is drawn with a font of the
// device size, turned by its escapement and squeezed by its width; one that
// is mirrored or skewed, which no font can show, is drawn glyph by glyph as
// one-bit glyph bitmaps rendered under the run's own matrix.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "folvex/render/render_context.h"
#include "folvex/render/render_gstate.h"

namespace folvex {

// One glyph of a run: its origin in run space (x along the baseline, y
// down, em units of em logical units), its character (or glyph index with
// kPdfEtoGlyphIndex in options), and in a run of bytes the byte.
struct PdfOldGlyph {
  double x = 0, y = 0;
  char16_t value = 0;
  uint32_t options = 0;
  char byte = 0;
};

struct PdfOldTextRun {
  PdfLogFont logFont;  // the run's logical font: height -em, no escapement
  double em = 0;
  PdfMatrix world;  // run space onto the context's logical units
  std::vector<PdfOldGlyph> glyphs;
  uint32_t color = 0;  // the text colour, for glyph bitmaps
  bool inPath = false;  // a path bracket is open: outlines, never bitmaps
  bool verticalFace = false;  // vertical writing in a substitute ("@") face
  bool bytes = false;  // drawn with fonts as the glyphs' bytes, which the context reads by the face's charset
  // Fill then stroke (render mode 2) on a raster printer, drawn as filled
  // text made bold instead: the line width in default space, which sets
  // how far the bold copies of a skewed line's glyphs reach.
  std::optional<float> strokeAsBold;
};

// How run space reaches the device: the map, and whether a font can show it.
struct PdfOldTextPlacement {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // run space onto device pixels
  double xScale = 0, yScale = 0;  // device pixels per run unit along and across the baseline
  double angle = 0;               // the baseline's turn, degrees counter-clockwise on the page
  bool turnedOnly = false;        // no skew and no mirror
  bool skewed = false;            // the axes more than a degree off square
};
PdfOldTextPlacement PdfOldTextPlace(PdfRenderDc* dc, const PdfMatrix& world);

// Draws the run (the device font is left selected in ctx->dcFont). False
// when nothing could be drawn.
bool PdfTextDrawOldMode(const PdfOldTextRun& run, PdfRenderContext* ctx);

// Bold copies of a glyph bitmap: n = trunc(amount / 0.48 + 1) (at most a
// quarter of the width), the glyph at (2n, 1) of a box 4n wider and 2
// higher, ORed with copies 2, 4 .. 2n pixels to each side one row above
// and one below. The box's left and top keep the glyph where it was.
PdfGlyphBitmap PdfGlyphBitmapEmbolden(const PdfGlyphBitmap& glyph, float amount);

}  // namespace folvex

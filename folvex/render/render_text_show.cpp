// Showing strings: the codes of a Tj, ', " or TJ decoded, each glyph's
// advance computed from the PDF widths (rounding carried from glyph to
// glyph), and the run drawn with one ExtTextOut (one per glyph in vertical
// writing) under a world transform that maps the run onto the page. Render
// modes other than 0 collect the glyph outlines as a path, which is then
// stroked, filled or made the clip like any path; fill then stroke in one
// colour is drawn as filled bold text instead.
#include "folvex/render/render_text_show.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/cos/image/color_convert.h"
#include "folvex/render/render_dc.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_math.h"
#include "folvex/render/render_pattern_tile.h"
#include "folvex/render/render_pen.h"
#include "folvex/render/render_text_font.h"
#include "folvex/render/render_text_old.h"
#include "folvex/render/render_text_type3.h"
#include "folvex/resources/res_font.h"
#include "folvex/resources/res_font_registry.h"
#include "folvex/resources/res_records.h"

namespace folvex {
namespace {

constexpr int kRgnAnd = 1, kRgnOr = 2;
// glyphRun slot (cleared at BT): set once a string of this text object has
// clipped, so that later strings add their glyphs to that clip.
constexpr size_t kTextClipStarted = 8;

PdfTextFont& PreparedFont(const PdfFont& font, PdfRenderContext* ctx) {
  if (!ctx->textFonts) ctx->textFonts = std::make_shared<PdfTextFontCache>();
  return ctx->textFonts->Get(font, ctx->dc);
}

// The text run's space: x along the baseline, y down, em units of em
// logical units; world maps it onto the page's logical units (1/20 point).
struct RunSpace {
  double em = 0;
  PdfMatrix world;
  bool drawable = false;
};

RunSpace RunSpaceOf(const PdfTextState& t, const PdfRenderContext& ctx) {
  RunSpace r;
  const double th = t.horizScaling / 100.0;
  const PdfMatrix glyphToText{static_cast<float>(t.fontSize * th), 0, 0, t.fontSize, 0, t.rise};
  PdfMatrix a;
  PdfMatrixConcat(&a, glyphToText, t.textMatrix);
  const double em = std::round(20.0 * std::hypot(double{a.c}, double{a.d}));
  if (!(em >= 1 && em <= limits::kMaxTextEmUnits) || th == 0 || t.fontSize == 0) return r;
  const auto k = static_cast<float>(10000.0 / em);
  PdfMatrixConcat(&r.world, PdfMatrix{k, 0, 0, -k, 0, 0},
                  PdfRenderPageXform(static_cast<int32_t>(ctx.rotation), ctx.pageWidth, ctx.pageHeight, a, true));
  const float m[6] = {r.world.a, r.world.b, r.world.c, r.world.d, r.world.e, r.world.f};
  r.drawable = std::all_of(std::begin(m), std::end(m), [](float v) { return std::isfinite(v); });
  r.em = em;
  return r;
}

// The run's logical font: the run's size made from the prepared logical
// font; verticalFace: its "@" face, which gives the vertical forms; a
// weight other than 0 replaces the font's own.
PdfLogFont RunLogFont(const PdfTextFont& tf, double em, bool verticalFace, int32_t weight = 0) {
  PdfLogFont lf = tf.logFont();
  lf.height = -static_cast<int32_t>(em);
  lf.width = 0;
  if (weight != 0) lf.weight = weight;
  // Vertical writing places each glyph itself; glyphs stay upright.
  lf.escapement = lf.orientation = 0;
  const std::string face(PdfLogFontFace(lf));
  const bool at = !face.empty() && face.front() == '@';
  if (verticalFace && !at) PdfLogFontSetFace(&lf, "@" + face);
  if (!verticalFace && at) PdfLogFontSetFace(&lf, std::string_view(face).substr(1));
  return lf;
}

// Selects the run's font, reusing the one made last when nothing changed.
bool SelectRunFont(const PdfTextFont& tf, double em, PdfRenderContext* ctx, bool verticalFace = false,
                   int32_t weight = 0) {
  return PdfRenderSelectDcFont(ctx->dc, ctx->dcFont, RunLogFont(tf, em, verticalFace, weight));
}

struct Placed {
  std::vector<PdfTextGlyph> glyphs;
  std::vector<double> advance;  // text space along the writing direction (x, or y for vertical)
  double start = 0;             // a TJ number before the first string, in text space
  double total = 0;             // start + the advances
};

// Glyph advances in text space: ((w - adjustment) / 1000 · size + Tc + Tw
// for a one-byte code 32) · Th horizontally; vertically the glyph's w1y
// takes w's place and Th does not apply.
Placed Place(const PdfTextFont& tf, const PdfTextCodes& codes, const PdfTextState& t, PdfRenderContext* ctx,
             const RunSpace& run) {
  Placed p;
  p.glyphs = tf.Glyphs(codes.codes);
  const double size = t.fontSize, th = t.horizScaling / 100.0;
  const bool vertical = tf.vertical();
  // Simple fonts without /Widths advance by the face's own widths.
  if (!tf.widthKnown() && run.drawable) {
    for (PdfTextGlyph& g : p.glyphs) {
      PdfSize extent;
      const char16_t v = g.value;
      if (!tf.byGlyphIndex() && ctx->dc->GetTextExtentPoint32(std::u16string_view(&v, 1), &extent)) {
        g.width = static_cast<float>(extent.cx * 1000.0 / run.em);
      } else if (tf.font().descriptor) {
        g.width = tf.font().descriptor->avgWidth;
      }
    }
  }
  p.start = vertical ? -codes.leading / 1000.0 * size : -codes.leading / 1000.0 * size * th;
  p.total = p.start;
  for (const PdfTextGlyph& g : p.glyphs) {
    const double adjust = codes.adjust.empty() || g.codeEnd == 0 ? 0 : codes.adjust[g.codeEnd - 1];
    const double spacing = t.charSpacing + (g.code == 32 && g.codeBytes == 1 ? t.wordSpacing : 0);
    const double a = vertical ? (-g.vertical[0] - adjust) / 1000.0 * size + spacing
                              : ((g.width - adjust) / 1000.0 * size + spacing) * th;
    p.advance.push_back(a);
    p.total += a;
  }
  return p;
}

// Integer advances in run units, the rounding error carried from glyph to
// glyph so that the run ends where the exact sum does.
std::vector<int32_t> CarriedAdvances(const std::vector<double>& advances, double unitsPerText) {
  std::vector<int32_t> dx;
  dx.reserve(advances.size());
  double carry = 0;
  for (const double a : advances) {
    const double d = std::clamp(a * unitsPerText, -1.0e9, 1.0e9);
    const double m = (d - std::trunc(d)) + carry;
    dx.push_back(static_cast<int32_t>(std::trunc(d + std::trunc(m))));
    carry = m - std::trunc(m);
  }
  return dx;
}

int32_t ToRunUnits(double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -1.0e9, 1.0e9))); }

// The glyphs the "@" face of a substituted font gives the characters of a
// vertical run in their stead (0: the character's own glyph); empty when
// there are none, in horizontal writing and for embedded programs, whose
// codes already name the glyphs to draw. Leaves the run's font selected.
std::vector<uint16_t> VerticalForms(const PdfTextFont& tf, const Placed& p, double em, int32_t weight,
                                    PdfRenderContext* ctx) {
  std::vector<uint16_t> forms;
  if (!tf.vertical() || tf.byGlyphIndex() || p.glyphs.empty()) return forms;
  std::u16string text;
  for (const PdfTextGlyph& g : p.glyphs) text.push_back(g.value);
  std::vector<uint16_t> upright, across;
  const bool asked = SelectRunFont(tf, em, ctx, true, weight) && ctx->dc->GetGlyphIndices(text, &upright);
  if (!SelectRunFont(tf, em, ctx, false, weight) || !asked || !ctx->dc->GetGlyphIndices(text, &across)) return forms;
  if (upright.size() != text.size() || across.size() != text.size() || upright == across) return forms;
  forms.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) forms[i] = upright[i] != across[i] ? upright[i] : 0;
  return forms;
}

// The glyphs of a run at the run space's origin (whatever bracket is open).
// The old transform mode has no world transform: each glyph goes to its
// device point there.
void DrawGlyphs(const PdfTextFont& tf, const Placed& p, const PdfTextState& t, const RunSpace& run,
                std::span<const uint16_t> forms, PdfRenderContext* ctx, bool inPath, uint32_t color,
                std::optional<float> strokeAsBold = std::nullopt) {
  PdfRenderDc* dc = ctx->dc;
  const uint32_t options = tf.byGlyphIndex() ? kPdfEtoGlyphIndex : 0;
  const double size = t.fontSize, th = t.horizScaling / 100.0;
  const bool old = PdfTransformMode() == 2;
  PdfOldTextRun oldRun;
  if (!tf.vertical()) {
    std::u16string text;
    text.reserve(p.glyphs.size());
    for (const PdfTextGlyph& g : p.glyphs) text.push_back(g.value);
    const double xUnits = run.em / (size * th);
    const std::vector<int32_t> dx = CarriedAdvances(p.advance, xUnits);
    const int32_t start = ToRunUnits(p.start * xUnits);
    // A font that draws its codes as bytes: tabs and line ends as spaces.
    std::string bytes;
    if (tf.drawsBytes()) {
      for (const PdfTextGlyph& g : p.glyphs) {
        bytes.push_back(g.code == 9 || g.code == 10 || g.code == 13 ? ' ' : static_cast<char>(g.code));
      }
    }
    if (!old) {
      if (tf.drawsBytes()) dc->ExtTextOutA(start, 0, options, bytes, dx);
      else dc->ExtTextOut(start, 0, options, text, dx);
      return;
    }
    oldRun.bytes = tf.drawsBytes();
    double x = start;
    for (size_t i = 0; i < text.size(); ++i) {
      oldRun.glyphs.push_back({x, 0, text[i], options, bytes.empty() ? '\0' : bytes[i]});
      x += dx[i];
    }
  } else {
    // Vertical writing: each glyph's origin is the pen less its position
    // vector (v1x, v1y), and the pen goes down by the glyph's advance.
    double pen = p.start;
    for (size_t i = 0; i < p.glyphs.size(); ++i) {
      const PdfTextGlyph& g = p.glyphs[i];
      const double x = -g.vertical[1] / 1000.0 * run.em / th;
      const double y = -(pen - g.vertical[2] / 1000.0 * size) * run.em / size;
      // A vertical form stands where its character would.
      const bool form = i < forms.size() && forms[i] != 0;
      const char16_t v = form ? static_cast<char16_t>(forms[i]) : g.value;
      const uint32_t glyphOptions = form ? options | kPdfEtoGlyphIndex : options;
      if (old) {
        oldRun.glyphs.push_back({std::round(x), std::round(y), v, glyphOptions, '\0'});
      } else {
        dc->ExtTextOut(ToRunUnits(x), ToRunUnits(y), glyphOptions, std::u16string_view(&v, 1), {});
      }
      pen += p.advance[i];
    }
    if (!old) return;
  }
  oldRun.logFont = RunLogFont(tf, run.em, false);
  oldRun.em = run.em;
  oldRun.world = run.world;
  oldRun.inPath = inPath;
  oldRun.color = color;
  oldRun.verticalFace = tf.vertical() && !tf.byGlyphIndex();
  oldRun.strokeAsBold = strokeAsBold;
  PdfTextDrawOldMode(oldRun, ctx);
}

// Draws the run in the render mode; status stays 0 (drawing failures of
// the context are not the content's).
void DrawRun(const PdfTextFont& tf, const Placed& p, PdfGState* state, PdfRenderContext* ctx, const RunSpace& run,
             const PdfPatternTile* tile) {
  PdfTextState& t = state->text;
  const int mode = t.renderMode >= 0 && t.renderMode <= 7 ? t.renderMode : 0;
  if (mode == 3 || !run.drawable || p.glyphs.empty()) return;
  PdfRenderDc* dc = ctx->dc;
  const bool patternFill = state->fill.op == 'p', patternStroke = state->stroke.op == 'P';
  const bool fills = (mode == 0 || mode == 2 || mode == 4 || mode == 6) && !patternFill;
  const bool strokes = (mode == 1 || mode == 2 || mode == 5 || mode == 6) && !patternStroke;
  const bool clips = mode >= 4;
  const uint32_t fillColor = PdfColorToColorref(state->fill), strokeColor = PdfColorToColorref(state->stroke);
  // Fill then stroke on a raster printer in the old mode is filled text
  // made bold, the strokes' width setting how bold where glyph bitmaps draw.
  const bool printerBold = mode == 2 && !patternFill && ctx->printer != 0 && PdfTransformMode() == 2;
  // Under world transforms, fill then stroke in one colour is filled text
  // in a weight-700 font, on every device.
  const bool sameColourBold =
      mode == 2 && !patternFill && !patternStroke && PdfTransformMode() == 1 && fillColor == strokeColor;
  const int32_t weight = sameColourBold ? 700 : 0;
  const std::vector<uint16_t> forms = VerticalForms(tf, p, run.em, weight, ctx);
  if (!SelectRunFont(tf, run.em, ctx, false, weight)) return;
  dc->SetTextAlign(kPdfTaBaseline);

  if ((mode == 0 && fills) || printerBold || sameColourBold) {
    dc->SetTextColor(fillColor);
    PdfGdiSetWorldTransform(dc, run.world);
    DrawGlyphs(tf, p, t, run, forms, ctx, false, fillColor,
               printerBold ? std::optional<float>(state->lineWidth) : std::nullopt);
    PdfGdiSetWorldTransform(dc, PdfMatrix{});
    return;
  }
  // The outlines as a path, once for painting and once for the clip.
  const auto collect = [&] {
    if (!dc->BeginPath()) return false;
    PdfGdiSetWorldTransform(dc, run.world);
    DrawGlyphs(tf, p, t, run, forms, ctx, true, fillColor);
    PdfGdiSetWorldTransform(dc, PdfMatrix{});
    return dc->EndPath();
  };
  // A shading pattern has no tile: its shading is drawn inside the glyphs.
  const PdfPattern* shadingPattern = patternFill && tile == nullptr && state->pattern.pattern != nullptr &&
                                             state->pattern.pattern->type == 2
                                         ? state->pattern.pattern
                                         : nullptr;
  const bool patternFills = (mode == 0 || mode == 2 || mode == 4 || mode == 6) && patternFill &&
                            (tile != nullptr || shadingPattern != nullptr);
  if (patternFills) {
    // The shading is drawn in the 1/20-point units of the text's mapping.
    const PdfMapping drawing = PdfGdiDrawingMapping(dc, ctx->callerMapping);
    if (dc->SaveDC() != 0) {
      // The glyphs become the clip, which the pattern's tile or shading
      // then covers; an uncoloured tile paints its underlying colour (kept
      // as RGB).
      if (tile != nullptr && tile->uncoloured) {
        PdfRenderSelectBrush(dc, PdfColorOpToColorref('r', state->fill.comps.data()), ctx);
      }
      if (collect() && dc->SelectClipPath(kRgnAnd)) {
        PdfGdiUnitMappingScope unit(dc);
        if (tile != nullptr) PdfPatternCover(dc, *tile, *ctx);
        else PdfPatternShade(dc, *shadingPattern, drawing, ctx);
      }
      dc->RestoreDC(-1);
    }
  }
  if ((fills || strokes) && collect()) {
    // Logical units are 1/20 point here; the pen follows the CTM's scale.
    const float width = 20.0f * state->lineWidth * PdfRenderLengthScale(state->ctm);
    PdfRenderSelectPen(dc, PdfRenderPenStyle(state->lineCap, state->lineJoin), width, strokeColor, state->dash,
                       20.0 * PdfRenderLengthScale(state->ctm), ctx);
    PdfRenderSelectBrush(dc, fillColor, ctx);
    PdfGdiSetFillMode(dc, kPdfWinding, ctx);
    if (fills && strokes) dc->StrokeAndFillPath();
    else if (fills) dc->FillPath();
    else dc->StrokePath();
  }
  if (clips && collect()) {
    // The first string of a text object cuts the clip to its glyphs; the
    // following ones add theirs.
    int32_t& started = t.glyphRun[kTextClipStarted];
    dc->SelectClipPath(started != 0 ? kRgnOr : kRgnAnd);
    started = 1;
  }
}

// Shows codes; the text-space advance (x, or y in vertical writing) or 0
// with *status set.
double Show(const PdfTextCodes& codes, PdfGState* state, PdfRenderContext* ctx, const PdfRenderRequest& request,
            int* status, const PdfPatternTile* tile) {
  *status = 0;
  PdfTextState& t = state->text;
  if (t.font == nullptr) return 0;  // no current font: nothing drawn, no advance
  PdfTextFont& tf = PreparedFont(*t.font, ctx);
  std::lock_guard hold(tf.lock());
  if (tf.type3()) return PdfType3Show(tf, codes, state, ctx, request, status);
  // An embedded TrueType font counts as in use in the document's registry
  // for the run; only a screen drawing keeps to the registry's limit.
  const PdfFontRegistryUse inUse(ctx->fontRegistry, tf.font(), ctx->printer == 0);
  const RunSpace run = RunSpaceOf(t, *ctx);
  // The face's own widths are measured with the run's font.
  if (run.drawable && !tf.widthKnown()) SelectRunFont(tf, run.em, ctx);
  const Placed placed = Place(tf, codes, t, ctx, run);
  DrawRun(tf, placed, state, ctx, run, tile);
  return placed.total;
}

// The codes the current simple font has glyphs for; null (every code
// kept) for a composite font. Without a font no control code is kept.
const PdfCodeGlyphs* GlyphsOf(PdfGState* state, PdfRenderContext* ctx) {
  static const PdfCodeGlyphs kNone;
  if (state->text.font == nullptr) return &kNone;
  if (state->text.font->subtype == kPdfFontType0) return nullptr;
  return &PreparedFont(*state->text.font, ctx).codeGlyphs();
}

}  // namespace

float PdfRenderTextShowString(std::string_view token, PdfGState* state, PdfRenderContext* ctx,
                              const PdfRenderRequest& request, int* status, const PdfPatternTile* tile) {
  int s = 0;
  PdfTextCodes codes;
  codes.codes = PdfTextDecodeString(token, GlyphsOf(state, ctx));
  const double advance = Show(codes, state, ctx, request, &s, tile);
  if (status != nullptr) *status = s;
  if (s != 0) return 0;
  const PdfMatrix& m = state->text.textMatrix;
  const bool vertical = state->text.font != nullptr && PreparedFont(*state->text.font, ctx).vertical();
  // The interpreter moves the text position by this length along the
  // line's direction (down it in vertical writing).
  const double length = vertical ? -advance * std::hypot(double{m.c}, double{m.d})
                                 : advance * std::hypot(double{m.a}, double{m.b});
  return static_cast<float>(std::clamp(length, -1.0e9, 1.0e9));
}

void PdfRenderTextShowArray(std::string_view arrayToken, PdfGState* state, PdfRenderContext* ctx,
                            const PdfRenderRequest& request, int* status, const PdfPatternTile* tile) {
  int s = 0;
  PdfTextCodes codes;
  if (PdfTextDecodeArray(arrayToken, GlyphsOf(state, ctx), &codes)) {
    const double advance = Show(codes, state, ctx, request, &s, tile);
    if (s == 0 && std::isfinite(advance)) {
      const bool vertical = state->text.font != nullptr && PreparedFont(*state->text.font, ctx).vertical();
      PdfMatrix& m = state->text.textMatrix;
      const double tx = vertical ? 0 : advance, ty = vertical ? advance : 0;
      m.e = static_cast<float>(m.e + tx * m.a + ty * m.c);
      m.f = static_cast<float>(m.f + tx * m.b + ty * m.d);
    }
  }
  if (status != nullptr) *status = s;
}

PdfLogFont PdfRenderFontLogFont(const PdfFont& font) { return PdfFontBuildLogFont(font, nullptr); }

}  // namespace folvex

#include "folvex/render/render_text_type3.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_math.h"
#include "folvex/render/render_pen.h"
#include "folvex/render/render_text_type3_cache.h"
#include "folvex/render/render_tile_bitmap.h"
#include "folvex/render/render_setup.h"
#include "folvex/render/render_text_glyph_names.h"
#include "folvex/resources/res_font.h"
#include "folvex/resources/res_records.h"

namespace folvex {
namespace {

// The Type 3 fonts whose glyphs are being drawn on this thread, outermost
// first: glyph procedures run on the caller's thread.
thread_local std::vector<const PdfFont*> fontsBeingDrawn;

class FontOnChain {
 public:
  explicit FontOnChain(const PdfFont* font) { fontsBeingDrawn.push_back(font); }
  ~FontOnChain() { fontsBeingDrawn.pop_back(); }
  FontOnChain(const FontOnChain&) = delete;
  FontOnChain& operator=(const FontOnChain&) = delete;
};

// The glyph procedure named name ("" or none: null).
const PdfStream* GlyphProcedure(const PdfFont& font, std::string_view name) {
  if (name.empty()) return nullptr;
  for (const auto& [key, stream] : font.charProcs) {
    std::string_view k = key;
    if (!k.empty() && k.front() == '/') k.remove_prefix(1);
    if (k == name) return stream.get();
  }
  return nullptr;
}

std::string_view GlyphName(const PdfTextFont& tf, uint8_t code) {
  const std::string& fromDifferences = tf.differences()[code];
  if (!fromDifferences.empty()) return fromDifferences;
  const std::string_view enc = tf.font().encoding.name;
  if (enc == "/WinAnsiEncoding") return PdfEncodingGlyphName(PdfBaseEncoding::kWinAnsi, code);
  if (enc == "/MacRomanEncoding") return PdfEncodingGlyphName(PdfBaseEncoding::kMacRoman, code);
  if (enc == "/StandardEncoding") return PdfEncodingGlyphName(PdfBaseEncoding::kStandard, code);
  return {};
}

// An empty form: it makes the nested drawing take the glyph's placement.
const PdfFormXObject& GlyphForm() {
  static const PdfFormXObject form;
  return form;
}

// The d1 box of a glyph procedure (llx, lly, urx, ury in glyph space):
// six numbers and "d1" opening it. False for a d0 glyph or none declared.
bool GlyphBox(std::string_view text, std::array<double, 4>* box) {
  const char* p = text.data();
  const char* end = p + text.size();
  double n[6];
  for (int k = 0; k <= 6; ++k) {
    const char* start = nullptr;
    size_t length = 0;
    PdfLexNextToken(&p, end, &start, &length);
    if (length == 0) return false;
    if (k == 6) {
      if (std::string_view(start, length) != "d1") return false;
      *box = {std::min(n[2], n[4]), std::min(n[3], n[5]), std::max(n[2], n[4]), std::max(n[3], n[5])};
      return true;
    }
    const auto [after, error] = std::from_chars(start, start + length, n[k]);
    if (error != std::errc() || after != start + length || !std::isfinite(n[k])) return false;
  }
  return false;
}

// Draws the glyphs of one string: each glyph procedure as nested content,
// into a mask kept for later occurrences when it declares its box.
class GlyphDrawing {
 public:
  GlyphDrawing(const PdfFont& font, PdfGState* state, PdfRenderContext* ctx, const PdfRenderRequest& request)
      : font_(font), state_(state), ctx_(ctx), request_(request) {}

  void Draw(const PdfStream* procedure, const PdfMatrix& glyphToPage) {
    // Only glyphs painted in a plain colour are kept: a pattern paints its
    // cells through the glyph, which the nested drawing does itself.
    const PdfAffine toDevice = PdfAffineThen(PdfAffineOf(glyphToPage), PdfRenderPageToDevice(*ctx_));
    // A glyph squeezed to a line or a point on the device is left to its procedure.
    const bool keepable = state_->fill.op != 'p' && PdfAffineFinite(toDevice) &&
                          std::fabs(toDevice.a * toDevice.d - toDevice.b * toDevice.c) > 1.0e-12;
    PdfType3GlyphCache* cache = ctx_->textFonts && keepable ? &ctx_->textFonts->type3Glyphs() : nullptr;
    const PdfType3GlyphCache::Key key{procedure, {toDevice.a, toDevice.b, toDevice.c, toDevice.d}};
    bool known = false;
    std::shared_ptr<const PdfType3GlyphMask> mask;
    if (cache != nullptr) mask = cache->Find(key, &known);
    if (known && mask == nullptr) {
      DrawProcedure(procedure, glyphToPage);
      return;
    }
    if (!known && cache != nullptr) {
      mask = MakeMask(procedure, toDevice);
      cache->Add(key, mask);
    }
    if (mask != nullptr) Paint(*mask, toDevice);
    else DrawProcedure(procedure, glyphToPage);
  }

 private:
  // The request and placement that draw a glyph procedure: the font's own
  // resources (else those of the content showing the text) and the state
  // of the text.
  PdfRenderRequest Nested() const {
    PdfRenderRequest nested;
    nested.form = &GlyphForm();
    nested.resources = font_.resources ? font_.resources.get()
                                       : (request_.form != nullptr ? request_.form->resources.get() : nullptr);
    nested.pageContent = request_.pageContent;
    nested.pattern = request_.pattern;
    return nested;
  }

  void DrawProcedure(const PdfStream* procedure, const PdfMatrix& glyphToPage) {
    PdfDecoded content;
    const int decoded = PdfFilterDecode(procedure, &content);
    if (decoded == kPdfOk || decoded == kPdfFilterDamaged) {
      const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
      PdfRenderRequest nested = Nested();
      std::array<double, 4> box{};
      nested.shapeOnly = GlyphBox(text, &box);
      PdfRenderPlacement placement;
      placement.matrix = glyphToPage;
      placement.box = PdfBox{0, 0, ctx_->pageWidth, ctx_->pageHeight};
      placement.rotation = static_cast<int32_t>(ctx_->rotation);
      placement.inherited = state_;  // the text's colours and state
      PdfRenderContext copy = *ctx_;
      copy.matrixStack.Free();
      copy.baseMatrix = PdfMatrix{};
      copy.dcFont = nullptr;
      PdfRenderDrawContentA(&nested, text, 0, 0, &placement, &copy);
      if (copy.cancelled) ctx_->cancelled = true;
    }
    PdfFilterRelease(procedure, &content);
  }

  // The glyph drawn black on white into a mask covering its d1 box on the
  // device, a pixel of margin around; null for a glyph without a box, one
  // larger than limits::kMaxType3GlyphSide, or no bitmap.
  std::shared_ptr<const PdfType3GlyphMask> MakeMask(const PdfStream* procedure, const PdfAffine& toDevice) {
    PdfDecoded content;
    const int decoded = PdfFilterDecode(procedure, &content);
    std::shared_ptr<PdfType3GlyphMask> mask;
    const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    std::array<double, 4> box{};
    if ((decoded == kPdfOk || decoded == kPdfFilterDamaged) && GlyphBox(text, &box)) {
      double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
      for (const auto& [gx, gy] : {std::pair{box[0], box[1]}, std::pair{box[2], box[1]}, std::pair{box[0], box[3]},
                                   std::pair{box[2], box[3]}}) {
        const double x = toDevice.a * gx + toDevice.c * gy, y = toDevice.b * gx + toDevice.d * gy;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
      const double side = limits::kMaxType3GlyphSide;
      const double x0 = std::floor(minX) - 1, y0 = std::floor(minY) - 1;
      const double w = std::ceil(maxX) + 1 - x0, h = std::ceil(maxY) + 1 - y0;
      if (std::isfinite(w) && std::isfinite(h) && w <= side && h <= side && std::fabs(x0) <= side &&
          std::fabs(y0) <= side) {
        mask = std::make_shared<PdfType3GlyphMask>();
        mask->x = static_cast<int32_t>(x0), mask->y = static_cast<int32_t>(y0);
        mask->width = static_cast<int32_t>(w), mask->height = static_cast<int32_t>(h);
        // Glyph space onto the mask's page space (a pixel a point, y up):
        // the device map less the mask's corner, turned upside down.
        PdfRenderPlacement placement;
        placement.matrix = PdfAffineToMatrix(
            PdfAffine{toDevice.a, -toDevice.b, toDevice.c, -toDevice.d, -x0, h + y0});
        // A d1 glyph is a shape: its colour is the text's fill, set when painted.
        PdfGState shape;
        PdfGStateInit(&shape);
        PdfGStateCopy(&shape, *state_);
        shape.fill = PdfGStateColor{'g', kPdfCsDeviceGray, {}, nullptr};
        shape.stroke = PdfGStateColor{'G', kPdfCsDeviceGray, {}, nullptr};
        shape.pattern = PdfPatternPaint{};
        placement.inherited = &shape;
        PdfRenderRequest nested = Nested();
        nested.shapeOnly = true;
        if (!PdfTileBitmapDraw(&mask->mask, mask->width, mask->height, kPdfWhiteBrush, &nested, placement, text,
                               ctx_)) {
          mask.reset();
        }
      }
    }
    PdfFilterRelease(procedure, &content);
    return mask;
  }

  // The mask at the glyph origin's device pixel, the fill colour where it is black.
  void Paint(const PdfType3GlyphMask& mask, const PdfAffine& toDevice) {
    PdfRenderDc* dc = ctx_->dc;
    const double ox = std::round(toDevice.e), oy = std::round(toDevice.f);
    if (!(std::fabs(ox) < 1.0e9 && std::fabs(oy) < 1.0e9)) return;
    PdfGdiUnitMappingScope unit(dc);
    PdfGdiSetWorldTransform(dc, PdfMatrix{});
    PdfRenderSelectBrush(dc, PdfColorToColorref(state_->fill), ctx_);
    dc->StretchBlt(static_cast<int32_t>(ox) + mask.x, static_cast<int32_t>(oy) + mask.y, mask.width, mask.height,
                   mask.mask.dc.get(), 0, 0, mask.width, mask.height, kPdfPsdPxax);
  }

  const PdfFont& font_;
  PdfGState* state_;
  PdfRenderContext* ctx_;
  const PdfRenderRequest& request_;
};

}  // namespace

PdfMatrix PdfType3GlyphMatrix(const std::vector<float>& fm, const PdfTextState& t, double pen) {
  PdfMatrix font{0.001f, 0, 0, 0.001f, 0, 0};
  if (fm.size() == 6) font = PdfMatrix{fm[0], fm[1], fm[2], fm[3], fm[4], fm[5]};
  const double th = t.horizScaling / 100.0;
  const PdfMatrix size{static_cast<float>(t.fontSize * th), 0, 0, t.fontSize, static_cast<float>(pen), t.rise};
  PdfMatrix glyphToText, out;
  PdfMatrixConcat(&glyphToText, font, size);
  PdfMatrixConcat(&out, glyphToText, t.textMatrix);
  return out;
}

double PdfType3Show(PdfTextFont& tf, const PdfTextCodes& codes, PdfGState* state, PdfRenderContext* ctx,
                    const PdfRenderRequest& request, int* status) {
  *status = 0;
  const PdfFont& font = tf.font();
  PdfTextState& t = state->text;
  const double th = t.horizScaling / 100.0;
  const double fmA = font.fontMatrix.size() == 6 ? font.fontMatrix[0] : 0.001;
  const bool nested = std::find(fontsBeingDrawn.begin(), fontsBeingDrawn.end(), &font) != fontsBeingDrawn.end() ||
                      fontsBeingDrawn.size() >= static_cast<size_t>(limits::kMaxType3Nesting);
  const bool draws = !nested && t.renderMode != 3 && t.renderMode != 7;
  FontOnChain onChain(&font);
  GlyphDrawing drawing{font, state, ctx, request};

  double pen = -codes.leading / 1000.0 * t.fontSize * th;
  size_t drawn = 0;
  for (size_t i = 0; i < codes.codes.size(); ++i) {
    const auto code = static_cast<uint8_t>(codes.codes[i]);
    const float w = PdfFontCodeWidth(font, code).value_or(0);
    const PdfStream* procedure = GlyphProcedure(font, GlyphName(tf, code));
    if (draws && procedure != nullptr && drawn < limits::kMaxType3GlyphsPerString && !ctx->cancelled) {
      ++drawn;
      drawing.Draw(procedure, PdfType3GlyphMatrix(font.fontMatrix, t, pen));
    }
    const double adjust = codes.adjust.empty() ? 0 : codes.adjust[i];
    const double spacing = t.charSpacing + (code == 32 ? t.wordSpacing : 0);
    pen += ((w * fmA - adjust / 1000.0) * t.fontSize + spacing) * th;
  }
  return pen;
}

}  // namespace folvex

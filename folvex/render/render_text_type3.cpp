#include "folvex/render/render_text_type3.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/status.h"
#include "folvex/render/render_limits.h"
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

  double pen = -codes.leading / 1000.0 * t.fontSize * th;
  size_t drawn = 0;
  for (size_t i = 0; i < codes.codes.size(); ++i) {
    const auto code = static_cast<uint8_t>(codes.codes[i]);
    const int64_t first = font.firstChar;
    float w = 0;
    if (first >= 0 && first <= font.lastChar && code >= first && code <= font.lastChar &&
        static_cast<size_t>(code - first) < font.widths.size()) {
      w = font.widths[static_cast<size_t>(code - first)];
    }
    const PdfStream* procedure = GlyphProcedure(font, GlyphName(tf, code));
    if (draws && procedure != nullptr && drawn < limits::kMaxType3GlyphsPerString && !ctx->cancelled) {
      ++drawn;
      PdfDecoded content;
      const int decoded = PdfFilterDecode(procedure, &content);
      if (decoded == kPdfOk || decoded == kPdfFilterDamaged) {
        PdfRenderRequest nested;
        nested.form = &GlyphForm();
        nested.resources = font.resources ? font.resources.get()
                                          : (request.form != nullptr ? request.form->resources.get() : nullptr);
        nested.pageContent = request.pageContent;
        nested.pattern = request.pattern;
        PdfRenderPlacement placement;
        placement.matrix = PdfType3GlyphMatrix(font.fontMatrix, t, pen);
        placement.box = PdfBox{0, 0, ctx->pageWidth, ctx->pageHeight};
        placement.rotation = static_cast<int32_t>(ctx->rotation);
        placement.inherited = state;  // the text's colours and state
        PdfRenderContext copy = *ctx;
        copy.matrixStack.Free();
        copy.baseMatrix = PdfMatrix{};
        copy.dcFont = nullptr;
        PdfRenderDrawContentA(&nested,
                              std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), 0, 0,
                              &placement, &copy);
        if (copy.cancelled) ctx->cancelled = true;
      }
      PdfFilterRelease(procedure, &content);
    }
    const double adjust = codes.adjust.empty() ? 0 : codes.adjust[i];
    const double spacing = t.charSpacing + (code == 32 ? t.wordSpacing : 0);
    pen += ((w * fmA - adjust / 1000.0) * t.fontSize + spacing) * th;
  }
  return pen;
}

}  // namespace folvex

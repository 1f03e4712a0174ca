// The production painting routines: each member hands its work to the
// painter of its own file.
#include "folvex/render/render_painter.h"

#include <algorithm>

#include "folvex/cos/image/color_convert.h"
#include "folvex/render/render_form.h"
#include "folvex/render/render_image.h"
#include "folvex/render/render_path_paint.h"
#include "folvex/render/render_pattern_tile.h"
#include "folvex/render/render_shade.h"
#include "folvex/render/render_text_show.h"
#include "folvex/resources/res_records.h"

namespace folvex {

// Passes the interpreter's painting calls on to separate painter functions and owns the pattern
// tiles that several of them share. PatternPrepareBrush makes a tile and stores its memoryDc in
// the pattern paint; path, text and image calls use the memoryDc in the graphics state to find the
// tile again. PatternReleaseBrush ends that cycle, so a brush has to be prepared before the
// drawing that uses it and released after. Forms and shadings are passed on without a tile.
struct PdfRenderPainter::Tiles {
  PdfPatternTiles table;
};

// The table exists as long as the painter does, so the methods use tiles_ without a null check.
PdfRenderPainter::PdfRenderPainter() : tiles_(std::make_unique<Tiles>()) {}
// Has to stay below the definition of Tiles, because deleting through a unique_ptr needs the
// complete type.
PdfRenderPainter::~PdfRenderPainter() = default;

void PdfRenderPainter::PathPaint(PdfRenderVariant variant, PdfGState* state, PdfPathBuffer* path, int paintCode,
                                 PdfRenderContext* ctx) {
  // The printer variant draws raster printers' pages and all nested content.
  const bool nested = variant == PdfRenderVariant::kPrinter && ctx->printer == 0;
  // The printer variant with ctx->printer at 0 can only mean nested content on another device. On
  // a raster printer the flag stays false, even for nested content.
  PdfRenderPaintPath(state, path, paintCode, ctx, tiles_->table.Find(state->pattern.memoryDc), nested);
}

float PdfRenderPainter::TextShowString(std::string_view token, PdfGState* state, PdfRenderContext* ctx,
                                       const PdfRenderRequest& request, int* status) {
  // The tile is looked up anew on each call, since the pattern in the state can change between two
  // strings.
  return PdfRenderTextShowString(token, state, ctx, request, status, tiles_->table.Find(state->pattern.memoryDc));
}

void PdfRenderPainter::TextShowArray(std::string_view arrayToken, PdfGState* state, PdfRenderContext* ctx,
                                     const PdfRenderRequest& request, int* status) {
  PdfRenderTextShowArray(arrayToken, state, ctx, request, status, tiles_->table.Find(state->pattern.memoryDc));
}

PdfLogFont PdfRenderPainter::FontLogFont(const PdfFont& font) { return PdfRenderFontLogFont(font); }

bool PdfRenderPainter::XObjectDrawImage(const PdfRenderRequest& request, std::string_view name,
                                        PdfRenderContext* ctx, PdfGState* state) {
  return PdfXObjectDrawImage(request, name, ctx, state, tiles_->table.Find(state->pattern.memoryDc));
}

void PdfRenderPainter::XObjectDrawForm(const PdfRenderRequest& sub, std::string_view name, PdfRenderContext* ctx,
                                       PdfGState* state, PdfGStateStack* stack) {
  PdfXObjectDrawForm(sub, name, ctx, state, stack);
}

// Prepared forms belong to drawings of forms into bitmaps, which hand their
// own list; a page drawing has none, so there is nothing to draw.
void PdfRenderPainter::XObjectDrawPreparedForm(const PdfRenderRequest&, std::string_view, const PdfMatrix&,
                                               PdfRenderContext*) {}

size_t PdfRenderPainter::InlineImageDraw(const PdfRenderRequest& request, std::string_view afterBI,
                                         PdfRenderContext* ctx, PdfGState* state) {
  return PdfInlineImageDraw(request, afterBI, ctx, state, tiles_->table.Find(state->pattern.memoryDc));
}

void PdfRenderPainter::ShadeDraw(PdfRenderDc* pageDc, PdfRenderDc* drawDc, const PdfMatrix& ctm, int rotation,
                                 float width, float height, const PdfShading& shading, PdfRenderContext* ctx) {
  PdfShadeDraw(pageDc, drawDc, ctm, rotation, width, height, shading, ctx);
}

void PdfRenderPainter::PatternSetFromOperands(PdfOperandStack* operands, const PdfRenderRequest& request,
                                              const PdfPattern* owner, PdfGStateColor* color,
                                              PdfPatternPaint* paint) {
  PdfPatternSetFromOperands(operands, request, owner, color, paint);
}

void PdfRenderPainter::PatternPrepareBrush(const PdfRenderRequest& request, const PdfPattern*,
                                           PdfPatternPaint* paint, PdfRenderContext* ctx) {
  // Without a pattern there is nothing to make a tile from, and memoryDc keeps its value.
  if (paint->pattern == nullptr) return;
  // This overwrites memoryDc, the only key to the tile, so an earlier brush has to be released
  // first.
  paint->memoryDc = tiles_->table.Make(request, *paint->pattern, ctx);
}

void PdfRenderPainter::PatternReleaseBrush(PdfPatternPaint* paint) {
  // Released before the reset below, which clears the key.
  tiles_->table.Release(paint->memoryDc);
  *paint = PdfPatternPaint{};
}

// There is no viewer window behind a page drawing to refresh.
int PdfRenderPainter::BlitCached(PdfRenderContext*) { return 0; }

}  // namespace folvex

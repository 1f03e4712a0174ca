// Matrix stack, cancellation and resource lookup of a drawing.
#include "folvex/render/render_context.h"

#include "folvex/cos/page/page_load.h"
#include "folvex/render/render_limits.h"
#include "folvex/resources/res_records.h"

namespace folvex {

// Keeps the shared state of a drawing in order: base matrices, selected objects, cancellation, the
// work budget and resource lookup. Limits and missing entries are reported through return values,
// and a handle of 0 means that nothing is held. Cancelling and overspending are both remembered,
// so later steps see them too.
int PdfMatrixStack::Push(const PdfMatrix& m) {
  // q and nested drawings push; both are bounded, and so is this.
  if (items_.size() >= limits::kMaxGStateDepth + 2 * static_cast<size_t>(limits::kMaxDrawNesting)) return -1;
  items_.push_back(m);
  return 0;
}

int PdfMatrixStack::Pop() {
  if (items_.empty()) return -1;
  items_.pop_back();
  return 0;
}

void PdfRenderReleaseBrushAndPen(PdfRenderContext* ctx) {
  if (ctx->brush != 0) {
    // The earlier object is selected first because Windows does not delete one that is still
    // selected. Clearing the handles makes a second call harmless.
    ctx->dc->SelectObject(ctx->previousBrush);
    ctx->dc->DeleteObject(ctx->brush);
    ctx->brush = ctx->previousBrush = ctx->brushColor = 0;
  }
  if (ctx->pen != 0) {
    ctx->dc->SelectObject(ctx->previousPen);
    ctx->dc->DeleteObject(ctx->pen);
    ctx->pen = ctx->previousPen = 0;
  }
}

void PdfRenderDropDcFont(PdfRenderDc* dc, PdfDcFont* font) {
  if (font->currentFont == 0) return;
  dc->SelectObject(font->previousFont);
  dc->DeleteObject(font->currentFont);
  font->previousFont = font->currentFont = 0;
}

bool PdfRenderSelectDcFont(PdfRenderDc* dc, PdfDcFont* held, const PdfLogFont& logFont) {
  if (held == nullptr) return false;
  if (held->currentFont != 0 && held->logFont == logFont) return true;
  PdfRenderDropDcFont(dc, held);
  const uint32_t font = dc->CreateFontIndirect(logFont);
  // The old font is already dropped, so a failure leaves the context's own font selected and
  // nothing to reuse.
  if (font == 0) return false;
  held->previousFont = dc->SelectObject(font);
  held->currentFont = font;
  held->logFont = logFont;
  return true;
}

int PdfRenderCheckCancel(PdfRenderContext* ctx) {
  // Once set, the flag stays and the token is not asked again. Callers must read the flag, as the
  // result is 1 either way.
  if (ctx->cancel != nullptr && !ctx->cancelled && ctx->cancel->Cancelled()) ctx->cancelled = true;
  return 1;
}

bool PdfRenderSpend(const PdfRenderContext& ctx, int64_t PdfDrawWork::*done, int64_t amount, int64_t bound) {
  if (!ctx.work) return true;
  PdfDrawWork& work = *ctx.work;
  if (work.spent) return false;
  // Subtracting avoids overflow in the sum. With a bound of 100 and 90 done, 10 passes, while 11
  // marks the drawing spent and leaves 90.
  if (amount < 0 || amount > bound - work.*done) {
    work.spent = true;
    return false;
  }
  work.*done += amount;
  return true;
}

const std::vector<PdfResourceEntry>* PdfRenderResourceTable(const PdfRenderRequest& request, int32_t kind) {
  if (kind < 0 || kind >= kPdfResKindCount) return nullptr;
  const PdfResources* owners[] = {
      request.resources,
      request.pageContent != nullptr ? request.pageContent->resources.get() : nullptr,
      request.form != nullptr ? request.form->resources.get() : nullptr,
      request.pattern != nullptr ? request.pattern->resources.get() : nullptr,
  };
  for (const PdfResources* resources : owners) {
    // A table that is present but lacks the name still hides those of later owners.
    if (resources != nullptr && resources->tables[kind]) return &*resources->tables[kind];
  }
  return nullptr;
}

const PdfResourceEntry* PdfRenderFindResource(const PdfRenderRequest& request, int32_t kind, std::string_view name) {
  const std::vector<PdfResourceEntry>* table = PdfRenderResourceTable(request, kind);
  if (table == nullptr) return nullptr;
  for (const PdfResourceEntry& entry : *table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace folvex

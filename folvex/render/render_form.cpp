#include "folvex/render/render_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/status.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_pen.h"
#include "folvex/render/render_setup.h"
#include "folvex/resources/res_records.h"

namespace folvex {
namespace {

// The forms being drawn on this thread, outermost first. Nested content is
// drawn on the caller's thread, so this is exactly the chain of forms the
// current Do sits in.
thread_local std::vector<const PdfFormXObject*> formsBeingDrawn;

// Holds a form on the chain for the duration of its drawing.
class FormOnChain {
 public:
  explicit FormOnChain(const PdfFormXObject* form) { formsBeingDrawn.push_back(form); }
  ~FormOnChain() { formsBeingDrawn.pop_back(); }
  FormOnChain(const FormOnChain&) = delete;
  FormOnChain& operator=(const FormOnChain&) = delete;
};

constexpr int kRgnAnd = 1;

PdfPoint Apply(const PdfMatrix& m, float x, float y) {
  // Logical units are 1/20 point; rounding keeps sub-point boxes.
  const double px = (double{m.a} * x + double{m.c} * y + m.e) * 20;
  const double py = (double{m.b} * x + double{m.d} * y + m.f) * 20;
  const auto fit = [](double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -1.0e9, 1.0e9))); };
  return PdfPoint{fit(px), fit(py)};
}

}  // namespace

// A parallelogram when the Matrix or the CTM turn or skew the BBox.
bool PdfFormClipToBBox(const PdfFormXObject& form, const PdfMatrix& formToPage, PdfRenderContext* ctx) {
  if (form.bbox.size() != 4) return false;
  PdfRenderDc* dc = ctx->dc;
  // User space in 1/20 point onto logical units: the page's flip and rotation only.
  PdfGdiSetWorldTransform(dc, PdfRenderPageXform(static_cast<int32_t>(ctx->rotation), ctx->pageWidth,
                                                 ctx->pageHeight, PdfMatrix{500, 0, 0, 500, 0, 0}, true));
  const float x0 = form.bbox[0], y0 = form.bbox[1], x1 = form.bbox[2], y1 = form.bbox[3];
  const std::array<PdfPoint, 4> corners = {Apply(formToPage, x0, y0), Apply(formToPage, x1, y0),
                                           Apply(formToPage, x1, y1), Apply(formToPage, x0, y1)};
  bool ok = dc->BeginPath() && dc->MoveToEx(corners[0].x, corners[0].y, nullptr);
  for (size_t i = 1; ok && i < corners.size(); ++i) ok = dc->LineTo(corners[i].x, corners[i].y);
  ok = ok && dc->CloseFigure() && dc->EndPath();
  // RGN_AND: the form's content stays inside the clip of the content that draws it.
  ok = ok && dc->SelectClipPath(kRgnAnd);
  PdfGdiSetWorldTransform(dc, PdfMatrix{});
  return ok;
}

PdfMatrix PdfFormMatrix(const PdfFormXObject& form, const PdfMatrix& ctm) {
  PdfMatrix m;
  if (form.matrix.size() == 6) {
    m = PdfMatrix{form.matrix[0], form.matrix[1], form.matrix[2], form.matrix[3], form.matrix[4], form.matrix[5]};
  }
  PdfMatrix out;
  PdfMatrixConcat(&out, m, ctm);
  return out;
}

bool PdfXObjectDrawForm(const PdfRenderRequest& request, std::string_view name, PdfRenderContext* ctx,
                        PdfGState* state, PdfGStateStack* stack) {
  const auto* record = PdfRenderFindRecord<PdfResFormRecord>(request, kPdfResForm, name);
  if (record == nullptr || record->form.stream == nullptr) return false;
  const PdfFormXObject& form = record->form;
  if (std::find(formsBeingDrawn.begin(), formsBeingDrawn.end(), &form) != formsBeingDrawn.end()) return false;
  if (formsBeingDrawn.size() >= static_cast<size_t>(limits::kMaxFormNesting)) return false;
  PdfDecoded content;
  const int decoded = PdfFilterDecode(form.stream.get(), &content);
  if (decoded != 0 && decoded != kPdfFilterDamaged) return false;

  FormOnChain onChain(&form);
  PdfRenderDc* dc = ctx->dc;
  const int level = dc->SaveDC();
  if (level == 0 || stack->Push(*state) != 0) {
    if (level != 0) dc->RestoreDC(-1);
    PdfFilterRelease(form.stream.get(), &content);
    return false;
  }
  const PdfMatrix formToPage = PdfFormMatrix(form, state->ctm);
  bool drawn = false;
  if (PdfFormClipToBBox(form, formToPage, ctx)) {
    PdfRenderRequest nested;
    nested.page = nullptr;
    nested.form = &form;
    // A form without resources of its own uses those of the content drawing it.
    nested.pageContent = form.resources ? nullptr : request.pageContent;
    nested.pattern = form.resources ? nullptr : request.pattern;
    nested.resources = form.resources ? nullptr : request.resources;
    // Inside a glyph that is a shape, the form's colours are ignored too.
    nested.shapeOnly = request.shapeOnly;
    PdfRenderPlacement placement;
    placement.matrix = formToPage;
    placement.box = PdfBox{0, 0, ctx->pageWidth, ctx->pageHeight};
    placement.rotation = static_cast<int32_t>(ctx->rotation);
    placement.inherited = state;  // the form starts from the state at its Do
    PdfRenderContext copy = *ctx;  // the nested drawing hands its transform stack back to this copy
    copy.matrixStack.Free();
    copy.baseMatrix = PdfMatrix{};
    PdfRenderDrawContentA(&nested,
                          std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), 0, 0,
                          &placement, &copy);
    if (copy.cancelled) ctx->cancelled = true;
    drawn = true;
  }
  PdfFilterRelease(form.stream.get(), &content);
  stack->Pop(state);
  dc->RestoreDC(-1);
  return drawn;
}

}  // namespace folvex

// Drawing set-up of content: device pixel, box and base matrix, fresh
// state, interpretation of each content stream, clean-up and hand-back.
#include "folvex/render/render_setup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/status.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_interp.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_paint.h"
#include "folvex/resources/res_font_registry.h"
#include "folvex/resources/res_records.h"

namespace folvex {

int PdfRenderPageBox(const PdfPage& page, PdfBox* out) {
  const auto box = [](const std::array<float, 4>& b) { return PdfBox{b[0], b[1], b[2], b[3]}; };
  const PdfBox media = box(page.mediaBoxF);
  return PdfBoxIntersect(out, media, page.hasCropBox ? box(page.cropBoxF) : media);
}

namespace {

PdfBox BoxOf(const std::vector<float>& v) {
  return v.size() >= 4 ? PdfBox{v[0], v[1], v[2], v[3]} : PdfBox{};
}

// One device pixel in points: the window extent (1/20 point) over the
// viewport extent; on a raster printer at least one printer dot.
float DevicePixel(const PdfSize& window, const PdfSize& viewport, const PdfRenderContext& ctx) {
  float pixel = viewport.cx != 0 ? (static_cast<float>(window.cx) / 20.0f) / static_cast<float>(viewport.cx) : 1.0f;
  pixel = std::fabs(pixel);
  if (ctx.printer && ctx.caps.logPixelsX > 0) pixel = std::max(pixel, 72.0f / static_cast<float>(ctx.caps.logPixelsX));
  return pixel;
}

// Nested content starts from the state of the content drawing it; what
// belongs to one drawing (its clip box, pending clip, path counters,
// rectangle clips and font object) starts afresh. A pattern colour's tile is
// used, and stays the drawing's that made it.
void InheritState(const PdfGState& from, PdfGState* state) {
  PdfGStateCopy(state, from);
  state->pendingClip = kPdfClipNone;
  state->smallCell = 0;
  state->rectClipPoints.clear();
  state->rectClipTypes.clear();
  state->rectClipFlag = 0;
  state->rectCount = 0;
  state->clipOpCount = 0;
  state->dcFont = PdfDcFont{};
}

int DrawContent(PdfRenderVariant variant, PdfRenderRequest* request, std::string_view text, float width, float height,
                const PdfRenderPlacement* placement, PdfRenderContext* caller) {
  if (request == nullptr || caller == nullptr || caller->dc == nullptr || caller->paint == nullptr) return kPdfBadArgument;
  // Content reached again inside itself (a form drawing itself, a pattern
  // cell using its pattern) stops at this depth.
  if (caller->nesting >= limits::kMaxDrawNesting) return kPdfOk;
  if (!caller->work) caller->work = std::make_shared<PdfDrawWork>();
  // Everything but the page's own content counts: forms, pattern cells,
  // glyph procedures and annotation appearances.
  if (request->page == nullptr &&
      !PdfRenderSpend(*caller, &PdfDrawWork::nestedContents, 1, limits::kMaxDrawNestedContents)) {
    return kPdfOk;
  }
  PdfRenderContext ctx = *caller;
  ++ctx.nesting;
  PdfRenderDc* dc = ctx.dc;

  // The fonts of what is drawn: those of the page, else the form, else the
  // pattern. On a raster printer they stay pinned to the page.
  const std::vector<PdfResourceEntry>* fonts = PdfRenderResourceTable(*request, kPdfResFont);
  if (ctx.fontRegistry != nullptr && fonts != nullptr) {
    std::vector<int32_t> indexes;
    ctx.fontRegistry->PreparePage(*fonts, nullptr, &indexes);
    if (ctx.caps.technology == kPdfDtRasPrinter) {
      const int32_t page = request->page != nullptr ? request->page->index : -1;
      for (const int32_t index : indexes) {
        if (index >= 0) ctx.fontRegistry->Pin(index, page);
      }
    }
  }

  // Device pixel.
  PdfSize window = ctx.callerMapping.windowExt, viewport = ctx.callerMapping.viewportExt;
  if (variant == PdfRenderVariant::kPrinter) {
    dc->GetWindowExtEx(&window);
    dc->GetViewportExtEx(&viewport);
  }
  ctx.printer = ctx.caps.technology == kPdfDtRasPrinter ? 1 : 0;
  ctx.colorPrinter = ctx.printer && ctx.caps.bitsPixel > 1 ? 1 : 0;
  ctx.bit29 = ctx.printer ? 0 : request->bit29;
  ctx.zoom = window.cx < 20 ? 100 : static_cast<int32_t>(int64_t{viewport.cx} * 100 / (window.cx / 20));
  ctx.devicePixel = DevicePixel(window, viewport, ctx);
  ctx.devicePixelFixed = PdfFixedFromReal(ctx.devicePixel);

  // Fresh state, or the one nested content inherits.
  PdfPathBuffer path;
  PdfOperandStack operands;
  PdfGStateStack stack;
  PdfGState state;
  PdfGStateInit(&state);
  if (placement != nullptr && placement->inherited != nullptr) InheritState(*placement->inherited, &state);
  dc->GetClipBox(&state.clipBox);
  state.clipBoxPoints = PdfRect{state.clipBox.left / 20, state.clipBox.top / 20, state.clipBox.right / 20,
                                state.clipBox.bottom / 20};
  ctx.brush = ctx.previousBrush = ctx.brushColor = 0;
  ctx.pen = ctx.previousPen = 0;
  ctx.penCache = PdfPenCache{};
  ctx.pathTransformSet = ctx.penWidthFactor = ctx.fillModeCache = 0;
  ctx.pathKind = kPdfPathEmpty;
  ctx.paintWords.fill(0);
  ctx.rotation = 0;
  ctx.devicePoints.clear();

  // Box and base matrix of what is drawn.
  bool placed = true;
  PdfMatrix m;
  PdfBox box;
  if (request->page != nullptr) {
    if (PdfRenderPageBox(*request->page, &box) != 0) return kPdfOk;  // nothing of the page is visible
    m = PdfMatrix{1, 0, 0, 1, -box.llx, -box.lly};
    ctx.rotation = static_cast<float>(request->page->rotate);
  } else if ((request->form != nullptr || request->pattern != nullptr) && placement != nullptr) {
    // Placed content: a form at its Do, a pattern cell into its tile.
    box = placement->box;
    const PdfMatrix& p = placement->matrix;
    m = PdfMatrix{p.a, p.b, p.c, p.d, p.e - box.llx, p.f - box.lly};
    ctx.rotation = static_cast<float>(placement->rotation);
    ctx.pageWidth = box.urx - box.llx;
    ctx.pageHeight = box.ury - box.lly;
  } else if (request->form != nullptr) {
    box = BoxOf(request->form->bbox);
    m = PdfMatrix{1, 0, 0, 1, -box.llx, -box.lly};
  } else if (request->pattern != nullptr && request->pattern->type == 1) {
    box = BoxOf(request->pattern->bbox);
    float w = std::fabs(box.urx - box.llx), h = std::fabs(box.ury - box.lly);
    float s = 1;
    if (w < 8 || h < 8) {
      s = 8;
      state.smallCell = 1;
    }
    m = PdfMatrix{s, 0, 0, s, -box.llx, -box.lly};
    ctx.pageWidth = w * s;
    ctx.pageHeight = h * s;
  } else if (request->pattern == nullptr) {
    placed = false;
    ctx.pageWidth = width;
    ctx.pageHeight = height;
    request->worldTransform = 1;
  } else {
    placed = false;
  }
  if (placed) {
    if (request->pattern == nullptr || request->page != nullptr || request->form != nullptr) {
      ctx.pageWidth = box.urx - box.llx;
      ctx.pageHeight = box.ury - box.lly;
    }
    ctx.visibleBox = box;
    state.ctm = m;
    ctx.baseMatrix = m;
    ctx.contentMatrix = m;
    ctx.matrixStack.Push(m);
    PdfGdiDeviceClipBox(dc, &ctx.deviceClipBox);
  }
  request->nestedForms = (request->form == nullptr || placement != nullptr) ? 1 : 0;
  PdfDcFont dcFont;
  ctx.dcFont = &dcFont;

  PdfRenderContentArgs args;
  args.request = request;
  args.state = &state;
  args.stack = &stack;
  args.ctx = &ctx;
  args.path = &path;
  args.operands = &operands;
  const auto interpret = variant == PdfRenderVariant::kPrinter ? PdfRenderContentA : PdfRenderContentB;
  int result = kPdfOk;
  if (request->page != nullptr) {
    if (request->pageContent != nullptr) {
      for (const PdfContentsNode& node : request->pageContent->contents) {
        // Operands are copies, so each stream's buffer goes once it is read.
        PdfDecoded decoded;
        const int decodeStatus = PdfFilterDecode(node.stream.get(), &decoded);
        result = decodeStatus;
        if (variant == PdfRenderVariant::kDisplay && result == kPdfFilterLzw) result = kPdfOk;
        // Damaged data is drawn as far as it goes; the status tells.
        if (decodeStatus == kPdfOk || decodeStatus == kPdfFilterDamaged) {
          args.text = std::string_view(reinterpret_cast<const char*>(decoded.data()), decoded.size());
          const int s = interpret(args);
          if (variant == PdfRenderVariant::kDisplay && s != 0) {
            result = s;
            break;
          }
        }
        PdfFilterRelease(node.stream.get(), &decoded);
        if (ctx.cancelled) break;
      }
    }
  } else {
    args.text = text.data() != nullptr ? text : std::string_view("", 0);
    const int s = interpret(args);
    if (variant == PdfRenderVariant::kDisplay) result = s;
  }

  // Clean-up. Content that ended inside q gives its saved levels back.
  PdfRenderRestoreAll(args);
  PdfRenderDropDcFont(dc, &dcFont);
  PdfRenderReleaseBrushAndPen(&ctx);
  const bool inheritedTile = placement != nullptr && placement->inherited != nullptr &&
                            state.pattern == placement->inherited->pattern;
  if (!(state.pattern == PdfPatternPaint{}) && !inheritedTile) ctx.paint->PatternReleaseBrush(&state.pattern);
  PdfGdiSetWorldTransform(dc, PdfMatrix{});
  PdfGdiForgetXform(dc);

  // Hand-back.
  caller->matrixStack = std::move(ctx.matrixStack);
  caller->baseMatrix = ctx.baseMatrix;
  caller->keptSpaces = ctx.keptSpaces;
  if (!caller->cancelled) caller->cancelled = ctx.cancelled;
  if (caller->undecodedImage == 0) caller->undecodedImage = ctx.undecodedImage;
  return result;
}

}  // namespace

int PdfRenderDrawContentA(PdfRenderRequest* request, std::string_view text, float width, float height,
                          const PdfRenderPlacement* placement, PdfRenderContext* ctx) {
  return DrawContent(PdfRenderVariant::kPrinter, request, text, width, height, placement, ctx);
}

int PdfRenderDrawContentB(PdfRenderRequest* request, std::string_view text, float width, float height,
                          const PdfRenderPlacement* placement, PdfRenderContext* ctx) {
  return DrawContent(PdfRenderVariant::kDisplay, request, text, width, height, placement, ctx);
}

}  // namespace folvex

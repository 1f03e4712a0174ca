// The interpreter's main loop, its graphics-state, text and XObject
// operators. Paths and colours are in files of their own.
#include <algorithm>
#include <cmath>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_gdi_draw.h"
#include "folvex/render/render_interp_impl.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_shade_offscreen.h"
#include "folvex/resources/res_cmap.h"
#include "folvex/resources/res_font.h"
#include "folvex/resources/res_records.h"

namespace folvex {
namespace render_detail {

// The argument pointers are dereferenced here, so they must be non-null before construction;
// RunVariant tests them first. The reread budget grows with the length of the text, which bounds
// how much of it may be lexed again after a run.
Interpreter::Interpreter(const PdfRenderContentArgs& args, PdfRenderVariant variant, bool runsEnabled)
    : a_(args),
      variant_(variant),
      request_(*args.request),
      state_(*args.state),
      stack_(*args.stack),
      ctx_(*args.ctx),
      path_(*args.path),
      operands_(*args.operands),
      text_(args.text),
      runsEnabled_(runsEnabled),
      rereadBudget_(args.text.size() * limits::kRunRereadFactor) {}

void Interpreter::CallerMapping() {
  if (display()) PdfGdiSetCallerMapping(ctx_.dc, ctx_.callerMapping);
}

void Interpreter::UnitMapping() {
  if (display()) PdfGdiSetUnitMapping(ctx_.dc);
}

// Inside BT..ET the caller's mapping has to stay in force, so an image, form or shading drawn
// there leaves it alone, and ET switches back to the unit mapping itself.
void Interpreter::ContentMapping() {
  if (!inTextObject_) UnitMapping();
}

// Tokens the lexer does not know as operators pile up as operands until an operator consumes them:
// "1 0 0 rg" is three pushes and one Perform. The loop ends on cancellation, a spent budget, a
// non-zero status_ or the end of the text.
int Interpreter::Run() {
  pos_ = 0;
  while (!ctx_.cancelled && !PdfRenderSpent(ctx_) && status_ == 0 && pos_ < text_.size()) {
    const char* cursor = text_.data() + pos_;
    const char* start = nullptr;
    size_t length = 0;
    // Literal strings are cut with their nested parentheses, so a string
    // such as (a(b)c) stays one operand.
    PdfLexNextToken(&cursor, text_.data() + text_.size(), &start, &length);
    const size_t after = static_cast<size_t>(cursor - text_.data());
    // An empty token, or a cursor that has not moved forward, ends the loop; without this test it
    // could spin on the same position forever.
    if (length == 0 || after <= pos_) break;
    const std::string_view token(start, length);
    if (token[0] == '\0') {
      pos_ = after;
      continue;
    }
    const int code = PdfLexOperatorCodeHash(start, length);
    if (code == kPdfOpOther) {
      operands_.Push(token);
      pos_ = after;
      continue;
    }
    const PdfOp op = static_cast<PdfOp>(code);
    // When EndRun returns true the operator has not been performed. pos_ still stood at its first
    // character for that call, and lexing resumes from wherever EndRun left it, so the operands
    // gathered so far are dropped.
    if (run_.active && !KeepsRun(op) && EndRun(pos_)) {
      operands_.Clear();
      continue;
    }
    // pos_ moves past the operator before Perform, because BI moves it further, past the image
    // data. Setting it afterwards would undo that and lex the data as operators.
    pos_ = after;
    Perform(op, after);
    // Operands belong to their operator: what it left is dropped, so
    // nothing accumulates across operators.
    operands_.Clear();
  }
  // The text can end with a run still open or with deferred work. It is finished unless the
  // drawing has been cancelled, and the run is reset in both cases.
  if (run_.active || !run_.deferred.empty()) {
    PdfRenderCheckCancel(&ctx_);
    if (!ctx_.cancelled) {
      EndRun(text_.size(), false);
    }
    run_ = RectRun{};
  }
  // A cancelled drawing may stop between q and Q, so the open levels are unwound here. Restore
  // first uses up unsavedQ_ without popping, so this can take more turns than the stack has
  // entries.
  if (ctx_.cancelled) {
    while (stack_.count() > 0) Restore(false);
  }
  // A shading's failure does not stop the loop; it is reported here if nothing else failed.
  return status_ != 0 ? status_ : shadeStatus_;
}

// Sorts operators into their families. An operator that has no case here reaches PathOp through
// the default, so a new one of another kind must be listed.
void Interpreter::Perform(PdfOp op, size_t after) {
  switch (op) {
    case PdfOp::kSetCharSpacing: case PdfOp::kSetWordSpacing: case PdfOp::kSetHorizontalScaling:
    case PdfOp::kSetLeading: case PdfOp::kSetFont: case PdfOp::kSetTextRender: case PdfOp::kSetTextRise:
    case PdfOp::kBeginText: case PdfOp::kEndText: case PdfOp::kMoveText: case PdfOp::kMoveTextSetLeading:
    case PdfOp::kSetTextMatrix: case PdfOp::kNextLine: case PdfOp::kShowText: case PdfOp::kNextLineShowText:
    case PdfOp::kSetSpacingNextLineShowText: case PdfOp::kShowTextArray:
      TextOp(op);
      return;
    case PdfOp::kSetLineWidth: case PdfOp::kSetMiterLimit: case PdfOp::kSetFlatness: case PdfOp::kSetLineCap:
    case PdfOp::kSetLineJoin: case PdfOp::kSetDash: case PdfOp::kSetRenderingIntent:
    case PdfOp::kSetGraphicsState: case PdfOp::kConcatMatrix: case PdfOp::kSave: case PdfOp::kRestore:
      StateOp(op);
      return;
    case PdfOp::kSetFillGray: case PdfOp::kSetStrokeGray: case PdfOp::kSetFillRgb: case PdfOp::kSetStrokeRgb:
    case PdfOp::kSetFillCmyk: case PdfOp::kSetStrokeCmyk: case PdfOp::kSetFillColorSpace:
    case PdfOp::kSetStrokeColorSpace: case PdfOp::kSetFillColor: case PdfOp::kSetStrokeColor:
    case PdfOp::kSetFillColorN: case PdfOp::kSetStrokeColorN:
      ColorOp(op);
      return;
    case PdfOp::kPaintXObject: case PdfOp::kBeginImage: case PdfOp::kShade:
      ObjectOp(op, after);
      return;
    case PdfOp::kEndImage: case PdfOp::kSetCharWidth: case PdfOp::kSetCacheDevice: case PdfOp::kOther:
      return;
    default:
      PathOp(op, after);
      return;
  }
}

// ---- graphics state --------------------------------------------------------------

void Interpreter::ReleaseBrushAndPen() {
  // Called on both q and Q: what was remembered about the path transform, pen width and fill mode
  // belongs to the state being left and must be worked out again.
  ctx_.pathTransformSet = 0;
  ctx_.penWidthFactor = 0;
  PdfRenderReleaseBrushAndPen(&ctx_);
  ctx_.fillModeCache = 0;
}

void Interpreter::Save() {
  // Past the depth bound q saves nothing; its Q then restores nothing.
  if (stack_.count() >= limits::kMaxGStateDepth || ctx_.matrixStack.Push(ctx_.baseMatrix) != 0) {
    // With three q past the bound the count is 3: the next three Q only count down, and the fourth
    // restores a real level.
    ++unsavedQ_;
    return;
  }
  // The brush and pen are released before SaveDC, so the saved level is taken without them. The
  // font record is copied into the state before the push, because Restore compares it with the one
  // then in use.
  ReleaseBrushAndPen();
  ctx_.dc->SaveDC();
  if (ctx_.dcFont != nullptr) state_.dcFont = *ctx_.dcFont;
  // The matrix stack, the device context and the state stack must stay at equal depth. If this
  // last push fails, the other two are undone and the q is counted as unsaved.
  if (stack_.Push(state_) != 0) {
    ctx_.dc->RestoreDC(-1);
    ctx_.matrixStack.Pop();
    ++unsavedQ_;
  }
}

// The Q operator passes refresh as true, which adds the periodic blit and the cancellation check.
// Unwinding passes false, so that it runs through without either.
void Interpreter::Restore(bool refresh) {
  if (unsavedQ_ > 0) {
    --unsavedQ_;
    if (refresh) PdfRenderCheckCancel(&ctx_);
    return;
  }
  ctx_.baseMatrix = ctx_.matrixStack.Top();
  ctx_.matrixStack.Pop();
  ReleaseBrushAndPen();
  // The pattern is set aside so it can be compared with the one that comes back. If both are
  // equal, the outer state still uses the brush and it must survive; if they differ, it belonged
  // to the inner level and is released. An empty pattern has nothing to release.
  PdfPatternPaint aside = state_.pattern;
  state_.pattern = PdfPatternPaint{};
  const bool restored = stack_.Pop(&state_) == 0;
  if (!(state_.pattern == aside) && !(aside == PdfPatternPaint{})) ctx_.paint->PatternReleaseBrush(&aside);
  // The font is exchanged if it changed since the matching q; otherwise the current one stays
  // selected and need not be built again.
  if (ctx_.dcFont != nullptr && state_.dcFont.currentFont != ctx_.dcFont->currentFont) {
    PdfRenderDropDcFont(ctx_.dc, ctx_.dcFont);
    *ctx_.dcFont = state_.dcFont;
  }
  if (refresh) {
    // The first 50 restores raise the counter to 50, and the 51st blits and starts again from
    // zero. A Q that merely counts down unsavedQ_ returned earlier and is not included.
    if (qCounter_ < 50) {
      ++qCounter_;
    } else {
      ctx_.paint->BlitCached(&ctx_);
      qCounter_ = 0;
    }
  }
  // Only a state this drawing saved is restored: a Q without its q must not
  // take back what the caller saved on the context.
  if (restored) ctx_.dc->RestoreDC(-1);
  if (refresh) PdfRenderCheckCancel(&ctx_);
}

// Operands come off the stack last first, so multi-operand cases read them in reverse of their
// order in the content.
void Interpreter::StateOp(PdfOp op) {
  switch (op) {
    case PdfOp::kSetLineWidth: state_.lineWidth = static_cast<float>(PdfOperandPopReal(&operands_)); break;
    case PdfOp::kSetMiterLimit: state_.miterLimit = static_cast<float>(PdfOperandPopReal(&operands_)); break;
    case PdfOp::kSetFlatness: state_.flatness = static_cast<float>(PdfOperandPopReal(&operands_)); break;
    case PdfOp::kSetLineCap: state_.lineCap = PdfOperandPopInt(&operands_); break;
    case PdfOp::kSetLineJoin: state_.lineJoin = PdfOperandPopInt(&operands_); break;
    case PdfOp::kSetDash: {
      // The phase stays a real: a dash pattern may start within its first unit.
      const float phase = static_cast<float>(PdfOperandPopReal(&operands_));
      state_.dash = PdfDashParse(operands_.PopView(), phase);
      break;
    }
    case PdfOp::kSetRenderingIntent: state_.intent = PdfColorIntentCode(operands_.PopView()); break;
    case PdfOp::kSetGraphicsState: {
      const auto* record = PdfRenderFindRecord<PdfResExtGStateRecord>(request_, kPdfResExtGState, operands_.PopView());
      // The state keeps a pointer into the resource record, so the record must outlive it. An
      // unknown name gives null, and the apply call then changes nothing.
      state_.extGState = record != nullptr ? &record->state : nullptr;
      PdfExtGStateApply(&state_);
      break;
    }
    case PdfOp::kConcatMatrix: {
      PdfMatrix m;
      // For "2 0 0 2 10 20 cm" the pops give f = 20, e = 10, d = 2, c = 0, b = 0, a = 2.
      m.f = static_cast<float>(PdfOperandPopReal(&operands_));
      m.e = static_cast<float>(PdfOperandPopReal(&operands_));
      m.d = static_cast<float>(PdfOperandPopReal(&operands_));
      m.c = static_cast<float>(PdfOperandPopReal(&operands_));
      m.b = static_cast<float>(PdfOperandPopReal(&operands_));
      m.a = static_cast<float>(PdfOperandPopReal(&operands_));
      // The base matrix and the CTM both take the new matrix in front. With worldTransform set,
      // the device context holds the current matrix, so it is read from there and the product
      // written back.
      PdfMatrixConcat(&ctx_.baseMatrix, m, ctx_.baseMatrix);
      PdfMatrix t = state_.ctm;
      if (request_.worldTransform) PdfGdiGetWorldTransform(ctx_.dc, &t);
      PdfMatrixConcat(&state_.ctm, m, t);
      if (request_.worldTransform) PdfGdiSetWorldTransform(ctx_.dc, state_.ctm);
      // The path transform and pen width depended on the old matrix.
      ctx_.pathTransformSet = 0;
      ctx_.penWidthFactor = 0;
      break;
    }
    case PdfOp::kSave: Save(); break;
    case PdfOp::kRestore: Restore(true); break;
    default: break;
  }
}

// ---- text ----------------------------------------------------------------------------

void Interpreter::TextOp(PdfOp op) {
  // The text parameters live in the graphics state, so q and Q save and restore them too.
  PdfTextState& t = state_.text;
  const auto real = [this] { return static_cast<float>(PdfOperandPopReal(&operands_)); };
  switch (op) {
    case PdfOp::kSetCharSpacing: PdfTextSetCharSpacing(real(), &t); break;
    case PdfOp::kSetWordSpacing: PdfTextSetWordSpacing(real(), &t); break;
    case PdfOp::kSetHorizontalScaling: PdfTextSetHorizScaling(real(), &t); break;
    case PdfOp::kSetLeading: PdfTextSetLeading(real(), &t); break;
    case PdfOp::kSetTextRise: PdfTextSetRise(real(), &t); break;
    case PdfOp::kSetTextRender: PdfTextSetRenderMode(PdfOperandPopInt(&operands_), &t); break;
    case PdfOp::kSetFont: {
      // The size follows the name in "/F1 12 Tf" and so is popped first. If the font is not found,
      // the size is still set, with an empty name and a null font.
      const float size = real();
      const std::string_view name = operands_.PopView();
      const auto* record = PdfRenderFindRecord<PdfResFontRecord>(request_, kPdfResFont, name);
      t.font = record != nullptr ? &record->font : nullptr;
      if (t.font == nullptr) {
        PdfTextSetFont("", size, &t);
        break;
      }
      if (ctx_.dcFont != nullptr) {
        ctx_.dcFont->logFont = ctx_.paint->FontLogFont(*t.font);
        PdfRenderDropDcFont(ctx_.dc, ctx_.dcFont);
      }
      PdfTextSetFont(name, size, &t);
      break;
    }
    case PdfOp::kBeginText:
      // The context gets an identity transform for the whole text object; the CTM comes in through
      // the text matrices instead. The flag makes ContentMapping leave the mapping alone until ET.
      inTextObject_ = true;
      CallerMapping();
      PdfGdiSetWorldTransform(ctx_.dc, PdfMatrix{});
      PdfTextStateBegin(&t, state_.ctm);
      break;
    case PdfOp::kEndText:
      PdfTextStateEnd(&t);
      // BT replaced the context's transform, so path settings remembered from before the text
      // object no longer hold.
      ctx_.pathTransformSet = 0;
      ctx_.penWidthFactor = 0;
      ctx_.fillModeCache = 0;
      inTextObject_ = false;
      UnitMapping();
      break;
    case PdfOp::kMoveText:
    case PdfOp::kMoveTextSetLeading: {
      const float ty = real();
      const float tx = real();
      if (op == PdfOp::kMoveText) PdfTextMoveLine(tx, ty, &t);
      else PdfTextMoveLineLeading(tx, ty, &t);
      break;
    }
    case PdfOp::kSetTextMatrix: {
      PdfMatrix m;
      m.f = real();
      m.e = real();
      m.d = real();
      m.c = real();
      m.b = real();
      m.a = real();
      PdfMatrix out;
      // Tm is combined with the CTM here because the context's own transform is the identity
      // during text.
      PdfMatrixConcat(&out, m, state_.ctm);
      PdfTextSetMatrix(out, &t);
      break;
    }
    case PdfOp::kNextLine: PdfTextNextLine(&t); break;
    default: ShowText(op); break;
  }
}

void Interpreter::ShowText(PdfOp op) {
  PdfTextState& t = state_.text;
  std::string token;
  // Without a string operand the whole operator is dropped, including the line move of ' and the
  // spacing of ".
  if (!PdfOperandPopString(&operands_, &token)) return;
  if (op == PdfOp::kSetSpacingNextLineShowText) {
    // The operands are "aw ac string", so after the string the character spacing comes off before
    // the word spacing. Both are set before the line move and the drawing.
    const float ac = static_cast<float>(PdfOperandPopReal(&operands_));
    const float aw = static_cast<float>(PdfOperandPopReal(&operands_));
    PdfTextSetWordSpacing(aw, &t);
    PdfTextSetCharSpacing(ac, &t);
  }
  int status = 0;
  if (op == PdfOp::kShowTextArray) {
    // TJ gives back no width, so this method does not move the text matrix for it.
    ctx_.paint->TextShowArray(token, &state_, &ctx_, request_, &status);
  } else {
    // ' and " go to the next line first; every string then moves the text
    // position by its advance, so that a following Tj continues after it.
    if (op != PdfOp::kShowText) PdfTextNextLine(&t);
    const float w = ctx_.paint->TextShowString(token, &state_, &ctx_, request_, &status);
    // The string's advance moves the text matrix along the line's direction.
    float xs = 0, ys = 0, angle = 0;
    // The direction comes from the line matrix, while the advance is added to the text matrix. The
    // angle is in degrees and the factor is pi/180.
    PdfMatrixDecompose(t.lineMatrix, &xs, &ys, &angle);
    const double theta = angle * 0.017453292519943295;
    // Horizontal unless the font's CMap writes vertically; no font counts
    // as vertical.
    if (t.font != nullptr && (PdfCMapIdentify(t.font->encoding.name) & kPdfCMapVertical) == 0) {
      // At angle 0 an advance of 10 adds 10 to e; at 90 degrees it adds 10 to f. In the vertical
      // branch, angle 0 takes 10 from f, so the text runs downwards.
      t.textMatrix.e += static_cast<float>(w * std::cos(theta));
      t.textMatrix.f += static_cast<float>(w * std::sin(theta));
    } else {
      t.textMatrix.e += static_cast<float>(w * std::sin(theta));
      t.textMatrix.f -= static_cast<float>(w * std::cos(theta));
    }
  }
  if (status != 0) {
    // A non-zero status_ ends Run's loop before the next token.
    status_ = status;
    return;
  }
  PdfRenderCheckCancel(&ctx_);
}

// ---- XObjects, inline images, shadings -----------------------------------------------

void Interpreter::ObjectOp(PdfOp op, size_t after) {
  if (op == PdfOp::kShade) {
    Shade();
    return;
  }
  if (op == PdfOp::kPaintXObject) {
    PdfRenderCheckCancel(&ctx_);
    if (ctx_.cancelled) return;
  }
  // Images and forms are drawn under the caller's mapping with an identity transform; the CTM
  // reaches them through the state or as an argument.
  CallerMapping();
  PdfGdiSetWorldTransform(ctx_.dc, PdfMatrix{});
  ctx_.fillModeCache = 0;
  if (op == PdfOp::kPaintXObject) {
    const std::string name(operands_.PopView());
    // The name is tried as an image first; a false result sends it on to be drawn as a form.
    if (!ctx_.paint->XObjectDrawImage(request_, name, &ctx_, &state_)) {
      if (request_.nestedForms) {
        // The nested request starts from defaults and takes over just these fields. worldTransform
        // is not among them, and a new request field that forms need must be added here.
        PdfRenderRequest sub;
        sub.page = request_.page;
        sub.pageContent = request_.pageContent;
        sub.form = request_.form;
        sub.pattern = request_.pattern;
        sub.resources = request_.resources;  // a Type 3 glyph's forms are in its font's resources
        sub.nestedForms = request_.nestedForms;
        sub.bit29 = request_.bit29;
        sub.shapeOnly = request_.shapeOnly;
        ctx_.paint->XObjectDrawForm(sub, name, &ctx_, &state_, &stack_);
      } else {
        ctx_.paint->XObjectDrawPreparedForm(request_, name, state_.ctm, &ctx_);
      }
    }
  } else {
    const size_t taken = ctx_.paint->InlineImageDraw(request_, text_.substr(after), &ctx_, &state_);
    // Nothing found to end the image: the rest of the text is its data.
    pos_ = taken == 0 || taken > text_.size() - after ? text_.size() : after + taken;
  }
  ContentMapping();
}

void Interpreter::Shade() {
  CallerMapping();
  // An unknown shading name paints nothing, but the mapping is still put back and cancellation
  // still checked.
  const auto* record = PdfRenderFindRecord<PdfResShadingRecord>(request_, kPdfResShading, operands_.PopView());
  if (record != nullptr) {
    const PdfShading& shading = record->shading;
    PdfRenderDc* dc = ctx_.dc;
    PdfMatrix saved;
    PdfGdiGetWorldTransform(dc, &saved);
    // Type 3 and numbers outside 1 to 7 are drawn straight onto the context, whose transform is
    // then put back; types 1, 2 and 4 to 7 go through the offscreen path.
    if (shading.type == 3 || shading.type < 1 || shading.type > 7) {
      ctx_.paint->ShadeDraw(dc, dc, state_.ctm, static_cast<int>(ctx_.rotation), ctx_.pageWidth, ctx_.pageHeight,
                            shading, &ctx_);
      PdfGdiSetWorldTransform(dc, saved);
    } else {
      // A quarter turn swaps the page's sides: 612 by 792 at 90 degrees is passed as 792 by 612.
      const bool turned = ctx_.rotation == 90 || ctx_.rotation == 270;
      shadeStatus_ = PdfShadeDrawOffscreen(&ctx_, state_.ctm, turned ? ctx_.pageHeight : ctx_.pageWidth,
                                           turned ? ctx_.pageWidth : ctx_.pageHeight, shading);
    }
  }
  ContentMapping();
  PdfRenderCheckCancel(&ctx_);
}

}  // namespace render_detail

// ---- entries -------------------------------------------------------------------------

namespace {

// Missing arguments give 5 before anything is dereferenced. A text with a null data pointer counts
// as empty content and succeeds.
int RunVariant(const PdfRenderContentArgs& args, PdfRenderVariant variant) {
  if (args.request == nullptr || args.state == nullptr || args.stack == nullptr || args.ctx == nullptr ||
      args.path == nullptr || args.operands == nullptr || args.ctx->dc == nullptr || args.ctx->paint == nullptr) {
    return 5;
  }
  if (args.text.data() == nullptr) return 0;
  render_detail::Interpreter interpreter(args, variant, true);
  return interpreter.Run();
}

}  // namespace

void PdfRenderRestoreAll(const PdfRenderContentArgs& args) {
  // This interpreter exists just for its Restore; Run is never called, so the text is not read.
  // Each turn takes the top level off the shared stack.
  render_detail::Interpreter interpreter(args, PdfRenderVariant::kPrinter, false);
  while (args.stack->count() > 0) interpreter.Restore(false);
}

int PdfRenderContentA(const PdfRenderContentArgs& args) { return RunVariant(args, PdfRenderVariant::kPrinter); }
int PdfRenderContentB(const PdfRenderContentArgs& args) { return RunVariant(args, PdfRenderVariant::kDisplay); }

// Names are compared with their leading slash and by exact case; anything else, an empty name
// included, gives kPdfIntentNone.
int32_t PdfColorIntentCode(std::string_view name) {
  if (name == "/AbsoluteColorimetric") return kPdfIntentAbsolute;
  if (name == "/RelativeColorimetric") return kPdfIntentRelative;
  if (name == "/Perceptual") return kPdfIntentPerceptual;
  if (name == "/Saturation") return kPdfIntentSaturation;
  return kPdfIntentNone;
}

// Copies the entries present in the dictionary over the state and leaves the others as they were.
// Returns -1, with nothing changed, if there is no state or no dictionary.
int PdfExtGStateApply(PdfGState* state) {
  if (state == nullptr || state->extGState == nullptr) return -1;
  const PdfExtGState& gs = *state->extGState;
  if (gs.fontUse != nullptr) {
    // A record that is not a font fails the cast, and the current font stays.
    if (const auto* font = dynamic_cast<const PdfResFontRecord*>(gs.fontUse->record.get())) {
      state->text.font = &font->font;
      PdfTextSetFont("/" + font->font.baseFont, gs.fontSize, &state->text);
    }
  }
  // In these four fields -1 means the entry is absent, so the state keeps its own value.
  if (gs.lineWidth != -1) state->lineWidth = gs.lineWidth;
  if (gs.lineCap != -1) state->lineCap = gs.lineCap;
  if (gs.lineJoin != -1) state->lineJoin = gs.lineJoin;
  if (gs.miterLimit != -1) state->miterLimit = gs.miterLimit;
  if (!gs.dash.empty()) {
    // /D is [array phase].
    const std::vector<std::string> parts = PdfLexSplitTokens(std::string_view(gs.dash).substr(1));
    if (!parts.empty()) {
      const float phase = parts.size() > 1 ? static_cast<float>(PdfLexStrReal(parts[1])) : 0.0f;
      state->dash = PdfDashParse(parts[0], phase);
    }
  }
  return 0;
}

}  // namespace folvex

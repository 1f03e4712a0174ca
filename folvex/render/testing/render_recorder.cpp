// The recording drawing context and painting routines.
#include "folvex/render/testing/render_recorder.h"

#include <cmath>
#include <cstdio>

#include "folvex/cos/page/page_load.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/resources/res_inline_image.h"
#include "folvex/resources/res_records.h"

namespace folvex::testing {

// An empty filter keeps every line. The match is on leading characters, not whole words, so "text"
// also picks up the "textarray" lines.
std::string RenderLog::Joined(std::string_view prefixFilter) const {
  std::string s;
  for (const std::string& line : lines) {
    if (!prefixFilter.empty() && !line.starts_with(prefixFilter)) continue;
    if (!s.empty()) s += "; ";
    s += line;
  }
  return s;
}

// Narrowing to float first makes doubles that differ only beyond float precision print alike.
std::string Num(double v) { return PdfFormatNumber(static_cast<float>(v)); }

std::string MatrixText(const PdfMatrix& m) {
  return "[" + Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) + " " + Num(m.f) + "]";
}

std::string ColorText(const PdfGStateColor& c) {
  // An unset operator is a zero byte, written as the digit 0 so that no NUL gets into the log
  // line.
  std::string s(1, c.op == 0 ? '0' : c.op);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(PdfColorToColorref(c)));
  return s + ":" + hex;
}

// ---- drawing context ---------------------------------------------------------------

int RecordingDc::SaveDC() {
  // Saves state_ alone; caps, failing and liveObjects are outside it and keep their changes across
  // a restore. The result is the new depth, 1 for the first save.
  saved_.push_back(state_);
  log_->Add("SaveDC");
  return static_cast<int>(saved_.size());
}

bool RecordingDc::RestoreDC(int level) {
  log_->Add("RestoreDC");
  // Only the relative level -1 is supported. A refused restore has already been logged, so the log
  // shows the attempt.
  if (level != -1 || saved_.empty()) return false;
  state_ = saved_.back();
  saved_.pop_back();
  return true;
}

// Not logged; the effect shows through LPtoDP and GetWorldTransform, and RestoreDC undoes it.
bool RecordingDc::SetWorldTransform(const PdfMatrix& m) {
  state_.world = m;
  return true;
}

bool RecordingDc::GetWorldTransform(PdfMatrix* m) {
  *m = state_.world;
  return true;
}

// Fixed answers that set nothing. In GDI these are the modes of a new context, GM_COMPATIBLE and
// OPAQUE, as the previous values a caller gets back.
int RecordingDc::SetGraphicsMode(int) { return 1; }
int RecordingDc::SetBkMode(int) { return 2; }

// Modes other than text leave the extents as they were last set.
int RecordingDc::SetMapMode(int mode) {
  const int old = state_.mapMode;
  state_.mapMode = mode;
  // As GDI does: the text mode has fixed unit extents.
  if (mode == kPdfMmText) state_.windowExt = state_.viewportExt = PdfSize{1, 1};
  return old;
}

bool RecordingDc::SetWindowOrgEx(int32_t x, int32_t y, PdfPoint* old) {
  if (old) *old = state_.windowOrg;
  state_.windowOrg = {x, y};
  return true;
}

bool RecordingDc::SetViewportOrgEx(int32_t x, int32_t y, PdfPoint* old) {
  // The old origin is handed out even when the call is then made to fail.
  if (old) *old = state_.viewportOrg;
  if (failing.count("SetViewportOrgEx")) return false;
  state_.viewportOrg = {x, y};
  return true;
}

bool RecordingDc::SetWindowExtEx(int32_t cx, int32_t cy, PdfSize* old) {
  if (old) *old = state_.windowExt;
  // Refusing zero keeps the stored extent usable as a divisor in LPtoDP. The map mode is not
  // checked here: extents set in another mode are stored, and only the anisotropic mode scales by
  // them.
  if (cx == 0 || cy == 0 || failing.count("SetWindowExtEx")) return false;
  state_.windowExt = {cx, cy};
  return true;
}

bool RecordingDc::SetViewportExtEx(int32_t cx, int32_t cy, PdfSize* old) {
  if (old) *old = state_.viewportExt;
  // A zero here would collapse all points onto the viewport origin.
  if (cx == 0 || cy == 0 || failing.count("SetViewportExtEx")) return false;
  state_.viewportExt = {cx, cy};
  return true;
}

// Answers come from the caps member, so a test can pose as another device by changing it; an index
// not listed gives 0.
int RecordingDc::GetDeviceCaps(int index) {
  switch (index) {
    case kPdfCapTechnology: return caps.technology;
    case kPdfCapRasterCaps: return caps.rasterCaps;
    case kPdfCapLogPixelsX: return caps.logPixelsX;
    case kPdfCapLogPixelsY: return caps.logPixelsY;
    case kPdfCapHorzRes: return caps.horzRes;
    case kPdfCapVertRes: return caps.vertRes;
    case kPdfCapNumColors: return caps.numColors;
    case kPdfCapBitsPixel: return caps.bitsPixel;
    default: return 0;
  }
}

// World transform first, then window to viewport. With an identity world, window extent 2000 and
// origin 100, viewport extent 100 and origin 10, x = 400 becomes (400 - 100) * 0.05 + 10 = 25.
// Halves round away from zero.
bool RecordingDc::LPtoDP(std::span<PdfPoint> points) {
  const State& s = state_;
  const bool scaled = s.mapMode == kPdfMmAnisotropic && s.windowExt.cx != 0 && s.windowExt.cy != 0;
  const double sx = scaled ? double(s.viewportExt.cx) / s.windowExt.cx : 1;
  const double sy = scaled ? double(s.viewportExt.cy) / s.windowExt.cy : 1;
  for (PdfPoint& p : points) {
    const double x = p.x * double(s.world.a) + p.y * double(s.world.c) + s.world.e;
    const double y = p.x * double(s.world.b) + p.y * double(s.world.d) + s.world.f;
    p = {static_cast<int32_t>(std::lround((x - s.windowOrg.x) * sx + s.viewportOrg.x)),
         static_cast<int32_t>(std::lround((y - s.windowOrg.y) * sy + s.viewportOrg.y))};
  }
  return true;
}

int RecordingDc::GetClipBox(PdfRect* out) {
  *out = state_.clip;
  return kPdfSimpleRegion;
}

int RecordingDc::IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  log_->Add("IntersectClipRect " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) +
            " " + std::to_string(bottom));
  if (failing.count("IntersectClipRect")) return 0;
  // The rectangle is intersected as given, without going through the world transform or the
  // extents, so GetClipBox answers in the same raw numbers. The result reports a simple region
  // even when nothing is left of the clip.
  PdfRectIntersect(&state_.clip, state_.clip, PdfRect{left, top, right, bottom});
  return kPdfSimpleRegion;
}

uint32_t RecordingDc::SelectObject(uint32_t object) {
  log_->Add("SelectObject");
  // Selection is not tracked: any object but 0 gets the same made-up handle as its predecessor.
  return object == 0 ? 0 : 0x9000u;
}

bool RecordingDc::DeleteObject(uint32_t object) {
  // Succeeds for handles it never gave out too. What remains in liveObjects was made through this
  // context and not deleted through it.
  liveObjects.erase(object);
  return true;
}

std::unique_ptr<PdfRenderDc> RecordingDc::CreateCompatibleDC() {
  log_->Add("CreateCompatibleDC");
  // Both contexts write to one log, so their calls appear there in the order made. Only caps are
  // carried over; failures set on this context do not apply to the new one.
  auto dc = std::make_unique<RecordingDc>(log_);
  dc->caps = caps;
  return dc;
}

uint32_t RecordingDc::CreateCompatibleBitmap(int32_t width, int32_t height) {
  log_->Add("CreateCompatibleBitmap " + std::to_string(width) + "x" + std::to_string(height));
  // The counter is static, so handles stay distinct across contexts; the first is 0x501.
  static uint32_t next = 0x500;
  liveObjects.insert(++next);
  return next;
}

uint32_t RecordingDc::CreateDibSection24(int32_t width, int32_t height) {
  log_->Add("CreateDibSection24 " + std::to_string(width) + "x" + std::to_string(height));
  // A constant handle that is not entered in liveObjects, so such bitmaps are outside the leak
  // count.
  return 0x700;
}

bool RecordingDc::FillRect(const PdfRect& r, uint32_t) {
  // The brush is not part of the line, so a wrong background does not show in the log.
  log_->Add("FillRect " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
            std::to_string(r.bottom));
  return true;
}

bool RecordingDc::StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc*, int32_t, int32_t, int32_t sw,
                             int32_t sh, uint32_t) {
  // Only the sizes of the source are logged, not its origin or the raster operation. The line is
  // written even when failBlit makes the call fail.
  log_->Add("StretchBlt " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
            std::to_string(h) + " from " + std::to_string(sw) + "x" + std::to_string(sh));
  return !failBlit;
}

bool RecordingDc::BitBlt(int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc*, int32_t, int32_t, uint32_t) {
  log_->Add("BitBlt " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
            std::to_string(h));
  return !failBlit;
}

// ---- painting ------------------------------------------------------------------------

bool RecordingDc::Call(std::string line) {
  // The first word of the line is the key into failing: "LineTo 5,6" is looked up as "LineTo", and
  // a line without a space as a whole. This must come before the line is moved into the log.
  const bool fails = failing.contains(line.substr(0, line.find(' ')));
  log_->Add(std::move(line));
  return !fails;
}

uint32_t RecordingDc::MadeObject() {
  // A counter apart from the bitmaps' one, starting at 0x2001.
  static uint32_t next = 0x2000;
  liveObjects.insert(++next);
  return next;
}

namespace {
std::string PointsText(std::span<const PdfPoint> points) {
  std::string s;
  // Each point brings its own leading space, which keeps the call's name a separate word for the
  // lookup in Call.
  for (const PdfPoint& p : points) s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
  return s;
}
}  // namespace

uint32_t RecordingDc::ExtCreatePen(uint32_t style, uint32_t width, uint32_t color, std::span<const uint32_t> dash) {
  std::string s = "ExtCreatePen " + std::to_string(style) + " " + std::to_string(width) + " " + std::to_string(color);
  if (!dash.empty()) s += " dash";
  for (uint32_t v : dash) s += " " + std::to_string(v);
  // A failed call gives 0 and enters nothing in liveObjects.
  return Call(std::move(s)) ? MadeObject() : 0;
}

uint32_t RecordingDc::CreatePen(int style, int width, uint32_t color) {
  // This way round neither the log nor failing is consulted, yet the handle is still counted as
  // live and has to be deleted.
  if (Unheard()) return MadeObject();
  return Call("CreatePen " + std::to_string(style) + " " + std::to_string(width) + " " + std::to_string(color))
             ? MadeObject()
             : 0;
}

uint32_t RecordingDc::CreateSolidBrush(uint32_t color) {
  if (Unheard()) return MadeObject();
  return Call("CreateSolidBrush " + std::to_string(color)) ? MadeObject() : 0;
}

bool RecordingDc::SetMiterLimit(float limit) { return Call("SetMiterLimit " + Num(limit)); }

int RecordingDc::SetPolyFillMode(int mode) {
  // The result of Call is dropped, so listing this name in failing has no effect. The 1 is GDI's
  // ALTERNATE, given as the previous mode.
  Call("SetPolyFillMode " + std::to_string(mode));
  return 1;
}

// The previous position is not written back, whatever pointer is passed.
bool RecordingDc::MoveToEx(int32_t x, int32_t y, PdfPoint*) {
  return Call("MoveToEx " + std::to_string(x) + "," + std::to_string(y));
}
bool RecordingDc::LineTo(int32_t x, int32_t y) { return Call("LineTo " + std::to_string(x) + "," + std::to_string(y)); }
bool RecordingDc::PolyBezierTo(std::span<const PdfPoint> points) { return Call("PolyBezierTo" + PointsText(points)); }
bool RecordingDc::PolyDraw(std::span<const PdfPoint> points, std::span<const uint8_t> types) {
  std::string s = "PolyDraw" + PointsText(points) + " types";
  for (uint8_t t : types) s += " " + std::to_string(t);
  return Call(std::move(s));
}
bool RecordingDc::Polygon(std::span<const PdfPoint> points) {
  return Unheard() ? true : Call("Polygon" + PointsText(points));
}
bool RecordingDc::PolyPolygon(std::span<const PdfPoint> points, std::span<const int32_t> counts) {
  std::string line = "PolyPolygon " + std::to_string(counts.size()) + ":";
  size_t at = 0;
  for (int32_t n : counts) {
    // Counts are cut to the points at hand and negative ones taken as 0, so subspan stays in
    // range: five points with counts 3 and 4 log groups of 3 and 2. Points beyond the counts are
    // not logged.
    const size_t take = std::min(points.size() - at, static_cast<size_t>(std::max(n, 0)));
    line += " |" + PointsText(points.subspan(at, take));
    at += take;
  }
  return Call(line);
}
bool RecordingDc::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return Call("Ellipse " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
              std::to_string(bottom));
}
uint32_t RecordingDc::SetPixel(int32_t x, int32_t y, uint32_t color) {
  // 0xFFFFFFFF is GDI's CLR_INVALID, its answer for a pixel that could not be set.
  return Call("SetPixel " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(color)) ? color
                                                                                                         : 0xFFFFFFFFu;
}

void RecordingPaint::PathPaint(PdfRenderVariant, PdfGState* state, PdfPathBuffer* path, int paintCode,
                               PdfRenderContext* ctx) {
  // Skips building the text when logging is off; the clean-up after it must run either way.
  if (log_->on) {
    std::string s = "paint " + std::to_string(paintCode) + " kind " + std::to_string(ctx->pathKind) + " pts";
    for (size_t i = 0; i < path->count(); ++i) {
      // Path coordinates are kept in ten-thousandths, so 720000 logs as 72; the point's type
      // follows the slash.
      s += " " + Num(path->points[i].x / 10000.0) + "," + Num(path->points[i].y / 10000.0) + "/" +
           std::to_string(path->types[i]);
    }
    s += " fill " + ColorText(state->fill) + " stroke " + ColorText(state->stroke);
    if (state->pendingClip != 0) s += " clip " + std::to_string(state->pendingClip);
    // An identity matrix is left out, so a line without "ctm" means the points were not
    // transformed.
    if (!(state->ctm == PdfMatrix{})) s += " ctm " + MatrixText(state->ctm);
    if (!state->dash.empty()) {
      s += " dash";
      for (int32_t v : state->dash) s += " " + std::to_string(v);
    }
    log_->Add(std::move(s));
  }
  // Consumes the path as painting would. Without this the next paint would log these points again
  // and repeat the pending clip.
  path->Clear();
  ctx->devicePoints.clear();
  state->pathStats = PdfPathStats{};
  state->pendingClip = kPdfClipNone;
  ctx->pathKind = kPdfPathEmpty;
}

float RecordingPaint::TextShowString(std::string_view token, PdfGState* state, PdfRenderContext*,
                                     const PdfRenderRequest&, int* status) {
  // Logs where the string starts; the text matrix is not moved here, the settable advance is
  // returned instead.
  log_->Add("text " + std::string(token) + " at " + Num(state->text.textMatrix.e) + "," +
            Num(state->text.textMatrix.f) + " font " + std::string(state->text.FontName()) + " " +
            Num(state->text.fontSize));
  // The hook runs before textStatus is read, so it can change the status this very call reports.
  if (onText) onText();
  *status = textStatus;
  return advance;
}

void RecordingPaint::TextShowArray(std::string_view arrayToken, PdfGState*, PdfRenderContext*,
                                   const PdfRenderRequest&, int* status) {
  log_->Add("textarray " + std::string(arrayToken));
  // Same order as in TextShowString: hook first, then status. No advance is returned for an array.
  if (onText) onText();
  *status = textStatus;
}

bool RecordingPaint::XObjectDrawImage(const PdfRenderRequest& request, std::string_view name, PdfRenderContext*,
                                      PdfGState* state) {
  // The lookup in the resources is real, so a name that is no image record gives false and leaves
  // no line.
  const bool image = PdfRenderFindRecord<PdfResImageRecord>(request, kPdfResImage, name) != nullptr;
  if (image) log_->Add("image " + std::string(name) + " ctm " + MatrixText(state->ctm));
  return image;
}

void RecordingPaint::XObjectDrawForm(const PdfRenderRequest&, std::string_view name, PdfRenderContext*, PdfGState*,
                                     PdfGStateStack*) {
  // The form's own content is not run, so its operators leave no trace in the log.
  log_->Add("form " + std::string(name));
}

void RecordingPaint::XObjectDrawPreparedForm(const PdfRenderRequest&, std::string_view name, const PdfMatrix&,
                                             PdfRenderContext*) {
  log_->Add("preparedform " + std::string(name));
}

size_t RecordingPaint::InlineImageDraw(const PdfRenderRequest& request, std::string_view afterBI, PdfRenderContext*,
                                       PdfGState*) {
  PdfImage image;
  const size_t taken =
      PdfImageReadInline(afterBI, request.pageContent ? request.pageContent->resources.get() : nullptr, nullptr, &image);
  log_->Add("inlineimage " + std::to_string(image.width) + "x" + std::to_string(image.height));
  return taken;
}

void RecordingPaint::ShadeDraw(PdfRenderDc* pageDc, PdfRenderDc* drawDc, const PdfMatrix&, int, float width,
                               float height, const PdfShading& shading, PdfRenderContext*) {
  // "direct" means the shading would go straight onto the page's context, "offscreen" that it was
  // given a separate one.
  log_->Add("shade type " + std::to_string(shading.type) + (pageDc == drawDc ? " direct " : " offscreen ") +
            Num(width) + "x" + Num(height));
}

void RecordingPaint::PatternSetFromOperands(PdfOperandStack* operands, const PdfRenderRequest&, const PdfPattern*,
                                            PdfGStateColor*, PdfPatternPaint* paint) {
  std::string name;
  // The name is popped as the real operator would do, so the operand stack is left in the expected
  // state.
  PdfOperandPopString(operands, &name);
  // Not a context but a running number, which lets a "release dc" line be paired with the
  // "pattern" line it belongs to.
  paint->memoryDc = ++nextPatternDc;
  log_->Add("pattern " + name + " dc " + std::to_string(paint->memoryDc));
}

void RecordingPaint::PatternPrepareBrush(const PdfRenderRequest&, const PdfPattern*, PdfPatternPaint*,
                                         PdfRenderContext*) {}

void RecordingPaint::PatternReleaseBrush(PdfPatternPaint* paint) {
  // A paint without a number is reset silently, so the log shows releases only for patterns that
  // were set.
  if (paint->memoryDc != 0) log_->Add("release dc " + std::to_string(paint->memoryDc));
  *paint = PdfPatternPaint{};
}

int RecordingPaint::BlitCached(PdfRenderContext*) {
  log_->Add("blitcached");
  return 0;
}

void DrawingPaint::PathPaint(PdfRenderVariant variant, PdfGState* state, PdfPathBuffer* path, int paintCode,
                             PdfRenderContext* ctx) {
  // Passed on unchanged to painter_, which does the painting; no "paint" line is added here.
  painter_.PathPaint(variant, state, path, paintCode, ctx);
}

void DrawingPaint::ShadeDraw(PdfRenderDc* pageDc, PdfRenderDc* drawDc, const PdfMatrix& ctm, int rotation,
                             float width, float height, const PdfShading& shading, PdfRenderContext* ctx) {
  // Forwarded in the same way, with both contexts kept apart so that painter_ can tell direct from
  // offscreen drawing.
  painter_.ShadeDraw(pageDc, drawDc, ctm, rotation, width, height, shading, ctx);
}

}  // namespace folvex::testing

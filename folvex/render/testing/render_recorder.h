// A drawing context and painting routines that record what the renderer asks
// of them, for tests, the fuzz target and the benchmark (with recording off it
// is the null back end). The context keeps the state GDI would: mapping,
// world transform, SaveDC levels, clip box and selected objects.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "folvex/render/render_dc.h"
#include "folvex/render/render_paint.h"
#include "folvex/render/render_painter.h"

namespace folvex::testing {

struct RenderLog {
  bool on = true;
  std::vector<std::string> lines;
  void Add(std::string line) {
    if (on) lines.push_back(std::move(line));
  }
  std::string Joined(std::string_view prefixFilter = {}) const;
};

class RecordingDc : public PdfRenderDc {
 public:
  struct State {
    PdfMatrix world;
    int mapMode = kPdfMmText;
    PdfPoint windowOrg, viewportOrg;
    PdfSize windowExt{1, 1}, viewportExt{1, 1};
    PdfRect clip{0, 0, 612, 792};
  };

  explicit RecordingDc(std::shared_ptr<RenderLog> log) : log_(std::move(log)) {}

  int SaveDC() override;
  bool RestoreDC(int level) override;
  bool SetWorldTransform(const PdfMatrix& m) override;
  bool GetWorldTransform(PdfMatrix* m) override;
  int SetGraphicsMode(int mode) override;
  int SetBkMode(int mode) override;
  int SetMapMode(int mode) override;
  int GetMapMode() override { return state_.mapMode; }
  bool SetWindowOrgEx(int32_t x, int32_t y, PdfPoint* old) override;
  bool SetViewportOrgEx(int32_t x, int32_t y, PdfPoint* old) override;
  bool SetWindowExtEx(int32_t cx, int32_t cy, PdfSize* old) override;
  bool SetViewportExtEx(int32_t cx, int32_t cy, PdfSize* old) override;
  bool GetWindowOrgEx(PdfPoint* out) override { return *out = state_.windowOrg, true; }
  bool GetViewportOrgEx(PdfPoint* out) override { return *out = state_.viewportOrg, true; }
  bool GetWindowExtEx(PdfSize* out) override { return *out = state_.windowExt, true; }
  bool GetViewportExtEx(PdfSize* out) override { return *out = state_.viewportExt, true; }
  int GetDeviceCaps(int index) override;
  int GetClipBox(PdfRect* out) override;
  int IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  uint32_t SelectObject(uint32_t object) override;
  bool DeleteObject(uint32_t object) override;
  uint32_t GetStockObject(int which) override { return 0x8000u + static_cast<uint32_t>(which); }
  std::unique_ptr<PdfRenderDc> CreateCompatibleDC() override;
  uint32_t CreateCompatibleBitmap(int32_t width, int32_t height) override;
  uint32_t CreateDibSection24(int32_t width, int32_t height) override;
  bool FillRect(const PdfRect& rect, uint32_t brush) override;
  bool StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source, int32_t sx, int32_t sy,
                  int32_t sw, int32_t sh, uint32_t rop) override;
  bool BitBlt(int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source, int32_t sx, int32_t sy,
              uint32_t rop) override;
  uint32_t ExtCreatePen(uint32_t style, uint32_t width, uint32_t color, std::span<const uint32_t> dash) override;
  uint32_t CreatePen(int style, int width, uint32_t color) override;
  uint32_t CreateSolidBrush(uint32_t color) override;
  bool SetMiterLimit(float limit) override;
  int SetPolyFillMode(int mode) override;
  bool StrokePath() override { return Call("StrokePath"); }
  bool FillPath() override { return Call("FillPath"); }
  bool StrokeAndFillPath() override { return Call("StrokeAndFillPath"); }
  bool WidenPath() override { return Call("WidenPath"); }
  bool SelectClipPath(int mode) override { return Call("SelectClipPath " + std::to_string(mode)); }
  bool BeginPath() override { return Call("BeginPath"); }
  bool EndPath() override { return Call("EndPath"); }
  bool CloseFigure() override { return Call("CloseFigure"); }
  bool MoveToEx(int32_t x, int32_t y, PdfPoint* old) override;
  bool LineTo(int32_t x, int32_t y) override;
  bool PolyBezierTo(std::span<const PdfPoint> points) override;
  bool PolyDraw(std::span<const PdfPoint> points, std::span<const uint8_t> types) override;
  bool Polygon(std::span<const PdfPoint> points) override;
  // Logged as "PolyPolygon <polygons>:" and each polygon's points after "|".
  bool PolyPolygon(std::span<const PdfPoint> points, std::span<const int32_t> counts) override;
  uint32_t SetPixel(int32_t x, int32_t y, uint32_t color) override;
  bool Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  // The world transform, then the mapping (extents only when anisotropic),
  // rounded; not logged.
  bool LPtoDP(std::span<PdfPoint> points) override;

  State state_;
  std::vector<State> saved_;
  PdfDeviceCaps caps{1, 0, 96, 96, 816, 1056, -1, 32};
  std::set<uint32_t> liveObjects;  // made by the context and not yet deleted
  bool failBlit = false;
  std::set<std::string> failing;  // names of calls that fail

 private:
  // Logs the call; false when a test made it fail.
  bool Call(std::string line);
  // Nothing is logged and no call fails: the lines of the calls that are
  // made most (the pieces of shadings) are not written at all.
  bool Unheard() const { return !log_->on && failing.empty(); }
  uint32_t MadeObject();
  std::shared_ptr<RenderLog> log_;
};

// Painting routines that record each call with the state it is made in.
class RecordingPaint : public PdfRenderPaint {
 public:
  explicit RecordingPaint(std::shared_ptr<RenderLog> log) : log_(std::move(log)) {}

  void PathPaint(PdfRenderVariant variant, PdfGState* state, PdfPathBuffer* path, int paintCode,
                 PdfRenderContext* ctx) override;
  float TextShowString(std::string_view token, PdfGState* state, PdfRenderContext* ctx, const PdfRenderRequest& request,
                       int* status) override;
  void TextShowArray(std::string_view arrayToken, PdfGState* state, PdfRenderContext* ctx,
                     const PdfRenderRequest& request, int* status) override;
  bool XObjectDrawImage(const PdfRenderRequest& request, std::string_view name, PdfRenderContext* ctx,
                        PdfGState* state) override;
  void XObjectDrawForm(const PdfRenderRequest& sub, std::string_view name, PdfRenderContext* ctx, PdfGState* state,
                       PdfGStateStack* stack) override;
  void XObjectDrawPreparedForm(const PdfRenderRequest& request, std::string_view name, const PdfMatrix& ctm,
                               PdfRenderContext* ctx) override;
  size_t InlineImageDraw(const PdfRenderRequest& request, std::string_view afterBI, PdfRenderContext* ctx,
                         PdfGState* state) override;
  void ShadeDraw(PdfRenderDc* pageDc, PdfRenderDc* drawDc, const PdfMatrix& ctm, int rotation, float width,
                 float height, const PdfShading& shading, PdfRenderContext* ctx) override;
  void PatternSetFromOperands(PdfOperandStack* operands, const PdfRenderRequest& request, const PdfPattern* owner,
                              PdfGStateColor* color, PdfPatternPaint* paint) override;
  void PatternPrepareBrush(const PdfRenderRequest& request, const PdfPattern* owner, PdfPatternPaint* paint,
                           PdfRenderContext* ctx) override;
  void PatternReleaseBrush(PdfPatternPaint* paint) override;
  int BlitCached(PdfRenderContext* ctx) override;

  float advance = 10;      // what each string shows as its width
  int textStatus = 0;      // what text showing reports
  std::function<void()> onText;  // runs inside each text showing (a cancel from "another thread")
  uint32_t nextPatternDc = 0x100;

 private:
  std::shared_ptr<RenderLog> log_;
};

// Recorded painting whose paths and shadings are painted by the production
// painting routines (text, images and forms are only recorded).
class DrawingPaint : public RecordingPaint {
 public:
  using RecordingPaint::RecordingPaint;
  void PathPaint(PdfRenderVariant variant, PdfGState* state, PdfPathBuffer* path, int paintCode,
                 PdfRenderContext* ctx) override;
  void ShadeDraw(PdfRenderDc* pageDc, PdfRenderDc* drawDc, const PdfMatrix& ctm, int rotation, float width,
                 float height, const PdfShading& shading, PdfRenderContext* ctx) override;

 private:
  PdfRenderPainter painter_;
};

// Short text of numbers for the log.
std::string Num(double v);
std::string MatrixText(const PdfMatrix& m);
std::string ColorText(const PdfGStateColor& c);

}  // namespace folvex::testing

// The painting routines the content interpreter hands its work to: paths,
// text, images, forms, shadings and pattern brushes. The painting half of
// the renderer implements them over the drawing context; tests record them.
#pragma once

#include <cstddef>
#include <string_view>

#include "folvex/render/render_context.h"
#include "folvex/render/render_gstate.h"
#include "folvex/render/render_operands.h"

namespace folvex {

struct PdfFont;
struct PdfShading;

// The printer variant draws nested content and raster printers; the display
// variant the top-level content of every other device.
enum class PdfRenderVariant { kPrinter, kDisplay };

// Paint codes of the path operators.
enum PdfPaintCode : int {
  kPdfPaintNone = 0,  // n: clip only
  kPdfPaintStroke = 1,
  kPdfPaintCloseStroke = 2,
  kPdfPaintFill = 3,
  kPdfPaintFillEvenOdd = 4,
  kPdfPaintFillStroke = 5,
  kPdfPaintCloseFillStroke = 6,
  kPdfPaintFillStrokeEvenOdd = 7,
  kPdfPaintCloseFillStrokeEvenOdd = 8,
};

class PdfRenderPaint {
 public:
  virtual ~PdfRenderPaint() = default;

  // Paints or clips the current path (applying and clearing a pending
  // clip), then empties it: points, device points, the per-path counters
  // and the path kind.
  virtual void PathPaint(PdfRenderVariant variant, PdfGState* state, PdfPathBuffer* path, int paintCode,
                         PdfRenderContext* ctx) = 0;

  // Shows a string token; returns the advance by which the text matrix
  // moves. A non-zero *status stops the interpretation with it.
  virtual float TextShowString(std::string_view token, PdfGState* state, PdfRenderContext* ctx,
                               const PdfRenderRequest& request, int* status) = 0;
  // Shows a TJ array (the text matrix is moved by the routine itself).
  virtual void TextShowArray(std::string_view arrayToken, PdfGState* state, PdfRenderContext* ctx,
                             const PdfRenderRequest& request, int* status) = 0;
  // The logical font the drawing context makes for a font.
  virtual PdfLogFont FontLogFont(const PdfFont& /*font*/) { return PdfLogFont{}; }

  // True when name is an image XObject of the request's resources (drawn).
  virtual bool XObjectDrawImage(const PdfRenderRequest& request, std::string_view name, PdfRenderContext* ctx,
                                PdfGState* state) = 0;
  // Draws the named form as nested content inside a q/Q pair on stack.
  virtual void XObjectDrawForm(const PdfRenderRequest& sub, std::string_view name, PdfRenderContext* ctx,
                               PdfGState* state, PdfGStateStack* stack) = 0;
  virtual void XObjectDrawPreparedForm(const PdfRenderRequest& request, std::string_view name, const PdfMatrix& ctm,
                                       PdfRenderContext* ctx) = 0;
  // Reads and draws the inline image whose dictionary starts the text;
  // returns the bytes taken up to and including EI (0: the rest is data).
  virtual size_t InlineImageDraw(const PdfRenderRequest& request, std::string_view afterBI, PdfRenderContext* ctx,
                                 PdfGState* state) = 0;
  // Draws a shading into drawDc (the page's own or an offscreen one).
  virtual void ShadeDraw(PdfRenderDc* pageDc, PdfRenderDc* drawDc, const PdfMatrix& ctm, int rotation, float width,
                         float height, const PdfShading& shading, PdfRenderContext* ctx) = 0;

  // Pattern colours: pops the pattern name (and the components of an
  // uncoloured pattern) and makes it the colour; then prepares its brush.
  virtual void PatternSetFromOperands(PdfOperandStack* operands, const PdfRenderRequest& request,
                                      const PdfPattern* owner, PdfGStateColor* color, PdfPatternPaint* paint) = 0;
  virtual void PatternPrepareBrush(const PdfRenderRequest& request, const PdfPattern* owner, PdfPatternPaint* paint,
                                   PdfRenderContext* ctx) = 0;
  virtual void PatternReleaseBrush(PdfPatternPaint* paint) = 0;

  // Refreshes the viewer window from what is drawn so far.
  virtual int BlitCached(PdfRenderContext* ctx) = 0;
};

}  // namespace folvex

// The painting routines of a real drawing: paths, shadings, images, forms
// and pattern colours painted on the drawing context by the painters of
// their own files. PdfRenderPage draws with one of these unless the caller
// passes other routines.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "folvex/render/render_paint.h"

namespace folvex {

class PdfRenderPainter : public PdfRenderPaint {
 public:
  PdfRenderPainter();
  ~PdfRenderPainter() override;
  PdfRenderPainter(const PdfRenderPainter&) = delete;
  PdfRenderPainter& operator=(const PdfRenderPainter&) = delete;

  void PathPaint(PdfRenderVariant variant, PdfGState* state, PdfPathBuffer* path, int paintCode,
                 PdfRenderContext* ctx) override;
  float TextShowString(std::string_view token, PdfGState* state, PdfRenderContext* ctx, const PdfRenderRequest& request,
                       int* status) override;
  void TextShowArray(std::string_view arrayToken, PdfGState* state, PdfRenderContext* ctx,
                     const PdfRenderRequest& request, int* status) override;
  PdfLogFont FontLogFont(const PdfFont& font) override;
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

 private:
  struct Tiles;
  std::unique_ptr<Tiles> tiles_;  // the pattern tiles made and not yet released
};

}  // namespace folvex

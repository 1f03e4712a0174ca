#include "folvex/render/render_text_show.h"

namespace folvex {

float PdfRenderTextShowString(std::string_view, PdfGState*, PdfRenderContext*, const PdfRenderRequest&, int* status) {
  if (status != nullptr) *status = 0;
  return 0;
}

void PdfRenderTextShowArray(std::string_view, PdfGState*, PdfRenderContext*, const PdfRenderRequest&, int* status) {
  if (status != nullptr) *status = 0;
}

PdfLogFont PdfRenderFontLogFont(const PdfFont&) { return PdfLogFont{}; }

}  // namespace folvex

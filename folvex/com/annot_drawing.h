// A page's annotations made ready for the page drawing: what the drawing
// reads of each (geometry, colours, border, icon name, field kind) and the
// appearance forms and movie posters it draws, held from the document's
// resource store until this goes.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/render/render_annot.h"

namespace folvex::com {

class PageAnnotDrawing {
 public:
  // Reads the annotations the page's /Annots names (none without one);
  // those that cannot be read are left out. store is the one the page's
  // resources came from.
  PageAnnotDrawing(PdfDocument* doc, const PdfPageContent& content, PdfResourceStore* store);
  ~PageAnnotDrawing();
  PageAnnotDrawing(const PageAnnotDrawing&) = delete;
  PageAnnotDrawing& operator=(const PageAnnotDrawing&) = delete;

  // In the page's order, for PdfRenderPage.
  std::span<const PdfRenderAnnot* const> annots() const { return pointers_; }

 private:
  PdfResourceStore* store_;
  std::vector<std::unique_ptr<PdfRenderAnnot>> records_;
  std::vector<const PdfRenderAnnot*> pointers_;
  std::vector<std::unique_ptr<PdfResourceEntry>> posters_;
  std::vector<PdfSharedResource*> uses_;
};

}  // namespace folvex::com

// Writing the catalog and the page tree of a document. The layers above the
// object layer say, through PdfSaveHooks, how a kept value is carried into
// the output and how each page with the objects it owns is written.
#pragma once

#include <string>
#include <string_view>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/writer.h"

namespace folvex {

struct PdfSaveHooks {
  // The output text of a kept catalog value (renumbered references and the
  // like). Null: values are written as read. 0, or a status that ends the write.
  int (*mapValue)(std::string_view value, std::string* out, void* context) = nullptr;
  // Writes one page object (with parent as its /Parent) and what it owns.
  // Null: the page tree writes its /Pages node only.
  int (*writePage)(PdfPage& page, const PdfObjRef& parent, PdfFile* file, PdfWriter* writer, void* context) = nullptr;
  void* context = nullptr;
};

// Writes the catalog object: /Type, /Pages, /PageMode, /PageLayout, /Version,
// then every kept entry in its order. 5 for a missing argument, a catalog or
// page-tree root without an object number; else 0 or the writer's error.
int PdfCatalogWrite(PdfWriter* writer, PdfDocument* doc, PdfFile* file, const PdfSaveHooks* hooks = nullptr);

// Makes the catalog the /Root of file, then writes it and the page tree with
// every page. Stops at the first error and returns it.
int PdfCatalogWriteAll(PdfWriter* writer, PdfDocument* doc, PdfFile* file, const PdfSaveHooks* hooks = nullptr);

// Writes the page list as one /Pages node whose kids are all pages, then each
// page through hooks->writePage in order. Nothing is written, and 5 returned,
// when the root or any page lacks an object number.
int PdfPageTreeWrite(PdfDocument* doc, PdfFile* file, PdfWriter* writer, const PdfSaveHooks* hooks = nullptr);

}  // namespace folvex

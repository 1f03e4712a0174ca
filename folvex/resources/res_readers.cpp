// One reader per resource kind.
#include "folvex/resources/res_readers.h"

#include "folvex/cos/document/document.h"
#include "folvex/resources/res_colorspace.h"
#include "folvex/resources/res_font.h"
#include "folvex/resources/res_records.h"

namespace folvex {

const PdfResourceReaders& PdfResReaders() {
  // Built once, on the first call, and then shared by every document; initialization of a local
  // static is thread-safe.
  static const PdfResourceReaders table = [] {
    PdfResourceReaders t;
    t.read[kPdfResFont] = PdfResReadFontResource;
    t.read[kPdfResImage] = PdfResReadXObjectResource;  // forms and PostScript XObjects too, by subtype
    t.read[kPdfResForm] = PdfResReadXObjectResource;
    t.read[kPdfResPostScript] = PdfResReadXObjectResource;
    t.read[kPdfResExtGState] = PdfResReadExtGStateResource;
    t.read[kPdfResColorSpace] = PdfResReadColorSpaceResource;
    t.read[kPdfResPattern] = PdfResReadPatternResource;
    t.read[kPdfResShading] = PdfResReadShadingResource;
    t.read[kPdfResProperties] = PdfResReadPropertiesResource;
    // These take the value's text instead of an object reference and report no kind. Images,
    // forms, PostScript XObjects and property lists get no entry here.
    t.readInPlace[kPdfResFont] = PdfResReadFontInPlace;
    t.readInPlace[kPdfResColorSpace] = PdfResReadColorSpaceInPlace;
    t.readInPlace[kPdfResExtGState] = PdfResReadExtGStateInPlace;
    t.readInPlace[kPdfResShading] = PdfResReadShadingInPlace;
    t.readInPlace[kPdfResPattern] = PdfResReadPatternInPlace;
    return t;
  }();
  return table;
}

void PdfResInstallReaders(PdfDocument* doc) {
  // The document keeps a plain pointer and owns nothing: the table is static and outlives it. A
  // null document is ignored.
  if (doc != nullptr) doc->resourceReaders = &PdfResReaders();
}

}  // namespace folvex

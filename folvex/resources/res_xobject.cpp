// The /XObject reader: an image, form or PostScript XObject by its subtype.
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"

namespace folvex {

// Reads the stream object that a reference names and moves it into the reader its /Subtype
// selects. The kind is stored before that reader runs, so it is set even if the reader yields
// null; it stays untouched when the object is no stream or its subtype is absent or not handled.
std::unique_ptr<PdfResourceRecord> PdfResReadXObjectResource(PdfFile* file, PdfResourceStore* store,
                                                              const PdfObjRef& ref, int32_t* kind) {
  PdfPassThroughObject object;
  if (!PdfPassThroughReadObject(file, ref.number, &object, PdfStoreStreamBytes(store)) || !object.isStream) return nullptr;
  PdfDictValue subtype;
  if (!PdfResFindKey(object.text, "/Subtype", &subtype)) return nullptr;
  if (subtype.text == "/Image") {
    *kind = kPdfResImage;
    return PdfResReadImage(file, store, std::move(object));
  }
  if (subtype.text == "/Form") {
    *kind = kPdfResForm;
    return PdfResReadForm(file, store, std::move(object));
  }
  if (subtype.text == "/PS") {
    *kind = kPdfResPostScript;
    return PdfResReadPostScript(file, store, std::move(object));
  }
  return nullptr;
}

}  // namespace folvex

// Property lists of marked content: kept as they stand, their references
// (optional content groups, metadata) numbered with the save, not dropped.
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"

namespace folvex {

std::unique_ptr<PdfResourceRecord> PdfResReadPropertiesResource(PdfFile* file, PdfResourceStore* store,
                                                                 const PdfObjRef& ref, int32_t* kind) {
  auto record = std::make_unique<PdfResPropertiesRecord>();
  PdfResReader reader(file, store, record.get());
  const PdfPassThroughObject* object = reader.Own(ref.number);
  const bool ok = object != nullptr && PdfResIsDict(object->text);
  if (ok) {
    record->properties.ref = object->ref;
    PdfDictValue type;
    if (PdfResFindKey(object->text, "/Type", &type)) record->properties.type.assign(type.text);
  }
  *kind = kPdfResProperties;
  return reader.Done(std::move(record), ok);
}

}  // namespace folvex

// PostScript XObjects: their code and its /Level1 variant, as stored.
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"

namespace folvex {

std::unique_ptr<PdfResourceRecord> PdfResReadPostScript(PdfFile* file, PdfResourceStore* store,
                                                        PdfPassThroughObject object) {
  auto record = std::make_unique<PdfResPostScriptRecord>();
  record->objects.push_back(std::move(object));
  const PdfPassThroughObject& own = record->objects.front();
  PdfResReader reader(file, store, record.get());
  record->xobject.ref = own.ref;
  record->xobject.stream = reader.StreamOf(own);
  PdfDictValue level1;
  if (PdfResFindKey(own.text, "/Level1", &level1) && level1.isRef) {
    if (const PdfPassThroughObject* code = reader.Own(level1.ref.number); code != nullptr && code->isStream) {
      record->xobject.level1 = reader.StreamOf(*code);
    }
  }
  // Read before the record is handed over: the order in which arguments
  // are taken is not fixed.
  const bool whole = record->xobject.stream != nullptr;
  return reader.Done(std::move(record), whole);
}

}  // namespace folvex

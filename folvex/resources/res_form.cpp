// Form XObjects: their geometry, content and resources. The record is in
// the store before its resources are read, so a form whose resources name
// itself meets its own record instead of a second reading.
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"
#include "folvex/cos/syntax/number_text.h"

namespace folvex {

std::unique_ptr<PdfResourceRecord> PdfResReadForm(PdfFile* file, PdfResourceStore* store,
                                                  PdfPassThroughObject object) {
  auto record = std::make_unique<PdfResFormRecord>();
  record->objects.push_back(std::move(object));
  const PdfPassThroughObject& own = record->objects.front();
  PdfResReader reader(file, store, record.get());
  PdfFormXObject& form = record->form;
  form.ref = own.ref;
  bool ok = true;
  // The running ok stands last in the chain, so an earlier failure does not stop later entries
  // from being read, yet once false it stays false.
  auto reals = [&](const PdfDictValue& v, std::vector<float>* to) {
    std::string_view t;
    ok = reader.Resolve(v.text, &t) && PdfResReadReals(t, to) && ok;
  };
  PdfForEachDictEntry(own.text, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/BBox") reals(v, &form.bbox);
    else if (key == "/Matrix") reals(v, &form.matrix);
    else if (key == "/FormType") ok = PdfResReadInt(v.text, &form.formType) && ok;
    else if (key == "/StructParent") PdfResReadInt(v.text, &form.structParent);
    else if (key == "/StructParents") PdfResReadInt(v.text, &form.structParents);
    else if (key == "/Group") form.hasGroup = true;
    else if (key == "/Resources") ok = PdfResReadNestedResources(&reader, v.text, &own, &form.resources) && ok;
    else if (key == "/OPI") {
      // The record is made first so that it can be filled in place, and dropped again if the entry
      // cannot be read; the form itself does not fail for it.
      form.opi.emplace();
      if (!PdfResReadOpi(&reader, v.text, &*form.opi)) form.opi.reset();
    }
    return true;
  });
  // A form without its content stream is of no use, so a null stream fails the record just as a
  // bad entry does.
  if (ok) form.stream = reader.StreamOf(own);
  ok = ok && form.stream != nullptr;
  return reader.Done(std::move(record), ok);
}

// Null for a missing file or store or a reference without an object number.
PdfSharedResource* PdfResAcquireForm(PdfFile* file, PdfResourceStore* store, const PdfObjRef& ref) {
  if (file == nullptr || store == nullptr || ref.number <= 0) return nullptr;
  return store->Acquire(ref.number, [&](PdfSharedResource* record) {
    record->ref = ref;
    record->kind = kPdfResForm;
    PdfPassThroughObject object;
    // Only a stream object can be a form; anything else falls through to the raw copy below.
    if (PdfPassThroughReadObject(file, ref.number, &object, PdfStoreStreamBytes(store)) && object.isStream) {
      record->record = PdfResReadForm(file, store, std::move(object));
    }
    if (record->record) return;
    // With no parsed form, record stays empty and the object is kept as pass-through data instead,
    // so users must check record before treating it as a form.
    PdfPassThroughRead(file, PdfFormatInt(ref.number) + " " + PdfFormatInt(static_cast<uint16_t>(ref.generation)) + " R",
                       PdfObjRef{}, &record->data, PdfStoreStreamBytes(store));
  });
}

}  // namespace folvex

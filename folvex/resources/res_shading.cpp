// Shadings of types 1 to 7: their common keys, geometry, functions and the
// mesh data of types 4 to 7.
#include "folvex/resources/res_colorspace.h"
#include "folvex/resources/res_function.h"
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"

namespace folvex {

// Turns a shading dictionary into a PdfShading. One function reads the entries and, for types 4 to
// 7, the mesh stream; two entry points call it, one for a numbered object and one for a value
// written in place. Each binds a reader to a new record, fills the shading inside it and ends with
// Done, which takes the record and the outcome. A failed read can leave the shading partly filled,
// so the result has to be checked first.
bool PdfResReadShading(PdfResReader* reader, std::string_view text, const PdfPassThroughObject* object,
                       PdfShading* out) {
  if (reader == nullptr || out == nullptr) return false;
  PdfDictValue type;
  if (!PdfResFindKey(text, "/ShadingType", &type) || !PdfResReadInt(type.text, &out->type) || out->type < 1 ||
      out->type > 7) {
    return false;
  }
  if (object != nullptr) out->ref = object->ref;
  // A radial or axial shading's parameter runs over 0 .. 1 unless it says otherwise.
  if (out->type == 2 || out->type == 3) out->domain = {0.0f, 1.0f};
  bool ok = true;
  auto reals = [&](const PdfDictValue& v, std::vector<float>* to) {
    std::string_view t;
    // ok stands last in the chain so that an entry is still read after an earlier one has failed,
    // while a failure once noted stays.
    ok = reader->Resolve(v.text, &t) && PdfResReadReals(t, to) && ok;
  };
  auto integer = [&](const PdfDictValue& v, int32_t* to) { ok = PdfResReadInt(v.text, to) && ok; };
  PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/ColorSpace") {
      out->colorSpace = PdfResColorSpaceValue(reader, v.text);
      ok = out->colorSpace != nullptr && ok;
    } else if (key == "/Background") reals(v, &out->background);
    else if (key == "/BBox") reals(v, &out->bbox);
    else if (key == "/AntiAlias") out->antiAlias = v.text == "true" ? 'y' : 'n';
    else if (key == "/Coords") reals(v, &out->coords);
    else if (key == "/Domain") reals(v, &out->domain);
    else if (key == "/Matrix") reals(v, &out->matrix);
    else if (key == "/Decode") reals(v, &out->decode);
    else if (key == "/Extend") {
      const std::vector<PdfDictValue> items = PdfResArrayItems(v.text);
      // An array shorter than two leaves the rest of extend as it was, and items past the second
      // are ignored: [true false] gives 'y' and 'n'.
      for (size_t i = 0; i < 2 && i < items.size(); ++i) out->extend[i] = items[i].text == "true" ? 'y' : 'n';
    } else if (key == "/BitsPerCoordinate") integer(v, &out->bitsPerCoordinate);
    else if (key == "/BitsPerComponent") integer(v, &out->bitsPerComponent);
    else if (key == "/BitsPerFlag") integer(v, &out->bitsPerFlag);
    else if (key == "/VerticesPerRow") integer(v, &out->verticesPerRow);
    else if (key == "/Function") ok = PdfResReadFunctions(reader, v.text, &out->functions) && ok;
    return true;
  });
  if (ok && out->type >= 4) {
    // Only a numbered object can carry the mesh, so a value in place, which comes with a null
    // object, fails here for types 4 to 7. The stream is taken only after this test.
    ok = object != nullptr && object->isStream;
    if (ok) out->stream = reader->StreamOf(*object);
  }
  return ok;
}

std::unique_ptr<PdfResourceRecord> PdfResReadShadingResource(PdfFile* file, PdfResourceStore* store,
                                                              const PdfObjRef& ref, int32_t* kind) {
  auto record = std::make_unique<PdfResShadingRecord>();
  PdfResReader reader(file, store, record.get());
  const PdfPassThroughObject* object = reader.Own(ref.number);
  // The null test has to come first, since both checks after it read object.
  const bool ok = object != nullptr && PdfResIsDict(object->text) &&
                  PdfResReadShading(&reader, object->text, object, &record->shading);
  *kind = kPdfResShading;
  return reader.Done(std::move(record), ok);
}

std::unique_ptr<PdfResourceRecord> PdfResReadShadingInPlace(PdfFile* file, PdfResourceStore* store,
                                                             std::string_view value) {
  auto record = std::make_unique<PdfResShadingRecord>();
  PdfResReader reader(file, store, record.get());
  const bool ok = PdfResIsDict(value) && PdfResReadShading(&reader, value, nullptr, &record->shading);
  return reader.Done(std::move(record), ok);
}

}  // namespace folvex

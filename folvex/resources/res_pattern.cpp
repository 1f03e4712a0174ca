// Tiling and shading patterns.
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"

namespace folvex {
namespace {

// The pattern dictionary text; object is the pattern's own object, null
// for one given in place (which can only be a shading pattern).
bool ReadPattern(PdfResReader* reader, std::string_view text, const PdfPassThroughObject* object, PdfPattern* out) {
  PdfDictValue type;
  // The type is settled before the walk below because dictionary keys come in any order and that
  // walk picks its keys by out->type. Only 1 (tiling) and 2 (shading) pass.
  if (!PdfResFindKey(text, "/PatternType", &type) || !PdfResReadInt(type.text, &out->type) ||
      (out->type != 1 && out->type != 2)) {
    return false;
  }
  if (object != nullptr) out->ref = object->ref;
  bool ok = true;
  // Both helpers and the branches below put ok last in the &&, so a key is still read after an
  // earlier one has failed, and one failure sticks.
  auto reals = [&](const PdfDictValue& v, std::vector<float>* to) {
    std::string_view t;
    ok = reader->Resolve(v.text, &t) && PdfResReadReals(t, to) && ok;
  };
  PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/Matrix") reals(v, &out->matrix);
    else if (key == "/BBox" && out->type == 1) reals(v, &out->bbox);
    else if (key == "/XStep" && out->type == 1) ok = PdfResReadReal(v.text, &out->xStep) && ok;
    else if (key == "/YStep" && out->type == 1) ok = PdfResReadReal(v.text, &out->yStep) && ok;
    else if (key == "/PaintType" && out->type == 1) ok = PdfResReadInt(v.text, &out->paintType) && ok;
    else if (key == "/TilingType" && out->type == 1) ok = PdfResReadInt(v.text, &out->tilingType) && ok;
    else if (key == "/Resources" && out->type == 1) {
      // Every kind a cell may name, forms and property lists included.
      ok = object != nullptr && PdfResReadNestedResources(reader, v.text, object, &out->resources) && ok;
    } else if (key == "/Shading" && out->type == 2) {
      // A referenced shading is shared through the store and recorded in the record's uses; one
      // written in place belongs to this pattern alone and has no object, hence the null.
      if (v.isRef) {
        out->shading = reader->Use(v.ref, kPdfResShading);
        ok = out->shading != nullptr && ok;
      } else {
        out->inlineShading = std::make_unique<PdfShading>();
        ok = PdfResReadShading(reader, v.text, nullptr, out->inlineShading.get()) && ok;
      }
    } else if (key == "/ExtGState" && out->type == 2 && v.isRef) {
      out->extGState = reader->Use(v.ref, kPdfResExtGState);
    }
    return true;
  });
  // The cell of a tiling pattern is a content stream, which only an object can carry, so a type 1
  // dictionary given in place fails here.
  if (ok && out->type == 1) {
    ok = object != nullptr && object->isStream;
    if (ok) out->stream = reader->StreamOf(*object);
  }
  return ok;
}

}  // namespace

// The record owns the pattern's object, and the text read is a view into it. That pointer is used
// while nested reads add further objects, so the record's object container must keep element
// addresses stable. The kind is set on failure too.
std::unique_ptr<PdfResourceRecord> PdfResReadPatternResource(PdfFile* file, PdfResourceStore* store,
                                                              const PdfObjRef& ref, int32_t* kind) {
  auto record = std::make_unique<PdfResPatternRecord>();
  PdfResReader reader(file, store, record.get());
  const PdfPassThroughObject* object = reader.Own(ref.number);
  const bool ok = object != nullptr && PdfResIsDict(object->text) && ReadPattern(&reader, object->text, object, &record->pattern);
  *kind = kPdfResPattern;
  return reader.Done(std::move(record), ok);
}

std::unique_ptr<PdfResourceRecord> PdfResReadPatternInPlace(PdfFile* file, PdfResourceStore* store,
                                                             std::string_view value) {
  auto record = std::make_unique<PdfResPatternRecord>();
  PdfResReader reader(file, store, record.get());
  // With no object passed, ref stays unset, and /Resources or type 1 makes the read fail; in
  // effect only shading patterns succeed.
  const bool ok = PdfResIsDict(value) && ReadPattern(&reader, value, nullptr, &record->pattern);
  return reader.Done(std::move(record), ok);
}

}  // namespace folvex

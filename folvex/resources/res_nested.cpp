// The resources of a form or tiling pattern: read like a page's, every
// named resource shared through the store and used by the record.
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"

namespace folvex {

bool PdfResReadNestedResources(PdfResReader* reader, std::string_view value, const PdfPassThroughObject* owner,
                               std::unique_ptr<PdfResources>* out) {
  if (reader == nullptr || out == nullptr) return false;
  // A dictionary object of its own travels with the record; what it names
  // is read through the store.
  std::string_view text;
  const PdfPassThroughObject* from = nullptr;
  if (!reader->Resolve(value, &text, &from)) return false;
  (void)owner;
  // The text is decrypted already: it is read as a value of no object.
  if (PdfResourcesRead(text, PdfObjRef{}, reader->file(), reader->store(), out) != 0 || !*out) return false;
  if (from != nullptr) (*out)->ref = from->ref;
  for (PdfSharedResource* shared : PdfResourcesUses(**out)) reader->Adopt(shared);
  return true;
}

}  // namespace folvex

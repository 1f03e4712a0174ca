// The document's metadata stream, read through the document's open file
// before a full save and written back with its subtype.
#include "folvex/cos/catalog/catalog_limits.h"
#include "folvex/cos/catalog/entry_values.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

using catalog_detail::BeginDict;
using catalog_detail::EndDict;

}  // namespace

int PdfMetadataLoad(PdfMetadata* record, PdfDocument* doc) {
  if (record == nullptr || record->loaded) return kPdfOk;
  if (doc == nullptr || !doc->file) return kPdfBadArgument;
  // The document's own open file: never the path, which may name another file by now.
  auto body = std::make_unique<PdfStreamObject>();
  if (catalog_detail::ReadStreamObject(doc->file.get(), record->source, body.get(), {"/Type"}) != kPdfOk) return 1;
  // The subtype becomes the record's when it is a name that fits; any other
  // stays with the kept keys.
  record->subtype.clear();
  for (auto it = body->other.begin(); it != body->other.end(); ++it) {
    if (it->key == "/Subtype" && !it->value.empty() && it->value[0] == '/' &&
        it->value.size() <= limits::kMaxSubtypeBytes) {
      record->subtype = std::move(it->value);
      body->other.erase(it);
      break;
    }
  }
  record->body = std::move(body);
  record->loaded = true;
  return kPdfOk;
}

int PdfMetadataWrite(const PdfMetadata* record, PdfFile* file, const PdfDocument* /*doc*/, PdfWriter* writer,
                     const PdfSaveHooks* hooks) {
  if (record == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  std::string leading = "/Type /Metadata\n";
  if (!record->subtype.empty()) leading += "/Subtype " + record->subtype + "\n";
  if (!record->body) {
    int s = BeginDict(record->id, file, writer);
    if (s == kPdfOk) s = PdfWriteRaw(writer, leading);
    if (s == kPdfOk) s = EndDict(writer);
    return s;
  }
  // Metadata stays readable to indexers when the output's handler says so.
  const bool encrypt = !(file->security != nullptr && file->security->encryptMetadata == 0);
  return catalog_detail::WriteStreamObject(*record->body, record->id, leading, file, writer, hooks, encrypt);
}

}  // namespace folvex

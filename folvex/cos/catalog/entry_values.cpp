// Loading, keeping and writing the values of catalog-entry records.
#include "folvex/cos/catalog/entry_values.h"

#include "folvex/cos/file/object_access.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/syntax/value_strings.h"

namespace folvex::catalog_detail {

// Keys compare as exact text with the leading slash, so callers list "/Type" and not "Type". An
// empty list matches nothing.
bool IsOneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys) {
    if (k == key) return true;
  }
  return false;
}

// Copies both views into strings of its own, because callers pass views into a local text that is
// gone once they return. Entries are appended without a check for duplicates, so the source order
// survives into the output.
void KeepEntry(std::vector<PdfCatalogEntry>* other, std::string_view key, std::string_view value) {
  other->push_back(PdfCatalogEntry{std::string(key), std::string(value)});
}

int WriteText(PdfWriter* writer, std::string_view text) {
  return PdfWriteToken(writer, text.data(), static_cast<int64_t>(text.size()), kPdfSepBlank);
}

int WriteKept(PdfFile* file, PdfWriter* writer, const PdfCatalogEntry& entry, const PdfSaveHooks* hooks) {
  // Declared outside the hook branch because value may view it until the entry is written.
  std::string mapped;
  std::string_view value = entry.value;
  if (hooks != nullptr && hooks->mapValue != nullptr) {
    const int s = hooks->mapValue(value, &mapped, hooks->context);
    if (s != kPdfOk) return s;
    value = mapped;
  }
  // Encryption comes after the hook, so mapValue sees plain strings and what it returns is
  // encrypted too.
  if (file->security != nullptr && file->encryptString != nullptr) {
    std::string encrypted;
    const int s = PdfMapValueStrings(value, &encrypted, file, file->encryptString);
    if (s != kPdfOk) return s;
    return PdfWriteKeyText(writer, entry.key, encrypted);
  }
  return PdfWriteKeyText(writer, entry.key, value);
}

int WriteKeptEntries(const std::vector<PdfCatalogEntry>& entries, PdfFile* file, PdfWriter* writer,
                     const PdfSaveHooks* hooks) {
  int s = kPdfOk;
  for (const PdfCatalogEntry& entry : entries) {
    // The first failure stops further writing and is the status returned; an empty list gives
    // kPdfOk.
    if (s == kPdfOk) s = WriteKept(file, writer, entry, hooks);
  }
  return s;
}

std::string RefText(const PdfObjRef& ref) {
  // The cast keeps a minus sign out of the reference: a generation held as -1 prints as 65535.
  return PdfFormatInt(ref.number) + " " + PdfFormatInt(static_cast<uint16_t>(ref.generation)) + " R";
}

int BeginDict(const PdfObjRef& ref, PdfFile* file, PdfWriter* writer) {
  if (ref.number <= 0) return kPdfBadArgument;
  // PdfWriteBeginObject takes a mutable reference, so it gets a copy, and the header is written
  // from that same copy.
  PdfObjRef id = ref;
  int s = PdfWriteBeginObject(&id, writer, file);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, id);
  if (s == kPdfOk) s = WriteText(writer, "<<");
  return s;
}

int EndDict(PdfWriter* writer) {
  int s = WriteText(writer, ">>");
  if (s == kPdfOk) s = PdfWriteToken(writer, "endobj", 6, kPdfSepLine);
  return s;
}

int ReadStreamObject(PdfFile* file, const PdfObjRef& ref, PdfStreamObject* out,
                     std::initializer_list<std::string_view> skip) {
  if (file == nullptr || ref.number <= 0) return 1;
  PdfObjectScope object(file, ref.number);
  if (!object.loaded()) return 1;
  // The input stands at the data: the stream is read there while the object
  // is current, so that its data decrypts with the object's key.
  int s = object.text().rfind("<<", 0) == 0 ? object.ReadStream(&out->stream) : 1;
  std::string plain;
  if (s == kPdfOk && object.PlainText(&plain) != kPdfOk) s = 1;
  if (s == kPdfOk) {
    PdfForEachDictEntry(plain, [&](std::string_view key, const PdfDictValue& value) {
      // WriteStreamObject has PdfWriteStreamBody write the framing again, so keeping these three
      // keys would put them in the dictionary twice. Keys in skip are left to the caller.
      if (!IsOneOf(key, {"/Length", "/Filter", "/DecodeParms"}) && !IsOneOf(key, skip)) {
        KeepEntry(&out->other, key, value.text);
      }
      return true;
    });
  }
  // A failure past loading empties both parts, so no stream is left without its keys; the id is
  // set only on success.
  if (s != kPdfOk) {
    out->stream = PdfStream{};
    out->other.clear();
    return 1;
  }
  out->id.number = ref.number;
  out->id.generation = ref.generation;
  return kPdfOk;
}

int WriteStreamObject(const PdfStreamObject& object, const PdfObjRef& id, std::string_view leading, PdfFile* file, PdfWriter* writer,
                      const PdfSaveHooks* hooks, bool encrypt) {
  int s = BeginDict(id, file, writer);
  if (s == kPdfOk && !leading.empty()) s = PdfWriteRaw(writer, leading);
  for (const PdfCatalogEntry& entry : object.other) {
    if (s == kPdfOk) s = WriteKept(file, writer, entry, hooks);
  }
  // The dictionary is still open here and no EndDict follows: closing it and the object is left to
  // PdfWriteStreamBody.
  if (s == kPdfOk) s = PdfWriteStreamBody(&object.stream, writer, file, encrypt);
  return s;
}

}  // namespace folvex::catalog_detail

// Loading, keeping and writing the values of catalog-entry records.
#include "folvex/cos/catalog/entry_values.h"

#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/syntax/value_strings.h"

namespace folvex::catalog_detail {

int LoadObjectText(PdfFile* file, int32_t number, std::string* text) {
  if (file == nullptr || text == nullptr || number <= 0) return kPdfNoMemory;
  std::string raw;
  if (PdfObjLoad(file, number, &raw) != kPdfOk) return kPdfNoMemory;
  int s = kPdfOk;
  // Still the current object: its strings decrypt with its key. An object
  // from an object stream was decrypted with the stream.
  if (file->security != nullptr && file->decryptString != nullptr && !file->currentInObjStm) {
    s = PdfMapValueStrings(raw, text, file, file->decryptString);
  } else {
    *text = std::move(raw);
  }
  PdfObjPop(file);
  return s == kPdfOk ? kPdfOk : kPdfNoMemory;
}

int ResolveValue(PdfFile* file, std::string_view value, std::string* text, PdfObjRef* ref) {
  int32_t number = 0;
  if (!value.empty() && PdfLexIsReference(value.data(), value.data() + value.size(), &number)) {
    const char* p = value.data();
    int16_t generation = 0;
    int32_t third = 0;
    PdfLexReadRef(&p, value.data() + value.size(), &number, &generation, &third);
    if (LoadObjectText(file, number, text) != kPdfOk) return kPdfNoMemory;
    if (ref != nullptr) {
      ref->number = number;
      ref->generation = generation;
    }
    return kPdfOk;
  }
  text->assign(value);
  return kPdfOk;
}

bool IsOneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys) {
    if (k == key) return true;
  }
  return false;
}

void KeepEntry(std::vector<PdfCatalogEntry>* other, std::string_view key, std::string_view value) {
  other->push_back(PdfCatalogEntry{std::string(key), std::string(value)});
}

int WriteText(PdfWriter* writer, std::string_view text) {
  return PdfWriteToken(writer, text.data(), static_cast<int64_t>(text.size()), kPdfSepBlank);
}

int WriteKept(PdfFile* file, PdfWriter* writer, const PdfCatalogEntry& entry, const PdfSaveHooks* hooks) {
  std::string mapped;
  std::string_view value = entry.value;
  if (hooks != nullptr && hooks->mapValue != nullptr) {
    const int s = hooks->mapValue(value, &mapped, hooks->context);
    if (s != kPdfOk) return s;
    value = mapped;
  }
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
    if (s == kPdfOk) s = WriteKept(file, writer, entry, hooks);
  }
  return s;
}

std::string RefText(const PdfObjRef& ref) {
  return PdfFormatInt(ref.number) + " " + PdfFormatInt(static_cast<uint16_t>(ref.generation)) + " R";
}

int BeginDict(const PdfObjRef& ref, PdfFile* file, PdfWriter* writer) {
  if (ref.number <= 0) return kPdfBadArgument;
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
  std::string dict;
  if (file == nullptr || ref.number <= 0 || PdfObjLoad(file, ref.number, &dict) != kPdfOk) return 1;
  // The input stands at the data: the stream is read there while the object
  // is current, so that its data decrypts with the object's key.
  int s = dict.rfind("<<", 0) == 0 ? PdfStreamRead(&out->stream, dict, file, true) : 1;
  if (s == kPdfOk) {
    std::string plain = dict;
    if (file->security != nullptr && file->decryptString != nullptr && !file->currentInObjStm) {
      plain.clear();
      if (PdfMapValueStrings(dict, &plain, file, file->decryptString) != kPdfOk) s = 1;
    }
    if (s == kPdfOk) {
      PdfForEachDictEntry(plain, [&](std::string_view key, const PdfDictValue& value) {
        if (!IsOneOf(key, {"/Length", "/Filter", "/DecodeParms"}) && !IsOneOf(key, skip)) {
          KeepEntry(&out->other, key, value.text);
        }
        return true;
      });
    }
  }
  PdfObjPop(file);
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
  if (s == kPdfOk) s = PdfWriteStreamBody(&object.stream, writer, file, encrypt);
  return s;
}

}  // namespace folvex::catalog_detail

// Kept objects written through a save's numbering.
#include "folvex/cos/save/kept_write.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/value_strings.h"
#include "folvex/cos/file/writer.h"

namespace folvex {

int PdfWriteNullObject(const PdfObjRef& ref, PdfFile* out, PdfWriter* writer) {
  PdfObjRef begun = ref;
  int s = PdfWriteBeginObject(&begun, writer, out);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, begun);
  if (s == kPdfOk) s = PdfWriteRaw(writer, "null\nendobj\n");
  return s;
}

namespace {

// The object's text (references already as the output holds them) with its
// stream, strings and data encrypted for out.
int WriteObject(const PdfPassThroughObject& object, std::string text, const PdfObjRef& ref, PdfFile* out,
                PdfWriter* writer) {
  PdfObjRef begun = ref;
  int s = PdfWriteBeginObject(&begun, writer, out);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, begun);
  if (s != kPdfOk) return s;
  if (out->encryptOutput != 0 && out->encryptString != nullptr) {
    std::string encrypted;
    s = PdfMapValueStrings(text, &encrypted, out, out->encryptString);
    if (s != kPdfOk) return s;
    text = std::move(encrypted);
  }
  if (!object.isStream) return PdfWriteRaw(writer, text + "\nendobj\n");
  PdfStream data;
  const std::vector<uint8_t>& plain = object.streamData;
  data.length = static_cast<int32_t>(std::min<size_t>(plain.size(), INT32_MAX));
  if (!plain.empty()) {
    data.data.reset(new (std::nothrow) uint8_t[plain.size()]);
    if (!data.data) return 1;
    std::memcpy(data.data.get(), plain.data(), plain.size());
    if (out->encryptOutput != 0 && out->encryptStream != nullptr) {
      s = out->encryptStream(out, &data);
      if (s != kPdfOk) return s;
    }
  }
  const size_t length = data.data ? static_cast<size_t>(std::max<int32_t>(data.length, 0)) : 0;
  // The bytes written decide /Length (an encrypted copy may differ in
  // length from the plain data).
  s = PdfWriteRaw(writer, PdfStreamDictWithLength(text, length) + "\nstream\n");
  if (s == kPdfOk && length > 0) s = PdfWriterWriteData(writer, data.data.get(), length);
  if (s == kPdfOk) s = PdfWriteRaw(writer, "\nendstream\nendobj\n");
  return s;
}

}  // namespace

int PdfWriteKeptObject(const PdfPassThroughObject& object, const PdfObjRef& ref, const PdfRenumberMap& map,
                       PdfFile* out, PdfWriter* writer) {
  std::string text;
  PdfRemapReferences(object.text, map, &text);
  return WriteObject(object, std::move(text), ref, out, writer);
}

int PdfWriteObjectInPlace(const PdfPassThroughObject& object, const PdfObjRef& ref, PdfFile* out, PdfWriter* writer) {
  return WriteObject(object, object.text, ref, out, writer);
}

}  // namespace folvex

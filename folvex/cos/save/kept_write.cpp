// Kept objects written through a save's numbering.
#include "folvex/cos/save/kept_write.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/security/sec_handler.h"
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

// Bytes a stream is copied by when it is taken from the file: large enough
// that the copy runs at the disk's speed, small enough that memory stays
// bounded whatever the file holds.
constexpr int64_t kCopyPiece = int64_t{1} << 20;

// Copies the data of a stream left in its file to writer piece by piece,
// decrypted with its key in the file and encrypted for the object begun in
// out when out is encrypted (RC4 keeps the length, so /Length is known
// before the data).
int CopyStreamData(const PdfStreamExtent& from, PdfFile* out, PdfWriter* writer) {
  PdfRc4Stream decrypt;
  PdfRc4Stream encrypt;
  const bool decrypting = from.keyOwner.number > 0;
  const bool encrypting = out->encryptOutput != 0 && out->encryptStream != nullptr;
  int s = kPdfOk;
  if (decrypting) {
    s = PdfSecBeginObjectCrypt(from.file->security, from.keyOwner.number,
                               static_cast<uint16_t>(from.keyOwner.generation), &decrypt);
  }
  if (s == kPdfOk && encrypting) {
    s = PdfSecBeginObjectCrypt(out->security, out->current.number, static_cast<uint16_t>(out->current.generation),
                               &encrypt);
  }
  if (s != kPdfOk) return s;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(std::min(from.length, kCopyPiece))]);
  if (!buffer) return 1;
  for (int64_t done = 0; done < from.length && s == kPdfOk;) {
    const std::span<uint8_t> piece(buffer.get(), static_cast<size_t>(std::min(from.length - done, kCopyPiece)));
    // A file cut short since it was read must not give a file that looks whole.
    if (from.file->input.ReadAt(from.offset + done, piece) != piece.size()) return kPdfSaveSourceChanged;
    if (decrypting) decrypt.Crypt(piece);
    if (encrypting) encrypt.Crypt(piece);
    s = PdfWriterWriteData(writer, piece.data(), piece.size());
    done += static_cast<int64_t>(piece.size());
  }
  return s;
}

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
  if (object.inFile.file != nullptr) {
    s = PdfWriteRaw(writer, PdfStreamDictWithLength(text, static_cast<size_t>(object.inFile.length)) + "\nstream\n");
    if (s == kPdfOk) s = CopyStreamData(object.inFile, out, writer);
    if (s == kPdfOk) s = PdfWriteRaw(writer, "\nendstream\nendobj\n");
    return s;
  }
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

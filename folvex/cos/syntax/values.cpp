/*
 * Fills, converts and compares the small value records, reporting a bad argument or a failed
 * allocation through the return value. The number functions look at the kind before they read the
 * value word, and the string setter measures its text and leaves the copying to PdfBytesSet.
 */
#include "folvex/cos/syntax/values.h"

#include <cstring>
#include <new>

#include "folvex/cos/status.h"

namespace folvex {

int PdfNumberToFloat(const PdfNumber& number, float* out) {
  if (out == nullptr) return kPdfBadArgument;
  switch (number.kind) {
    case PdfNumber::kInteger: *out = static_cast<float>(number.AsInt()); break;
    case PdfNumber::kNull: break;
    // An unset number lands here too; its default value word of 0 reads as 0.0.
    default: *out = number.AsReal(); break;
  }
  return kPdfOk;
}

int PdfNumbersToFloats(const PdfNumber* numbers, float* out) {
  if (numbers == nullptr || out == nullptr) return kPdfBadArgument;
  for (int i = 0; i < 4; ++i) {
    if (numbers[i].kind == PdfNumber::kInteger) {
      out[i] = static_cast<float>(numbers[i].AsInt());
    } else if (numbers[i].kind == PdfNumber::kReal) {
      out[i] = numbers[i].AsReal();
    } else {
      out[i] = 0.0f;
    }
  }
  return kPdfOk;
}

int PdfBytesSet(PdfBytes* record, uint32_t length, const char* source) {
  if (record == nullptr) return kPdfBadArgument;
  // The old bytes are released before source is read, so source must not point into this record.
  record->data.reset();
  record->length = 0;
  if (source == nullptr) return kPdfOk;
  // Widening before the addition keeps a length of 0xFFFFFFFF from wrapping to 0 where size_t has
  // 64 bits.
  std::unique_ptr<char[]> copy(new (std::nothrow) char[size_t{length} + 1]);
  if (!copy) return 1;
  if (length != 0) std::memcpy(copy.get(), source, length);
  copy[length] = '\0';
  record->data = std::move(copy);
  record->length = length;
  return kPdfOk;
}

int PdfBytesSetString(PdfBytes* record, const char* text) {
  if (text == nullptr) return PdfBytesSet(record, 0, nullptr);
  const size_t n = std::strlen(text);
  // The 32-bit length cannot hold more; the record keeps its old contents in this case.
  if (n > UINT32_MAX) return kPdfBadArgument;
  return PdfBytesSet(record, static_cast<uint32_t>(n), text);
}

bool PdfBytesEqual(const PdfBytes* a, const PdfBytes* b) {
  if (a == nullptr || b == nullptr) return a == b;
  // A null data pointer gives an empty view, so an unset record equals one holding zero bytes.
  return a->View() == b->View() && a->length == b->length;
}

PdfObjRef* PdfObjRefInit(PdfObjRef* ref, int32_t number, int16_t generation, int64_t offset, uint8_t state) {
  if (ref == nullptr) return nullptr;
  *ref = PdfObjRef{number, generation, offset, state};
  return ref;
}

void PdfObjIdSet(PdfObjId* record, uint32_t a, uint32_t b, uint32_t c) {
  if (record == nullptr) return;
  record->words[0] = a;
  record->words[1] = b;
  record->words[2] = c;
}

}  // namespace folvex

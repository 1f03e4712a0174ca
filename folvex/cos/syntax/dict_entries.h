// Walking the top-level entries of a dictionary text: each key with its
// value token, a reference "N G R" taken as one value.
#pragma once

#include <cstdint>
#include <string_view>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfDictValue {
  std::string_view text;  // the value token, or "N G R" for a reference
  bool isRef = false;
  PdfObjRef ref;
};

// Calls visit(key, value) for each entry of "<< ... >>" in order; stops at
// ">>", at the end of the text, at a token that is not a key, after
// kMaxDictEntries entries, or when visit returns false. Returns false when
// the walk stopped at something other than the closing ">>" or visit.
template <typename Visit>
bool PdfForEachDictEntry(std::string_view dict, Visit visit) {
  const char* p = dict.data();
  const char* end = dict.data() + dict.size();
  if (p == nullptr || !PdfLexExpectDictOpen(&p, end)) return false;
  for (int entries = 0; entries < limits::kMaxDictEntries; ++entries) {
    const char* key = nullptr;
    size_t keyLength = 0;
    PdfLexNextToken(&p, end, &key, &keyLength);
    if (keyLength == 2 && key[0] == '>' && key[1] == '>') return true;
    if (keyLength < 1 || key[0] != '/') return false;
    const char* at = p;
    while (at < end && (PdfLexClass(*at) & kLexWhite)) ++at;
    PdfDictValue value;
    int32_t number = 0;
    value.isRef = PdfLexIsReference(at, end, &number);
    if (value.isRef) {
      const char* q = at;
      int16_t generation = 0;
      int32_t third = 0;
      PdfLexReadRef(&q, end, &value.ref.number, &generation, &third);
      value.ref.generation = generation;
      value.text = std::string_view(at, static_cast<size_t>(q - at));
      p = q;
    } else {
      const char* v = nullptr;
      size_t n = 0;
      PdfLexNextToken(&p, end, &v, &n);
      if (n == 0 || (n == 2 && v[0] == '>' && v[1] == '>')) return false;  // a key without a value
      value.text = std::string_view(v, n);
    }
    if (!visit(std::string_view(key, keyLength), value)) return true;
  }
  return false;
}

// The cursor form of the walk, for readers that take each value with the
// lexer's own readers: visit(key, &cursor, end) is called with the cursor on
// the value of each key; a value the visitor does not take is stepped over,
// and tokens that are not keys are passed by, so a damaged entry costs only
// itself. Stops at ">>", at the end of the text, or when visit returns false.
template <typename Visit>
void PdfForEachDictKey(std::string_view dict, Visit visit) {
  const char* p = dict.data();
  const char* end = p + dict.size();
  if (p == nullptr) return;
  PdfLexExpectDictOpen(&p, end);
  while (p < end) {
    const char* key = nullptr;
    size_t n = 0;
    const char* before = p;
    PdfLexNextToken(&p, end, &key, &n);
    if (n == 0 || p == before || (n == 2 && key[0] == '>' && key[1] == '>')) break;
    if (key[0] != '/') continue;
    const char* valueStart = p;
    if (!visit(std::string_view(key, n), &p, end)) return;
    if (p == valueStart) {  // the visitor did not take the value: step over it
      const char* s = nullptr;
      PdfLexNextToken(&p, end, &s, &n);
    }
  }
}

// Calls visit(item) for each item of "[ ... ]" in order, a reference
// "N G R" taken as one item; stops at "]", at the end of the text, after
// `limit` items, or when visit returns false. False only when the text does
// not open an array.
template <typename Visit>
bool PdfForEachArrayItem(std::string_view array, size_t limit, Visit visit) {
  const char* p = array.data();
  const char* end = array.data() + array.size();
  if (p == nullptr || !PdfLexExpectArrayOpen(&p, end)) return false;
  for (size_t items = 0; items < limit; ++items) {
    while (p < end && (PdfLexClass(*p) & kLexWhite)) ++p;
    if (p >= end || *p == ']') return true;
    PdfDictValue item;
    int32_t number = 0;
    if (PdfLexIsReference(p, end, &number)) {
      const char* at = p;
      int16_t generation = 0;
      int32_t third = 0;
      PdfLexReadRef(&p, end, &item.ref.number, &generation, &third);
      item.ref.generation = generation;
      item.isRef = true;
      item.text = std::string_view(at, static_cast<size_t>(p - at));
    } else {
      const char* token = nullptr;
      size_t n = 0;
      PdfLexNextToken(&p, end, &token, &n);
      if (n == 0 || (n == 1 && token[0] == ']')) return true;
      item.text = std::string_view(token, n);
    }
    if (!visit(static_cast<const PdfDictValue&>(item))) return true;
  }
  return true;
}

}  // namespace folvex

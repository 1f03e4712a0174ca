// Reading the values of resource texts: the elements of an array (a
// reference "N G R" taken as one element), arrays of reals, names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/syntax/dict_entries.h"

namespace folvex {

// Calls visit(element) for each element of "[ ... ]" in order (a reference
// as one PdfDictValue); stops at "]", at the end, after the element limit,
// or when visit returns false. False when text is no array.
template <typename Visit>
bool PdfResForEachArrayItem(std::string_view text, Visit visit);

// The elements of an array text (empty for anything else).
std::vector<PdfDictValue> PdfResArrayItems(std::string_view text);

// The reals of an array text; false when it is no array or an element is
// not a number (out then holds what was read before it).
bool PdfResReadReals(std::string_view text, std::vector<float>* out);

// A number token as a float; false when it is none.
bool PdfResReadReal(std::string_view token, float* out);
// An integer token; false when it is none (a real is refused).
bool PdfResReadInt(std::string_view token, int32_t* out);

// True when text (white space aside) opens a dictionary.
bool PdfResIsDict(std::string_view text);

// The value of key in a dictionary text, when present.
bool PdfResFindKey(std::string_view dict, std::string_view key, PdfDictValue* out);

// ---- template ------------------------------------------------------------------

size_t PdfResArrayLimit();

template <typename Visit>
bool PdfResForEachArrayItem(std::string_view text, Visit visit) {
  const char* p = text.data();
  const char* end = text.data() + text.size();
  if (p == nullptr || !PdfLexExpectArrayOpen(&p, end)) return false;
  for (size_t items = 0; items < PdfResArrayLimit(); ++items) {
    const char* at = p;
    while (at < end && (PdfLexClass(*at) & kLexWhite)) ++at;
    if (at >= end || *at == ']') return true;
    PdfDictValue value;
    int32_t number = 0;
    if (PdfLexIsReference(at, end, &number)) {
      const char* q = at;
      int16_t generation = 0;
      int32_t third = 0;
      PdfLexReadRef(&q, end, &value.ref.number, &generation, &third);
      value.ref.generation = generation;
      value.isRef = true;
      value.text = std::string_view(at, static_cast<size_t>(q - at));
      p = q;
    } else {
      const char* v = nullptr;
      size_t n = 0;
      PdfLexNextToken(&p, end, &v, &n);
      if (n == 0) return true;
      if (n == 1 && v[0] == ']') return true;
      value.text = std::string_view(v, n);
    }
    if (!visit(value)) return true;
  }
  return true;
}

}  // namespace folvex

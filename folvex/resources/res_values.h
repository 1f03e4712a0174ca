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
  return PdfForEachArrayItem(text, PdfResArrayLimit(), visit);
}

}  // namespace folvex

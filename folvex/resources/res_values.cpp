// Value readers of the resource records.
#include "folvex/resources/res_values.h"

#include <charconv>
#include <cmath>

#include "folvex/cos/syntax/number_text.h"
#include "folvex/resources/res_limits.h"

namespace folvex {

// Turns the text of resource values into C++ values: number tokens into floats and integers,
// arrays into vectors, and a dictionary key into its entry. Both array readers go through the
// bounded walk of PdfResForEachArrayItem, which takes its limit from here, and a visitor ends a
// walk early by returning false.
size_t PdfResArrayLimit() { return limits::kMaxResArrayItems; }

std::vector<PdfDictValue> PdfResArrayItems(std::string_view text) {
  std::vector<PdfDictValue> items;
  PdfResForEachArrayItem(text, [&](const PdfDictValue& v) {
    items.push_back(v);
    return true;
  });
  return items;
}

bool PdfResReadReal(std::string_view token, float* out) {
  if (token.empty()) return false;
  const char c = token[0];
  if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')) return false;
  // Letters are refused before parsing, so "1e5", "inf" and "nan" fail here.
  for (const char d : token) {
    if (!((d >= '0' && d <= '9') || d == '-' || d == '+' || d == '.')) return false;
  }
  const double v = PdfParseRealPrefix(token);
  if (!std::isfinite(v)) return false;
  *out = static_cast<float>(v);
  return true;
}

bool PdfResReadInt(std::string_view token, int32_t* out) {
  if (token.empty()) return false;
  const char* begin = token.data();
  // std::from_chars takes a leading minus but no plus, so "+7" is parsed from the 7.
  if (*begin == '+') ++begin;
  int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(begin, token.data() + token.size(), v);
  // "12.5" stops at the dot, short of the end, and is refused; 2147483648 fits int64_t but fails
  // the range test.
  if (ec != std::errc() || ptr != token.data() + token.size() || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool PdfResReadReals(std::string_view text, std::vector<float>* out) {
  out->clear();
  bool ok = true;
  const bool array = PdfResForEachArrayItem(text, [&](const PdfDictValue& v) {
    float f = 0;
    if (v.isRef || !PdfResReadReal(v.text, &f)) {
      ok = false;
      return false;
    }
    out->push_back(f);
    return true;
  });
  // A bad element only stops the walk, so ok has to carry that failure out.
  return array && ok;
}

bool PdfResIsDict(std::string_view text) {
  const size_t at = text.find_first_not_of(" \t\r\n\f");
  return at != std::string_view::npos && text.substr(at, 2) == "<<";
}

bool PdfResFindKey(std::string_view dict, std::string_view key, PdfDictValue* out) {
  bool found = false;
  PdfForEachDictEntry(dict, [&](std::string_view k, const PdfDictValue& v) {
    // Returning true moves on to the next entry; the first match ends the walk, so a later
    // duplicate key is not seen.
    if (k != key) return true;
    *out = v;
    found = true;
    return false;
  });
  return found;
}

}  // namespace folvex

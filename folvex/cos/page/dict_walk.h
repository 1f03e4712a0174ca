// Walking the entries of a dictionary text, and resolving a value that may
// be given by reference. Internal to the page library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "folvex/cos/lexer.h"
#include "folvex/cos/page/page_limits.h"
#include "folvex/cos/status.h"
#include "folvex/cos/xref.h"

namespace folvex::page {

// A value: its token text, and the reference when it was "N G R".
struct DictValue {
  std::string_view text;
  bool isRef = false;
  PdfObjRef ref;
};

// Calls visit(key, value) for each entry of "<< ... >>"; stops at ">>", at the
// end of the text, after the key limit, or when visit returns false.
template <typename Visit>
void ForEachEntry(std::string_view dict, Visit visit) {
  const char* p = dict.data();
  const char* end = dict.data() + dict.size();
  if (!PdfLexExpectDictOpen(&p, end)) return;
  for (int keys = 0; keys < limits::kMaxPageDictKeys; ++keys) {
    const char* key = nullptr;
    size_t keyLength = 0;
    PdfLexNextToken(&p, end, &key, &keyLength);
    if (keyLength == 0 || (keyLength == 2 && key[0] == '>' && key[1] == '>') || key[0] != '/') return;
    const char* at = p;
    while (at < end && (PdfLexClass(*at) & kLexWhite)) ++at;
    DictValue value;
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
      if (n == 0) return;
      value.text = std::string_view(v, n);
    }
    if (!visit(std::string_view(key, keyLength), value)) return;
  }
}

// The text of a value: itself, or the referenced object's text (then *from
// is that object). False when the object cannot be read.
inline bool ResolveValue(PdfFile* file, const DictValue& value, std::string* text, PdfObjRef* from) {
  if (!value.isRef) {
    text->assign(value.text);
    return true;
  }
  const int64_t saved = file->input.pos;
  if (PdfObjLoad(file, value.ref.number, text) != kPdfOk) return false;
  *from = file->currentInObjStm ? PdfObjRef{} : file->current;
  PdfObjPop(file);
  file->input.pos = saved;
  return true;
}

// A value text that is a bare object number ("12") or "12 0 R" as a reference.
inline DictValue ValueFromText(std::string_view text) {
  DictValue value;
  value.text = text;
  if (!text.empty() && (PdfLexClass(text[0]) & kLexDigit)) {
    value.isRef = true;
    value.ref.number = PdfLexStrInt(text);
  }
  return value;
}

}  // namespace folvex::page

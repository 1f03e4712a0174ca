// Walking the entries of a dictionary text, and resolving a value that may
// be given by reference. Internal to the page library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/xref.h"

namespace folvex::page {

// A value: its token text, and the reference when it was "N G R".
using DictValue = PdfDictValue;

// Calls visit(key, value) for each entry of "<< ... >>"; stops at ">>", at the
// end of the text, after the entry limit, or when visit returns false.
template <typename Visit>
void ForEachEntry(std::string_view dict, Visit visit) {
  PdfForEachDictEntry(dict, visit);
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

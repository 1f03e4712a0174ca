// A value text that may be a bare object number, as the page library's
// records keep them. Internal to the page library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/dict_entries.h"

namespace folvex::page {

// A value text that is a bare object number ("12") or "12 0 R" as a reference.
inline PdfDictValue ValueFromText(std::string_view text) {
  PdfDictValue value;
  value.text = text;
  if (!text.empty() && (PdfLexClass(text[0]) & kLexDigit)) {
    value.isRef = true;
    value.ref.number = PdfLexStrInt(text);
  }
  return value;
}

}  // namespace folvex::page

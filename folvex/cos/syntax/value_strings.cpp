// One pass over a value text: strings are cut out with the same rules the
// lexer uses (escapes and balanced parentheses in literals).
#include "folvex/cos/syntax/value_strings.h"

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

// The end of the literal string starting at text[i] ("(").
size_t LiteralEnd(std::string_view text, size_t i) {
  int depth = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

}  // namespace

int PdfMapValueStrings(std::string_view text, std::string* out, PdfFile* file, PdfStringHook hook) {
  if (out == nullptr) return kPdfBadArgument;
  out->clear();
  if (hook == nullptr) {
    out->assign(text);
    return kPdfOk;
  }
  std::string mapped;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    size_t end = i + 1;
    bool isString = false;
    if (c == '(') {
      end = LiteralEnd(text, i);
      isString = true;
    } else if (c == '<' && (i + 1 >= text.size() || text[i + 1] != '<')) {
      end = text.find('>', i);
      end = end == std::string_view::npos ? text.size() : end + 1;
      isString = true;
    } else if (c == '<' || c == '>') {
      end = i + 2 <= text.size() ? i + 2 : text.size();  // "<<" or ">>"
      if (c == '>' && (i + 1 >= text.size() || text[i + 1] != '>')) end = i + 1;
    } else if (c == '/') {
      while (end < text.size() && !(PdfLexClass(text[end]) & kLexNameEnd)) ++end;
    } else if (c == '%') {
      while (end < text.size() && !(PdfLexClass(text[end]) & kLexLineEnd)) ++end;
    }
    if (isString) {
      std::string token(text.substr(i, end - i));
      const int s = hook(file, &token);
      if (s != kPdfOk) {
        out->clear();
        return s;
      }
      mapped.append(token);
    } else {
      mapped.append(text.substr(i, end - i));
    }
    i = end;
  }
  *out = std::move(mapped);
  return kPdfOk;
}

}  // namespace folvex

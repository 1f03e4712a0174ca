// The one walk over the tokens of a value text, for every pass that needs a
// value's strings, words or references without parsing it: string tokens are
// cut with the lexer's own rules (escapes and balanced parentheses in
// literals), so no pass can disagree with the lexer about where a string ends.
#pragma once

#include <cstddef>
#include <string_view>

#include "folvex/cos/syntax/lexer.h"

namespace folvex {

enum class PdfTokenKind {
  kString,     // "( ... )" or "< ... >"
  kWord,       // a run of regular bytes: number, keyword, "R"
  kName,       // "/" and the regular bytes after it
  kComment,    // "%" up to the line end
  kDictOpen,   // "<<"
  kDelimiter,  // one of ) > [ ] { } (">>" comes as two)
  kWhite,      // one white-space byte
};

struct PdfValueToken {
  PdfTokenKind kind = PdfTokenKind::kWhite;
  size_t begin = 0;
  size_t end = 0;  // one past the token
};

// The end of the literal string opening at text[open] ("("), nesting and
// escapes followed; the end of the text for one that never closes.
size_t PdfLiteralStringEnd(std::string_view text, size_t open);

inline bool PdfIsWhiteByte(char c) { return (PdfLexClass(c) & kLexWhite) != 0 || c == '\0' || c == '\f'; }
inline bool PdfIsRegularByte(char c) { return !PdfIsWhiteByte(c) && (PdfLexClass(c) & kLexNameEnd) == 0; }

// Calls visit(const PdfValueToken&) for each token of t in order; the tokens
// cover t without gaps.
template <typename Visit>
void PdfWalkValueTokens(std::string_view t, Visit&& visit) {
  size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    PdfValueToken token{PdfTokenKind::kDelimiter, i, i + 1};
    if (c == '(') {
      token = {PdfTokenKind::kString, i, PdfLiteralStringEnd(t, i)};
    } else if (c == '<' && i + 1 < t.size() && t[i + 1] == '<') {
      token = {PdfTokenKind::kDictOpen, i, i + 2};
    } else if (c == '<') {
      const size_t close = t.find('>', i);
      token = {PdfTokenKind::kString, i, close == std::string_view::npos ? t.size() : close + 1};
    } else if (c == '%') {
      size_t end = i + 1;
      while (end < t.size() && t[end] != '\n' && t[end] != '\r') ++end;
      token = {PdfTokenKind::kComment, i, end};
    } else if (c == '/') {
      size_t end = i + 1;
      while (end < t.size() && PdfIsRegularByte(t[end])) ++end;
      token = {PdfTokenKind::kName, i, end};
    } else if (PdfIsRegularByte(c)) {
      size_t end = i + 1;
      while (end < t.size() && PdfIsRegularByte(t[end])) ++end;
      token = {PdfTokenKind::kWord, i, end};
    } else if (PdfIsWhiteByte(c)) {
      token.kind = PdfTokenKind::kWhite;
    }
    visit(token);
    i = token.end;
  }
}

}  // namespace folvex

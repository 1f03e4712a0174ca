// Token cutting. A dictionary or array is returned whole: inside it the scan
// only stops where nesting can change (strings, comments, brackets), so the
// cost is one pass over the bytes.
#include <algorithm>
#include <cstring>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/value_tokens.h"

namespace folvex {
namespace {

const char* SkipWhite(const char* p, const char* end) {
  while (p < end && (PdfLexClass(*p) & kLexWhite)) ++p;
  return p;
}

const char* SkipUntil(const char* p, const char* end, uint32_t mask) {
  while (p < end && !(PdfLexClass(*p) & mask)) ++p;
  return p;
}

// Steps over a literal string starting at "(": nested parentheses counted, or
// (for the plain scan) the first unescaped ")" ends it. Unterminated strings
// run to the end.
const char* SkipLiteral(const char* p, const char* end, bool nested) {
  int depth = 1;
  ++p;
  while (p < end) {
    const char c = *p;
    if (c == '\\') {
      p += (end - p >= 2) ? 2 : 1;
      continue;
    }
    if (c == '(' && nested) {
      ++depth;
    } else if (c == ')') {
      if (!nested || --depth == 0) return p + 1;
    }
    ++p;
  }
  return end;
}

// The common scanner: returns the status and sets cursor, start and length.
int Scan(const char** cursor, const char* end, const char** start, size_t* length, bool nestedStrings) {
  const char* p = SkipWhite(*cursor, end);
  const char* tokenStart = p;
  int level = 0;
  while (p < end) {
    p = SkipWhite(p, end);
    if (p >= end) break;
    const char c = *p;
    if (c == '%') {
      p = SkipUntil(p, end, kLexLineEnd);
      if (level == 0) {
        // A comment before the token: the token starts after it.
        p = SkipWhite(p, end);
        tokenStart = p;
        continue;
      }
    } else if (c == '(') {
      p = SkipLiteral(p, end, nestedStrings);
    } else if (c == ')' || c == ']') {
      ++p;
      --level;
    } else if (c == '+' || c == '-' || c == '.' || (PdfLexClass(c) & kLexDigit)) {
      ++p;
      while (p < end && (PdfLexClass(*p) & (kLexDot | kLexDigit))) ++p;
    } else if (c == '/') {
      ++p;
      p = SkipUntil(p, end, kLexNameEnd);
    } else if (c == '<') {
      if (end - p >= 2 && p[1] == '<') {
        p += 2;
        ++level;
        p = SkipUntil(p, end, kLexDictStop);
      } else {
        const void* close = std::memchr(p, '>', static_cast<size_t>(end - p));
        p = close ? static_cast<const char*>(close) + 1 : end;
      }
    } else if (c == '>') {
      ++p;
      if (p < end && *p == '>') {
        ++p;
        --level;
      }
    } else if (c == '[') {
      ++p;
      ++level;
      p = SkipUntil(p, end, kLexArrayStop);
    } else {
      const char* q = SkipUntil(p, end, kLexTokenEnd);
      // A brace ends a regular token before it starts; take it as a token of
      // one byte so that the scan always moves on.
      p = (q == p) ? p + 1 : q;
    }
    if (level <= 0) break;
  }
  *cursor = p;
  *start = tokenStart;
  *length = static_cast<size_t>(p - tokenStart);
  return (p < end && level >= 0) ? 1 : 0;
}

}  // namespace

size_t PdfLiteralStringEnd(std::string_view text, size_t open) {
  if (open >= text.size()) return text.size();
  return static_cast<size_t>(SkipLiteral(text.data() + open, text.data() + text.size(), true) - text.data());
}

int PdfLexNextToken(const char** cursor, const char* end, const char** start, size_t* length) {
  if (cursor == nullptr || *cursor == nullptr || start == nullptr || length == nullptr || end < *cursor) {
    if (start) *start = cursor ? *cursor : nullptr;
    if (length) *length = 0;
    return 0;
  }
  return Scan(cursor, end, start, length, true);
}

const char* PdfLexScanToken(const char* text, size_t length, const char** start, size_t* tokenLength) {
  const char* p = text;
  if (text == nullptr) {
    *start = nullptr;
    *tokenLength = 0;
    return nullptr;
  }
  Scan(&p, text + length, start, tokenLength, false);
  return p;
}

const char* PdfLexStrToken(const char* text, const char** start, size_t* length) {
  if (text == nullptr) {
    *start = nullptr;
    *length = 0;
    return nullptr;
  }
  const char* p = text;
  Scan(&p, text + std::strlen(text), start, length, true);
  return p;
}

const char* PdfLexBufTokenDup(const char* text, size_t length, std::string* out) {
  const char* start = nullptr;
  size_t n = 0;
  const char* p = text;
  if (text != nullptr) Scan(&p, text + length, &start, &n, true);
  out->assign(start ? start : "", n);
  return p;
}

const char* PdfLexStrTokenDup(const char* text, std::string* out) {
  const char* start = nullptr;
  size_t n = 0;
  const char* p = PdfLexStrToken(text, &start, &n);
  out->assign(start ? start : "", n);
  return p;
}

namespace {
// Copies a cut token into dest, cutting it to leave room for the terminator.
void CopyToken(const char* start, size_t n, std::span<char> dest, size_t* copied) {
  size_t written = 0;
  if (!dest.empty()) {
    written = std::min(n, dest.size() - 1);
    if (written > 0) std::memcpy(dest.data(), start, written);
    dest[written] = '\0';
  }
  if (copied != nullptr) *copied = written;
}
}  // namespace

const char* PdfLexStrTokenCopy(const char* text, std::span<char> dest, size_t* copied) {
  const char* start = nullptr;
  size_t n = 0;
  const char* p = PdfLexStrToken(text, &start, &n);
  CopyToken(start, n, dest, copied);
  return p;
}

const char* PdfLexBufTokenCopy(const char* text, size_t length, std::span<char> dest, size_t* copied) {
  const char* start = nullptr;
  size_t n = 0;
  const char* p = text;
  if (text != nullptr) Scan(&p, text + length, &start, &n, true);
  CopyToken(start, n, dest, copied);
  return p;
}

namespace {
int ExpectBytes(const char** cursor, const char* end, std::string_view what) {
  if (cursor == nullptr || *cursor == nullptr) return 0;
  const char* p = SkipWhite(*cursor, end);
  *cursor = p;
  if (static_cast<size_t>(end - p) < what.size() || std::memcmp(p, what.data(), what.size()) != 0) return 0;
  *cursor = p + what.size();
  return 1;
}
}  // namespace

int PdfLexExpectDictOpen(const char** cursor, const char* end) { return ExpectBytes(cursor, end, "<<"); }
int PdfLexExpectArrayOpen(const char** cursor, const char* end) { return ExpectBytes(cursor, end, "["); }
int PdfLexExpectArrayClose(const char** cursor, const char* end) { return ExpectBytes(cursor, end, "]"); }

}  // namespace folvex

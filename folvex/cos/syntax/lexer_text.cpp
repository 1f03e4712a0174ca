// Helpers over short texts: first-token conversions, token counts, dictionary
// depth, and byte searches used to find "startxref" and "%%EOF".
#include <algorithm>
#include <cstring>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"

namespace folvex {
namespace {

// The result points into the caller's text and lives no longer than that. A null text gives an
// empty view without calling the lexer.
std::string_view FirstToken(std::string_view text) {
  const char* p = text.data();
  const char* start = nullptr;
  size_t n = 0;
  if (p == nullptr) return {};
  PdfLexNextToken(&p, text.data() + text.size(), &start, &n);
  return std::string_view(start, n);
}

// Passes views into text to visit, in order. An empty token ends the walk: it is what trailing
// white space or a closing comment yields, and it must not be counted.
template <typename Visit>
void ForEachToken(std::string_view text, Visit visit) {
  const char* p = text.data();
  if (p == nullptr) return;
  const char* end = p + text.size();
  while (p < end) {
    const char* start = nullptr;
    size_t n = 0;
    PdfLexNextToken(&p, end, &start, &n);
    if (n == 0) break;
    visit(std::string_view(start, n));
  }
}

}  // namespace

int32_t PdfLexStrInt(std::string_view text) { return PdfParseIntPrefix(FirstToken(text)); }

double PdfLexStrReal(std::string_view text) {
  const std::string_view token = FirstToken(text);
  return PdfParseRealPrefix(token);
}

// Only the first token of text takes part, but all of s does. The sign is normalized to -1, 0 or
// 1, as compare promises no particular size.
int PdfLexStrTokenCompare(std::string_view text, std::string_view s) {
  const std::string_view token = FirstToken(text);
  const int cmp = token.compare(s);
  return cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
}

int PdfLexCountTokens(std::string_view text) {
  int count = 0;
  ForEachToken(text, [&](std::string_view) { ++count; });
  return count;
}

// Removes the first and last byte without looking at them, so the caller has to pass text that is
// enclosed in one-byte brackets.
int PdfLexCountBracketTokens(std::string_view text) {
  if (text.size() < 2) return 0;
  return PdfLexCountTokens(text.substr(1, text.size() - 2));
}

std::vector<std::string> PdfLexSplitTokens(std::string_view text) {
  std::vector<std::string> tokens;
  ForEachToken(text, [&](std::string_view t) { tokens.emplace_back(t); });
  return tokens;
}

int PdfLexDictDepth(std::string_view text) {
  if (text.data() == nullptr) return 100;
  size_t i = 0;
  while (i < text.size() && (PdfLexClass(text[i]) & kLexWhite)) ++i;
  if (text.substr(i, 2) != "<<") return 100;
  int depth = 0;
  // Moves one byte at a time, so pairs may overlap: "<<<" matches at 0 and at 1 and gives 2.
  for (size_t k = 0; k + 1 < text.size(); ++k) {
    if (text[k] == '<' && text[k + 1] == '<') ++depth;
    if (text[k] == '>' && text[k + 1] == '>') --depth;
  }
  return depth;
}

const char* PdfMemFind(const char* bytes, std::string_view pattern, size_t count) {
  if (bytes == nullptr || pattern.empty() || pattern.size() > count) return nullptr;
  const char* end = bytes + count;
  const char* hit = std::search(bytes, end, pattern.begin(), pattern.end());
  return hit == end ? nullptr : hit;
}

const char* PdfMemFindLast(const char* bytes, size_t count, const char* pattern, size_t patternLength) {
  if (bytes == nullptr || pattern == nullptr || patternLength == 0 || patternLength > count) return nullptr;
  // Tests the last possible offset first and ends after offset 0 without wrapping the unsigned
  // index. With 33 bytes and a pattern of 9, i starts at 25 and the first comparison is at 24.
  for (size_t i = count - patternLength + 1; i-- > 0;) {
    if (std::memcmp(bytes + i, pattern, patternLength) == 0) return bytes + i;
  }
  return nullptr;
}

}  // namespace folvex

/*
 * Finds words and lines in a block of bytes and reads numbers from them. Positions count from the
 * start of the block, and the searches and PrevLineStart answer kNone when there is nothing to
 * find. The free functions work on a line already cut out; their numbers are read with from_chars,
 * which needs no terminating zero and ignores the locale.
 */
#include "pdfread/objsift/qef_text.h"

#include <algorithm>
#include <charconv>

namespace vd::objsift {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }

// A character that continues a PDF name, number or keyword.
bool IsRegular(char c) {
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']':
    case '{': case '}': case '/': case '%':
      return false;
    default:
      return !IsBlank(c);
  }
}

}  // namespace

std::size_t QefText::Find(std::string_view token, std::size_t from, std::size_t to) const {
  to = std::min(to, bytes_.size());
  // An empty token is never found. Testing `from >= to` first keeps the subtraction from wrapping.
  if (token.empty() || from >= to || to - from < token.size()) return kNone;
  // Only the end is cut off, so the match still counts from the start of the file.
  auto at = bytes_.substr(0, to).find(token, from);
  return at == std::string_view::npos ? kNone : at;
}

std::size_t QefText::FindLast(std::string_view token, std::size_t from, std::size_t to) const {
  to = std::min(to, bytes_.size());
  if (token.empty() || from >= to || to - from < token.size()) return kNone;
  auto at = bytes_.substr(0, to).rfind(token);
  // If the last match starts before `from`, no other one can lie in the range.
  return at == std::string_view::npos || at < from ? kNone : at;
}

bool QefText::IsWordAt(std::size_t pos, std::size_t length) const {
  // A delimiter at the token's own edge already separates it: "/Page" is a word in "R/Page>>"
  // although R is a regular character.
  const bool starts = pos == 0 || !IsRegular(bytes_[pos - 1]) || !IsRegular(bytes_[pos]);
  const std::size_t end = pos + length;
  const bool ends = end >= bytes_.size() || !IsRegular(bytes_[end]) || !IsRegular(bytes_[end - 1]);
  return starts && ends;
}

std::size_t QefText::FindWord(std::string_view token, std::size_t from, std::size_t to) const {
  // A rejected match moves the search on by one byte: in "/Pages /Page" the match at 0 fails and
  // the one at 7 is returned.
  for (std::size_t at = Find(token, from, to); at != kNone; at = Find(token, at + 1, to)) {
    if (IsWordAt(at, token.size())) return at;
  }
  return kNone;
}

std::size_t QefText::NextLine(std::size_t pos) const {
  while (pos < bytes_.size() && bytes_[pos] != '\n' && bytes_[pos] != '\r') ++pos;
  // Taking a CR and then an LF makes CR LF one line end, while of two LFs only the first is
  // passed.
  if (pos < bytes_.size() && bytes_[pos] == '\r') ++pos;
  if (pos < bytes_.size() && bytes_[pos] == '\n') ++pos;
  return pos;
}

std::size_t QefText::PrevLineStart(std::size_t pos) const {
  pos = std::min(pos, bytes_.size());
  // Back to the LF that ends the previous line...
  auto lf = pos == 0 ? std::string_view::npos : bytes_.substr(0, pos).rfind('\n');
  if (lf == std::string_view::npos) return kNone;
  // ...and from there to that line's first byte.
  auto before = lf == 0 ? std::string_view::npos : bytes_.substr(0, lf).rfind('\n');
  // In "ab\ncd\nef" with `pos` 6, the LFs found are at 5 and 2, so the result is 3, the start of
  // "cd".
  return before == std::string_view::npos ? 0 : before + 1;
}

std::string_view QefText::Line(std::size_t pos) const {
  if (pos >= bytes_.size()) return {};
  auto end = bytes_.find_first_of("\r\n", pos);
  return bytes_.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
}

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // Tokens are views into `line` and live no longer than its bytes. Delimiters do not split
    // them, so "<</Type" stays whole.
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

std::optional<std::int32_t> LeadingInt(std::string_view token) {
  std::size_t i = 0;
  while (i < token.size() && IsBlank(token[i])) ++i;
  if (i < token.size() && token[i] == '+') ++i;
  std::int32_t value = 0;
  // from_chars skips neither blanks nor a plus sign, hence the steps above.
  auto [end, error] = std::from_chars(token.data() + i, token.data() + token.size(), value);
  if (error != std::errc() || end == token.data() + i) return std::nullopt;
  return value;
}

double LeadingNumber(std::string_view token) {
  double value = 0;
  std::size_t i = token.size() > 0 && token[0] == '+' ? 1 : 0;
  // Unlike LeadingInt, this skips no blanks, so " 5" gives 0. The fixed format stops at an
  // exponent: "1e5" reads as 1.
  auto [end, error] = std::from_chars(token.data() + i, token.data() + token.size(), value,
                                      std::chars_format::fixed);
  return error == std::errc() ? value : 0.0;
}

std::optional<std::int32_t> IntAfterKey(std::string_view line, std::string_view key) {
  if (line.substr(0, key.size()) != key) return std::nullopt;
  // The matching prefix shows that the line is at least as long as the key, so this substr cannot
  // throw.
  return LeadingInt(line.substr(key.size()));
}

}  // namespace vd::objsift

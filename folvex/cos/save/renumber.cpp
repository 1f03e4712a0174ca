// Rewriting the references of a value text for a new numbering.
#include "folvex/cos/save/renumber.h"

#include <charconv>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"

namespace folvex {
namespace {

bool IsWhite(char c) { return (PdfLexClass(c) & kLexWhite) != 0 || c == '\0' || c == '\f'; }
bool IsDelimiter(char c) { return (PdfLexClass(c) & kLexNameEnd) != 0; }
bool IsRegular(char c) { return !IsWhite(c) && !IsDelimiter(c); }

bool ParseUnsigned(std::string_view word, int64_t* out) {
  if (word.empty() || word[0] < '0' || word[0] > '9') return false;
  const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
  return ec == std::errc() && ptr == word.data() + word.size();
}

// End of the literal string opening at i (nesting and escapes followed); the
// end of the text for one that never closes.
size_t LiteralEnd(std::string_view t, size_t i) {
  int64_t depth = 0;
  for (; i < t.size(); ++i) {
    if (t[i] == '\\') {
      ++i;
    } else if (t[i] == '(') {
      ++depth;
    } else if (t[i] == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return t.size();
}

struct Word {
  size_t begin = 0;
  std::string_view text;
};

}  // namespace

PdfObjRef PdfRenumberMap::Assign(int32_t oldNumber) {
  if (oldNumber > 0) {
    if (const PdfObjRef* known = Find(oldNumber)) return *known;
  }
  PdfObjRef ref;
  ref.number = next_++;
  ref.generation = 0;
  if (oldNumber > 0) map_[oldNumber] = ref;
  return ref;
}

const PdfObjRef* PdfRenumberMap::Find(int32_t oldNumber) const {
  const auto it = map_.find(oldNumber);
  return it == map_.end() ? nullptr : &it->second;
}

void PdfRemapReferences(std::string_view t, const PdfRenumberMap& map, std::string* out) {
  out->clear();
  out->reserve(t.size());
  // The last two words met with only white space after them: a third word
  // "R" makes the three a reference.
  Word words[2];
  int have = 0;
  size_t copied = 0;
  auto breakRun = [&] { have = 0; };
  size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '(') {
      i = LiteralEnd(t, i);
      breakRun();
    } else if (c == '<' && i + 1 < t.size() && t[i + 1] == '<') {
      i += 2;
      breakRun();
    } else if (c == '<') {
      const size_t close = t.find('>', i);
      i = close == std::string_view::npos ? t.size() : close + 1;
      breakRun();
    } else if (c == '%') {
      while (i < t.size() && t[i] != '\n' && t[i] != '\r') ++i;
      breakRun();
    } else if (c == '/') {
      ++i;
      while (i < t.size() && IsRegular(t[i])) ++i;
      breakRun();
    } else if (IsRegular(c)) {
      const size_t start = i;
      while (i < t.size() && IsRegular(t[i])) ++i;
      const std::string_view word = t.substr(start, i - start);
      int64_t number = 0;
      int64_t generation = 0;
      if (word == "R" && have == 2 && ParseUnsigned(words[0].text, &number) &&
          ParseUnsigned(words[1].text, &generation)) {
        out->append(t.substr(copied, words[0].begin - copied));
        const PdfObjRef* to = number > 0 && number <= INT32_MAX ? map.Find(static_cast<int32_t>(number)) : nullptr;
        if (to != nullptr) {
          out->append(PdfFormatInt(to->number)).append(" ").append(PdfFormatInt(static_cast<uint16_t>(to->generation)));
          out->append(" R");
        } else {
          out->append("null");
        }
        copied = i;
        have = 0;
        continue;
      }
      if (have == 2) {
        words[0] = words[1];
        have = 1;
      }
      words[have++] = Word{start, word};
    } else {
      ++i;
      if (!IsWhite(c)) breakRun();
    }
  }
  out->append(t.substr(copied));
}

}  // namespace folvex

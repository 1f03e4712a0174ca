// Rewriting the references of a value text for a new numbering.
#include "folvex/cos/save/renumber.h"

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/syntax/value_tokens.h"

namespace folvex {
namespace {

// A bare word of the value text. begin is its offset there, so that copying can stop just before a
// reference's first number.
struct Word {
  size_t begin = 0;
  std::string_view text;
};

}  // namespace

PdfObjRef PdfRenumberMap::Assign(int32_t oldNumber) {
  // Zero and negative numbers are neither looked up nor stored, so each such call uses up a new
  // number.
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
  // End of the input already dealt with; the bytes from here to the next reference go out
  // unchanged.
  size_t copied = 0;
  auto breakRun = [&] { have = 0; };
  PdfWalkValueTokens(t, [&](const PdfValueToken& token) {
    if (token.kind == PdfTokenKind::kWhite) return;
    if (token.kind != PdfTokenKind::kWord) {
      breakRun();
      return;
    }
    const std::string_view word = t.substr(token.begin, token.end - token.begin);
    int64_t number = 0;
    int64_t generation = 0;
    if (word == "R" && have == 2 && PdfParseUnsignedToken(words[0].text, &number) &&
        PdfParseUnsignedToken(words[1].text, &generation)) {
      out->append(t.substr(copied, words[0].begin - copied));
      // The range is checked before the cast, since a number past INT32_MAX could narrow to some
      // other object's key.
      const PdfObjRef* to = number > 0 && number <= INT32_MAX ? map.Find(static_cast<int32_t>(number)) : nullptr;
      if (to != nullptr) {
        out->append(PdfFormatInt(to->number)).append(" ").append(PdfFormatInt(static_cast<uint16_t>(to->generation)));
        out->append(" R");
      } else {
        out->append("null");
      }
      copied = token.end;
      have = 0;
      return;
    }
    // Slides the pair along: in "5 7 0 R" the 0 pushes out 5, leaving 7 and 0 for the R, and 5 is
    // copied as plain text.
    if (have == 2) {
      words[0] = words[1];
      have = 1;
    }
    words[have++] = Word{token.begin, word};
  });
  // The tail after the last reference, or the whole text if there was none.
  out->append(t.substr(copied));
}

}  // namespace folvex

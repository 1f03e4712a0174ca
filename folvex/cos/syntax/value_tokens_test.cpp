/*
 * Pins down how PDF value text is cut into tokens and how whole tokens become integers. The first
 * test takes the lexer as the reference for the string scanner, the second checks that the
 * walker's tokens join without gaps, and the third runs one table through the signed and the
 * unsigned parser.
 */
#include "folvex/cos/syntax/value_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/cos/syntax/number_text.h"

namespace folvex {
namespace {

// The walker and the lexer agree on where every literal string ends.
TEST(ValueTokens, LiteralStringEndsWhereTheLexerCutsIt) {
  // In the case that ends in a backslash, the suffix added below puts a space after it, so the
  // escape is not the last character.
  const char* cases[] = {"(a)", "(a(b)c)", "(a\\)b)", "(a\\\\)", "(()())", "(unclosed", "(trailing\\", "((x)"};
  for (const char* c : cases) {
    const std::string text = std::string(c) + " rest";
    const char* cursor = text.data();
    const char* start = nullptr;
    size_t length = 0;
    PdfLexNextToken(&cursor, text.data() + text.size(), &start, &length);
    EXPECT_EQ(PdfLiteralStringEnd(text, 0), static_cast<size_t>(start - text.data()) + length) << c;
  }
  // A start beyond the text is cut back to its size: 5 in a text of two characters gives 2.
  EXPECT_EQ(PdfLiteralStringEnd("(x", 5), 2u);
}

TEST(ValueTokens, TokensCoverTheTextInOrder) {
  const std::string text = "<< /K (a)b) /R 12 0 R [<41>] %c\n>>";
  std::vector<std::pair<PdfTokenKind, std::string>> got;
  size_t next = 0;
  PdfWalkValueTokens(text, [&](const PdfValueToken& t) {
    EXPECT_EQ(t.begin, next);
    next = t.end;
    // White space counts in the begin and end checks but is left out of the compared list.
    if (t.kind != PdfTokenKind::kWhite) got.emplace_back(t.kind, text.substr(t.begin, t.end - t.begin));
  });
  // Catches a walk that stops early, which the checks inside the callback would miss.
  EXPECT_EQ(next, text.size());
  // The opening << is one token, while the closing >> comes as two delimiters.
  const std::vector<std::pair<PdfTokenKind, std::string>> want = {
      {PdfTokenKind::kDictOpen, "<<"},  {PdfTokenKind::kName, "/K"},      {PdfTokenKind::kString, "(a)"},
      {PdfTokenKind::kWord, "b"},       {PdfTokenKind::kDelimiter, ")"},  {PdfTokenKind::kName, "/R"},
      {PdfTokenKind::kWord, "12"},      {PdfTokenKind::kWord, "0"},       {PdfTokenKind::kWord, "R"},
      {PdfTokenKind::kDelimiter, "["}, {PdfTokenKind::kString, "<41>"}, {PdfTokenKind::kDelimiter, "]"},
      {PdfTokenKind::kComment, "%c"},   {PdfTokenKind::kDelimiter, ">"},  {PdfTokenKind::kDelimiter, ">"}};
  EXPECT_EQ(got, want);
}

TEST(NumberText, WholeTokenIntegers) {
  struct Case {
    const char* token;
    bool asInt;
    bool asUnsigned;
    int64_t value;
  } cases[] = {{"0", true, true, 0},         {"123", true, true, 123}, {"-7", true, false, -7},
               {"+7", false, false, 0},      {"", false, false, 0},    {"12a", false, false, 0},
               {" 1", false, false, 0},      {"9223372036854775807", true, true, INT64_MAX},
               {"9223372036854775808", false, false, 0}};
  // The unsigned parser also writes an int64_t, so both share the upper limit INT64_MAX, and one
  // more fails in both.
  for (const Case& c : cases) {
    int64_t v = -1;
    EXPECT_EQ(PdfParseIntToken(c.token, &v), c.asInt) << c.token;
    if (c.asInt) {
      EXPECT_EQ(v, c.value) << c.token;
    }
    int64_t u = -1;
    EXPECT_EQ(PdfParseUnsignedToken(c.token, &u), c.asUnsigned) << c.token;
  }
}

}  // namespace
}  // namespace folvex

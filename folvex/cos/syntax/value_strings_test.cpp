/*
 * Checks the string mapping with two small hooks: one wraps each token in braces, so the expected
 * text shows exactly where every string was cut, and one fails on a chosen token. Neither hook
 * uses its file argument, so the tests pass null for it.
 */
#include "folvex/cos/syntax/value_strings.h"

#include <gtest/gtest.h>

#include <string>

#include "folvex/cos/status.h"

namespace folvex {
namespace {

int Bracket(PdfFile*, std::string* token) {
  *token = "{" + *token + "}";
  return 0;
}
int Refuse(PdfFile*, std::string* token) { return token->find("bad") != std::string::npos ? -9010 : 0; }

TEST(ValueStrings, EveryStringAtEveryDepthAndNothingElse) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"(a)", "{(a)}"},
      {"<< /A [(x) <61 62>] /B << /C (y\\)z) >> >>", "<< /A [{(x)} {<61 62>}] /B << /C {(y\\)z)} >> >>"},
      {"(nested (inner) text) 5", "{(nested (inner) text)} 5"},
      {"/Name(s) % (a comment)\n(t)", "/Name{(s)} % (a comment)\n{(t)}"},
      {"/N#28x 1 0 R", "/N#28x 1 0 R"},
      {"(unterminated \\) run", "{(unterminated \\) run}"},
      {"<6162", "{<6162}"},
      {">> > <<", ">> > <<"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The old content must disappear, even for the empty text.
    std::string out = "stale";
    ASSERT_EQ(PdfMapValueStrings(c.text, &out, nullptr, Bracket), 0) << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
    ASSERT_EQ(PdfMapValueStrings(c.text, &out, nullptr, nullptr), 0);
    EXPECT_EQ(out, c.text);  // no hook: unchanged
  }
  std::string out = "stale";
  // The first string succeeds and the second fails, so text already mapped must not reach out.
  EXPECT_EQ(PdfMapValueStrings("[(good) (bad)]", &out, nullptr, Refuse), -9010);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(PdfMapValueStrings("(x)", nullptr, nullptr, Bracket), kPdfBadArgument);
}

}  // namespace
}  // namespace folvex

/*
 * Checks the conversion from Windows-1252 to UTF-16 in its two uses, measuring with a null buffer
 * and then writing, together with cut output and refused arguments.
 */
#include "folvex/cos/syntax/winansi.h"

#include <gtest/gtest.h>

#include <string>

namespace folvex {
namespace {

TEST(WinAnsi, ConvertsMeasuresAndCutsToTheBuffer) {
  const struct {
    const char* text;
    std::u16string expected;
  } cases[] = {
      {"", u""},
      {"Plain", u"Plain"},
      {"\x80 \x85\x99", u"\u20AC \u2026\u2122"},  // the 0x80-0x9F block
      {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},  // undefined codes stay C1
      {"caf\xE9 \xFF", u"caf\u00E9 \u00FF"},
  };
  for (const auto& c : cases) {
    const int64_t needed = PdfCMapWinAnsiToUnicode(nullptr, 0, c.text);
    EXPECT_EQ(needed, static_cast<int64_t>(c.expected.size())) << c.text;
    // The extra unit is room for the terminator; pop_back removes it before the comparison, as
    // expected does not count it.
    std::u16string out(static_cast<size_t>(needed) + 1, u'?');
    EXPECT_EQ(PdfCMapWinAnsiToUnicode(out.data(), out.size(), c.text), needed);
    out.pop_back();
    EXPECT_EQ(out, c.expected) << c.text;
  }
  // Three units hold two characters and the terminator, so "abcdef" is cut to "ab".
  char16_t small[3] = {u'?', u'?', u'?'};
  EXPECT_EQ(PdfCMapWinAnsiToUnicode(small, 3, "abcdef"), 2);  // cut, always terminated
  EXPECT_EQ(small[2], 0);
  EXPECT_EQ(PdfCMapWinAnsiToUnicode(small, 0, "a"), -1);
  EXPECT_EQ(PdfCMapWinAnsiToUnicode(small, 3, nullptr), -1);
  EXPECT_EQ(PdfCMapWinAnsiToUnicode(nullptr, 0, nullptr), -1);
}

}  // namespace
}  // namespace folvex

/*
 * Checks name unescaping, the bounded name copies and the hex encoders against literal results.
 * The cases centre on the edges: incomplete escapes, decoded NUL bytes, buffers that are too
 * small, and empty input.
 */
#include "folvex/cos/syntax/name_hex.h"

#include <gtest/gtest.h>

#include <string>

namespace folvex {
namespace {

TEST(NameHex, UnescapesNames) {
  struct Case {
    const char* in;
    // A std::string because "#00x" decodes to a NUL followed by "x", which a C string would cut to
    // nothing.
    std::string out;
  };
  const Case cases[] = {{"#41BC", "ABC"},   {"/A#20B", "/A B"}, {"/A#", "/A#"},      {"/A#4", "/A#4"},
                        {"/#2f#2F", "///"}, {"", ""},           {"/Plain", "/Plain"}, {"#00x", std::string("\0x", 2)}};
  for (const Case& c : cases) {
    EXPECT_EQ(PdfUnescapeName(c.in), c.out) << c.in;
    char buffer[64];
    const int n = PdfLexUnescapeName(buffer, sizeof buffer, c.in);
    // Built from the returned length, not from the terminator, so that a decoded NUL inside the
    // name is compared too.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.out) << c.in;
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(buffer[n + 1], '\0');
  }
  EXPECT_EQ(PdfLexUnescapeName(nullptr, 0, "/Abc"), 4);
  EXPECT_EQ(PdfLexUnescapeName(nullptr, 0, nullptr), -1);
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(PdfLexUnescapeName(small, sizeof small, "/Longer"), 2);  // never writes past the buffer
  EXPECT_EQ(std::string(small, 2), "/L");
}

TEST(NameHex, CopiesShortNames) {
  char out[32];
  EXPECT_EQ(PdfLexCopyNameUnescaped("/F#31", out), 1);
  EXPECT_STREQ(out, "/F1");
  // Forty bytes exceed the 32-byte buffer, so 31 remain in front of the NUL.
  const std::string forty(40, 'a');
  EXPECT_EQ(PdfLexCopyNameUnescaped(forty.c_str(), out), 1);
  EXPECT_EQ(std::string(out), std::string(31, 'a'));
  EXPECT_EQ(PdfLexCopyNameUnescaped(nullptr, out), 0);
}

TEST(NameHex, HexDigitsAndStrings) {
  EXPECT_EQ(PdfLexHexPair('4', '1'), 0x41);
  EXPECT_EQ(PdfLexHexPair('f', 'F'), 0xFF);
  EXPECT_EQ(PdfLexHexDigit('b'), 11);
  EXPECT_EQ(PdfLexHexDigit('B'), 11);
  EXPECT_EQ(PdfLexHexDigit('7'), 7);
  std::string text;
  // The second character fits in one byte but still has to be written with four digits, as "00E9".
  const char16_t chars[] = {u'A', u'\u00E9'};
  EXPECT_EQ(PdfStringEncodeHex(chars, 2, &text, true), 0);
  EXPECT_EQ(text, "<FEFF004100E9>");
  EXPECT_EQ(PdfStringEncodeHex(chars, 2, &text, false), 0);
  EXPECT_EQ(text, "<004100E9>");
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
  EXPECT_EQ(PdfStringEncodeHexBytes(bytes, 3, &text, false), 0);
  EXPECT_EQ(text, "<00AB7F>");
  // The text still holds the previous result, so this shows that empty input clears it and writes
  // neither brackets nor marker.
  EXPECT_EQ(PdfStringEncodeHex(chars, 0, &text, true), 0);
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace folvex

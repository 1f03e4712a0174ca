// String tokens as bytes and crypting one string for an object.
#include <gtest/gtest.h>

#include <string>

#include "folvex/cos/security/sec_handler.h"

namespace folvex {
namespace {

// The delimiters stay on, so the result looks like a token but can no longer be read as one: an
// unescaped ")" now stands bare inside it. In the octal case \101 is 65, "A"; \7 ends at the next
// backslash; \077 is 7 * 8 + 7 = 63, which leaves the last 7 as text.
TEST(SecStrings, UnescapeResolvesEveryEscape) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"(plain)", "(plain)"},
      {"(a\\nb\\rc\\td\\be\\ff)", "(a\nb\rc\td\be\ff)"},
      {"(\\(x\\)\\\\)", "((x)\\)"},
      {"(\\101\\7\\0777)", std::string("(A\x07\x3f" "7)")},  // three octal digits at most
      {"(one\\\ntwo\\\r\nthree\\\rfour)", "(onetwothreefour)"},
      {"(keep\r\nline)", "(keep\r\nline)"},
      {"(\\q)", "(q)"},
      {"(trailing\\", "(trailing"},
      {"<414243>", "<414243>"},  // not a literal: unchanged
  };
  for (const auto& c : cases) {
    std::string token = c.in;
    ASSERT_EQ(PdfUnescapeString(&token), 0) << c.in;
    EXPECT_EQ(token, c.out) << c.in;
  }
  EXPECT_EQ(PdfUnescapeString(nullptr), 5);
}

TEST(SecStrings, DecodeBytesOfLiteralAndHexStrings) {
  const struct {
    std::string token, bytes;
  } cases[] = {
      {"(a\\051b)", "a)b"},
      {"<41 42\n43>", "ABC"},
      {"<414>", "A@"},  // an odd last digit counts as followed by 0
      {"<41zz>", ""},   // a non-hex character: no bytes
      {"/Name", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Filled beforehand, so that the empty results prove the output is cleared even when the token
    // is no string.
    std::string out = "junk";
    ASSERT_EQ(PdfDecodeStringBytes(c.token, &out), 0) << c.token;
    EXPECT_EQ(out, c.bytes) << c.token;
  }
  EXPECT_EQ(PdfDecodeStringBytes("(x)", nullptr), -1);
  EXPECT_EQ(PdfHexDigitValue('F'), 15);
  // The same value as for '0': only PdfIsHexDigit tells the two apart.
  EXPECT_EQ(PdfHexDigitValue('g'), 0);
  EXPECT_EQ(PdfIsHexDigit('a') + PdfIsHexDigit('9') + PdfIsHexDigit('G'), 2);
}

// Sets the key bytes directly (1, 8, 15 and so on), with no password involved, so each run crypts
// alike.
std::unique_ptr<PdfSecHandler> Handler(int16_t keyLength) {
  auto h = PdfSecNew();
  h->revision = 3;
  h->keyLength = keyLength;
  for (size_t i = 0; i < h->fileKey.size(); ++i) h->fileKey[i] = static_cast<uint8_t>(i * 7 + 1);
  return h;
}

// One call serves both directions. Decoded bytes are compared, not tokens, because escapes may
// come back spelled differently.
TEST(SecStrings, CryptingTwiceGivesTheStringBackInItsForm) {
  for (const int16_t n : {5, 8, 16}) {
    auto h = Handler(n);
    for (const std::string token : {"(Hello \\(world\\) \\\\ end)", "<00ff10>", "()", "<>"}) {
      std::string once, twice;
      ASSERT_EQ(PdfSecCryptString(h.get(), 12, 0, token, &once), 0);
      ASSERT_EQ(PdfSecCryptString(h.get(), 12, 0, once, &twice), 0);
      std::string a, b;
      PdfDecodeStringBytes(token, &a);
      PdfDecodeStringBytes(twice, &b);
      EXPECT_EQ(a, b) << token << " n=" << n;
      EXPECT_EQ(once.front(), token.front());
      // "()" and "<>" hold no bytes, so crypting cannot change them.
      if (token.size() > 2) {
        std::string crypted;
        PdfDecodeStringBytes(once, &crypted);
        EXPECT_NE(crypted, a) << "crypting must change the bytes";
      }
    }
  }
}

TEST(SecStrings, HexStringsKeepTwoDigitsPerByte) {
  auto h = Handler(5);
  std::string two, three;
  ASSERT_EQ(PdfSecCryptString(h.get(), 3, 0, "<ab>", &two), 0);
  EXPECT_EQ(two.size(), 4u);
  ASSERT_EQ(PdfSecCryptString(h.get(), 3, 0, "<ab1>", &three), 0);
  // <ab1> is the bytes AB and 10: four digits and two delimiters.
  EXPECT_EQ(three.size(), 6u);
  std::string four;
  ASSERT_EQ(PdfSecCryptString(h.get(), 3, 0, "<ab10>", &four), 0);
  EXPECT_EQ(three, four);  // a missing last digit is 0
}

// The text and file key stay fixed while first the object number, then the generation changes.
TEST(SecStrings, TheKeyDependsOnObjectAndGeneration) {
  auto h = Handler(16);
  std::string a, b, c;
  PdfSecCryptString(h.get(), 7, 0, "(same text)", &a);
  PdfSecCryptString(h.get(), 8, 0, "(same text)", &b);
  PdfSecCryptString(h.get(), 7, 1, "(same text)", &c);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  std::string other;
  // A token that is not a string is copied as it stands, with success.
  EXPECT_EQ(PdfSecCryptString(h.get(), 7, 0, "/NotAString", &other), 0);
  EXPECT_EQ(other, "/NotAString");
  EXPECT_EQ(PdfSecCryptString(nullptr, 7, 0, "(x)", &other), 5);
}

}  // namespace
}  // namespace folvex

/*
 * Holds the text conversions and the decimal parser to exact bytes and values. Each test feeds
 * literal strings, often from a table, to the functions and compares the results with written-out
 * expectations. The byte strings are chosen to end, break or change width at the places where a
 * conversion has to decide something. The tests share no state, so they can run in any order.
 */
#include "platform/decimal_text.h"
#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace vd::platform {
namespace {

TEST(TextCodecTest, CutsOnlyAtCodePointBoundaries) {
  const std::string text = "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80";  // a, e-acute, U+3042, U+1F600
  struct Case {
    std::size_t max;
    std::size_t kept;
  };
  // The four characters end at bytes 1, 3, 6 and 10. A limit of 5 falls inside the three-byte
  // character and keeps 3 bytes, while 99 is past the end and keeps all 10.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {5, 3}, {6, 6}, {9, 6}, {10, 10}, {99, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    EXPECT_EQ(Utf8CutToFit(text, c.max).size(), c.kept);
  }
}

TEST(TextCodecTest, StepsOverMalformedBytesOneAtATime) {
  // E3 81 lacks its third byte, FF and C0 cannot start a character, and 80 is a continuation byte
  // with nothing before it. The literal is split because `a` would otherwise be read as another
  // hex digit of \x81.
  const std::string text = "\xE3\x81" "a\xFF\xC0\x80";
  std::size_t steps = 0;
  for (std::size_t i = 0; i < text.size(); i = Utf8Next(text, i)) ++steps;
  EXPECT_EQ(steps, text.size());  // every byte is its own (bad) character
  EXPECT_FALSE(Utf8IsValid(text));
  EXPECT_EQ(Utf8Sanitize("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_TRUE(Utf8IsValid("\xE3\x80\x80"));
  EXPECT_FALSE(Utf8IsValid("\xED\xA0\x80"));  // a surrogate
}

TEST(TextCodecTest, DropsAnIncompleteLastCharacter) {
  struct Case {
    std::string in;
    std::string out;
    bool dropped;
  };
  // E3 announces three bytes, so one or two of them are an incomplete tail. The F0 case has
  // nothing in front of the tail, so the string ends up empty.
  const Case cases[] = {
      {"abc", "abc", false},
      {"ab\xE3\x81", "ab", true},
      {"ab\xE3", "ab", true},
      {"ab\xE3\x81\x82", "ab\xE3\x81\x82", false},
      {"\xF0\x9F\x98", "", true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(Utf8DropIncompleteTail(s), c.dropped);
    EXPECT_EQ(s, c.out);
  }
}

TEST(TextCodecTest, Utf16RoundTripsIncludingSurrogatePairs) {
  const std::string utf8 = "A\xE3\x81\x82\xF0\x9F\x98\x80";
  const std::string le = Utf8ToUtf16Le(utf8);
  // The length is given because the bytes contain NULs. U+1F600 less 0x10000 is 0xF600, which
  // splits into D83D and DE00, stored low byte first.
  EXPECT_EQ(le, std::string("A\0\x42\x30\x3D\xD8\x00\xDE", 8));
  EXPECT_EQ(Utf16LeToUtf8(le), utf8);
  // A lone surrogate and an odd trailing byte do not break the conversion.
  EXPECT_EQ(Utf16LeToUtf8(std::string("\x00\xD8" "A\0" "x", 5)), "\xEF\xBF\xBD" "A");
}

TEST(TextCodecTest, Cp932ConvertsBothWays) {
  // The second byte of 81 40 is also ASCII `@`, so the pair must be taken as one character.
  const std::string sjis = "\x82\xA0\x81\x40" "A";  // U+3042, ideographic space, A
  const auto utf8 = Cp932ToUtf8(sjis);
  ASSERT_TRUE(utf8.has_value());
  EXPECT_EQ(*utf8, "\xE3\x81\x82\xE3\x80\x80" "A");
  EXPECT_EQ(Utf8ToCp932(*utf8), sjis);
  EXPECT_FALSE(Cp932ToUtf8("\x82").has_value());                // cut double-byte character
  EXPECT_FALSE(Utf8ToCp932("\xF0\x9F\x98\x80").has_value());    // no such character in CP932
}

TEST(TextCodecTest, CaseInsensitiveComparisons) {
  EXPECT_TRUE(EqualsIgnoreCase("Folvex.DLL", "folvex.dll"));
  EXPECT_FALSE(EqualsIgnoreCase("a", "ab"));
  EXPECT_LT(CompareIgnoreCase("A.tif", "b.tif"), 0);
  EXPECT_GT(CompareIgnoreCase("c", "B"), 0);
  EXPECT_TRUE(EndsWithIgnoreCase("scan.PDF", "pdf"));
  // The suffix is longer than the text, so there is no tail of that length to compare.
  EXPECT_FALSE(EndsWithIgnoreCase("df", "pdf"));
}

}  // namespace
// Decimal text from files: the whole text is the number and fits, or it is
// no number at all.
TEST(DecimalTextTest, WholeTextAndRangeOrNothing) {
  // Expectations are held as 64-bit values, wide enough for both parsed types.
  struct Case {
    const char* text;
    std::optional<std::int64_t> as_int16;
    std::optional<std::int64_t> as_uint32;
  };
  // 32768 and 4294967296 are each one past a type's maximum, and -7 must be refused as unsigned
  // rather than wrapped.
  const Case cases[] = {
      {"0", 0, 0},
      {"42", 42, 42},
      {"-7", -7, std::nullopt},
      {"32767", 32767, 32767},
      {"32768", std::nullopt, 32768},
      {"4294967295", std::nullopt, 4294967295},
      {"4294967296", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"+1", std::nullopt, std::nullopt},
      {"12abc", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto a = ParseDecimal<std::int16_t>(c.text);
    const auto b = ParseDecimal<std::uint32_t>(c.text);
    EXPECT_EQ(a ? std::optional<std::int64_t>(*a) : std::nullopt, c.as_int16);
    EXPECT_EQ(b ? std::optional<std::int64_t>(*b) : std::nullopt, c.as_uint32);
  }
}

}  // namespace vd::platform

// The Japanese and single-byte converter: its documented cases, and every
// code of code page 932, JIS X 0208 and 0212, code page 1252 and Mac OS
// Roman against the C library's iconv, where the only differences are the
// converter's own rows listed here.
#include "folvex/resources/res_text_convert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/text_codec.h"

namespace folvex {
namespace {

// Calls the converter twice, as its callers do: an empty output first for the count, then a buffer
// of count + 1 units. The '?' fill makes sure that the 0 found at the end was written by the
// converter and not left from the allocation.
std::u16string Convert(const std::string& bytes, int32_t mode) {
  const int32_t count = PdfTextConvertToUtf16(bytes, {}, mode);
  std::u16string out(static_cast<size_t>(count) + 1, u'?');
  EXPECT_EQ(PdfTextConvertToUtf16(bytes, out, mode), count);
  EXPECT_EQ(out.back(), 0);
  // Only the closing 0 goes; 0 units inside the text stay, so a result such as 0, 0x1B, 0xED96 is
  // compared with all three units.
  out.pop_back();
  return out;
}

// What iconv gives the bytes, when it gives anything.
std::optional<std::u16string> Iconv(const char* charset, const std::string& bytes) {
  // The way to UTF-16 leads through UTF-8. Bytes that the charset does not convert end here as
  // nullopt, which lets each caller choose its own fallback.
  const auto utf8 = vd::platform::CharsetToUtf8(charset, bytes);
  if (!utf8) return std::nullopt;
  return vd::platform::Utf8ToUtf16(*utf8);
}

// Each row runs through Convert, so the counting call and the filling call are both checked for
// it. A literal such as "a\xFF" "b" is split because a hexadecimal escape takes in every
// hexadecimal digit that follows it, and b is one.
TEST(TextConvert, DocumentedCases) {
  const struct {
    const char* name;
    // A row with a NUL inside needs the constructor with a length, since a plain literal would end
    // at the NUL.
    std::string bytes;
    int32_t mode;
    // Results that begin with a 0 unit are written as lists of units: a u"" literal would be cut
    // at its first 0 and compare as empty.
    std::u16string expected;
  } cases[] = {
      {"code page 932", "\x5C\x7E\x82\xA0", kPdfTextCp932, u"\u005C\u007E\u3042"},
      {"Add-RKSJ yen and overline", "\x5C\x7E\x82\xA0", kPdfTextAddRksj, u"\u00A5\u203E\u3042"},
      {"90pv: a character with no Unicode value keeps its code", "\xED\x96", kPdfText90pv,
       std::u16string{0, 0x1B, 0xED96}},
      {"the user-defined area", "\xF0\x40", kPdfTextCp932, u"\u00F0\u0040"},
      {"83pv: 0x80 and 0xA0 are themselves", "\x80\xA0", kPdfText83pv, u"\u0080\u00A0"},
      {"0xFF is dropped", "a\xFF" "b", kPdfText83pv, u"ab"},
      {"0xFF is dropped in 90pv too", "a\xFF", kPdfText90pv, u"a"},
      {"a lead byte at the end", "a\x82", kPdfTextCp932, u"a\u0082"},
      {"a lead byte without a trail byte", "\x82\x20", kPdfTextExtRksj, u"\u0082\u0020"},
      {"JIS X 0208", "\x1B$B\x30\x21", kPdfTextIso2022Jp, u"\u4E9C"},
      {"JIS X 0208, a swapped code", "\x1B$B\x30\x33", kPdfTextIso2022Jp, u"\u9BF5"},
      {"JIS C 6226-1978", "\x1B$@\x30\x33", kPdfTextIso2022Jp, u"\u9C3A"},
      {"JIS C 6226-1978, a code that moves", "\x1B$@\x36\x46", kPdfTextIso2022Jp, u"\u582F"},
      {"JIS X 0201 Roman", "\x1B(J\x5C", kPdfTextIso2022Jp, u"\u00A5"},
      {"JIS X 0201 katakana", "\x1B(I\x31", kPdfTextIso2022Jp, u"\uFF71"},
      {"JIS X 0212", "\x1B$(D\x22\x37", kPdfTextIso2022Jp, u"\u007E"},
      {"an unknown escape is kept", "\x1B(Zx", kPdfTextIso2022Jp, u"\u001B(Zx"},
      {"a cut two-byte code", "\x1B$B\x30", kPdfTextIso2022Jp, u"\u0030"},
      {"a code past the table", "\x1B$B\x74\x25", kPdfTextIso2022Jp, u"\u0074\u0025"},
      {"bytes as code points", "\xE9\x80", kPdfTextBytes, u"\u00E9\u0080"},
      {"WinAnsi euro and an undefined byte", "\x80\x81", kPdfTextWinAnsi, u"\u20AC\u0081"},
      {"Mac Roman euro", "\xDB\x7F\x01", kPdfTextMacRoman, u"\u20AC\u007F\u0001"},
      {"a mode above 8 is code page 932", "\x81\x60", 99, u"\uFF5E"},
      {"text after a NUL is not read", std::string("a\0b", 3), kPdfTextBytes, u"a"},
      {"empty", "", kPdfTextCp932, u""},
      // The Mac variants' JIS forms, each but the one it keeps.
      {"90pv JIS forms", "\x81\x5C\x81\x5F\x81\x60", kPdfText90pv, u"\u2014\uFF3C\u301C"},
      {"83pv JIS forms", "\x81\x5C\x81\x5F\x81\x60", kPdfText83pv, u"\u2015\u005C\u301C"},
      {"Ext-RKSJ keeps code page 932", "\x81\x60", kPdfTextExtRksj, u"\uFF5E"},
      // The vendor variants' own rows.
      {"90pv circled and vertical forms", "\x85\x40\xEB\x41\xEC\x9F", kPdfText90pv, u"\u2460\u3001\u3041"},
      {"90pv small kana", "\xED\x40", kPdfText90pv, u"\u30A3"},
      {"83pv own rows", "\x85\x40\xEB\x40\xEC\x4F\xED\x40", kPdfText83pv, u"\u0021\u3000\uFF10\u30A1"},
      {"Ext-RKSJ own rows", "\x85\x40\x86\x40", kPdfTextExtRksj, u"\u0021\u2002"},
      {"Add-RKSJ own rows", "\xEC\x40\xED\x40\xEF\x93", kPdfTextAddRksj, u"\u00A6\u249C\u00BD"},
      {"what a variant leaves out", "\xFA\x40", kPdfTextAddRksj, u"\u00FA\u0040"},
      {"Ext-RKSJ rows without Unicode values", "\x86\x43\x86\x40", kPdfTextExtRksj,
       std::u16string{0, 0x1B, 0x8643, 0x2002}},
      {"83pv rows without Unicode values", "\x86\x40", kPdfText83pv, std::u16string{0, 0x1B, 0x8640}},
      {"Add-RKSJ rows without Unicode values", "\xEF\x50", kPdfTextAddRksj, std::u16string{0, 0x1B, 0xEF50}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.bytes, c.mode), c.expected) << c.name;
  }
  EXPECT_EQ(PdfTextConvertToUtf16("", {}, kPdfTextCp932), 0);
  // Output room for part of the text: as much as fits before the 0 unit.
  char16_t small[3];
  // Three units of room hold two characters and the closing 0, so four bytes of source give a
  // count of 2, not 4.
  EXPECT_EQ(PdfTextConvertToUtf16("abcd", small, kPdfTextBytes), 2);
  EXPECT_EQ(std::u16string(small, 2), u"ab");
  EXPECT_EQ(small[2], 0);
}

// Walks the code space instead of samples, so a single wrong table row fails. Where iconv and the
// converter are meant to differ, the expected value is changed before the comparison; a new
// difference in the tables needs its own line here.
TEST(TextConvert, EveryCodeAgreesWithIconvButTheConvertersOwnRows) {
  // Code page 932: every double byte and half-width katakana; the
  // user-defined area has no characters here.
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    // 0xA0 to 0xDF never lead a pair in Shift-JIS; the half-width katakana among them, 0xA1 to
    // 0xDF, have their own loop below.
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      // 0x7F is the one gap in the trail bytes 0x40 to 0xFC.
      if (trail == 0x7F) continue;
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      const auto theirs = Iconv("CP932", bytes);
      // iconv may give these leads private-use characters, while the converter gives the two bytes
      // back: 0xF0 0x40 is expected as U+00F0 U+0040.
      const bool userDefined = lead >= 0xF0 && lead <= 0xF9;
      // iconv's answer counts only when it is a single UTF-16 unit. Otherwise each byte is
      // expected as a unit of its own, which is what the converter does with a pair it has no row
      // for.
      const std::u16string expected = theirs && theirs->size() == 1 && !userDefined
                                          ? *theirs
                                          : std::u16string{static_cast<char16_t>(lead), static_cast<char16_t>(trail)};
      // ASSERT rather than EXPECT: one wrong rule could otherwise print thousands of failures.
      ASSERT_EQ(Convert(bytes, kPdfTextCp932), expected) << std::hex << lead << trail;
    }
  }
  for (int b = 0xA1; b <= 0xDF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Convert(byte, kPdfTextCp932), Iconv("CP932", byte).value_or(u"?")) << b;
  }
  // JIS X 0208 and 0212 through their escapes, against EUC-JP.
  for (int first = 0x21; first <= 0x7E; ++first) {
    for (int second = 0x21; second <= 0x7E; ++second) {
      const std::string code{static_cast<char>(first), static_cast<char>(second)};
      // EUC-JP writes a JIS X 0208 code with the high bit set in both bytes, so 0x30 0x21 becomes
      // 0xB0 0xA1.
      const std::string euc{static_cast<char>(first | 0x80), static_cast<char>(second | 0x80)};
      const int jis = first << 8 | second;
      std::optional<std::u16string> theirs = Iconv("EUC-JP", euc);
      if (jis == 0x2140) theirs = u"\u005C";       // the converter's row
      // With no iconv value the expected text falls back to the two code bytes, so 0x7425 must
      // come out as U+0074 U+0025.
      if (jis == 0x7425 || jis == 0x7426) theirs.reset();  // past its table
      ASSERT_EQ(Convert("\x1B$B" + code, kPdfTextIso2022Jp), theirs.value_or(std::u16string(code.begin(), code.end())))
          << std::hex << jis;
      // In EUC-JP the prefix 0x8F selects JIS X 0212 for the next two bytes. The assignment also
      // discards the changes made above for JIS X 0208, which do not apply to this set.
      theirs = Iconv("EUC-JP", "\x8F" + euc);
      if (jis == 0x2237) theirs = u"\u007E";  // the converter's row
      ASSERT_EQ(Convert("\x1B$(D" + code, kPdfTextIso2022Jp), theirs.value_or(std::u16string(code.begin(), code.end())))
          << std::hex << jis;
    }
  }
  // The single-byte code pages: a byte iconv does not convert is itself.
  for (int b = 1; b <= 0xFF; ++b) {
    // The bytes begin at 1 because a NUL would end the source and give an empty result.
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Convert(byte, kPdfTextWinAnsi), Iconv("CP1252", byte).value_or(std::u16string(1, static_cast<char16_t>(b))))
        << b;
    // Control bytes and 0x7F are expected as themselves without asking iconv. For the others
    // value() throws if iconv has no answer, so a gap there fails the test instead of being taken
    // for a byte that stands for itself.
    EXPECT_EQ(Convert(byte, kPdfTextMacRoman),
              b < 0x20 || b == 0x7F ? std::u16string(1, static_cast<char16_t>(b)) : Iconv("MACINTOSH", byte).value())
        << b;
  }
}

}  // namespace
}  // namespace folvex

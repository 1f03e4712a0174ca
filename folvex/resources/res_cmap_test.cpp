// Predefined CMaps: names to flag words, every code of the Japanese CMaps
// against a parse of poppler-data's files made here, the CID-to-Unicode
// map against the collection's own map, and the converters.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "folvex/resources/res_cmap.h"
#include "folvex/resources/res_font_data.h"

namespace folvex {
namespace {

using namespace std::string_view_literals;

// The tests below that compare with the files need poppler-data installed here. A missing file
// reads as no words at all.
const std::string kCMapDir = "/usr/share/poppler/cMap/Adobe-Japan1/";

// The lines of a CMap file as words, comments dropped.
std::vector<std::string> Words(const std::string& file) {
  std::ifstream in(kCMapDir + file);
  std::vector<std::string> words;
  for (std::string line; std::getline(in, line);) {
    // Only a line that begins with a percent sign is dropped, and one further along a line stays
    // in the words.
    if (line.rfind('%', 0) == 0) continue;
    std::istringstream parts(line);
    // Splitting at white space gives tokens such as <8140> with their brackets. The parsers below
    // step by fixed counts of words, so an entry must have its parts separated by spaces.
    for (std::string w; parts >> w;) words.push_back(w);
  }
  return words;
}

// The brackets are cut off before the digits are read, so <8140> gives 0x8140. A token that has no
// hex digits after its first character makes stoul throw, which fails the test.
uint32_t Hex(const std::string& token) { return static_cast<uint32_t>(std::stoul(token.substr(1, token.size() - 2), nullptr, 16)); }

// code -> CID of a CMap file and the CMaps it uses.
std::map<uint32_t, uint32_t> CodesOf(const std::string& file) {
  const std::vector<std::string> w = Words(file);
  // The key is the bare number, without the length of the code.
  std::map<uint32_t, uint32_t> codes;
  // The used CMap is read in a pass of its own before any entry, because the assignment replaces
  // the whole map and the file's own entries must then overwrite the inherited ones. That is how a
  // vertical file changes a few codes of its horizontal one. Writing the bound as i + 1 < size
  // also keeps an empty file from wrapping below zero.
  for (size_t i = 0; i + 1 < w.size(); ++i) {
    // The name stands before the operator, as in /H usecmap, and loses its slash to become a file
    // name.
    if (w[i + 1] == "usecmap") codes = CodesOf(w[i].substr(1));
  }
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] == "begincidrange") {
      // The loop starts on the first token after the keyword and leaves i on endcidrange, which
      // the outer loop then steps over. Each entry is three words: first code, last code and first
      // CID.
      for (++i; w[i] != "endcidrange"; i += 3) {
        // Both ends belong to the range. An entry <20> <7e> 231 gives code 0x41 the CID 231 + 0x21
        // = 264.
        for (uint32_t c = Hex(w[i]); c <= Hex(w[i + 1]); ++c) codes[c] = std::stoul(w[i + 2]) + (c - Hex(w[i]));
      }
    } else if (w[i] == "begincidchar") {
      for (++i; w[i] != "endcidchar"; i += 2) codes[Hex(w[i])] = std::stoul(w[i + 1]);
    }
  }
  return codes;
}

// The entry count is the size of the table stored under that name alone. A CMap that builds on
// another stores only its differences, which is why UniJIS-UCS2-HW-H has 4 entries and still
// answers for every code of the file it uses.
struct JapaneseCMap {
  const char* file;
  uint32_t flag;
  size_t entries;
};

// A vertical CMap has the flag of its horizontal partner with the top bit added: 0x8000 for
// 90ms-RKSJ-H and 0x80008000 for 90ms-RKSJ-V.
const JapaneseCMap kCMaps[] = {
    {"83pv-RKSJ-H", 0x8, 222},          {"90pv-RKSJ-H", 0x10, 263},         {"Add-RKSJ-H", 0x20, 635},
    {"Ext-RKSJ-H", 0x40, 665},          {"H", 0x80, 118},                   {"90ms-RKSJ-H", 0x8000, 171},
    {"90msp-RKSJ-H", 0x10000, 170},     {"UniJIS-UCS2-H", 0x80000, 8533},   {"UniJIS-UCS2-HW-H", 0x100000, 4},
    {"Add-RKSJ-V", 0x80000020, 57},     {"Ext-RKSJ-V", 0x80000040, 39},     {"V", 0x80000080, 27},
    {"90ms-RKSJ-V", 0x80008000, 78},    {"90msp-RKSJ-V", 0x80010000, 78},   {"UniJIS-UCS2-V", 0x80080000, 195},
    {"UniJIS-UCS2-HW-V", 0x80100000, 199},
};

TEST(PredefinedCMaps, NamesFlagWordsAndCharsets) {
  EXPECT_EQ(PdfCMapIdentify("/Identity-V"), 0x80000800u);
  // Names are compared with their case, and an unknown name gives 0, the same as an empty one.
  EXPECT_EQ(PdfCMapIdentify("/identity-H"), 0u);
  EXPECT_EQ(PdfCMapIdentify(""), 0u);
  EXPECT_EQ(PdfCMapIdentify("/MacExpertEncoding"), 0x1u);
  for (const JapaneseCMap& c : kCMaps) {
    EXPECT_EQ(PdfCMapIdentify(std::string("/") + c.file), c.flag) << c.file;
    EXPECT_EQ(PdfCMapToCharset(c.flag), kPdfCharsetShiftJis) << c.file;
  }
  EXPECT_EQ(PdfCMapToCharset(0x80000800), 128);
  EXPECT_EQ(PdfCMapToCharset(0), 1);
  EXPECT_EQ(PdfCMapToCharset(4), 0);
  EXPECT_FALSE(PdfFontDataPopplerVersion().empty());
}

// Every code a CMap file (with the one it uses) maps gives its CID; codes
// between and around the ranges give none.
TEST(PredefinedCMaps, EveryCodeGivesTheCidOfTheFile) {
  for (const JapaneseCMap& c : kCMaps) {
    EXPECT_EQ(PdfFontDataCMap(c.file).size(), c.entries) << c.file;
    const std::map<uint32_t, uint32_t> expected = CodesOf(c.file);
    // This stops the test when the file could not be read. Otherwise every code would be expected
    // to give 0, and the failures would point at the tables instead.
    ASSERT_FALSE(expected.empty()) << c.file;
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
      const auto it = expected.find(code);
      // A code absent from the file must give CID 0. ASSERT ends the test at the first difference,
      // which avoids up to 65,536 messages for each CMap.
      ASSERT_EQ(PdfCMapCodeToCid(code, c.flag), it == expected.end() ? 0u : it->second)
          << c.file << " code " << std::hex << code;
    }
  }
  // These values are written out so that they hold independently of the parser above. With the
  // vertical flag, 0x8141 has an entry of its own, while 0x20 on the next line falls back to the
  // horizontal table.
  EXPECT_EQ(PdfCMapCodeToCid(0x8141, 0x80008000), 7887);
  EXPECT_EQ(PdfCMapCodeToCid(0x20, 0x80008000), 231);
  EXPECT_EQ(PdfCMapCodeToCid(0x5C, 0x80000), 97);
  EXPECT_EQ(PdfCMapCodeToCid(0x41, 0x80000), 34);
  EXPECT_EQ(PdfCMapCodeToCid(0x1234, 0x800), 0x1234);  // no table: the code itself
  EXPECT_EQ(PdfCMapCodeToCid(0x41, 0x1), 0x41);
}

// The collection's map read here: first units, a character outside the
// basic plane as U+FFFD, CID 0 as U+FFFD and CID 1 as the space.
TEST(PredefinedCMaps, CidToUnicodeIsTheCollectionsMap) {
  const std::vector<std::string> w = Words("Adobe-Japan1-UCS2");
  // A CID that the file does not list keeps 0, and the function must return 0 for it too.
  std::vector<uint32_t> expected(kPdfJapan1CidCount, 0);
  auto first = [](const std::string& token) {
    // Only the first four digits after the bracket count, so a target of several units such as
    // <0030FE00> gives 0x30.
    const uint32_t u = static_cast<uint32_t>(std::stoul(token.substr(1, 4), nullptr, 16));
    // A first unit from D800 to DFFF is half of a surrogate pair and means nothing alone.
    return u >= 0xD800 && u <= 0xDFFF ? 0xFFFDu : u;
  };
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] == "beginbfchar") {
      for (++i; w[i] != "endbfchar"; i += 2) {
        // The file may list CIDs beyond the count the library covers, and those would fall outside
        // the vector.
        if (Hex(w[i]) < kPdfJapan1CidCount) expected[Hex(w[i])] = first(w[i + 1]);
      }
    } else if (w[i] == "beginbfrange") {
      for (++i; w[i] != "endbfrange"; i += 3) {
        const uint32_t u = first(w[i + 2]);
        for (uint32_t c = Hex(w[i]); c <= Hex(w[i + 1]) && c < kPdfJapan1CidCount; ++c) {
          // The target rises with the CID: a range that starts at <0041> gives 0x43 two CIDs
          // later. The replacement character must not rise, or the CIDs after the first would
          // become FFFE, FFFF and so on.
          expected[c] = u == 0xFFFD ? u : u + (c - Hex(w[i]));
        }
      }
    }
  }
  // The two fixed values are set after the parse so that whatever the file says about CIDs 0 and 1
  // cannot overwrite them.
  expected[0] = 0xFFFD;
  expected[1] = 0x20;
  for (uint32_t cid = 0; cid < kPdfJapan1CidCount; ++cid) ASSERT_EQ(PdfCMapCidToUnicode(cid), expected[cid]) << cid;
  EXPECT_EQ(PdfCMapCidToUnicode(61), 0xA5);
  EXPECT_EQ(PdfCMapCidToUnicode(230), 0x30);         // a digit with a variation selector keeps the digit
  EXPECT_EQ(PdfCMapCidToUnicode(0x2714), 0xFFFD);    // outside the basic plane
  // The count itself is the first CID out of range.
  EXPECT_EQ(PdfCMapCidToUnicode(kPdfJapan1CidCount), 0);
}

TEST(PredefinedCMaps, CodesToUnicodeThroughPairsOrTheCollection) {
  PdfFont cidType0;
  cidType0.descendant = std::make_unique<PdfCIDFont>();
  cidType0.descendant->subtype = kPdfFontCIDType0;
  PdfFont cidType2;
  cidType2.descendant = std::make_unique<PdfCIDFont>();
  cidType2.descendant->subtype = kPdfFontCIDType2;
  // Each pair holds the Unicode unit in its high 16 bits and the code in its low 16 bits, so
  // 0x00410005 reads as code 5 giving 0x41.
  const std::vector<uint32_t> pairs = {0x00410005u, 0x00420005u};  // code 5 -> 'A' (first wins)
  // Two bytes per code, high byte first: 0x0000, 0x003D, 0x0005 and 0x4000.
  const uint8_t codes[] = {0x00, 0x00, 0x00, 0x3D, 0x00, 0x05, 0x40, 0x00};
  struct Case {
    const char* name;
    const PdfFont* font;
    std::vector<uint32_t> pairs;
    // The sv suffix on the literals keeps the length, so an expected text that starts with U+0000
    // is not cut to nothing.
    std::u16string_view expected;
    int32_t unmapped;
  };
  // Code 0x3D shows which way was taken: U+00A5 comes from the collection (CID 61) and U+003D is
  // the code itself. With pairs given, a CIDFontType0 font still uses the collection for codes the
  // pairs lack, while a CIDFontType2 font passes those codes through. A simple font does not use
  // the collection in either case.
  const Case cases[] = {
      {"CIDFontType0, no pairs", &cidType0, {}, u"\uFFFD\u00A5\u0024\u4000"sv, 0},
      {"CIDFontType2, no pairs", &cidType2, {}, u"\uFFFD\u00A5\u0024\u4000"sv, 0},
      {"simple font, no pairs", nullptr, {}, u"\u0000\u003D\u0005\u4000"sv, 0},
      {"CIDFontType0 with pairs", &cidType0, pairs, u"\uFFFD\u00A5\u0041\u4000"sv, 0},
      {"CIDFontType2 with pairs", &cidType2, pairs, u"\u0000\u003D\u0041\u4000"sv, 1},
      {"simple font with pairs", nullptr, pairs, u"\u0000\u003D\u0041\u4000"sv, 0},
  };
  for (const Case& c : cases) {
    std::u16string out(4, u'?');
    // Starting at -1 makes a call that never writes the count fail, since 0 is a valid result.
    int32_t unmapped = -1;
    EXPECT_EQ(PdfCMapCodesToUnicode(out, codes, c.pairs, c.font, &unmapped), 4) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
    EXPECT_EQ(unmapped, c.unmapped) << c.name;
  }
  // An output shorter than the codes takes what fits.
  char16_t one[1];
  // The count of unmapped codes is optional, and null may be passed for it.
  EXPECT_EQ(PdfCMapCodesToUnicode(one, codes, {}, &cidType0, nullptr), 1);
}

TEST(PredefinedCMaps, HexCodesAndVerticalClasses) {
  // An empty output asks how much room to provide. The answer may be larger than what is then
  // written, here 24 against 5 bytes.
  EXPECT_EQ(PdfCMapHexToBytes({}, "0102030A0b"), 24);
  // The fill value is not zero, so the zeros checked after the five bytes must have been written
  // by the call.
  std::vector<uint8_t> out(24, 0xEE);
  EXPECT_EQ(PdfCMapHexToBytes(out, "0102030A0b"), 5);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 7), (std::vector<uint8_t>{1, 2, 3, 10, 11, 0, 0}));
  EXPECT_EQ(PdfCMapHexToBytes(out, "ABC"), 2);  // an odd last digit is a high half
  EXPECT_EQ(out[1], 0xC0);
  std::vector<uint8_t> tight(3);
  EXPECT_EQ(PdfCMapHexToBytes(tight, "0102"), -1);  // no room for the two zero bytes: refused
  const uint8_t code[2] = {0x81, 0x40};
  // The high byte comes first, as in the strings of a PDF.
  EXPECT_EQ(PdfCMapReadCode16(code), 0x8140);

  EXPECT_EQ(PdfCMapVerticalClass(0xFF70), 0x8073);
  EXPECT_EQ(PdfCMapVerticalClass(0x3042), 0);
  EXPECT_EQ(PdfCMapVerticalClass(0xFFEE), 0x40);  // the last entry
  EXPECT_EQ(PdfCMapVerticalClass(0xFFEF), 0);
  EXPECT_EQ(PdfCMapVerticalClass(0x0020), 0x48);  // the first
  // Counting over all 16-bit units catches an entry lost from the table or a gap that gained a
  // class, which the single checks above would miss.
  size_t classed = 0;
  for (uint32_t u = 0; u <= 0xFFFF; ++u) classed += PdfCMapVerticalClass(u) != 0;
  EXPECT_EQ(classed, 224u);
}

TEST(PredefinedCMaps, Converters) {
  using Converter = int32_t (*)(std::span<char16_t>, bool, const char*);
  struct Case {
    const char* name;
    Converter convert;
    std::string input;
    std::u16string expected;
  };
  // The same bytes can differ between converters: 81 60 is U+FF5E in code page 932 and U+301C in
  // 90pv. Bytes that form no valid pair come out one unit each with their own values, so 82 20
  // gives U+0082 and U+0020, and a lone 82 at the end gives U+0082.
  const Case cases[] = {
      {"code page 932", PdfCMapSjisToUnicode, "A\\\x82\xA0\x81\x60\xB1", u"A\\\u3042\uFF5E\uFF71"},
      {"90pv", PdfCMap90pvToUnicode, "\\\x80\xFD", u"\u00A5\\\u00A9"},
      {"83pv", PdfCMap83pvToUnicode, "\xFE", u"\u2122"},
      {"Ext-RKSJ", PdfCMapExtRksjToUnicode, "~\x82\xA0", u"\u203E\u3042"},
      // The vendor rows through their CMaps: circled and parenthesised
      // forms, and the JIS forms where code page 932 has its own.
      {"90pv vendor rows", PdfCMap90pvToUnicode, "\x85\x40\x87\x40\x81\x60\x81\x5F", u"\u2460\u3230\u301C\uFF3C"},
      {"83pv vendor rows", PdfCMap83pvToUnicode, "\x81\x5C\xEB\x40\x85\x40", u"\u2015\u3000\u0021"},
      {"Ext-RKSJ vendor rows", PdfCMapExtRksjToUnicode, "\x85\x40", u"!"},
      {"Add-RKSJ vendor rows", PdfCMapAddRksjToUnicode, "\xED\x40\xEF\x93", u"\u249C\u00BD"},
      {"Add-RKSJ", PdfCMapAddRksjToUnicode, "\\", u"\u00A5"},
      {"a lead byte at the end", PdfCMapSjisToUnicode, "a\x82", u"a\u0082"},
      {"the user-defined area", PdfCMapSjisToUnicode, "\xF0\x40", u"\u00F0\u0040"},
      {"a lead byte without its trail", PdfCMapSjisToUnicode, "\x82\x20", u"\u0082\u0020"},
      {"bare JIS", PdfCMapJisToUnicode, "\x24\x22", u"\u3042"},
      {"JIS with escapes", PdfCMapJisToUnicode, "a\x1B$B\x24\x22\x1B(B", u"a\u3042"},
      {"WinAnsi", PdfCMapWinAnsiToUnicode, "\x80\x81z", u"\u20AC\u0081z"},
      {"MacRoman", PdfCMapMacRomanToUnicode, "\xDB\x8A\x7F", u"\u20AC\u00E4\u007F"},
  };
  for (const Case& c : cases) {
    // The first call only measures and returns bytes, counting a final zero unit.
    // "A\\\x82\xA0\x81\x60\xB1" gives 5 units, so the result is (5 + 1) * 2 = 12.
    const int32_t bytes = c.convert({}, false, c.input.c_str());
    EXPECT_EQ(bytes, static_cast<int32_t>((c.expected.size() + 1) * 2)) << c.name;
    std::u16string out(static_cast<size_t>(bytes / 2), u'?');
    // The writing call returns units instead of bytes and leaves the final zero out, so it gives 5
    // where the measuring call gave 12.
    const int32_t units = c.convert(out, true, c.input.c_str());
    ASSERT_EQ(units, static_cast<int32_t>(c.expected.size())) << c.name;
    EXPECT_EQ(out.substr(0, static_cast<size_t>(units)), c.expected) << c.name;
    // The buffer was filled with question marks, so a zero here shows that the converter wrote the
    // terminator itself.
    EXPECT_EQ(out[static_cast<size_t>(units)], 0) << c.name;
  }
  EXPECT_EQ(PdfCMapSjisToUnicode({}, false, nullptr), -1);
}

}  // namespace
}  // namespace folvex

// ToUnicode CMaps read into code ranges.
#include "folvex/resources/res_tounicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folvex {
namespace {

using Ranges = std::vector<PdfToUnicodeRange>;

// Each row is a CMap text and the ranges it must give, in text order. The damaged rows also fix
// where reading resumes: after "foo" the entry for <02> is lost, but the next block is read.
TEST(ToUnicodeRanges, CharsRangesArraysAndDamage) {
  const struct {
    const char* name;
    std::string text;
    Ranges expected;
  } cases[] = {
      {"one char", "1 beginbfchar <0003> <0020> endbfchar", {{3, 3, 0x20}}},
      {"one range", "1 beginbfrange <0010> <0012> <0041> endbfrange", {{0x10, 0x12, 0x41}}},
      {"no blocks", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap endcmap", {}},
      {"longer destination keeps its last four digits", "beginbfchar <01> <00410042> endbfchar", {{1, 1, 0x42}}},
      {"all zero is left out", "beginbfchar <00> <0000> <05> <0035> endbfchar", {{5, 5, 0x35}}},
      {"array destination", "beginbfrange <0001> <0003> [<0061> <0062>] endbfrange", {{1, 1, 0x61}, {2, 2, 0x62}}},
      {"a range running backwards is left out", "beginbfrange <0009> <0001> <0041> endbfrange", {}},
      {"a block ends at a token that is no code",
       "beginbfchar <01> <0041> foo <02> <0042> endbfchar beginbfchar <03> <0043> endbfchar", {{1, 1, 0x41}, {3, 3, 0x43}}},
      {"cut short", "beginbfrange <0001> <00", {}},
      {"hex digits in either case with blanks", "beginbfchar <0a0B> <00 fF> endbfchar", {{0x0A0B, 0x0A0B, 0xFF}}},
  };
  for (const auto& c : cases) {
    // Names the row in any failure below.
    SCOPED_TRACE(c.name);
    Ranges out;
    PdfToUnicodeParseRanges(c.text, &out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(ToUnicodeRanges, ManyEntriesAndAStoredStream) {
  std::string text = "beginbfchar ";
  // An entry takes 14 characters and a NUL, so the buffer has room to spare.
  char buf[32];
  // Starts at 1 and ends with <05DC> <53DC>, as 1500 is 0x5DC and 0x4E00 + 0x5DC is 0x53DC.
  for (int i = 1; i <= 1500; ++i) {
    std::snprintf(buf, sizeof buf, "<%04X> <%04X> ", i, 0x4E00 + i);
    text += buf;
  }
  text += "endbfchar";
  Ranges out;
  PdfToUnicodeParseRanges(text, &out);
  // Must stop the test on failure, since back() on an empty vector is undefined.
  ASSERT_EQ(out.size(), 1500u);
  EXPECT_EQ(out.back().first, 1500);
  EXPECT_EQ(out.back().unicode, 0x4E00 + 1500);
  PdfStream stream;
  const std::string cmap = "beginbfrange <20> <7E> <0020> endbfrange";
  // The length is a field of its own beside the data pointer and has to be set with it.
  stream.length = static_cast<int32_t>(cmap.size());
  stream.data = std::make_unique<uint8_t[]>(cmap.size());
  std::copy(cmap.begin(), cmap.end(), stream.data.get());
  // out still holds the 1500 entries here, so the comparison after it also proves that loading
  // clears old ranges. The null record means the decode is not charged.
  ASSERT_EQ(PdfToUnicodeLoadRanges(stream, nullptr, 0, &out), 0);
  EXPECT_EQ(out, (Ranges{{0x20, 0x7E, 0x20}}));
  EXPECT_EQ(PdfToUnicodeHexValue("1234F"), 0x234F);
}

}  // namespace
}  // namespace folvex

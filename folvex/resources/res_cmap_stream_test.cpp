// Embedded CMaps: codespaces cutting codes of mixed lengths, CID entries,
// notdef entries, the writing mode, what a CMap builds on, and damaged or
// empty texts.
#include "folvex/resources/res_cmap_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/cos/status.h"
#include "folvex/resources/res_cmap.h"

namespace folvex {
namespace {

// The copy in data is one byte longer than length. make_unique zeroes the array, so a zero byte
// follows the text, and an empty text still has a buffer with one readable byte.
std::unique_ptr<PdfStream> StreamOf(const std::string& text) {
  auto stream = std::make_unique<PdfStream>();
  stream->length = static_cast<int32_t>(text.size());
  stream->data = std::make_unique<uint8_t[]>(text.size() + 1);
  std::copy(text.begin(), text.end(), stream->data.get());
  return stream;
}

// The CIDs of a code string, cut by the CMap.
std::vector<uint32_t> Cids(const PdfEmbeddedCMap& cmap, const std::string& codes) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < codes.size();) {
    // The CMap picks the length from the bytes at i, so one string can mix lengths: with kMixed,
    // 41 is cut after one byte and 81 40 after two.
    const uint8_t n = cmap.CodeLength(codes, i);
    EXPECT_GE(n, 1);
    // A code cut short at the end of the string must not reach past it. For "A\x81" the second
    // code starts at 1 and may take one byte, although 81 starts a two-byte range.
    EXPECT_LE(i + n, codes.size());
    uint32_t code = 0;
    // Bytes join with the high byte first, so 81 40 becomes 0x8140. The cast keeps a byte above
    // 0x7F from being sign-extended where char is signed, which would set all the higher bits of
    // the code.
    for (uint8_t k = 0; k < n; ++k) code = code << 8 | static_cast<uint8_t>(codes[i + k]);
    // The length goes with the number because <41> and <0041> are different codes with the same
    // value.
    out.push_back(cmap.Cid(code, n));
    i += n;
  }
  return out;
}

// One-byte codes run from 00 to 80, and two-byte codes have a first byte of 81 to 9F and a second
// of 40 to FC, so A0 to FF start nothing. 'A' gives 0x41 - 0x20 + 1 = 34, 0x8141 gives 634, and
// the later tests rely on both.
constexpr const char* kMixed =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Mixed def /WMode 0 def\n"
    "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
    "2 begincidrange <20> <7e> 1 <8140> <817e> 633 endcidrange\n"
    "1 begincidchar <8150> 9000 endcidchar\n"
    "1 beginnotdefrange <00> <1f> 1 endnotdefrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end";

// A CID range counts up from its first code, while each code of a notdef range gets the same CID:
// 05 in <00> <1f> 1 gives 1, not 6. A piece left over from a cut range keeps its old numbering.
// With 41 to 45 from 10 and then 42 to 43 from 50, 'D' still gives 13. The case built on
// 90ms-RKSJ-H has no codespace of its own and is cut by that of the CMap it uses.
TEST(EmbeddedCMap, CodesAreCutByCodespaceAndMappedByTheLastEntry) {
  const struct {
    const char* name;
    std::string text;
    // Codes with a zero byte are built with an explicit length, since a string made from a bare
    // literal ends at the first zero. Some literals are split before a letter such as B, which
    // would otherwise be read as one more digit of the hex escape.
    std::string codes;
    // One CID for each code cut, so a wrong cut shows as a wrong count as well as a wrong value. 0
    // stands for a code without an entry.
    std::vector<uint32_t> cids;
    bool vertical;
  } cases[] = {
      {"one- and two-byte codes", kMixed, "A\x81\x40\x81\x50" "B\x05", {34, 633, 9000, 35, 1}, false},
      {"a code in no codespace takes the bytes of a range its first byte starts", kMixed, "\x81\x20" "A",
       {0, 34}, false},
      {"a byte in no range at all is one code", kMixed, "\xF0" "A", {0, 34}, false},
      {"a cut two-byte code at the end stays within the string", kMixed, "A\x81", {34, 0}, false},
      {"Identity-like two-byte CMap, vertical",
       "/WMode 1 def 1 begincodespacerange <0000> <FFFF> endcodespacerange "
       "1 begincidrange <0000> <FFFF> 0 endcidrange",
       std::string("\x00\x41\x12\x34", 4), {0x41, 0x1234}, true},
      {"four-byte codes", "begincodespacerange <00000000> <FFFFFFFF> endcodespacerange "
                          "begincidchar <01020304> 7 endcidchar",
       std::string("\x01\x02\x03\x04", 4), {7}, false},
      {"an odd hex string is a code whose last digit is a high half",
       "begincodespacerange <00> <FF> endcodespacerange begincidchar <4> 5 endcidchar", "\x40", {5}, false},
      {"a later entry of the same start wins",
       "begincodespacerange <00> <FF> endcodespacerange begincidrange <41> <42> 10 endcidrange "
       "begincidchar <41> 20 endcidchar", "AB", {20, 11}, false},
      {"a later range laid over the middle of an earlier one cuts it in three",
       "begincodespacerange <00> <FF> endcodespacerange begincidrange <41> <45> 10 endcidrange "
       "begincidrange <42> <43> 50 endcidrange", "ABCDE", {10, 50, 51, 13, 14}, false},
      {"a later wider range wins over an earlier entry of a nearer start",
       "begincodespacerange <00> <FF> endcodespacerange begincidchar <42> 99 endcidchar "
       "begincidrange <41> <43> 10 endcidrange", "ABC", {10, 11, 12}, false},
      {"of three overlapping ranges each code takes the last that holds it",
       "begincodespacerange <00> <FF> endcodespacerange begincidrange <41> <44> 10 endcidrange "
       "begincidrange <43> <46> 20 endcidrange begincidrange <40> <41> 30 endcidrange",
       "@ABCDEF", {30, 31, 11, 20, 21, 22, 23}, false},
      {"a later notdef entry overrides an earlier one, a CID entry overrides both",
       "begincodespacerange <00> <FF> endcodespacerange beginnotdefrange <00> <1f> 1 endnotdefrange "
       "beginnotdefchar <05> 7 endnotdefchar begincidchar <06> 40 endcidchar",
       std::string("\x04\x05\x06", 3), {1, 7, 40}, false},
      {"overlaps are resolved per code length",
       "begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange begincidrange <41> <42> 10 endcidrange "
       "begincidrange <8000> <FFFF> 100 endcidrange begincidchar <41> 60 endcidchar",
       "AB\x80\x01", {60, 11, 101}, false},
      {"a predefined CMap below it",
       "/90ms-RKSJ-H usecmap begincidchar <8150> 9000 endcidchar", "\x81\x40\x81\x50" " ", {633, 9000, 231}, false},
      {"a damaged block ends, the next one is read",
       "begincodespacerange <00> <FF> endcodespacerange begincidrange <41> <42> 10 <43> junk endcidrange "
       "begincidchar <44> 99 endcidchar", "ABCD", {10, 11, 0, 99}, false},
      {"a range running backwards is left out",
       "begincodespacerange <00> <FF> endcodespacerange begincidrange <42> <41> 10 endcidrange", "A", {0}, false},
      {"CIDs stop at 2^32",
       "begincodespacerange <00> <FF> endcodespacerange begincidrange <00> <FF> 4294967295 endcidrange",
       std::string("\x00\x01", 2), {4294967295u, 0}, false},
  };
  for (const auto& c : cases) {
    // The case name goes into each failure message below, including those raised inside Cids.
    SCOPED_TRACE(c.name);
    PdfEmbeddedCMap cmap;
    // The second argument is the CMap to build on. An empty one means that whatever the case finds
    // comes from its own text or from a predefined CMap it names.
    ASSERT_EQ(cmap.Parse(c.text, PdfEmbeddedCMap{}), kPdfOk);
    EXPECT_EQ(Cids(cmap, c.codes), c.cids);
    EXPECT_EQ(cmap.vertical(), c.vertical);
  }
}

TEST(EmbeddedCMap, ATextDefiningNothingIsAnErrorAndKeepsNothing) {
  // The texts fail in different ways: nothing at all, unbalanced brackets, a range entry that
  // stops after its first code, an unknown CMap name, and 3000 opening brackets in a row.
  for (const std::string& text : std::vector<std::string>{"", "garbage ( unbalanced [ << ", "begincidrange <0000> endcidrange",
                                 "/NoSuchCMap usecmap", std::string(3000, '<')}) {
    PdfEmbeddedCMap cmap;
    // A good parse comes first so that there are entries for the failed one to leave alone.
    ASSERT_EQ(cmap.Parse(kMixed, PdfEmbeddedCMap{}), kPdfOk);
    EXPECT_EQ(cmap.Parse(text, PdfEmbeddedCMap{}), kPdfCMapNoEntries) << text.substr(0, 40);
    // A failed parse leaves what was read before.
    EXPECT_EQ(Cids(cmap, "A"), std::vector<uint32_t>{34});
  }
}

// The codespace range and the codes 0000 to FFFE together make 65,536 entries, and what follows
// them is not stored.
TEST(EmbeddedCMap, EntriesPastTheLimitAreDropped) {
  std::string text = "begincodespacerange <0000> <FFFF> endcodespacerange begincidchar ";
  char entry[32];
  // The counter is wider than 16 bits so that it can pass 0xFFFF and end the loop. The CID is code
  // + 1, so no stored entry has CID 0 and a dropped one can be told apart.
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    std::snprintf(entry, sizeof entry, "<%04X> %u ", code, code + 1);
    text += entry;
  }
  // This repeats the last code with CID 1. If it were read after the limit, the check on 0xFFFF
  // below would see 1 instead of 0.
  text += "<FFFF> 1 endcidchar";
  PdfEmbeddedCMap cmap;
  ASSERT_EQ(cmap.Parse(text, PdfEmbeddedCMap{}), kPdfOk);
  EXPECT_EQ(cmap.Cid(0x0000, 2), 1u);
  // The codespace range counts too: the last code's entry fell past the limit.
  EXPECT_EQ(cmap.Cid(0xFFFE, 2), 0xFFFFu);
  EXPECT_EQ(cmap.Cid(0xFFFF, 2), 0u);
}

TEST(EmbeddedCMap, LoadReadsTheUseCMapStreamOrNameAndTheDictionaryWMode) {
  PdfFontEncoding encoding;
  encoding.cmap = StreamOf("begincidchar <8150> 9000 endcidchar");
  encoding.useCMap = StreamOf(kMixed);
  // Neither the stream nor kMixed asks for vertical writing, and kMixed even sets /WMode 0, so the
  // vertical result below can come only from this value.
  encoding.cmapWMode = 1;
  PdfEmbeddedCMap cmap;
  ASSERT_EQ(PdfEmbeddedCMapLoad(encoding, nullptr, &cmap), kPdfOk);
  // Only 0x8150 is in the CMap's own stream. 'A' and 0x8141, and the cutting into one and two
  // bytes, come from the CMap it uses.
  EXPECT_EQ(Cids(cmap, "A\x81\x50\x81\x41"), (std::vector<uint32_t>{34, 9000, 634}));
  EXPECT_TRUE(cmap.vertical());

  // With the stream gone the name is what the load has to build on. The same cmap object is loaded
  // again, and 0x8141 now gives 7887 instead of kMixed's 634, so a load replaces the earlier
  // content.
  encoding.useCMap.reset();
  encoding.useCMapName = "/90ms-RKSJ-V";
  encoding.cmapWMode = -1;
  ASSERT_EQ(PdfEmbeddedCMapLoad(encoding, nullptr, &cmap), kPdfOk);
  // The vertical table's own entry, its horizontal one's, and this CMap's.
  EXPECT_EQ(Cids(cmap, "\x81\x41\x81\x40\x81\x50"), (std::vector<uint32_t>{7887, 633, 9000}));

  // A damaged stream is an error and leaves the CMap empty.
  encoding.cmap = StreamOf("x");
  encoding.cmap->filterCodes = " 64";  // not deflate data
  EXPECT_NE(PdfEmbeddedCMapLoad(encoding, nullptr, &cmap), kPdfOk);
  // This differs from Parse, which keeps the earlier entries when it fails.
  EXPECT_TRUE(cmap.empty());
  encoding.cmap.reset();
  // The name of the used CMap is still set here, but without a stream of its own the encoding
  // counts as having no entries.
  EXPECT_EQ(PdfEmbeddedCMapLoad(encoding, nullptr, &cmap), kPdfCMapNoEntries);
}

}  // namespace
}  // namespace folvex

// Renumbering: references rewritten through the map, everything else kept.
#include "folvex/cos/save/renumber.h"

#include <gtest/gtest.h>

namespace folvex {
namespace {

struct RemapCase {
  const char* name;
  const char* in;
  const char* out;
};

TEST(Renumber, ReferencesRewrittenOthersKept) {
  PdfRenumberMap map;
  map.Assign(7);    // -> 1
  map.Assign(12);   // -> 2
  // The argument refers to an element of the map being changed; unordered_map keeps such
  // references valid even if the insertion rehashes. No new number is used, so 12 and 30 both lead
  // to 2.
  map.Alias(30, *map.Find(12));
  // Lookup goes by object number alone, which is why "12 3 R" finds the entry for 12 and takes the
  // new generation 0. In "7 0 /R" the name empties the pair of words, so nothing is rewritten.
  const RemapCase cases[] = {
      {"plain", "7 0 R", "1 0 R"},
      {"in array", "[7 0 R 12 0 R]", "[1 0 R 2 0 R]"},
      {"dictionary", "<</A 7 0 R/B 30 0 R>>", "<</A 1 0 R/B 2 0 R>>"},
      {"old generation dropped", "12 3 R", "2 0 R"},
      {"unknown becomes null", "[99 0 R 7 0 R]", "[null 1 0 R]"},
      {"numbers that are no reference", "[7 0 12 0]", "[7 0 12 0]"},
      {"name breaks the triple", "7 0 /R", "7 0 /R"},
      {"string kept", "(7 0 R) 7 0 R", "(7 0 R) 1 0 R"},
      {"nested string with escape", "(a\\) (7 0 R)) 7 0 R", "(a\\) (7 0 R)) 1 0 R"},
      {"hex string kept", "<37 30 52> 12 0 R", "<37 30 52> 2 0 R"},
      {"comment kept", "% 7 0 R\n7 0 R", "% 7 0 R\n1 0 R"},
      {"name with digits", "/F7 7 0 R", "/F7 1 0 R"},
      {"real is no number", "7.0 0 R", "7.0 0 R"},
      {"signed is no number", "+7 0 R", "+7 0 R"},
      {"unclosed string", "(7 0 R", "(7 0 R"},
      {"line ends between", "7\n0\r\nR", "1 0 R"},
      {"empty", "", ""},
  };
  for (const RemapCase& c : cases) {
    std::string out;
    PdfRemapReferences(c.in, map, &out);
    EXPECT_EQ(out, c.out) << c.name;
  }
}

TEST(Renumber, EachOldNumberGetsOneNewNumber) {
  PdfRenumberMap map;
  const PdfObjRef a = map.Assign(40);
  // Placed between the two calls for 40 to show that an object without an old number takes 2 and
  // leaves the entry for 40 alone.
  const PdfObjRef fresh = map.Assign(0);
  const PdfObjRef again = map.Assign(40);
  EXPECT_EQ(a.number, 1);
  EXPECT_EQ(fresh.number, 2);
  EXPECT_EQ(again.number, 1);
  EXPECT_EQ(map.Count(), 2);
  // Zero was given a number but no entry, so a reference to object 0 would still become null.
  EXPECT_EQ(map.Find(0), nullptr);
}

}  // namespace
}  // namespace folvex

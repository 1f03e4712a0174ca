/*
 * Runs tables of texts through the character filter and the parser. The filter is the looser of
 * the two: ",-" passes it although the parser would refuse its empty parts. The parser cases
 * compare whole vectors, so order and repeats count as well as the numbers.
 */
#include "vorta3/app/edit/page_range.h"

#include <gtest/gtest.h>

#include <string>

namespace vorta3 {
namespace {

TEST(PageRangeTest, IsPageRangeTextTakesDigitsCommasAndDashesOnly) {
  struct Case {
    const char* text;
    bool ok;
  } const cases[] = {
      {"1,3-5,8", true}, {"5-3", true}, {"", false}, {"1, 2", false}, {"1;2", false}, {"a", false}, {",-", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPageRangeText(c.text), c.ok) << c.text;
}

TEST(PageRangeTest, ReadsListsInTheOrderWritten) {
  struct Case {
    const char* text;
    int pageCount;
    // A page count of 0 lifts the document's bound and leaves the fixed limit of 65,535. In
    // "2,1,2" the repeat stays, and in "00012" the leading zeros keep the value at 0 until it
    // becomes 12.
    std::vector<std::uint16_t> pages;
  } const cases[] = {
      {"1,3-5,8", 10, {1, 3, 4, 5, 8}},
      {"5-3", 10, {3, 4, 5}},
      {"2,1,2", 2, {2, 1, 2}},
      {"7", 0, {7}},
      {"65535", 0, {65535}},
      {"00012", 20, {12}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint16_t> out;
    ASSERT_TRUE(ParsePageRange(c.text, c.pageCount, out)) << c.text;
    EXPECT_EQ(out, c.pages) << c.text;
  }
}

// Every refusal leaves the caller's list as it was.
TEST(PageRangeTest, RefusesBadListsBeforeExpandingThem) {
  const char* const bad[][2] = {
      {"1,,2", "empty part"},
      {"0-2", "page 0"},
      {"4-", "empty side"},
      {"-4", "empty side"},
      {"1-2-3", "second dash"},
      {"", "empty text"},
      {"1,", "trailing comma"},
      {"11", "above the page count"},
      {"2-11", "range past the page count"},
      {"1-4000000000", "range past the page count and 16 bits"},
      {"99999999999999999999", "number past every integer"},
  };
  for (const auto& [text, why] : bad) {
    std::vector<std::uint16_t> out{42};
    EXPECT_FALSE(ParsePageRange(text, 10, out)) << why;
    EXPECT_EQ(out, std::vector<std::uint16_t>{42}) << why;
  }
  std::vector<std::uint16_t> out;
  EXPECT_FALSE(ParsePageRange("65536", 0, out)) << "past 16 bits without a page count";
  // 1-65535 alone fills the list to its limit; the 1 after it would be number 65,536, so the whole
  // text is refused.
  EXPECT_FALSE(ParsePageRange("1-65535,1", 0, out)) << "more numbers than 16-bit lists hold";
}

}  // namespace
}  // namespace vorta3

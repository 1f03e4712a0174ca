/*
 * Checks SafeFormat against a table of formats, values and expected texts, and then with a string
 * too long for the formatter's first buffer.
 */
#include "vorta3/services/common/safe_format.h"

#include <gtest/gtest.h>

namespace vorta3 {

namespace {

TEST(SafeFormatTest, FillsOnlyKnownPlaceholdersFromTheGivenValues) {
  struct Case {
    const char* what;
    std::string result;
    const char* expected;
  };
  // The SafeFormat calls run while the table is built; the loop below only compares. In the width
  // row 42 is padded to 00042, ab is filled on the right to four places, and 255 shows the case of
  // the hex letters.
  const Case cases[] = {
      {"number", SafeFormat("There are only %d pages.", {12}), "There are only 12 pages."},
      {"string", SafeFormat("Keep \"%s\"?", {"a.tif"}), "Keep \"a.tif\"?"},
      {"width and flags", SafeFormat("[%05d|%-4s|%x|%X]", {42, "ab", 255, 255}),
       "[00042|ab  |ff|FF]"},
      {"percent sign", SafeFormat("100%% done", {}), "100% done"},
      {"string where a number was asked", SafeFormat("%d pages", {"many"}), "many pages"},
      {"number where a string was asked", SafeFormat("file %s", {7}), "file 7"},
      {"too few values", SafeFormat("%s and %s", {"one"}), "one and "},
      {"too many values", SafeFormat("%d", {1, 2}), "1"},
      {"%n is never interpreted", SafeFormat("a%nb", {1}), "a%nb"},
      {"%p is copied", SafeFormat("%p", {1}), "%p"},
      {"star width is copied", SafeFormat("%*d", {5, 1}), "%*d"},
      {"trailing percent", SafeFormat("50%", {}), "50%"},
      {"length modifiers are ours", SafeFormat("%ld %lu", {-3, 4}), "-3 4"},
      {"huge width is capped", SafeFormat("%99999999d", {1}).size() == 1024 ? "capped" : "no",
       "capped"},
      {"null string", SafeFormat("[%s]", {static_cast<const char*>(nullptr)}), "[(null)]"},
      {"precision on text", SafeFormat("%.2s", {"abcdef"}), "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(SafeFormatTest, LongStringsAreNotCut) {
  // 10000 characters exceed the 2112 bytes FormatOne starts with, so this passes only if the
  // buffer is resized to the measured length.
  const std::string big(10000, 'x');
  EXPECT_EQ(SafeFormat("<%s>", {big}), "<" + big + ">");
}

}  // namespace

}  // namespace vorta3

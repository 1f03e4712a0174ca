/*
 * Runs tables of references and numbers through the page reference functions, then builds
 * references and takes them apart again to compare file and page.
 */
#include "vorta3/services/common/page_reference.h"

#include <gtest/gtest.h>

#include <climits>

namespace vorta3 {
namespace {

TEST(PageReference, ExtractPageNumber) {
  struct Case {
    const char* in;
    const char* file;
    int page;
  };
  const Case cases[] = {
      {"a.tif(12)", "a.tif", 12}, {"a.tif()", "a.tif", 1},     {"a.tif", "a.tif", 1},
      {"a.tif(x)", "a.tif", 0},   {"a(1).tif(3)", "a(1).tif", 3}, {"a.tif)", "a.tif)", 1},
      {"", "", 1},
      // A number past the int range is held to it, never overflowed.
      {"a.tif(99999999999)", "a.tif", INT_MAX},
  };
  for (const Case& c : cases) {
    std::string ref = c.in;
    // No case expects -99, so a path that failed to set the page would show.
    int page = -99;
    ExtractPageNumber(ref, page);
    EXPECT_EQ(ref, c.file) << c.in;
    EXPECT_EQ(page, c.page) << c.in;
    EXPECT_EQ(FileOfReference(c.in), c.file) << c.in;
  }
}

// What the data logs write, the page list reads back.
TEST(PageReference, MadeReferencesReadBack) {
  // The path has a "(1)" of its own, so only the last bracket may be cut. Page 1 adds no suffix,
  // and the reference then ends in "f" and stays whole.
  for (const int page : {1, 2, 10, 4000}) {
    const std::string ref = PageRef("/s/a(1).tif", page);
    EXPECT_EQ(ref == "/s/a(1).tif", page == 1) << ref;
    std::string file = ref;
    int read = 0;
    ExtractPageNumber(file, read);
    EXPECT_EQ(file, "/s/a(1).tif");
    EXPECT_EQ(read, page);
  }
}

TEST(PageReference, LeadingNumberReadsAsAtoiWithoutOverflow) {
  struct Case {
    const char* text;
    int value;
  } const cases[] = {
      {"42", 42},          {"  7x", 7},        {"-3", -3},        {"+5", 5},        {"", 0},
      {"x1", 0},           {"2147483647", INT_MAX}, {"99999999999999999999", INT_MAX},
      {"-99999999999", -INT_MAX},
  };
  // The digits are capped before the sign is applied, so "-99999999999" gives -INT_MAX and not
  // INT_MIN.
  for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace vorta3

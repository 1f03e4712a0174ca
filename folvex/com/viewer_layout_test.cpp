// The viewer's geometry: scroll units, scrolling across pages, and what the
// status bar's fields accept.
#include "folvex/com/viewer_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace folvex::com {
namespace {

using Pages = std::vector<std::array<int32_t, 2>>;

// Each case compares unitsPerPage with a hand-worked count. The 1008 page is 508 over a window of
// 500, and (508 + 9) / 10 gives 51; at 50% a page of 842 is 421 high and fits, which leaves the
// fixed 20.
TEST(ViewerLayout, ScrollUnitsFollowTheTallestOverflowOrStayFixed) {
  struct Case {
    const char* what;
    Pages pages;
    int32_t height;
    float zoom;
    int32_t units;
  } const cases[] = {
      {"a page 842 high in a window 500 high: 35 lines over", {{595, 842}, {595, 842}}, 500, 100, 35},
      {"the tallest page counts, rounded up", {{595, 842}, {612, 1008}}, 500, 100, 51},
      {"at 50% every page fits: 20 with two pages", {{595, 842}, {595, 842}}, 500, 50, 20},
      {"one page that fits: no units", {{595, 842}}, 1000, 100, 0},
      {"zoom scales once, truncated", {{100, 333}}, 100, 150, 40},  // 499 pixels, 399 over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ViewerLayout layout(c.pages, 800, c.height, c.zoom);
    EXPECT_EQ(layout.unitsPerPage(), c.units);
    // Every page takes the same number of units whatever its own height, so two pages of 35 units
    // give a range of 70.
    EXPECT_EQ(layout.verticalRange(), c.units * static_cast<int32_t>(c.pages.size()));
  }
}

TEST(ViewerLayout, ScrollingPassesBetweenPagesAtTheirEnds) {
  const Pages pages{{600, 800}, {600, 800}, {600, 800}};
  const ViewerLayout layout(pages, 400, 500, 100);  // 300 pixels to scroll on each page, 200 across
  struct Case {
    const char* what;
    ViewerPosition from, to;
    // A member pointer lets one table drive every move that takes only a position; Thumb and
    // Horizontal need a second argument and are checked after the loop.
    ViewerPosition (ViewerLayout::*move)(ViewerPosition) const;
  } const cases[] = {
      {"a line within the page", {0, 0, 0}, {0, 10, 0}, &ViewerLayout::LineDown},
      {"a line at the page's end goes to the next top", {0, 300, 0}, {1, 0, 0}, &ViewerLayout::LineDown},
      {"a line near the end stops at the end", {0, 295, 0}, {0, 300, 0}, &ViewerLayout::LineDown},
      {"a line up at the top goes to the previous end", {1, 0, 0}, {0, 300, 0}, &ViewerLayout::LineUp},
      {"a line up on the first page's top stays", {0, 0, 0}, {0, 0, 0}, &ViewerLayout::LineUp},
      {"page down: the next page's top", {0, 120, 0}, {1, 0, 0}, &ViewerLayout::PageDown},
      {"page down on the last page: its end", {2, 0, 0}, {2, 300, 0}, &ViewerLayout::PageDown},
      {"page up: the previous page's top", {2, 150, 0}, {1, 0, 0}, &ViewerLayout::PageUp},
      {"page up on the first page: its top", {0, 150, 0}, {0, 0, 0}, &ViewerLayout::PageUp},
      {"a position past the pages is brought back", {7, 900, 900}, {2, 300, 200}, &ViewerLayout::Clamp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ((layout.*c.move)(c.from), c.to);
  }
  // 300 pixels over make 30 units a page, so 42 is one whole page plus 12 lines of 10 pixels. The
  // next check goes the other way and must return 42.
  EXPECT_EQ(layout.Thumb({0, 0, 0}, 30 + 12), (ViewerPosition{1, 120, 0})) << "the thumb picks page and line";
  EXPECT_EQ(layout.verticalPosition({1, 120, 0}), 42);
  EXPECT_EQ(layout.Horizontal({0, 0, 0}, kViewerHorizontalPage), (ViewerPosition{0, 0, 100}));
  // 150 + 100 would be 250, but a page 600 wide in a window of 400 leaves only 200 to scroll.
  EXPECT_EQ(layout.Horizontal({0, 0, 150}, kViewerHorizontalPage), (ViewerPosition{0, 0, 200})) << "never past the edge";
  EXPECT_EQ(layout.Horizontal({0, 0, 5}, -kViewerLine), (ViewerPosition{0, 0, 0}));
}

// 2000000000 points at 400% would not fit an int32_t, so the first page checks the bound put on
// sizes before scaling. The second has a negative size, which must count as nothing to scroll.
TEST(ViewerLayout, HostilePageSizesStayWithinRange) {
  const Pages pages{{2000000000, 2000000000}, {-5, -7}};
  const ViewerLayout layout(pages, 100, 100, 400);
  EXPECT_GT(layout.unitsPerPage(), 0);
  EXPECT_GE(layout.verticalRange(), layout.unitsPerPage());
  // The second page is the last, and with no overflow its top is also its end.
  const ViewerPosition end = layout.PageDown({0, 0, 0});
  EXPECT_EQ(end.page, 1);
  EXPECT_EQ(layout.maxTop(1), 0);
  // The limit comes from maxTop itself, so the check holds whatever the bound on page sizes is.
  EXPECT_EQ(layout.Clamp({0, INT32_MAX, INT32_MAX}).top, layout.maxTop(0));
}

// Page numbers are tried against a count of 5: "5" is the last accepted and gives index 4, "6" is
// refused. "x2" fails because only blanks may come before the digits, and the long number because
// it has too many digits.
TEST(ViewerLayout, FieldsTakeTheNumberAfterLeadingBlanks) {
  struct PageCase {
    const char* text;
    std::optional<int32_t> page;
  } const pages[] = {
      {"2", 1}, {"  3 of 5", 2}, {"0", 0}, {"5", 4}, {"6", std::nullopt}, {"x2", std::nullopt},
      {"", std::nullopt}, {"99999999999999", std::nullopt},
  };
  for (const PageCase& c : pages) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ViewerPageFieldRequest(c.text, 5), c.page);
  }
  struct ZoomCase {
    const char* text;
    std::optional<int32_t> zoom;
  } const zooms[] = {
      {"250", 250}, {" 10%", 10}, {"400", 400}, {"5", std::nullopt}, {"401", std::nullopt}, {"%", std::nullopt},
  };
  // Both ends of the zoom range are accepted, 10 and 400, while 5 and 401 just outside give no
  // request. The percent sign after a number is ignored, but alone it has no digits to read.
  for (const ZoomCase& c : zooms) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ViewerZoomFieldRequest(c.text), c.zoom);
  }
  EXPECT_EQ(ViewerPageText("", 1, 3), " 2 of 3");
  // The fraction is cut, not rounded: 250.7 shows as 250.
  EXPECT_EQ(ViewerZoomText(250.7f), "250%");
  EXPECT_EQ(ViewerRotationEntry(180), 2);
  // An angle that is no quarter turn falls to the entry for 0.
  EXPECT_EQ(ViewerRotationEntry(45), 0);
}

}  // namespace
}  // namespace folvex::com

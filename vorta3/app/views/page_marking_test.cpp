// Marking on the page's picture: corners held to the visible page, and the
// window rectangle turned into pixels of the page as shown.
#include "vorta3/app/views/page_marking.h"

#include <gtest/gtest.h>

namespace vorta3 {
namespace {

// A 400 x 500 page fitted into a 600 x 500 window: drawn 400 x 500, 100
// pixels of margin left and right.
PageInWindow Fitted() { return {{400, 500, 100, 0, 400, 500}, {600, 500}, 0, 0}; }

// The same page at 200 %, scrolled by (150, 300): only part of it shows.
PageInWindow Zoomed() { return {{800, 1000, 0, 0, 400, 500}, {600, 500}, 150, 300}; }

TEST(PageMarking, PointsAreHeldToTheVisiblePage) {
  struct Case {
    const char* what;
    PageInWindow frame;
    QPoint in, out;
  } cases[] = {
      {"on the page", Fitted(), {300, 200}, {300, 200}},
      {"in the left margin", Fitted(), {20, 200}, {100, 200}},
      {"right of the page", Fitted(), {590, 520}, {500, 500}},
      {"zoomed: the window's edge is the limit", Zoomed(), {-40, 700}, {0, 500}},
      {"no page", {{}, {600, 500}, 0, 0}, {-5, 900}, {-5, 900}},
  };
  for (const Case& c : cases) EXPECT_EQ(ClampToPage(c.in, c.frame), c.out) << c.what;
}

TEST(PageMarking, TheWindowRectangleBecomesPagePixels) {
  struct Case {
    const char* what;
    PageInWindow frame;
    QPoint a, b;
    std::optional<PixRect> area;
  } cases[] = {
      {"fitted, corners in either order", Fitted(), {350, 200}, {150, 50}, PixRect{50, 50, 250, 200}},
      {"zoomed and scrolled", Zoomed(), {50, 100}, {250, 300}, PixRect{100, 200, 200, 300}},
      {"past the page is cut to it", Fitted(), {0, 0}, {600, 500}, PixRect{0, 0, 400, 500}},
      {"no width", Fitted(), {200, 10}, {200, 400}, std::nullopt},
      {"no height", Fitted(), {120, 70}, {300, 70}, std::nullopt},
      {"wholly beside the page", Fitted(), {10, 10}, {90, 400}, std::nullopt},
      {"no page", {{}, {600, 500}, 0, 0}, {0, 0}, {100, 100}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PixRect> area = MarkedPageArea(c.a, c.b, c.frame);
    ASSERT_EQ(area.has_value(), c.area.has_value()) << c.what;
    if (!area) continue;
    EXPECT_EQ(area->left, c.area->left) << c.what;
    EXPECT_EQ(area->top, c.area->top) << c.what;
    EXPECT_EQ(area->right, c.area->right) << c.what;
    EXPECT_EQ(area->bottom, c.area->bottom) << c.what;
  }
}

}  // namespace
}  // namespace vorta3

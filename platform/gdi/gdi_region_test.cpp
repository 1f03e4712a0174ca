// Mask regions shrink to the pixels inside and answer row extents the same
// as asking pixel by pixel; painting through a one-rectangle clip gives the
// pixels a mask clip of the same reach gives.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_test_surface.h"
#include "platform/gdi/region.h"

namespace vd::gdi {
namespace {

// Sparse random masks of widths around the eight-cell steps the row
// searches take, with whole rectangles among them.
TEST(GdiRegionMask, ShrinksAndAnswersRowsAsThePixelsSay) {
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    const int w = 1 + static_cast<int>(rng() % 37), h = 1 + static_cast<int>(rng() % 9);
    const RECT box{-3, 7, -3 + w, 7 + h};
    std::vector<uint8_t> cells(static_cast<size_t>(w) * h);
    const unsigned density = rng() % 4;  // 0: all set
    for (uint8_t& c : cells) c = density == 0 || rng() % 16 < density ? static_cast<uint8_t>(1 + rng() % 3) : 0;
    const auto in = [&](int x, int y) { return cells[static_cast<size_t>(y - box.top) * w + (x - box.left)] != 0; };
    RECT tight{box.right, box.bottom, box.left, box.top};
    int inside = 0;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) {
        if (!in(x, y)) continue;
        ++inside;
        tight = {std::min(tight.left, x), std::min(tight.top, y), std::max(tight.right, x + 1),
                 std::max(tight.bottom, y + 1)};
      }
    }
    const Region r = Region::FromMask(box, cells);
    if (inside == 0) {
      EXPECT_EQ(r.Kind(), NULLREGION);
      continue;
    }
    EXPECT_EQ(r.Box(), tight) << round;
    const bool full = inside == (tight.right - tight.left) * (tight.bottom - tight.top);
    EXPECT_EQ(r.Kind(), full ? SIMPLEREGION : COMPLEXREGION) << round;
    for (int y = box.top - 1; y <= box.bottom; ++y) {
      for (int x = box.left - 1; x <= box.right; ++x) {
        const bool expected = x >= box.left && x < box.right && y >= box.top && y < box.bottom && in(x, y);
        ASSERT_EQ(r.Contains(x, y), expected) << round << " " << x << "," << y;
      }
      // A window of the row, past the box on either side at times.
      const int from = box.left - 2 + static_cast<int>(rng() % (w + 2));
      const int to = from + static_cast<int>(rng() % (w + 3));
      int first = to, last = from - 1;
      for (int x = from; x < to; ++x) {
        if (r.Contains(x, y)) first = std::min(first, x), last = x;
      }
      int x0 = from, x1 = to;
      const bool any = r.RowExtent(y, x0, x1);
      ASSERT_EQ(any, last >= first) << round << " row " << y;
      if (any) {
        EXPECT_EQ(x0, first) << round << " row " << y;
        EXPECT_EQ(x1, last + 1) << round << " row " << y;
      }
    }
  }
}

// A slanted band painted through a rectangle clip, and through a clip that
// is that rectangle and a far square (so a mask): the same pixels.
TEST(GdiRegionMask, ARectangleClipPaintsWhatAMaskClipOfTheSameReachPaints) {
  const POINT band[4] = {{0, 12}, {12, 0}, {79, 50}, {67, 59}};
  const auto draw = [&](test::TestSurface& s, bool mask) {
    s.Keep(SelectObject(s.dc(), s.Keep(CreateSolidBrush(RGB(200, 30, 90)))));
    s.Keep(SelectObject(s.dc(), s.Keep(CreatePen(PS_SOLID, 0, RGB(10, 120, 40)))));
    const HRGN clip = CreateRectRgn(9, 5, 61, 44);
    if (mask) {
      const HRGN far = CreateRectRgn(74, 0, 79, 4);
      EXPECT_EQ(CombineRgn(clip, clip, far, RGN_OR), COMPLEXREGION);
      DeleteObject(far);
    }
    SelectClipRgn(s.dc(), clip);
    DeleteObject(clip);
    EXPECT_TRUE(Polygon(s.dc(), band, 4));
  };
  test::TestSurface simple(80, 60), complex(80, 60);
  draw(simple, false);
  draw(complex, true);
  int ink = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 80; ++x) {
      ASSERT_EQ(simple.At(x, y), complex.At(x, y)) << x << "," << y;
      const bool inClip = x >= 9 && x < 61 && y >= 5 && y < 44;
      if (!inClip) {
        EXPECT_EQ(simple.Rgb(x, y), 0xFFFFFFu) << x << "," << y;
      }
      ink += simple.Rgb(x, y) != 0xFFFFFF;
    }
  }
  EXPECT_GT(ink, 500);
}

}  // namespace
}  // namespace vd::gdi

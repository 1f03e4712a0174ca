// Cosmetic pens with a style: the pattern of pixels drawn and left out,
// along a line, on round a corner, afresh for each figure; wide pens and
// geometric pens that ask for a cosmetic style.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_test_surface.h"

namespace vd::gdi {
namespace {

// The pixels of row y from x 0 to n - 1: '#' drawn, '.' not.
std::string Row(const test::TestSurface& s, int y, int n) {
  std::string out;
  for (int x = 0; x < n; ++x) out += s.Rgb(x, y) == 0xFFFFFF ? '.' : '#';
  return out;
}

// On and off runs written out: {2, 1} over 7 pixels is "##.##.#".
std::string Runs(std::initializer_list<int> runs, int n) {
  std::string out;
  bool on = true;
  while (static_cast<int>(out.size()) < n) {
    for (const int r : runs) {
      out += std::string(static_cast<size_t>(r), on ? '#' : '.');
      on = !on;
    }
  }
  return out.substr(0, static_cast<size_t>(n));
}

HPEN Cosmetic(UINT style, std::initializer_list<DWORD> user = {}) {
  LOGBRUSH brush{BS_SOLID, 0, 0};
  const std::vector<DWORD> styles(user);
  return ExtCreatePen(PS_COSMETIC | style, 1, &brush, static_cast<DWORD>(styles.size()),
                      styles.empty() ? nullptr : styles.data());
}

TEST(CosmeticPenStyle, EachStyleAlongALine) {
  constexpr int kLength = 60;
  struct Case {
    const char* what;
    HPEN pen;
    std::string expected;
  };
  const Case cases[] = {
      {"solid", CreatePen(PS_SOLID, 1, 0), std::string(kLength, '#')},
      {"dash", CreatePen(PS_DASH, 1, 0), Runs({18, 6}, kLength)},
      {"dot", CreatePen(PS_DOT, 0, 0), Runs({3, 3}, kLength)},
      {"dash dot", CreatePen(PS_DASHDOT, 1, 0), Runs({9, 6, 3, 6}, kLength)},
      {"dash dot dot", CreatePen(PS_DASHDOTDOT, 1, 0), Runs({9, 3, 3, 3, 3, 3}, kLength)},
      {"alternate", Cosmetic(PS_ALTERNATE), Runs({1, 1}, kLength)},
      {"user style", Cosmetic(PS_USERSTYLE, {2, 1}), Runs({2, 1}, kLength)},
      // An odd count alternates: 4 on, 2 off, 1 on, 4 off, 2 on, 1 off...
      {"user style of three", Cosmetic(PS_USERSTYLE, {4, 2, 1}), Runs({4, 2, 1, 4, 2, 1}, kLength)},
      {"user style of zeros is solid", Cosmetic(PS_USERSTYLE, {0, 0}), std::string(kLength, '#')},
      // A wide pen of CreatePen is geometric: its style is not drawn.
      {"wide dashed pen", CreatePen(PS_DASH, 3, 0), std::string(kLength, '#')},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.pen, kNoHandle) << c.what;
    test::TestSurface s(64, 8);
    s.Keep(c.pen);
    SelectObject(s.dc(), c.pen);
    MoveToEx(s.dc(), 0, 4, nullptr);
    LineTo(s.dc(), kLength, 4);
    EXPECT_EQ(Row(s, 4, kLength), c.expected) << c.what;
  }
}

TEST(CosmeticPenStyle, ThePatternRunsOnRoundCornersAndRestartsPerFigure) {
  test::TestSurface s(64, 32);
  const HPEN pen = s.Keep(CreatePen(PS_DOT, 1, 0));
  SelectObject(s.dc(), pen);
  BeginPath(s.dc());
  // Figure one: 10 pixels right, then down; figure two: a fresh line.
  MoveToEx(s.dc(), 0, 2, nullptr);
  LineTo(s.dc(), 10, 2);
  LineTo(s.dc(), 10, 12);
  MoveToEx(s.dc(), 0, 20, nullptr);
  LineTo(s.dc(), 10, 20);
  EndPath(s.dc());
  ASSERT_TRUE(StrokePath(s.dc()));
  EXPECT_EQ(Row(s, 2, 10), Runs({3, 3}, 10));
  // Down the second side the pattern goes on from pixel 10: 1 off, 3 on...
  std::string down;
  for (int y = 2; y < 12; ++y) down += s.Rgb(10, y) == 0xFFFFFF ? '.' : '#';
  EXPECT_EQ(down, Runs({3, 3}, 20).substr(10));
  EXPECT_EQ(Row(s, 20, 10), Runs({3, 3}, 10));
}

// A figure that leaves the surface for a million pixels and comes back: on
// its way back the pattern stands where every pixel of the way out, drawn
// or not, has moved it, for patterns of an even and an odd count of runs.
TEST(CosmeticPenStyle, ThePatternRunsOnThroughSidesOffTheSurface) {
  constexpr int kFar = 1'000'000;
  constexpr int kWidth = 40;
  struct Case {
    const char* what;
    HPEN pen;
    std::initializer_list<int> cycle;  // one whole cycle of on and off runs
  };
  const Case cases[] = {
      {"dash dot", CreatePen(PS_DASHDOT, 1, 0), {9, 6, 3, 6}},
      {"user style of three", Cosmetic(PS_USERSTYLE, {4, 2, 1}), {4, 2, 1, 4, 2, 1}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.pen, kNoHandle) << c.what;
    test::TestSurface s(kWidth, 8);
    s.Keep(c.pen);
    SelectObject(s.dc(), c.pen);
    BeginPath(s.dc());
    MoveToEx(s.dc(), 0, 2, nullptr);
    LineTo(s.dc(), kFar, 2);
    LineTo(s.dc(), kFar, 5);
    LineTo(s.dc(), 0, 5);
    EndPath(s.dc());
    ASSERT_TRUE(StrokePath(s.dc())) << c.what;
    int period = 0;
    for (const int r : c.cycle) period += r;
    const std::string pattern = Runs(c.cycle, period);
    // Pixel x of the way out is pixel x of the figure; pixel x of the way
    // back is pixel kFar + 3 + (kFar - x).
    std::string out, back;
    for (int x = 0; x < kWidth; ++x) {
      out += pattern[static_cast<size_t>(x % period)];
      back += pattern[static_cast<size_t>((2 * kFar + 3 - x) % period)];
    }
    EXPECT_EQ(Row(s, 2, kWidth), out) << c.what;
    EXPECT_EQ(Row(s, 5, kWidth), back) << c.what;
  }
}

// A one-pixel line from a million pixels away marks the pixels of its own
// line where it crosses the surface: after k steps along x, y has moved
// k * 500008 / 1000040 rounded.
TEST(CosmeticPenStyle, ALineFromFarAwayMarksItsOwnPixels) {
  constexpr int64_t kFromX = -1'000'000, kFromY = -500'000, kToX = 40, kToY = 8;
  test::TestSurface s(40, 8);
  SelectObject(s.dc(), GetStockObject(BLACK_PEN));
  MoveToEx(s.dc(), static_cast<int>(kFromX), static_cast<int>(kFromY), nullptr);
  ASSERT_TRUE(LineTo(s.dc(), kToX, kToY));
  constexpr int64_t dx = kToX - kFromX, dy = kToY - kFromY;
  int marked = 0;
  for (int y = 0; y < 8; ++y) {
    std::string expected;
    for (int64_t x = 0; x < 40; ++x) {
      const int64_t k = x - kFromX;
      expected += kFromY + (2 * dy * k + dx) / (2 * dx) == y ? '#' : '.';
    }
    marked += static_cast<int>(std::count(expected.begin(), expected.end(), '#'));
    EXPECT_EQ(Row(s, y, 40), expected) << "row " << y;
  }
  EXPECT_GT(marked, 0) << "the line crosses the surface";
}

TEST(CosmeticPenStyle, GeometricPensTakeNoCosmeticStyle) {
  LOGBRUSH brush{BS_SOLID, 0, 0};
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_ALTERNATE, 1, &brush, 0, nullptr), kNoHandle);
}

}  // namespace
}  // namespace vd::gdi

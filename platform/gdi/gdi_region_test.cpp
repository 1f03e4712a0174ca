// Mask regions shrink to the pixels inside and answer row extents the same
// as asking pixel by pixel; painting through a one-rectangle clip gives the
// pixels a mask clip of the same reach gives; shapes drawn at once through
// the context's reused mask paint exactly the pixels of their paths, shape
// after shape.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_limits.h"
#include "platform/gdi/gdi_test_surface.h"
#include "platform/gdi/mask_scratch.h"
#include "platform/gdi/raster_cairo.h"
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

// A region of random make: empty, a rectangle, or a mask of varying
// density (cells of any non-zero value are inside), its rows at times
// repeated, over boxes that overlap, hold or miss one another.
Region RandomRegion(std::mt19937& rng) {
  const int kind = static_cast<int>(rng() % 5);
  const LONG left = static_cast<LONG>(rng() % 30) - 8, top = static_cast<LONG>(rng() % 20) - 5;
  const RECT box{left, top, left + 1 + static_cast<LONG>(rng() % 45), top + 1 + static_cast<LONG>(rng() % 14)};
  if (kind == 0) return {};
  if (kind == 1) return Region::FromRect(box);
  std::vector<uint8_t> cells(static_cast<size_t>(box.right - box.left) * static_cast<size_t>(box.bottom - box.top));
  const unsigned density = 1 + rng() % 15;
  for (uint8_t& c : cells) c = rng() % 16 < density ? static_cast<uint8_t>(1 + rng() % 200) : 0;
  // Some masks repeat rows, in stretches, as outlines and bands of a shape do.
  const auto w = static_cast<size_t>(box.right - box.left);
  if (kind >= 3) {
    for (size_t row = 1; row < cells.size() / w; ++row) {
      if (rng() % 3 != 0) std::copy_n(cells.begin() + static_cast<ptrdiff_t>((row - 1) * w), w, cells.begin() + static_cast<ptrdiff_t>(row * w));
    }
  }
  return Region::FromMask(box, std::move(cells));
}

// Every mode on regions of every kind: the result holds exactly the pixels
// the mode's truth table says, its box is tight round them, its kind tells
// whether they fill the box, and moved it holds them moved.
TEST(GdiRegionCombine, EveryModeHoldsThePixelsItsTruthTableSays) {
  std::mt19937 rng(17);
  struct Mode {
    int mode;
    bool (*in)(bool, bool);
  };
  const Mode modes[] = {{RGN_AND, [](bool a, bool b) { return a && b; }},
                        {RGN_OR, [](bool a, bool b) { return a || b; }},
                        {RGN_XOR, [](bool a, bool b) { return a != b; }},
                        {RGN_DIFF, [](bool a, bool b) { return a && !b; }},
                        {RGN_COPY, [](bool a, bool) { return a; }}};
  for (int round = 0; round < 600; ++round) {
    const Region a = RandomRegion(rng), b = RandomRegion(rng);
    for (const Mode& m : modes) {
      const Region out = Region::Combine(a, b, m.mode);
      RECT tight{};
      int inside = 0;
      for (int y = -10; y < 40; ++y) {
        for (int x = -12; x < 80; ++x) {
          const bool want = m.in(a.Contains(x, y), b.Contains(x, y));
          ASSERT_EQ(out.Contains(x, y), want) << round << " mode " << m.mode << " at " << x << "," << y;
          if (!want) continue;
          tight = inside++ == 0 ? RECT{x, y, x + 1, y + 1} : UnionRects(tight, {x, y, x + 1, y + 1});
        }
      }
      ASSERT_EQ(out.Box(), tight) << round << " mode " << m.mode;
      const int kind = inside == 0 ? NULLREGION
                       : inside == (tight.right - tight.left) * (tight.bottom - tight.top) ? SIMPLEREGION
                                                                                           : COMPLEXREGION;
      ASSERT_EQ(out.Kind(), kind) << round << " mode " << m.mode;
      Region moved = out;
      moved.Offset(3, -2);
      for (int y = -10; y < 40; ++y) {
        for (int x = -12; x < 80; ++x) ASSERT_EQ(moved.Contains(x + 3, y - 2), out.Contains(x, y)) << round;
      }
    }
  }
}

// A region's path is rectangles, one per run of pixels (repeated runs on
// following rows sharing one), that do not overlap and cover exactly the
// region's pixels when filled; rectangles are closed at the row after
// their last, left to right.
TEST(GdiRegionToPath, RectanglesCoverExactlyTheRegionsPixels) {
  std::mt19937 rng(23);
  const RECT limit{-20, -20, 90, 50};
  for (int round = 0; round < 300; ++round) {
    const Region region = RandomRegion(rng);
    const DevicePath path = RegionToPath(region);
    ASSERT_EQ(path.size() % 4, 0u) << round;
    std::vector<int> covered(static_cast<size_t>(limit.right - limit.left) * (limit.bottom - limit.top));
    int lastBottom = INT_MIN, lastLeft = INT_MIN;
    for (size_t i = 0; i < path.size(); i += 4) {
      const RECT r{static_cast<LONG>(path[i].x), static_cast<LONG>(path[i].y), static_cast<LONG>(path[i + 2].x),
                   static_cast<LONG>(path[i + 2].y)};
      ASSERT_LT(r.left, r.right);
      ASSERT_LT(r.top, r.bottom);
      EXPECT_TRUE(r.bottom > lastBottom || (r.bottom == lastBottom && r.left > lastLeft)) << round;
      lastBottom = r.bottom, lastLeft = r.left;
      for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) ++covered[static_cast<size_t>(y - limit.top) * (limit.right - limit.left) + (x - limit.left)];
      }
    }
    const Region filled = RasterFill(path, WINDING, limit);
    for (int y = limit.top; y < limit.bottom; ++y) {
      for (int x = limit.left; x < limit.right; ++x) {
        const int times = covered[static_cast<size_t>(y - limit.top) * (limit.right - limit.left) + (x - limit.left)];
        ASSERT_EQ(times, region.Contains(x, y) ? 1 : 0) << round << " at " << x << "," << y;
        ASSERT_EQ(filled.Contains(x, y), region.Contains(x, y)) << round << " at " << x << "," << y;
      }
    }
  }
}

// A one-pixel solid line along a row covers the pixels from its start up
// to, not including, its end, whichever way it runs and however far past
// the surface; drawn at once and as the clip of its widened path alike.
TEST(GdiCosmeticLine, ALineAlongARowCoversItsPixelsUpToItsEnd) {
  constexpr int kW = 60, kH = 20;
  struct Line {
    int x0, x1, y;
  };
  const Line lines[] = {{10, 30, 3}, {30, 10, 5}, {-15, 20, 7}, {45, 90, 9}, {70, 40, 11}, {5, -30, 13}, {8, 9, 15},
                        {9, 8, 17}};
  for (const Line& line : lines) {
    for (const bool widened : {false, true}) {
      test::TestSurface s(kW, kH);
      s.Keep(SelectObject(s.dc(), s.Keep(CreatePen(PS_SOLID, 0, RGB(0, 0, 0)))));
      if (widened) BeginPath(s.dc());
      MoveToEx(s.dc(), line.x0, line.y, nullptr);
      LineTo(s.dc(), line.x1, line.y);
      if (widened) {
        EndPath(s.dc());
        ASSERT_TRUE(WidenPath(s.dc()));
        ASSERT_TRUE(SelectClipPath(s.dc(), RGN_COPY));
        s.Keep(SelectObject(s.dc(), s.Keep(CreateSolidBrush(RGB(0, 0, 0)))));
        PatBlt(s.dc(), 0, 0, kW, kH, PATCOPY);
      }
      const int from = line.x0 < line.x1 ? line.x0 : line.x1 + 1, to = line.x0 < line.x1 ? line.x1 : line.x0 + 1;
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const bool want = y == line.y && x >= from && x < to;
          ASSERT_EQ(s.Rgb(x, y) == 0, want) << line.x0 << "->" << line.x1 << " widened " << widened << " at " << x;
        }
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

// Rectangles on whole pixels, drawn either way round, closed or not, with
// a closing point or without, reaching past the limit at times: the region
// is the pixels the rasteriser fills for them, and so is a slanted or
// fractional near-rectangle's.
TEST(GdiRasterFill, RectanglesOnWholePixelsAreThePixelsTheRasteriserFills) {
  std::mt19937 rng(11);
  const RECT limit{-5, -4, 60, 50};
  for (int round = 0; round < 300; ++round) {
    const double l = static_cast<int>(rng() % 70) - 10, t = static_cast<int>(rng() % 60) - 10;
    const double r = l + static_cast<int>(rng() % 40) - 5, b = t + static_cast<int>(rng() % 40) - 5;
    DevicePath path = rng() % 2 ? DevicePath{{l, t, PT_MOVETO}, {r, t, PT_LINETO}, {r, b, PT_LINETO}, {l, b, PT_LINETO}}
                                : DevicePath{{l, t, PT_MOVETO}, {l, b, PT_LINETO}, {r, b, PT_LINETO}, {r, t, PT_LINETO}};
    if (rng() % 2) path.back().type |= PT_CLOSEFIGURE;
    if (rng() % 3 == 0) path.push_back({l, t, PT_LINETO});
    if (round % 10 == 0) path[2].x += 0.5;  // not a rectangle on whole pixels
    if (round % 10 == 1) path[1].y += 0.25;
    const int mode = rng() % 2 ? WINDING : ALTERNATE;
    MaskScratch scratch;
    BorrowedMask mask = scratch.Borrow(IntersectRects(PathBounds(path), limit));
    const Region drawn = RasterFillInto(path, mode, mask) ? mask.ToRegion() : Region();
    const Region region = RasterFill(path, mode, limit);
    ASSERT_EQ(region.Kind(), drawn.Kind()) << round;
    ASSERT_EQ(region.Box(), drawn.Box()) << round;
    for (int y = limit.top; y < limit.bottom; ++y) {
      for (int x = limit.left; x < limit.right; ++x) ASSERT_EQ(region.Contains(x, y), drawn.Contains(x, y)) << round;
    }
  }
}

// Whether the pixel centre (x + 0.5, y + 0.5) lies inside the polygon
// sides under the rule, by counting the sides a ray to its left crosses.
bool CentreInside(const std::vector<std::pair<DPoint, DPoint>>& sides, int mode, int x, int y) {
  const double cx = x + 0.5, cy = y + 0.5;
  int winding = 0, crossed = 0;
  for (const auto& [a, b] : sides) {
    if ((a.y <= cy) == (b.y <= cy)) continue;
    if (a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y) >= cx) continue;
    ++crossed;
    winding += b.y > a.y ? 1 : -1;
  }
  return mode == WINDING ? winding != 0 : (crossed & 1) != 0;
}

// Scribbles of thousands of points whose sides cross millions of times,
// with curves and several figures, reaching past the limit: the pixels
// filled are those whose centres lie inside under either rule (a centre
// that falls on a side may go either way).
TEST(GdiRasterFill, ScribblesFillThePixelsWhoseCentresAreInside) {
  std::mt19937 rng(5);
  const RECT limit{-3, -2, 97, 83};
  for (int round = 0; round < 4; ++round) {
    DevicePath path;
    for (int i = 0; i < 6000; ++i) {
      const auto coordinate = [&] { return static_cast<double>(rng() % 11000) / 100.0 - 5; };
      const double x = coordinate(), y = coordinate();
      if (i % 1500 == 0) {
        path.push_back({x, y, PT_MOVETO});
      } else if (i % 50 == 7) {
        path.push_back({coordinate(), coordinate(), PT_BEZIERTO});
        path.push_back({coordinate(), coordinate(), PT_BEZIERTO});
        path.push_back({x, y, PT_BEZIERTO});
      } else {
        path.push_back({x, y, static_cast<BYTE>(PT_LINETO | (i % 400 == 399 ? PT_CLOSEFIGURE : 0))});
      }
    }
    const int mode = round % 2 ? WINDING : ALTERNATE;
    // The sides as filled: figures closed, curves flattened, points on a
    // 1/256-pixel grid.
    DevicePath flat = FlattenDevicePath(path);
    for (PathPoint& p : flat) p.x = std::round(p.x * 256) / 256, p.y = std::round(p.y * 256) / 256;
    std::vector<std::pair<DPoint, DPoint>> sides;
    ForEachFilledSide(flat, [&](DPoint a, DPoint b) { sides.emplace_back(a, b); });
    const Region region = RasterFill(path, mode, limit);
    size_t differing = 0, inside = 0;
    for (int y = limit.top; y < limit.bottom; ++y) {
      for (int x = limit.left; x < limit.right; ++x) {
        const bool want = CentreInside(sides, mode, x, y);
        inside += want ? 1 : 0;
        differing += region.Contains(x, y) != want ? 1 : 0;
      }
    }
    EXPECT_GT(inside, 1000u) << round;
    EXPECT_LE(differing, inside / 500) << round << ": " << differing << " of " << inside;
  }
}

// Long paths are stroked a piece at a time: a figure cut into pieces covers
// the pixels it covers whole, its dashes in phase across the cuts and a
// closed figure closed.
TEST(GdiRasterStroke, PathsOfManyPointsCoverWhatTheyCoverWhole) {
  // The path with each side cut into `parts` collinear sides.
  const auto subdivided = [](const DevicePath& path, int parts) {
    DevicePath out;
    for (size_t i = 0; i < path.size(); ++i) {
      const PathPoint& p = path[i];
      if ((p.type & ~PT_CLOSEFIGURE) == PT_LINETO) {
        const PathPoint& a = out.back();
        const double ax = a.x, ay = a.y;
        for (int k = 1; k < parts; ++k) {
          out.push_back({ax + (p.x - ax) * k / parts, ay + (p.y - ay) * k / parts, PT_LINETO});
        }
      }
      out.push_back(p);
    }
    return out;
  };
  const auto style = [](double width, UINT join, std::vector<double> dashes) {
    StrokeStyle s;
    s.width = width;
    s.endCap = PS_ENDCAP_FLAT;
    s.join = join;
    s.dashes = std::move(dashes);
    return s;
  };
  struct Case {
    const char* what;
    DevicePath path;
    StrokeStyle pen;
    int parts;
  };
  const Case cases[] = {
      {"a dashed line", {{2, 10.5, PT_MOVETO}, {90, 10.5, PT_LINETO}}, style(2, PS_JOIN_MITER, {3, 2}), 6000},
      {"a closed rectangle",
       {{40, 60, PT_MOVETO}, {70, 60, PT_LINETO}, {70, 20, PT_LINETO}, {10, 20, PT_LINETO}, {10, 60, PT_LINETO},
        {40, 60, PT_LINETO | PT_CLOSEFIGURE}},
       style(3, PS_JOIN_MITER, {}), 1500},
      {"a dashed closed rectangle",
       {{40, 60, PT_MOVETO}, {70, 60, PT_LINETO}, {70, 20, PT_LINETO}, {10, 20, PT_LINETO}, {10, 60, PT_LINETO},
        {40, 60, PT_LINETO | PT_CLOSEFIGURE}},
       style(1, PS_JOIN_MITER, {5, 3}), 1500},
  };
  const RECT limit{0, 0, 100, 80};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DevicePath many = subdivided(c.path, c.parts);
    ASSERT_GT(many.size(), kMaxCairoStrokePoints);
    const Region whole = RasterStroke(c.path, c.pen, limit);
    const Region pieces = RasterStroke(many, c.pen, limit);
    size_t inside = 0;
    for (int y = limit.top; y < limit.bottom; ++y) {
      for (int x = limit.left; x < limit.right; ++x) {
        inside += whole.Contains(x, y) ? 1 : 0;
        EXPECT_EQ(pieces.Contains(x, y), whole.Contains(x, y)) << x << "," << y;
      }
    }
    EXPECT_GT(inside, 50u);
  }
}

// A mask lent while another is out is a mask of its own; each starts all
// zero, however much was written into the one before it, and answers its
// rows by what was marked or written.
TEST(GdiScratchMask, EveryLentMaskStartsClearAndAnswersItsRows) {
  MaskScratch scratch;
  {
    BorrowedMask first = scratch.Borrow({0, 0, 40, 10});
    BorrowedMask second = scratch.Borrow({0, 0, 40, 10});
    ASSERT_NE(first.Cells(), second.Cells());
    first.Mark(5, 3);
    first.Mark(30, 3);
    second.Cells()[static_cast<size_t>(4) * second.Stride() + 12] = 0xFF;
    int x0 = -100, x1 = 100;
    ASSERT_TRUE(first.RowExtent(3, x0, x1));
    EXPECT_EQ(x0, 5);
    EXPECT_EQ(x1, 31);
    x0 = 6, x1 = 40;  // a window that leaves out the first mark
    ASSERT_TRUE(first.RowExtent(3, x0, x1));
    EXPECT_EQ(x0, 30);
    EXPECT_EQ(x1, 31);
    x0 = 0, x1 = 40;
    EXPECT_FALSE(first.RowExtent(4, x0, x1));
    x0 = 0, x1 = 40;
    ASSERT_TRUE(second.RowExtent(4, x0, x1));
    EXPECT_EQ(x0, 12);
    EXPECT_FALSE(second.Contains(5, 3));
    EXPECT_TRUE(first.Contains(30, 3));
  }
  // Rows written wholesale (as the rasteriser does), in a box placed
  // elsewhere with another stride.
  std::mt19937 rng(3);
  for (int round = 0; round < 50; ++round) {
    const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 20);
    const RECT box{-7, 3, -7 + w, 3 + h};
    BorrowedMask mask = scratch.Borrow(box);
    uint8_t* cells = mask.Cells();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(cells[static_cast<size_t>(y) * mask.Stride() + x], 0) << round << " " << x << "," << y;
      }
    }
    for (int k = 0; k < 1 + static_cast<int>(rng() % 40); ++k) {
      cells[static_cast<size_t>(rng() % h) * mask.Stride() + rng() % w] = static_cast<uint8_t>(1 + rng() % 255);
    }
    if (round % 2) mask.Mark(box.left + static_cast<int>(rng() % w), box.top + static_cast<int>(rng() % h));
  }
}

// Several hundred random shapes, one after another on one context with the
// pen and brush XORed in: each pixel a shape painted twice, or painted from
// a mask another shape left behind, would show. The same shapes' fills and
// pen outlines taken through clip regions (the fill's path as the clip,
// the pen's widened path as the clip) and XORed in by PATINVERT give the
// reference.
TEST(GdiScratchMask, ShapesDrawnAtOncePaintThePixelsOfTheirPathsShapeAfterShape) {
  constexpr int kW = 90, kH = 70;
  struct Pen {
    int style, width;
  };
  const Pen pens[] = {{PS_SOLID, 0}, {PS_DOT, 0}, {PS_DASHDOT, 1}, {PS_SOLID, 3}, {PS_SOLID, 7}, {PS_NULL, 0}};
  test::TestSurface direct(kW, kH), reference(kW, kH);
  SetROP2(direct.dc(), R2_XORPEN);
  std::mt19937 rng(17);
  // Every other hundred shapes under a turned, scaled world transform, so
  // their corners fall between pixels.
  const XFORM turned{0.83f, 0.31f, -0.27f, 0.91f, 3.4f, -2.7f};
  for (HDC dc : {direct.dc(), reference.dc()}) SetGraphicsMode(dc, GM_ADVANCED);
  for (int round = 0; round < 300; ++round) {
    const XFORM& world = (round / 100) % 2 ? turned : XFORM{1, 0, 0, 1, 0, 0};
    for (HDC dc : {direct.dc(), reference.dc()}) SetWorldTransform(dc, &world);
    const Pen& pen = pens[rng() % std::size(pens)];
    const COLORREF penColour = RGB(rng() % 256, rng() % 256, rng() % 256);
    const COLORREF brushColour = RGB(rng() % 256, rng() % 256, rng() % 256);
    const int fillMode = rng() % 2 ? WINDING : ALTERNATE;
    // Polygon, ellipse, rectangle, or a polygon on a coarse grid, its sides
    // often along a row or a column, either way round.
    const int kind = static_cast<int>(rng() % 4);
    std::vector<POINT> points(3 + rng() % 6);
    for (POINT& p : points) p = {static_cast<LONG>(rng() % (kW + 40)) - 20, static_cast<LONG>(rng() % (kH + 40)) - 20};
    if (kind == 3) {
      for (POINT& p : points) p = {p.x / 25 * 25 - 7, p.y / 25 * 25 - 3};
    }
    const auto shape = [&](HDC dc) {
      if (kind == 0 || kind == 3) return Polygon(dc, points.data(), static_cast<int>(points.size()));
      if (kind == 1) return Ellipse(dc, points[0].x, points[0].y, points[1].x, points[1].y);
      return Rectangle(dc, points[0].x, points[0].y, points[1].x, points[1].y);
    };
    for (HDC dc : {direct.dc(), reference.dc()}) SetPolyFillMode(dc, fillMode);
    const HPEN p = CreatePen(pen.style, pen.width, penColour);
    const HBRUSH b = CreateSolidBrush(brushColour);
    const HGDIOBJ oldPen = SelectObject(direct.dc(), p), oldBrush = SelectObject(direct.dc(), b);
    ASSERT_TRUE(shape(direct.dc()));
    SelectObject(direct.dc(), oldPen);
    SelectObject(direct.dc(), oldBrush);

    // Rectangles drawn at once leave out their right and bottom edges and
    // a thin pen runs inside; in a path they do neither, so only polygons
    // and ellipses have a path reference.
    HDC r = reference.dc();
    const HGDIOBJ oldRefPen = SelectObject(r, p);
    const auto xorThroughPath = [&](bool widen, COLORREF colour) {
      BeginPath(r);
      shape(r);
      EndPath(r);
      if (widen && !WidenPath(r)) {
        AbortPath(r);
        return;
      }
      SelectClipPath(r, RGN_COPY);
      const XFORM identity{1, 0, 0, 1, 0, 0};
      SetWorldTransform(r, &identity);  // the whole surface, through the clip
      const HBRUSH with = CreateSolidBrush(colour);
      const HGDIOBJ old = SelectObject(r, with);
      PatBlt(r, 0, 0, kW, kH, PATINVERT);
      SelectObject(r, old);
      DeleteObject(with);
      SelectClipRgn(r, kNoHandle);
      SetWorldTransform(r, &world);
    };
    if (kind != 2) {
      xorThroughPath(false, brushColour);
      if (pen.style != PS_NULL) xorThroughPath(true, penColour);
    } else {
      // The rectangle on both sides drawn at once, the reference with a
      // copy pen over a copy of the pixels: XOR it in by hand.
      test::TestSurface alone(kW, kH);
      alone.Fill(0);
      SetGraphicsMode(alone.dc(), GM_ADVANCED);
      SetWorldTransform(alone.dc(), &world);
      SelectObject(alone.dc(), p);
      SelectObject(alone.dc(), b);
      SetROP2(alone.dc(), R2_XORPEN);
      shape(alone.dc());
      SelectObject(alone.dc(), GetStockObject(BLACK_PEN));
      SelectObject(alone.dc(), GetStockObject(WHITE_BRUSH));
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) reference.At(x, y) ^= alone.Rgb(x, y);
      }
    }
    SelectObject(r, oldRefPen);
    DeleteObject(p);
    DeleteObject(b);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(direct.Rgb(x, y), reference.Rgb(x, y)) << "shape " << round << " at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(direct.Ink(), kW * kH / 4);
}

}  // namespace
}  // namespace vd::gdi

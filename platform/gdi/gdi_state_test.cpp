// The DC's state: mappings and transforms, SaveDC/RestoreDC, clip boxes,
// paths handed back, handles, device caps, the recording back end, and
// requests no caller should make.
#include <gtest/gtest.h>

#include <QImage>
#include <cairo.h>

#include <thread>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_limits.h"
#include "platform/gdi/gdi_test_surface.h"
#include "platform/gdi/gdi_qimage.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/gdi/raster_cairo.h"
#include "testing/number_locale.h"

namespace vd::gdi {
namespace {

using Surface = test::TestSurface;

// Maps one logical point by the transform the DC has at the moment of the call. A failed LPtoDP is
// reported but does not stop the test, so the caller's own comparison still runs on whatever the
// point then holds.
POINT Device(HDC dc, int x, int y) {
  POINT p{x, y};
  EXPECT_TRUE(LPtoDP(dc, &p, 1));
  return p;
}

// The rows share one DC, so each set-up runs between SaveDC and RestoreDC and none builds on the
// one before. The point is mapped forth by Device and back by DPtoLP; the numbers divide evenly,
// so integer rounding cannot blur either comparison.
TEST(GdiMapping, LogicalPointsGoThroughTheWorldTransformThenTheWindowAndViewport) {
  Surface s(100, 100);
  const HDC dc = s.dc();
  struct Row {
    const char* what;
    std::function<void()> setUp;
    POINT logical, device;
  };
  const std::vector<Row> rows = {
      {"MM_TEXT is the identity", [] {}, {7, 9}, {7, 9}},
      {"MM_TEXT still moves by the origins",
       [dc] {
         // The window origin is subtracted and the viewport origin added: 7 - 3 + 10 = 14 and 9 -
         // 4 + 20 = 25.
         SetWindowOrgEx(dc, 3, 4, nullptr);
         SetViewportOrgEx(dc, 10, 20, nullptr);
       },
       {7, 9}, {14, 25}},
      {"anisotropic: 1/20 point logical units at 72 dpi",
       [dc] {
         // The mode has to be set first, since in MM_TEXT the extents are accepted but ignored.
         // Then 400 * 100 / 2000 = 20 and 1000 * 100 / 2000 = 50.
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 2000, 2000, nullptr);
         SetViewportExtEx(dc, 100, 100, nullptr);
       },
       {400, 1000}, {20, 50}},
      {"a negative viewport extent turns the axis",
       [dc] {
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 10, 10, nullptr);
         // With y scaled by -10 / 10 the axis points up, and the viewport origin brings it back
         // into view: 30 * -1 + 100 = 70.
         SetViewportExtEx(dc, 10, -10, nullptr);
         SetViewportOrgEx(dc, 0, 100, nullptr);
       },
       {5, 30}, {5, 70}},
      {"the world transform comes before the mapping",
       [dc] {
         SetGraphicsMode(dc, GM_ADVANCED);
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 2, 2, nullptr);
         SetViewportExtEx(dc, 1, 1, nullptr);
         // The shift is in logical units before the halving: (10 + 20) / 2 = 15. Done the other
         // way round it would give 10 / 2 + 20 = 25.
         const XFORM shift{1, 0, 0, 1, 20, 0};
         SetWorldTransform(dc, &shift);
       },
       {10, 10}, {15, 5}},
      {"a rotation by 90 degrees",
       [dc] {
         SetGraphicsMode(dc, GM_ADVANCED);
         // An XFORM takes x to x * eM11 + y * eM21 + eDx and y to x * eM12 + y * eM22 + eDy, here
         // 50 - 20 = 30 and 10. The 50 keeps the turned point at a positive x.
         const XFORM turn{0, 1, -1, 0, 50, 0};
         SetWorldTransform(dc, &turn);
       },
       {10, 20}, {30, 10}},
  };
  for (const Row& row : rows) {
    // Getting level 1 again on each pass also shows that the row before left nothing on the save
    // stack.
    ASSERT_EQ(SaveDC(dc), 1);
    row.setUp();
    EXPECT_EQ(Device(dc, row.logical.x, row.logical.y), row.device) << row.what;
    POINT back = row.device;
    ASSERT_TRUE(DPtoLP(dc, &back, 1));
    EXPECT_EQ(back, row.logical) << row.what;
    ASSERT_TRUE(RestoreDC(dc, -1));
  }
}

// An extent is a divisor in the mapping, so zero must be refused with the old pair kept whole. The
// refused call still fills in the previous extents it was asked for. Back in MM_TEXT the extents
// read 1 x 1 again, whatever was set before.
TEST(GdiMapping, ExtentsHoldOnlyInAnisotropicModeAndNeverZero) {
  Surface s(10, 10);
  SIZE ext{};
  EXPECT_TRUE(SetWindowExtEx(s.dc(), 50, 50, nullptr));  // MM_TEXT: accepted, ignored
  ASSERT_TRUE(GetWindowExtEx(s.dc(), &ext));
  EXPECT_EQ(ext, (SIZE{1, 1}));
  EXPECT_EQ(SetMapMode(s.dc(), MM_ANISOTROPIC), MM_TEXT);
  EXPECT_TRUE(SetWindowExtEx(s.dc(), 50, 40, nullptr));
  EXPECT_FALSE(SetWindowExtEx(s.dc(), 0, 40, &ext));
  EXPECT_EQ(ext, (SIZE{50, 40}));  // the previous value, still in force
  ASSERT_TRUE(GetWindowExtEx(s.dc(), &ext));
  EXPECT_EQ(ext, (SIZE{50, 40}));
  EXPECT_EQ(SetMapMode(s.dc(), MM_TEXT), MM_ANISOTROPIC);
  ASSERT_TRUE(GetWindowExtEx(s.dc(), &ext));
  EXPECT_EQ(ext, (SIZE{1, 1}));
  EXPECT_EQ(SetMapMode(s.dc(), 3), 0) << "mapping modes nobody uses are refused";
}

TEST(GdiMapping, WorldTransformsNeedTheAdvancedModeAndAnInvertibleMatrix) {
  Surface s(10, 10);
  const XFORM scale{2, 0, 0, 2, 0, 0};
  EXPECT_FALSE(SetWorldTransform(s.dc(), &scale));
  SetGraphicsMode(s.dc(), GM_ADVANCED);
  EXPECT_TRUE(SetWorldTransform(s.dc(), &scale));
  // The determinant is 1 * 4 - 2 * 2 = 0: the matrix squeezes the plane onto a line, and DPtoLP
  // would have no way back.
  const XFORM flat{1, 2, 2, 4, 0, 0};
  EXPECT_FALSE(SetWorldTransform(s.dc(), &flat));
  // A NaN compares unequal to zero, so a determinant check written only as a test against zero
  // would let this matrix in.
  const XFORM nan{std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0, 0};
  EXPECT_FALSE(SetWorldTransform(s.dc(), &nan));
  XFORM now{};
  // Both refused matrices must leave the last accepted one in force.
  ASSERT_TRUE(GetWorldTransform(s.dc(), &now));
  EXPECT_EQ(now, scale);
  const XFORM shift{1, 0, 0, 1, 5, 0};
  // The point (1, 1) is scaled to (2, 2) and then moved to (7, 2). Multiplying from the left would
  // shift first and give x = (1 + 5) * 2 = 12.
  ASSERT_TRUE(ModifyWorldTransform(s.dc(), &shift, MWT_RIGHTMULTIPLY));  // scale, then shift
  EXPECT_EQ(Device(s.dc(), 1, 1), (POINT{7, 2}));
  ASSERT_TRUE(ModifyWorldTransform(s.dc(), nullptr, MWT_IDENTITY));
  EXPECT_EQ(Device(s.dc(), 1, 1), (POINT{1, 1}));
  XFORM combined{};
  ASSERT_TRUE(CombineTransform(&combined, &scale, &shift));
  EXPECT_EQ(combined, (XFORM{2, 0, 0, 2, 5, 0}));
}

// Level 1 holds the defaults, level 2 the changed state and level 3 that state with another ROP.
// Restoring 2 and then 1 shows that a level brings back what was current when it was saved, and
// that it is used up together with those above it.
TEST(GdiSaveRestore, EveryPartOfTheStateComesBack) {
  Surface s(20, 20);
  const HDC dc = s.dc();
  const HPEN pen = CreatePen(PS_SOLID, 0, RGB(1, 2, 3));
  ASSERT_EQ(SaveDC(dc), 1);
  SetGraphicsMode(dc, GM_ADVANCED);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 4, 4, nullptr);
  SetViewportExtEx(dc, 2, 2, nullptr);
  const XFORM shift{1, 0, 0, 1, 6, 0};
  SetWorldTransform(dc, &shift);
  SelectObject(dc, pen);
  SetROP2(dc, R2_MASKPEN);
  SetPolyFillMode(dc, WINDING);
  SetTextColor(dc, RGB(9, 9, 9));
  SetMiterLimit(dc, 3, nullptr);
  IntersectClipRect(dc, 0, 0, 4, 4);
  ASSERT_EQ(SaveDC(dc), 2);
  SetROP2(dc, R2_XORPEN);
  ASSERT_EQ(SaveDC(dc), 3);
  // A positive argument names a level and a negative one counts back from the newest. With three
  // levels saved, 0 names none, 4 is too high and -4 reaches below the first; a refusal must leave
  // the stack as it was, or the next restore would fail.
  EXPECT_FALSE(RestoreDC(dc, 0));
  EXPECT_FALSE(RestoreDC(dc, 4));
  EXPECT_FALSE(RestoreDC(dc, -4));
  ASSERT_TRUE(RestoreDC(dc, 2));  // level 2's state; level 3 goes with it
  EXPECT_EQ(GetROP2(dc), R2_MASKPEN);
  // Level 2 was taken off by the restore above, which leaves level 1 alone on the stack.
  EXPECT_FALSE(RestoreDC(dc, 2));
  ASSERT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetGraphicsMode(dc), GM_COMPATIBLE);
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  float miter = 0;
  GetMiterLimit(dc, &miter);
  EXPECT_EQ(miter, 10.f);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 20, 20}));
  // This covers the world transform and the extents in one go: had they stayed, x would be (3 + 6)
  // / 2 and not 3.
  EXPECT_EQ(Device(dc, 3, 3), (POINT{3, 3}));
  EXPECT_FALSE(RestoreDC(dc, -1)) << "nothing left to restore";
  DeleteObject(pen);
}

// The path is saved with its bracket open. The restore drops the line to (5, 5) but keeps the
// bracket, so EndPath has something to close and two points remain, the move and the first line.
TEST(GdiSaveRestore, APathInTheMakingIsPartOfTheState) {
  Surface s(10, 10);
  BeginPath(s.dc());
  MoveToEx(s.dc(), 1, 1, nullptr);
  LineTo(s.dc(), 5, 1);
  SaveDC(s.dc());
  LineTo(s.dc(), 5, 5);
  RestoreDC(s.dc(), -1);
  EndPath(s.dc());
  EXPECT_EQ(GetPath(s.dc(), nullptr, nullptr, 0), 2);
}

TEST(GdiSaveRestore, LevelsAreBounded) {
  Surface s(4, 4);
  for (int i = 1; i <= kMaxSaveLevels; ++i) ASSERT_EQ(SaveDC(s.dc()), i);
  // The refused save reports 0, which is no valid level, and adds nothing. Restoring level 1 then
  // discards the whole stack at once, so numbering starts again at 1.
  EXPECT_EQ(SaveDC(s.dc()), 0);
  EXPECT_TRUE(RestoreDC(s.dc(), 1));
  EXPECT_EQ(SaveDC(s.dc()), 1);
}

TEST(GdiClip, BoxesAndKindsInLogicalUnits) {
  Surface s(100, 100);
  const HDC dc = s.dc();
  // The renderer's units: 1/20 point, 100 × 100 pixels = 2000 × 2000.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 2000, 2000, nullptr);
  SetViewportExtEx(dc, 100, 100, nullptr);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 2000, 2000}));
  // Twenty logical units make one pixel, so this is the pixel box 10, 20 to 50, 60. Its edges lie
  // on whole pixels, which is why the box comes back unchanged in logical units.
  EXPECT_EQ(IntersectClipRect(dc, 200, 400, 1000, 1200), SIMPLEREGION);
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{200, 400, 1000, 1200}));
  BeginPath(dc);
  Ellipse(dc, 0, 0, 800, 800);
  EndPath(dc);
  // The ellipse is centred at (400, 400) with a radius of 400, so at y = 400 it is at its widest
  // and the old left and top edges still bound the clip. On the right its curve takes over from
  // the rectangle, at 800 or less.
  ASSERT_TRUE(SelectClipPath(dc, RGN_AND));
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 200);
  EXPECT_EQ(box.top, 400);
  EXPECT_LE(box.right, 800);
  // The same rectangle XORed away leaves the clip where it was, minus it.
  BeginPath(dc);
  Rectangle(dc, 0, 0, 2000, 2000);
  EndPath(dc);
  // A path over the whole surface takes nothing away from the clip, which is still the cut ellipse
  // when it is copied below.
  ASSERT_TRUE(SelectClipPath(dc, RGN_AND));
  const HRGN copy = CreateRectRgn(0, 0, 0, 0);
  // The region must exist beforehand, as GetClipRgn fills one and does not create it; its first
  // rectangle is overwritten. The result is 1 with a clip set and 0 with none, as seen further
  // down once the clip is removed.
  ASSERT_EQ(GetClipRgn(dc, copy), 1);
  // A region XORed with its own copy is empty. That is still a clip, one that lets nothing
  // through, and not the same as having no clip.
  EXPECT_EQ(ExtSelectClipRgn(dc, copy, RGN_XOR), NULLREGION);
  EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
  // Drawing with an empty clip draws nothing.
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 0, 0, 2000, 2000);
  EXPECT_EQ(s.Ink(), 0);
  // A null region here takes the clip away, so the whole surface counts again. ExtSelectClipRgn
  // with RGN_AND refuses the same null handle, as there is no region to intersect with.
  EXPECT_EQ(SelectClipRgn(dc, kNoHandle), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(dc, copy), 0);
  EXPECT_EQ(ExtSelectClipRgn(dc, kNoHandle, RGN_AND), RGN_ERROR);
  DeleteObject(copy);
}

TEST(GdiClip, RegionsCombineByEveryMode) {
  const HRGN a = CreateRectRgn(0, 0, 10, 10);
  const HRGN b = CreateRectRgn(5, 0, 15, 10);
  const HRGN out = CreateRectRgn(0, 0, 0, 0);
  struct Row {
    int mode, kind;
    RECT box;
    POINT in, out;
  };
  // The two squares cut the x axis into strips 0 to 5, 5 to 10 and 10 to 15. AND keeps the middle
  // one, OR all three, DIFF the first, COPY the first two. XOR keeps the outer two, which do not
  // touch, so it is the one complex result. The two points of a row probe a strip that is kept and
  // a place that is not.
  for (const Row& row : {Row{RGN_AND, SIMPLEREGION, {5, 0, 10, 10}, {7, 5}, {2, 5}},
                         Row{RGN_OR, SIMPLEREGION, {0, 0, 15, 10}, {12, 5}, {16, 5}},
                         Row{RGN_XOR, COMPLEXREGION, {0, 0, 15, 10}, {2, 5}, {7, 5}},
                         Row{RGN_DIFF, SIMPLEREGION, {0, 0, 5, 10}, {2, 5}, {7, 5}},
                         Row{RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {7, 5}, {12, 5}}}) {
    EXPECT_EQ(CombineRgn(out, a, b, row.mode), row.kind) << row.mode;
    RECT box{};
    GetRgnBox(out, &box);
    EXPECT_EQ(box, row.box) << row.mode;
    EXPECT_TRUE(PtInRegion(out, row.in.x, row.in.y)) << row.mode;
    EXPECT_FALSE(PtInRegion(out, row.out.x, row.out.y)) << row.mode;
  }
  EXPECT_EQ(CombineRgn(out, a, b, 9), RGN_ERROR);
  // A region inside a whole rectangle: OR gives the rectangle, AND the region.
  const HRGN whole = CreateRectRgn(-5, -5, 50, 50);
  const HRGN ring = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(ring, a, b, RGN_XOR);
  // The rectangle covers both strips of the XOR, so their gap vanishes and the result is simple.
  // With AND the gap at x = 7 must survive, whichever operand is the rectangle.
  EXPECT_EQ(CombineRgn(out, whole, ring, RGN_OR), SIMPLEREGION);
  RECT box{};
  GetRgnBox(out, &box);
  EXPECT_EQ(box, (RECT{-5, -5, 50, 50}));
  EXPECT_EQ(CombineRgn(out, whole, ring, RGN_AND), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(out, 7, 5));
  EXPECT_TRUE(PtInRegion(out, 2, 5));
  EXPECT_EQ(CombineRgn(out, ring, whole, RGN_AND), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(out, 7, 5));
  for (HRGN r : {a, b, out, whole, ring}) DeleteObject(r);
}

TEST(GdiPaths, GetPathGivesLogicalPointsAndFlatteningLeavesNoCurves) {
  Surface s(100, 100);
  const HDC dc = s.dc();
  SetMapMode(dc, MM_ANISOTROPIC);
  // Twenty logical units make one pixel and the path's points are multiples of 20, so they come
  // back from device space unrounded.
  SetWindowExtEx(dc, 20, 20, nullptr);
  SetViewportExtEx(dc, 1, 1, nullptr);
  EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1) << "no path yet";
  ASSERT_TRUE(BeginPath(dc));
  MoveToEx(dc, 200, 200, nullptr);
  const POINT curve[3] = {{200, 1000}, {1000, 1000}, {1000, 200}};
  ASSERT_TRUE(PolyBezierTo(dc, curve, 3));
  ASSERT_TRUE(CloseFigure(dc));
  ASSERT_TRUE(EndPath(dc));
  // A size of 0 asks for the count alone: one move and three curve points. Closing the figure adds
  // no point; it sets a flag on the last one.
  ASSERT_EQ(GetPath(dc, nullptr, nullptr, 0), 4);
  std::vector<POINT> pts(4);
  std::vector<BYTE> types(4);
  ASSERT_EQ(GetPath(dc, pts.data(), types.data(), 4), 4);
  EXPECT_EQ(pts[0], (POINT{200, 200}));
  EXPECT_EQ(pts[3], (POINT{1000, 200}));
  EXPECT_EQ(types[0], PT_MOVETO);
  EXPECT_EQ(types[1], PT_BEZIERTO);
  EXPECT_EQ(types[3], PT_BEZIERTO | PT_CLOSEFIGURE);
  EXPECT_EQ(GetPath(dc, pts.data(), types.data(), 3), -1) << "too small a buffer";
  ASSERT_TRUE(FlattenPath(dc));
  const int n = GetPath(dc, nullptr, nullptr, 0);
  ASSERT_GT(n, 4);
  pts.resize(static_cast<size_t>(n));
  types.resize(static_cast<size_t>(n));
  ASSERT_EQ(GetPath(dc, pts.data(), types.data(), n), n);
  // The close flag may be set on top of a point's type, so it is masked off before the comparison.
  for (BYTE t : types) EXPECT_NE(t & ~PT_CLOSEFIGURE, PT_BEZIERTO);
  EXPECT_EQ(pts.back(), (POINT{1000, 200}));
  EXPECT_EQ(types.back(), PT_LINETO | PT_CLOSEFIGURE);
  // The curve's middle is three quarters of the way up.
  const auto top = std::min_element(pts.begin(), pts.end(), [](POINT a, POINT b) { return a.y > b.y; });
  // The comparison is reversed, so min_element finds the largest y. At its middle the curve is at
  // (200 + 3 * 1000 + 3 * 1000 + 200) / 8 = 800. The tolerance is a little over one pixel of 20
  // units, since no flattened point need fall exactly on the middle.
  EXPECT_NEAR(top->y, 800, 25);
}

// Filling, ending and closing each depend on where the path stands: none begun, open, or ended. An
// early FillPath fails without harming the open path, while a successful one consumes the ended
// path, so a second has nothing to fill.
TEST(GdiPaths, TheBracketIsKeptInOrder) {
  Surface s(10, 10);
  EXPECT_FALSE(EndPath(s.dc()));
  EXPECT_FALSE(FillPath(s.dc()));
  EXPECT_FALSE(CloseFigure(s.dc()));
  BeginPath(s.dc());
  MoveToEx(s.dc(), 1, 1, nullptr);
  LineTo(s.dc(), 8, 1);
  LineTo(s.dc(), 8, 8);
  EXPECT_FALSE(FillPath(s.dc())) << "still open";
  EndPath(s.dc());
  ASSERT_TRUE(FillPath(s.dc()));
  EXPECT_FALSE(FillPath(s.dc())) << "used up";
  EXPECT_EQ(s.Ink(), 0) << "the white stock brush on white";
}

TEST(GdiPaths, PolyDrawChecksTheWholeListBeforeAddingAnything) {
  Surface s(10, 10);
  BeginPath(s.dc());
  const POINT pts[4] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  const BYTE cut[3] = {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO};  // a curve without its end
  EXPECT_FALSE(PolyDraw(s.dc(), pts, cut, 3));
  // No point type has the value 8, yet the first entry is valid. Adding points while still
  // checking would leave that move behind, and the count of 4 below would be too high.
  const BYTE odd[2] = {PT_MOVETO, 8};
  EXPECT_FALSE(PolyDraw(s.dc(), pts, odd, 2));
  const BYTE good[4] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
  EXPECT_TRUE(PolyDraw(s.dc(), pts, good, 4));
  EndPath(s.dc());
  EXPECT_EQ(GetPath(s.dc(), nullptr, nullptr, 0), 4);
  POINT now{};
  GetCurrentPositionEx(s.dc(), &now);
  EXPECT_EQ(now, (POINT{1, 1})) << "a closed figure returns to its start";
}

TEST(GdiPaths, GeometricPensThinnerThanAPixelDrawOnePixelWide) {
  // The path is built in device pixels; the pen is read through the
  // transform current when it is stroked.
  struct Row {
    const char* name;
    DWORD width;
    XFORM transform;
    bool across;   // the line runs down (else along a row)
    int expected;  // pixels across the line
  };
  // The thickness that counts is the one across the line. With the pen scaled by 10 in x and 0.05
  // in y, a line along a row is 0.05 pixels thick and is raised to 1, while a line running down is
  // 10 pixels thick and is left alone.
  const Row rows[] = {
      {"a zero width", 0, {1, 0, 0, 1, 0, 0}, false, 1},
      {"0.3 pixels", 1, {0.3f, 0, 0, 0.3f, 0, 0}, false, 1},
      {"0.3 pixels, down", 1, {0.3f, 0, 0, 0.3f, 0, 0}, true, 1},
      {"thin across a stretched pen", 1, {10, 0, 0, 0.05f, 0, 0}, false, 1},
      {"the wide way keeps its width", 1, {10, 0, 0, 0.05f, 0, 0}, true, 10},
      {"three pixels stay three", 3, {1, 0, 0, 1, 0, 0}, false, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Surface s(40, 40);
    LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
    const HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, r.width, &black, 0, nullptr);
    SelectObject(s.dc(), pen);
    SetGraphicsMode(s.dc(), GM_ADVANCED);
    BeginPath(s.dc());
    MoveToEx(s.dc(), r.across ? 20 : 4, r.across ? 4 : 20, nullptr);
    LineTo(s.dc(), r.across ? 20 : 36, r.across ? 36 : 20);
    EndPath(s.dc());
    SetWorldTransform(s.dc(), &r.transform);
    ASSERT_TRUE(StrokePath(s.dc()));
    // Every row (or column) along the line has the same count.
    for (int along = 6; along < 34; ++along) {
      int inked = 0;
      for (int k = 0; k < 40; ++k) inked += (r.across ? s.Rgb(k, along) : s.Rgb(along, k)) != 0xFFFFFF;
      ASSERT_EQ(inked, r.expected) << "at " << along;
    }
    // GDI wants an object deselected before it is deleted, so a stock pen takes its place first.
    SelectObject(s.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

// One surface strokes the path with the pen, the other turns the same path into the stroke's
// outline and fills that. Pen and brush are both black, so the pictures must agree pixel by pixel,
// with the square caps and the mitred corner included.
TEST(GdiPaths, WidenedPathsCoverWhatThePenCovers) {
  Surface stroked(40, 40), widened(40, 40);
  LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
  const HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 6, &black, 0, nullptr);
  for (HDC dc : {stroked.dc(), widened.dc()}) {
    SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    BeginPath(dc);
    MoveToEx(dc, 5, 5, nullptr);
    LineTo(dc, 30, 12);
    LineTo(dc, 10, 33);
    EndPath(dc);
  }
  StrokePath(stroked.dc());
  ASSERT_TRUE(WidenPath(widened.dc()));
  ASSERT_TRUE(FillPath(widened.dc()));
  // Two blank surfaces would also be equal, so first make sure that there is a stroke to compare.
  ASSERT_GT(stroked.Ink(), 100);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(stroked.Rgb(x, y), widened.Rgb(x, y)) << x << "," << y;
  SelectObject(widened.dc(), GetStockObject(NULL_PEN));
  BeginPath(widened.dc());
  MoveToEx(widened.dc(), 1, 1, nullptr);
  LineTo(widened.dc(), 9, 9);
  EndPath(widened.dc());
  EXPECT_FALSE(WidenPath(widened.dc())) << "a null pen covers nothing";
  for (HDC dc : {stroked.dc(), widened.dc()}) SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(GdiObjects, StaleHandlesNeverReachANewObject) {
  const HBRUSH first = CreateSolidBrush(RGB(1, 1, 1));
  ASSERT_NE(first, kNoHandle);
  ASSERT_TRUE(DeleteObject(first));
  EXPECT_FALSE(DeleteObject(first));
  const HBRUSH second = CreateSolidBrush(RGB(2, 2, 2));  // may take the same slot
  // Even if the slot is reused the handle's value must differ; otherwise a caller still holding
  // the old one would reach, or delete, the new brush.
  EXPECT_NE(second, first);
  EXPECT_EQ(GetObjectType(first), 0u);
  EXPECT_EQ(GetObjectType(second), OBJ_BRUSH);
  LOGBRUSH lb{};
  EXPECT_EQ(GetObjectA(second, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(2, 2, 2));
  DeleteObject(second);
  // Deleting a stock object reports success but has no effect, so code that deletes whatever it
  // had selected does no damage.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH) << "stock objects stay";
}

TEST(GdiObjects, SelectObjectHandsBackWhatWasSelected) {
  const HDC mem = CreateCompatibleDC(kNoHandle);
  ASSERT_NE(mem, kNoHandle);
  EXPECT_EQ(GetObjectType(mem), OBJ_MEMDC);
  const HBITMAP first = CreateCompatibleBitmap(mem, 8, 8);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(first, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmBitsPixel, 1) << "compatible with a new memory DC is monochrome";
  // The DC starts out with a bitmap of its own. Its handle is kept so that it can be selected
  // again before the new bitmap is deleted, and meanwhile the DC reports the width of the bitmap
  // it holds.
  const HGDIOBJ original = SelectObject(mem, first);
  EXPECT_NE(original, kNoHandle);
  EXPECT_EQ(GetDeviceCaps(mem, HORZRES), 8);
  EXPECT_EQ(SelectObject(mem, original), first);
  const HPEN pen = CreatePen(PS_SOLID, 3, RGB(5, 6, 7));
  EXPECT_EQ(SelectObject(mem, pen), GetStockObject(BLACK_PEN));
  LOGPEN lp{};
  ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(GetObjectA(pen, 2, &lp), 0) << "a record that does not fit";
  EXPECT_FALSE(DeleteObject(mem)) << "DCs go with DeleteDC";
  SelectObject(mem, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
  DeleteObject(first);
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_FALSE(DeleteDC(mem));
  // A window DC takes no bitmap.
  Surface s(4, 4);
  const HBITMAP bm = CreateCompatibleBitmap(s.dc(), 4, 4);
  EXPECT_EQ(SelectObject(s.dc(), bm), kNoHandle);
  DeleteObject(bm);
}

TEST(GdiObjects, DibSectionsOfEachDepthTakeDrawing) {
  for (int bits : {1, 24, 32}) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = 5;
    info.bmiHeader.biHeight = 3;  // bottom-up
    info.bmiHeader.biBitCount = static_cast<uint16_t>(bits);
    info.bmiColors[1] = {255, 255, 255, 0};
    void* p = nullptr;
    const HDC mem = CreateCompatibleDC(kNoHandle);
    const HBITMAP dib = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &p, 0, 0);
    ASSERT_NE(dib, kNoHandle) << bits;
    ASSERT_NE(p, nullptr);
    const HGDIOBJ old = SelectObject(mem, dib);
    SetPixel(mem, 0, 0, RGB(255, 255, 255));  // the top row: stored last
    const auto* bytes = static_cast<const uint8_t*>(p);
    // Rows are padded to whole DWORDs: 5 pixels take 1 byte at 1 bit, 15 at 24 bits and 20 at 32
    // bits, which gives 4, 16 and 20. With three rows stored bottom-up, y = 0 starts at 2 *
    // stride.
    const size_t stride = bits == 1 ? 4 : (bits == 24 ? 16 : 20);
    EXPECT_NE(bytes[2 * stride], 0) << bits << ": the top-left pixel lives in the last stored row";
    EXPECT_EQ(bytes[0], 0) << bits;
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255)) << bits;
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
  }
}

TEST(GdiObjects, BadRequestsAreRefusedWithoutSideEffects) {
  BITMAPINFO info;
  info.bmiHeader.biBitCount = 24;
  struct Row {
    const char* what;
    int32_t w, h;
    uint16_t bits;
    uint32_t compression;
  };
  // The huge size has 2^32 pixels, a count that wraps to 0 in 32 bits and could pass for a small
  // image. A negative height means top-down rows, but INT32_MIN has no positive counterpart to use
  // as a row count.
  for (const Row& row : {Row{"huge", 1 << 16, 1 << 16, 24, 0}, Row{"zero width", 0, 4, 24, 0},
                         Row{"negative width", -4, 4, 24, 0}, Row{"zero height", 4, 0, 24, 0},
                         Row{"most negative height", 4, INT32_MIN, 24, 0}, Row{"8-bit", 4, 4, 8, 0},
                         Row{"bitfields", 4, 4, 32, 3}}) {
    info.bmiHeader.biWidth = row.w;
    info.bmiHeader.biHeight = row.h;
    info.bmiHeader.biBitCount = row.bits;
    info.bmiHeader.biCompression = row.compression;
    // Starting from a non-null pointer shows that the refused call itself clears it, so a caller
    // cannot go on with an old address.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(kNoHandle, &info, DIB_RGB_COLORS, &p, 0, 0), kNoHandle) << row.what;
    EXPECT_EQ(p, nullptr) << row.what;
  }
  EXPECT_EQ(GdiCreateSurfaceDC({nullptr, 4, 4, 16}, GdiScreenCaps(4, 4)), kNoHandle);
  uint32_t px[4];
  // Four pixels of 32 bits need 16 bytes a row. With a stride of 8 the rows would overlap.
  EXPECT_EQ(GdiCreateSurfaceDC({px, 4, 1, 8}, GdiScreenCaps(4, 1)), kNoHandle) << "stride shorter than a row";
  LOGBRUSH b{BS_SOLID, 0, 0};
  const DWORD styles[17] = {};
  // A user style holds at most 16 dash lengths, so 17 is one too many. A cosmetic pen, tried next,
  // is limited to a width of 1.
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &b, 17, styles), kNoHandle);
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 5, &b, 0, nullptr), kNoHandle);
}

TEST(GdiHostileInput, FarCoordinatesAndDegenerateShapesDrawWithinTheSurface) {
  Surface s(20, 20);
  const HDC dc = s.dc();
  LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
  const HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_MITER, 4, &black, 0, nullptr);
  SelectObject(dc, wide);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // The line is 4,000,000,000 units long, more than a signed 32-bit integer holds, so a length
  // taken as an int difference would overflow. The part that crosses the surface must still be
  // drawn.
  MoveToEx(dc, -2000000000, 10, nullptr);
  EXPECT_TRUE(LineTo(dc, 2000000000, 10));
  EXPECT_GT(s.Ink(), 0);
  SetGraphicsMode(dc, GM_ADVANCED);
  // A corner at 5 * 1e30 fits a float but no integer type, so it has to be limited before it can
  // become a pixel position. The determinant, 1e60, is beyond a float as well.
  const XFORM huge{1e30f, 0, 0, 1e30f, 0, 0};
  SetWorldTransform(dc, &huge);
  EXPECT_TRUE(Rectangle(dc, 0, 0, 5, 5));
  EXPECT_TRUE(Ellipse(dc, 3, 3, 3, 3));
  const XFORM tiny{1e-30f, 0, 0, 1e-30f, 0, 0};
  SetWorldTransform(dc, &tiny);
  EXPECT_TRUE(LineTo(dc, 5, 5));
  // Dashes of one logical unit along a line a billion units long: stroked
  // solid rather than cut into a billion pieces.
  SetWorldTransform(dc, &tiny);
  const DWORD fine[2] = {1, 1};
  const HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 1, &black, 2, fine);
  // The scale brings the line down to 2e9 * 1e-8 = 20 pixels at y = 5, right across the surface,
  // while a dash shrinks to a hundred-millionth of a pixel.
  const XFORM shrink{1e-8f, 0, 0, 1e-8f, 0, 0};
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  SetWorldTransform(dc, &shrink);
  SelectObject(dc, dashed);
  MoveToEx(dc, 0, 500000000, nullptr);
  EXPECT_TRUE(LineTo(dc, 2000000000, 500000000));
  const POINT pts[2] = {{0, 0}, {1, 1}};
  EXPECT_FALSE(PolyBezier(dc, pts, 2)) << "a curve needs 3n + 1 points";
  EXPECT_FALSE(Polygon(dc, pts, 1));
  EXPECT_FALSE(Polyline(dc, nullptr, 4));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(wide);
  DeleteObject(dashed);
}

TEST(GdiCaps, EachKindOfDcAnswersFromItsRecord) {
  std::vector<uint32_t> page(50 * 60);
  const HDC printer = GdiCreateSurfaceDC({page.data(), 50, 60, 200}, GdiRasterPrinterCaps(50, 60, 300, 12));
  EXPECT_EQ(GetDeviceCaps(printer, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(printer, HORZRES), 50);
  // The physical width is the printable width plus the offset on both sides: 50 + 2 * 12 = 74.
  EXPECT_EQ(GetDeviceCaps(printer, PHYSICALWIDTH), 74);
  EXPECT_EQ(GetDeviceCaps(printer, PHYSICALOFFSETY), 12);
  EXPECT_EQ(GetDeviceCaps(printer, NUMCOLORS), -1);
  // The memory DC takes its resolution from the printer but not its technology: it is a raster
  // display with a bitmap of its own, so its depth is that of the bitmap.
  const HDC mem = CreateCompatibleDC(printer);
  EXPECT_EQ(GetDeviceCaps(mem, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 1) << "holding its monochrome bitmap";
  const HDC screen = GetDC(GetDesktopWindow());
  EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(kNoHandle, TECHNOLOGY), 0);
  ReleaseDC(GetDesktopWindow(), screen);
  DeleteDC(mem);
  DeleteDC(printer);
}

TEST(GdiSurfaces, QImageAndCairoRowsAreDrawnInPlace) {
  QImage image(8, 4, QImage::Format_RGB32);
  image.fill(Qt::white);
  const HDC onImage = GdiCreateSurfaceDC(GdiSurfaceOfQImage(image), GdiScreenCaps(8, 4));
  ASSERT_NE(onImage, kNoHandle);
  const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT r{2, 1, 5, 3};
  FillRect(onImage, &r, red);
  EXPECT_EQ(image.pixel(2, 1), qRgb(255, 0, 0));
  // The right edge is not part of a rectangle: x runs from 2 to 4, and pixel 5 keeps its white.
  EXPECT_EQ(image.pixel(5, 1), qRgb(255, 255, 255));
  DeleteDC(onImage);
  QImage indexed(4, 4, QImage::Format_Indexed8);
  EXPECT_EQ(GdiSurfaceOfQImage(indexed).pixels, nullptr);

  cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 4);
  const HDC onCairo = GdiCreateSurfaceDC(GdiSurfaceOfCairo(cs), GdiScreenCaps(8, 4));
  ASSERT_NE(onCairo, kNoHandle);
  FillRect(onCairo, &r, red);
  // The pixels were changed without cairo's own drawing calls, and cairo has to be told so before
  // it uses the surface again.
  cairo_surface_mark_dirty(cs);
  const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(cs) +
                                                      cairo_image_surface_get_stride(cs));
  // A new ARGB32 surface is transparent, so the full alpha can only come from the fill. A COLORREF
  // carries no alpha of its own.
  EXPECT_EQ(row[3], 0xFFFF0000u) << "opaque red in cairo's ARGB32";
  DeleteDC(onCairo);
  cairo_surface_destroy(cs);
  cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 4);
  EXPECT_EQ(GdiSurfaceOfCairo(a8).pixels, nullptr);
  cairo_surface_destroy(a8);
  DeleteObject(red);
}

TEST(GdiWindows, AWindowDcDrawsOnTheLentSurfaceAndReleasingItPresents) {
  std::vector<uint32_t> px(6 * 4, 0xFFFFFFFF);
  int presented = 0;
  // The window borrows the pixel rows and calls back when a DC is released. Both the vector and
  // the counter must therefore outlive the window, as they do here.
  const HWND window = GdiCreateWindow({px.data(), 6, 4, 24}, GdiScreenCaps(6, 4), [&] { ++presented; });
  ASSERT_NE(window, kNoHandle);
  const HDC dc = GetDC(window);
  ASSERT_NE(dc, kNoHandle);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 6);
  const RECT r{0, 0, 2, 2};
  FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
  // The top byte is masked off because the colour alone is being checked.
  EXPECT_EQ(px[0] & 0xFFFFFF, 0u);
  EXPECT_EQ(presented, 0);
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  EXPECT_EQ(presented, 1);
  EXPECT_EQ(ReleaseDC(window, dc), 0) << "released once";
  EXPECT_TRUE(GdiDestroyWindow(window));
  EXPECT_EQ(GetDC(window), kNoHandle);
  // The desktop: screen caps, nothing to draw on, but memory DCs and
  // colour bitmaps made from it.
  const HDC desktop = GetDC(GetDesktopWindow());
  EXPECT_EQ(GetDeviceCaps(desktop, TECHNOLOGY), DT_RASDISPLAY);
  const HBITMAP colour = CreateCompatibleBitmap(desktop, 3, 3);
  BITMAP info{};
  GetObjectA(colour, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  DeleteObject(colour);
  EXPECT_EQ(ReleaseDC(GetDesktopWindow(), desktop), 1);
}

TEST(GdiThreads, SeveralThreadsDrawOnTheirOwnDcsAtOnce) {
  // Each thread makes and deletes its own objects while the others do: the
  // handle table is shared, every picture must come out whole.
  constexpr int kThreads = 4;
  std::vector<int> ink(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, as the loop goes on changing its variable. The
    // results need no lock: the vector has its full size beforehand and each thread writes its own
    // element, read after the joins.
    threads.emplace_back([t, &ink] {
      Surface s(40, 40);
      for (int i = 0; i < 150; ++i) {
        // The blue value differs by thread but stays at 3 or below, so the pictures differ in
        // colour and not in how many pixels are inked. That is what makes the counts comparable.
        const HBRUSH brush = CreateSolidBrush(RGB(0, 0, static_cast<uint8_t>(t)));
        const HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
        SelectObject(s.dc(), brush);
        SelectObject(s.dc(), pen);
        Rectangle(s.dc(), i % 20, i % 20, i % 20 + 10, i % 20 + 10);
        SelectObject(s.dc(), GetStockObject(WHITE_BRUSH));
        SelectObject(s.dc(), GetStockObject(BLACK_PEN));
        DeleteObject(brush);
        DeleteObject(pen);
      }
      ink[static_cast<size_t>(t)] = s.Ink();
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(ink[static_cast<size_t>(t)], ink[0]);
  EXPECT_GT(ink[0], 0);
}

TEST(GdiNullDc, KeepsItsStateAndDrawsNothing) {
  const HDC dc = GdiCreateNullDC(GdiScreenCaps(100, 100));
  ASSERT_NE(dc, kNoHandle);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 2, 2, nullptr);
  SetViewportExtEx(dc, 1, 1, nullptr);
  EXPECT_EQ(Device(dc, 10, 10), (POINT{5, 5}));
  EXPECT_TRUE(Rectangle(dc, 0, 0, 10, 10));
  EXPECT_TRUE(PatBlt(dc, 0, 0, 10, 10, PATCOPY));
  EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
  // The clip is kept in device space, 10 x 10 pixels here, and reported back as 20 x 20 logical
  // units, although there is no surface behind the DC.
  IntersectClipRect(dc, 0, 0, 20, 20);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 20, 20}));
  DeleteDC(dc);
}

TEST(GdiRecordingBackEnd, LogsEveryCallAndFailsTheChosenOnes) {
  GdiRecording recording;
  Surface s(10, 10);
  SaveDC(s.dc());
  MoveToEx(s.dc(), 1, 2, nullptr);
  LineTo(s.dc(), 3, 4);
  const auto lines = recording.CallsNamed("LineTo");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "LineTo " + std::to_string(s.dc()) + " 3 4");
  EXPECT_TRUE(recording.CallsNamed("PolyDraw").empty());
  // One line per call the caller made, none for what a call does inside.
  const POINT tri[3] = {{0, 0}, {5, 0}, {0, 5}};
  Polygon(s.dc(), tri, 3);
  EXPECT_EQ(recording.CallsNamed("Polygon").size(), 1u);
  EXPECT_TRUE(recording.CallsNamed("PolyPolygon").empty());

  // The count starts at this request, so the SaveDC made earlier is not included. The next save
  // succeeds with level 2, the one after it fails without taking a level, and the third gets level
  // 3.
  recording.FailCall("SaveDC", 2);
  EXPECT_EQ(SaveDC(s.dc()), 2);
  EXPECT_EQ(SaveDC(s.dc()), 0) << "the second use from now fails";
  EXPECT_EQ(SaveDC(s.dc()), 3) << "and only that one";
  // Without a count the failure is lasting: both uses below are refused.
  recording.FailCall("StretchBlt");
  EXPECT_FALSE(StretchBlt(s.dc(), 0, 0, 2, 2, s.dc(), 0, 0, 1, 1, SRCCOPY));
  EXPECT_FALSE(StretchBlt(s.dc(), 0, 0, 2, 2, s.dc(), 0, 0, 1, 1, SRCCOPY));
  recording.FailCall("SetWorldTransform");
  // The advanced mode is set first so that the refusal can come from the recording alone and not
  // from the graphics mode.
  SetGraphicsMode(s.dc(), GM_ADVANCED);
  const XFORM twice{2, 0, 0, 2, 0, 0};
  EXPECT_FALSE(SetWorldTransform(s.dc(), &twice));
  EXPECT_EQ(Device(s.dc(), 1, 1), (POINT{1, 1})) << "a failed call changes nothing";
  {
    GdiRecording second;  // one at a time: the first keeps recording
    GetMapMode(s.dc());
    EXPECT_TRUE(second.Calls().empty());
  }
  EXPECT_FALSE(recording.CallsNamed("GetMapMode").empty());
  recording.Clear();
  EXPECT_TRUE(recording.Calls().empty());
}

// Real arguments are logged with a '.' with a decimal comma too.
TEST(GdiRecordingBackEnd, LogsRealArgumentsAlikeInEveryLocale) {
  Surface s(10, 10);
  SetGraphicsMode(s.dc(), GM_ADVANCED);
  // These values are exact in binary, so their shortest text is also exact and rounding cannot
  // disturb the comparison.
  const XFORM scaled{1.5f, 0, 0, 0.25f, 10.5f, -2};
  for (const char* locale : {"C", vd::test::kDecimalCommaLocale}) {
    vd::test::ScopedLocale in(locale);
    // A fresh recording for each locale keeps the other pass out of the log, so exactly one line
    // is expected. It is made after the locale is switched, so the call is logged with that locale
    // in force.
    GdiRecording recording;
    SetWorldTransform(s.dc(), &scaled);
    const auto lines = recording.CallsNamed("SetWorldTransform");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "SetWorldTransform " + std::to_string(s.dc()) + " 1.5 0 0 0.25 10.5 -2") << locale;
  }
}

}  // namespace
}  // namespace vd::gdi

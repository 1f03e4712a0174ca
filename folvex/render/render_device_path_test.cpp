// Device paths on a real drawing context: the route by mode, path kind,
// flags and dash pattern (calls seen through the drawing context's
// recording), the conversion to device pixels, and the old mode's dashes
// as pixels.
#include "folvex/render/render_device_path.h"

#include <gtest/gtest.h>

#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_gdi.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/gdi/gdi_test_surface.h"

namespace folvex {
namespace {

namespace gdi = vd::gdi;

// A 100 × 100 point page at 72 dpi on a 100 × 100 pixel surface.
struct Page {
  vd::test::TestSurface surface{100, 100};
  std::unique_ptr<PdfGdiRenderDc> dc = PdfGdiRenderDc::Borrow(surface.dc());
  PdfRenderContext ctx;
  Page() {
    ctx.pageWidth = ctx.pageHeight = 100;
    ctx.unitsPerPointX = ctx.unitsPerPointY = 1;
    ctx.dc = dc.get();
  }
  // Points in points; stored × 10000 as the painting collects them.
  void Path(std::initializer_list<std::pair<double, double>> pts, std::vector<uint8_t> t) {
    ctx.devicePoints.clear();
    for (auto [x, y] : pts) ctx.devicePoints.push_back({int32_t(x * 10000), int32_t(y * 10000)});
    types = std::move(t);
  }
  int Draw(std::vector<uint32_t> dash = {}) { return PdfPathDraw(dc.get(), ctx.devicePoints, types, dash, &ctx); }
  std::vector<uint8_t> types;
};

TEST(PdfDevicePath, RotationsTakeThePointRoundThePage) {
  struct Row {
    int32_t rotation;
    float x, y;
    int result;
  };
  // Page 200 wide, 100 high; the point (30, 20).
  for (const Row& row : {Row{0, 30, 80, 0}, Row{90, 20, 30, 0}, Row{180, 170, 20, 0}, Row{270, 80, 170, 0},
                         Row{45, 30, 20, -1}}) {
    float x = 30, y = 20;
    EXPECT_EQ(PdfPathRotatePoint(&x, &y, 200, 100, row.rotation), row.result) << row.rotation;
    EXPECT_EQ(x, row.x) << row.rotation;
    EXPECT_EQ(y, row.y) << row.rotation;
  }
}

TEST(PdfDevicePath, TheDashPhaseFindsItsElement) {
  struct Row {
    std::vector<uint32_t> dash;
    bool dashed;
    size_t element;
    double remainder;
  };
  for (const Row& row : {Row{{30000, 10000, 10000}, true, 0, 20000},  // [3 1] phase 1: 1 into the first dash
                         Row{{30000, 10000, 35000}, true, 1, 5000},
                         Row{{30000, 10000, 40000}, true, 0, 30000},   // a whole period: all of the first dash
                         Row{{30000, 10000, 90000}, true, 0, 20000},   // reduced modulo the period
                         Row{{0}, false, 0, 0},                        // the single 0: solid
                         Row{{0, 0, 5}, false, 0, 0}}) {
    size_t element = 99;
    double remainder = -1;
    EXPECT_EQ(PdfDashStart(row.dash, &element, &remainder), row.dashed);
    if (!row.dashed) continue;
    EXPECT_EQ(element, row.element);
    EXPECT_EQ(remainder, row.remainder);
  }
}

TEST(PdfDevicePath, TheRouteFollowsModePathKindAndFlags) {
  struct Row {
    const char* what;
    int16_t mode;
    int32_t kind;
    int32_t flags;
    size_t polyDraws, polygons, lineTos;
  };
  for (const Row& row : {Row{"rectangles in mode 1", 1, kPdfPathRects, 0, 0, 2, 0},
                         Row{"a path in mode 1", 1, kPdfPathGeneral, 0, 1, 0, 0},
                         Row{"NT banding never uses PolyDraw", 1, kPdfPathGeneral, kPdfFolvNtBanding, 0, 0, 6},
                         Row{"rectangles in mode 2", 2, kPdfPathRects, 0, 0, 2, 0},
                         Row{"a path in mode 2: segments", 2, kPdfPathGeneral, 0, 0, 0, 6}}) {
    PdfScopedTransformMode mode(row.mode);
    Page page;
    page.ctx.pathKind = row.kind;
    page.ctx.paintFlags = row.flags;
    page.Path({{10, 10}, {40, 10}, {40, 30}, {10, 30}, {50, 50}, {90, 50}, {90, 90}, {50, 90}},
              {6, 2, 2, 3, 6, 2, 2, 3});
    page.dc->SetGraphicsMode(kPdfGmAdvanced);
    const PdfMatrix world{2, 0, 0, 2, 0, 0};
    page.dc->SetWorldTransform(world);
    gdi::GdiRecording rec;
    page.dc->BeginPath();  // the painting puts device paths inside a path bracket
    EXPECT_GE(page.Draw(), 0) << row.what;
    page.dc->EndPath();
    EXPECT_EQ(rec.CallsNamed("PolyDraw").size(), row.polyDraws) << row.what;
    EXPECT_EQ(rec.CallsNamed("Polygon").size(), row.polygons) << row.what;
    EXPECT_EQ(rec.CallsNamed("LineTo").size(), row.lineTos) << row.what;
    PdfMatrix after;
    page.dc->GetWorldTransform(&after);
    EXPECT_EQ(after, world) << row.what << ": the transform comes back";
    PdfSize ext;
    page.dc->GetWindowExtEx(&ext);
    EXPECT_EQ(ext, (PdfSize{1, 1})) << row.what;
  }
}

TEST(PdfDevicePath, PointsReachTheDeviceThroughMatrixRotationAndScale) {
  PdfScopedTransformMode mode(1);
  Page page;
  page.ctx.baseMatrix = {2, 0, 0, 2, 5, 0};  // page units to points
  page.ctx.unitsPerPointX = page.ctx.unitsPerPointY = 0.5f;
  page.ctx.rotation = 270;
  // The caller's origins count: the viewport origin moves the picture.
  page.dc->SetViewportOrgEx(7, 3, nullptr);
  PdfPoint in[1] = {{100000, 50000}};  // (10, 5) → points (25, 10) → rotated (90, 75) → × 0.5
  PdfPoint out[1];
  ASSERT_EQ(PdfPathToDevice(in, out, &page.ctx, {0, 0}, {7, 3}), 0);
  EXPECT_EQ(out[0], (PdfPoint{52, 41}));
  EXPECT_EQ(PdfPathToDevice(in, std::span<PdfPoint>(), &page.ctx, {}, {}), -1);
  EXPECT_EQ(PdfPathDraw(page.dc.get(), {}, page.types, {}, &page.ctx), -1);
  EXPECT_EQ(PdfPathDraw(page.dc.get(), in, page.types, {}, nullptr), -1);
}

TEST(PdfDevicePath, OldModeDashesAreDrawnInCode) {
  PdfScopedTransformMode mode(2);
  Page page;
  page.Path({{10, 50}, {90, 50}}, {6, 2});
  page.Draw({100000, 100000, 0});  // [10 10] 0 d
  EXPECT_EQ(page.surface.Rgb(15, 50), 0u);
  EXPECT_EQ(page.surface.Rgb(25, 50), 0xFFFFFFu);
  EXPECT_EQ(page.surface.Rgb(35, 50), 0u);
  EXPECT_EQ(page.surface.Rgb(45, 50), 0xFFFFFFu);
  // Phase 5: the first dash is half gone.
  Page shifted;
  shifted.Path({{10, 50}, {90, 50}}, {6, 2});
  shifted.Draw({100000, 100000, 50000});
  EXPECT_EQ(shifted.surface.Rgb(12, 50), 0u);
  EXPECT_EQ(shifted.surface.Rgb(17, 50), 0xFFFFFFu);
  EXPECT_EQ(shifted.surface.Rgb(27, 50), 0u);
}

TEST(PdfDevicePath, ThePaintingsDashWalkHonoursThePhaseOnceAlongEachSide) {
  PdfScopedTransformMode mode(2);
  {
    // [3 2] with phase 4: the pattern starts one unit into the gap, so the
    // first dash runs from 11 to 14.
    Page page;
    page.Path({{10, 50}, {90, 50}}, {6, 2});
    PdfRenderDashPath(page.dc.get(), page.types, std::vector<uint32_t>{30000, 20000, 40000}, &page.ctx);
    EXPECT_EQ(page.surface.Rgb(10, 50), 0xFFFFFFu);
    EXPECT_EQ(page.surface.Rgb(12, 50), 0u);
    EXPECT_EQ(page.surface.Rgb(15, 50), 0xFFFFFFu);
    EXPECT_EQ(page.surface.Rgb(17, 50), 0u);
  }
  {
    // A closed rectangle with a phase: its first side carries the pattern
    // once, from the phase (dashing it again from the pattern's start would
    // fill the gap at 15..25).
    Page page;
    page.Path({{10, 10}, {90, 10}, {90, 90}, {10, 90}}, {6, 2, 2, 3});
    PdfRenderDashPath(page.dc.get(), page.types, std::vector<uint32_t>{100000, 100000, 50000}, &page.ctx);
    EXPECT_EQ(page.surface.Rgb(12, 10), 0u);
    EXPECT_EQ(page.surface.Rgb(18, 10), 0xFFFFFFu);
    EXPECT_EQ(page.surface.Rgb(28, 10), 0u);
  }
}

TEST(PdfDevicePath, OldModeEdgeCases) {
  PdfScopedTransformMode mode(2);
  {
    Page page;  // a dashed line of length 0 emits nothing
    page.Path({{10, 50}, {10, 50}}, {6, 2});
    gdi::GdiRecording rec;
    page.Draw({30000, 10000, 0});
    EXPECT_TRUE(rec.CallsNamed("LineTo").empty());
  }
  {
    Page page;  // the single value 0 draws solid
    page.Path({{10, 50}, {90, 50}}, {6, 2});
    page.Draw({0});
    for (int x = 10; x < 90; x += 7) EXPECT_EQ(page.surface.Rgb(x, 50), 0u) << x;
  }
  for (int32_t pixelFixed : {0, 200}) {
    // A curve is dashed along its length and closed back to its start; with
    // device pixels over 0.01 point it is flattened first.
    Page page;
    page.ctx.devicePixelFixed = pixelFixed;
    page.Path({{10, 10}, {10, 90}, {90, 90}, {90, 10}}, {6, 4, 4, 5});
    page.Draw({50000, 50000, 0});
    EXPECT_GT(page.surface.Ink(), 60) << pixelFixed;
    EXPECT_LT(page.surface.Ink(), 300) << pixelFixed;
  }
  {
    // A pattern of 1/10000 point along a line ten thousand points long:
    // bounded work, the rest drawn solid.
    Page page;
    page.ctx.unitsPerPointX = page.ctx.unitsPerPointY = 0.01f;
    page.Path({{0, 50}, {10000, 50}}, {6, 2});
    page.Draw({1, 1, 0});
    EXPECT_GT(page.surface.Ink(), 0);
  }
}

TEST(PdfDevicePath, TheOutputLayersPolyDrawKeepsOldModeCoordinatesIn16Bits) {
  PdfScopedTransformMode mode(2);
  Page page;
  ASSERT_TRUE(PdfGdiSetWorldTransform(page.dc.get(), PdfMatrix{1000, 0, 0, 1, 0, 0}));
  const PdfPoint pts[2] = {{0, 5}, {100, 5}};
  const uint8_t types[2] = {kPdfPtMoveTo, kPdfPtLineTo};
  gdi::GdiRecording rec;
  EXPECT_EQ(PdfGdiPolyDraw(page.dc.get(), pts, types, {}, 0), 0);
  const auto lines = rec.CallsNamed("LineTo");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "LineTo " + std::to_string(page.surface.dc()) + " 32767 5");
  PdfGdiForgetXform(page.dc.get());
  EXPECT_EQ(PdfGdiPolyDraw(page.dc.get(), {}, types, {}, 0), 0);
}

}  // namespace
}  // namespace folvex

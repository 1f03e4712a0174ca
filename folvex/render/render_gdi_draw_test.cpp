// The output layer's primitives: pass-through in the current mode; in the
// old mode the kept transform applied and coordinates held within 16 bits.
#include "folvex/render/render_gdi_draw.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_gdi.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/gdi/gdi_test_surface.h"

namespace folvex {
namespace {

namespace gdi = vd::gdi;

struct Surface {
  vd::test::TestSurface surface{50, 50};
  std::unique_ptr<PdfGdiRenderDc> dc = PdfGdiRenderDc::Borrow(surface.dc());
  std::string Call(const std::string& name, const std::string& args) {
    return name + " " + std::to_string(surface.dc()) + " " + args;
  }
};

TEST(PdfGdiDraw, TheCurrentModePassesCoordinatesOn) {
  PdfScopedTransformMode mode(1);
  Surface s;
  gdi::GdiRecording rec;
  PdfGdiMoveTo(s.dc.get(), -70000, 5, nullptr);
  PdfGdiLineTo(s.dc.get(), 40000, 5);
  ASSERT_EQ(rec.CallsNamed("MoveToEx").size(), 1u);
  EXPECT_EQ(rec.CallsNamed("MoveToEx")[0], s.Call("MoveToEx", "-70000 5"));
  EXPECT_EQ(rec.CallsNamed("LineTo")[0], s.Call("LineTo", "40000 5"));
}

TEST(PdfGdiDraw, TheOldModeHoldsCoordinatesWithin16Bits) {
  PdfScopedTransformMode mode(2);
  Surface s;
  ASSERT_TRUE(PdfGdiSetWorldTransform(s.dc.get(), PdfMatrix{}));  // kept: the identity
  const gdi::HPEN pen = gdi::CreatePen(gdi::PS_SOLID, 3, 0);
  gdi::SelectObject(s.surface.dc(), s.surface.Keep(pen));
  gdi::GdiRecording rec;
  PdfGdiLineTo(s.dc.get(), 40000, 5);
  PdfGdiLineTo(s.dc.get(), -40000, 5);
  const auto lines = rec.CallsNamed("LineTo");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], s.Call("LineTo", "32763 5")) << "32767 - (3 + 0.5)";
  EXPECT_EQ(lines[1], s.Call("LineTo", "-31764 5")) << "3 + 1000.5 - 32768";
  rec.Clear();
  PdfGdiRectOutline(s.dc.get(), 0, -70000, 10, 10);
  EXPECT_EQ(rec.CallsNamed("MoveToEx")[0], s.Call("MoveToEx", "0 -32768"));
  EXPECT_EQ(rec.CallsNamed("CloseFigure").size(), 1u);
  gdi::SelectObject(s.surface.dc(), gdi::GetStockObject(gdi::BLACK_PEN));
  PdfGdiForgetXform(s.dc.get());
}

TEST(PdfGdiDraw, TheOldModesEllipseIsFourArcsThroughTheBoxMiddles) {
  PdfScopedTransformMode mode(2);
  Surface s;
  s.dc->BeginPath();
  PdfGdiEllipsePath(s.dc.get(), 0, 0, 10, 20);
  s.dc->EndPath();
  std::vector<PdfPoint> pts;
  std::vector<uint8_t> types;
  ASSERT_TRUE(s.dc->GetPath(&pts, &types));
  ASSERT_EQ(pts.size(), 13u);
  EXPECT_EQ(pts[0], (PdfPoint{0, 10}));
  for (PdfPoint through : {PdfPoint{5, 0}, PdfPoint{10, 10}, PdfPoint{5, 20}}) {
    EXPECT_NE(std::find(pts.begin(), pts.end(), through), pts.end()) << through.x << "," << through.y;
  }
  EXPECT_EQ(pts[12], (PdfPoint{0, 10}));
}

TEST(PdfGdiDraw, PointsThroughATransformAreTruncatedTowardZero) {
  PdfPoint p[2] = {{3, -3}, {7, 0}};
  const PdfMatrix half{0.5f, 0, 0, 0.5f, 0, 0};
  EXPECT_EQ(PdfGdiTransformPoints(p, &half), 0);
  EXPECT_EQ(p[0], (PdfPoint{1, -1}));
  EXPECT_EQ(p[1], (PdfPoint{3, 0}));
  EXPECT_EQ(PdfGdiTransformPoints(std::span<PdfPoint>(), &half), 5);
  EXPECT_EQ(PdfGdiTransformPoints(p, nullptr), 0);
}

TEST(PdfGdiDraw, LPtoDPAddsTheKeptTransformAndTurnedBlitsAreRefused) {
  PdfScopedTransformMode mode(2);
  Surface s, src;
  ASSERT_TRUE(PdfGdiSetWorldTransform(s.dc.get(), PdfMatrix{1, 0, 0, 1, 10, 20}));
  PdfPoint p[1] = {{1, 2}};
  EXPECT_EQ(PdfGdiLPtoDP(s.dc.get(), p), 1);
  EXPECT_EQ(p[0], (PdfPoint{11, 22}));
  EXPECT_EQ(PdfGdiBitBlt(s.dc.get(), 0, 0, 5, 5, src.dc.get(), 0, 0, kPdfSrcCopy), 1);
  {
    gdi::GdiRecording rec;
    EXPECT_EQ(PdfGdiStretchBltScaled(s.dc.get(), 1, 2, 5, 5, src.dc.get(), 0, 0, 10, 10, kPdfSrcCopy), 1);
    ASSERT_EQ(rec.CallsNamed("StretchBlt").size(), 1u);
    EXPECT_EQ(rec.CallsNamed("StretchBlt")[0].rfind(s.Call("StretchBlt", "11 22 5 5"), 0), 0u) << "the corner moved";
    EXPECT_EQ(rec.CallsNamed("SetStretchBltMode")[0], s.Call("SetStretchBltMode", "3"));
  }
  ASSERT_TRUE(PdfGdiSetWorldTransform(s.dc.get(), PdfMatrix{0, 1, -1, 0, 0, 0}));
  EXPECT_EQ(PdfGdiBitBlt(s.dc.get(), 0, 0, 5, 5, src.dc.get(), 0, 0, kPdfSrcCopy), 0);
  EXPECT_EQ(PdfGdiStretchBltScaled(s.dc.get(), 0, 0, 5, 5, src.dc.get(), 0, 0, 5, 5, kPdfSrcCopy), 0);
  PdfGdiForgetXform(s.dc.get());
}

}  // namespace
}  // namespace folvex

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

TEST(PdfGdiDraw, LPtoDPAndUprightBlitsTakeTheKeptTransform) {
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
  {
    // PdfGdiStretchBlt moves the corner as a point and scales the extent
    // as a vector.
    ASSERT_TRUE(PdfGdiSetWorldTransform(s.dc.get(), PdfMatrix{2, 0, 0, 3, 10, 20}));
    gdi::GdiRecording rec;
    EXPECT_EQ(PdfGdiStretchBlt(s.dc.get(), 1, 2, 5, 4, src.dc.get(), 0, 0, 10, 10, kPdfSrcCopy), 0);
    ASSERT_EQ(rec.CallsNamed("StretchBlt").size(), 1u);
    EXPECT_EQ(rec.CallsNamed("StretchBlt")[0].rfind(s.Call("StretchBlt", "12 26 10 12"), 0), 0u);
  }
  PdfGdiForgetXform(s.dc.get());
}

// A 10 x 10 source, red on its left half and blue on its right, copied
// under a quarter turn kept for the destination: (x, y) -> (30 - y, x + 5).
struct TurnedCase {
  const char* name;
  uint32_t rop;
  uint32_t under;  // the destination's colour before the copy
  uint32_t red, blue;  // what the red and the blue half give
  int result;
};

TEST(PdfGdiDraw, TheOldModeCopiesTurnedBlitsPixelByPixel) {
  PdfScopedTransformMode mode(2);
  const TurnedCase cases[] = {
      {"copy", kPdfSrcCopy, 0xFFFFFF, 0xFF0000, 0x0000FF, 1},
      {"and", kPdfSrcAnd, 0x00FFFF, 0x000000, 0x0000FF, 1},
      {"or", kPdfSrcPaint, 0x00FF00, 0xFFFF00, 0x00FFFF, 1},
      {"xor", kPdfSrcInvert, 0xFF00FF, 0x0000FF, 0xFF0000, 1},
      {"merge", kPdfMergePaint, 0x00FF00, 0x00FFFF, 0xFFFF00, 1},
      // A raster operation that needs the brush: refused, nothing drawn.
      {"brush", kPdfPsdPxax, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0},
  };
  for (const TurnedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s;
    vd::test::TestSurface source(10, 10);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) source.At(x, y) = x < 5 ? 0xFFFF0000 : 0xFF0000FF;
    }
    const auto src = PdfGdiRenderDc::Borrow(source.dc());
    s.surface.Fill(c.under);
    ASSERT_TRUE(PdfGdiSetWorldTransform(s.dc.get(), PdfMatrix{0, 1, -1, 0, 30, 5}));
    EXPECT_EQ(PdfGdiBitBlt(s.dc.get(), 0, 0, 10, 10, src.get(), 0, 0, c.rop), c.result);
    // Source column i lands on row 5 + i, source row j on column 29 - j.
    int changed = 0;
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 50; ++x) {
        const bool inside = x >= 20 && x < 30 && y >= 5 && y < 15;
        const uint32_t expected = !inside ? c.under : y < 10 ? c.red : c.blue;
        if (s.surface.Rgb(x, y) != expected) ++changed;
      }
    }
    EXPECT_EQ(changed, 0);
    PdfGdiForgetXform(s.dc.get());
  }
}

TEST(PdfGdiDraw, TurnedStretchesCoverEveryPixelOfTheirArea) {
  PdfScopedTransformMode mode(2);
  Surface s;
  vd::test::TestSurface source(4, 4);
  source.Fill(0x000000);
  const auto src = PdfGdiRenderDc::Borrow(source.dc());
  // Four pixels stretched over 20 x 20 under an eighth turn: the covered
  // area has no holes (it is about 400 pixels, inked in full).
  const float r = 0.70710678f;
  ASSERT_TRUE(PdfGdiSetWorldTransform(s.dc.get(), PdfMatrix{r, r, -r, r, 25, 5}));
  EXPECT_EQ(PdfGdiStretchBlt(s.dc.get(), 0, 0, 20, 20, src.get(), 0, 0, 4, 4, kPdfSrcCopy), 0);
  EXPECT_NEAR(s.surface.Ink(), 400, 20);
  EXPECT_EQ(s.surface.Rgb(25, 19), 0x000000u) << "the middle";
  s.surface.Fill(0xFFFFFF);
  EXPECT_EQ(PdfGdiStretchBltScaled(s.dc.get(), 0, 0, 20, 20, src.get(), 0, 0, 4, 4, kPdfSrcCopy), 1);
  EXPECT_NEAR(s.surface.Ink(), 400, 20);
  // Past the pixel bound nothing is drawn and the copy is reported failed.
  s.surface.Fill(0xFFFFFF);
  EXPECT_EQ(PdfGdiStretchBlt(s.dc.get(), 0, 0, 1 << 20, 1 << 20, src.get(), 0, 0, 4, 4, kPdfSrcCopy), -6031);
  EXPECT_EQ(s.surface.Ink(), 0);
  PdfGdiForgetXform(s.dc.get());
}

}  // namespace
}  // namespace folvex

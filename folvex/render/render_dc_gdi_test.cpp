// The renderer's drawing-context interface over the platform's drawing
// context: the calls reach the real DC, memory DCs and their bitmaps work,
// and the renderer's own helpers run on it.
#include "folvex/render/render_dc_gdi.h"

#include <gtest/gtest.h>

#include "folvex/render/render_gdi.h"
#include "folvex/render/render_gdi_draw.h"
#include "folvex/render/render_offscreen.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/gdi/gdi_test_surface.h"

namespace folvex {
namespace {

namespace gdi = vd::gdi;

// Sets state through the wrapper and checks it partly through the raw handle, which shows that
// both act on the same DC.
TEST(PdfGdiRenderDc, PassesMappingTransformAndClipToTheDc) {
  vd::test::TestSurface page(40, 40);
  auto dc = PdfGdiRenderDc::Borrow(page.dc());
  ASSERT_TRUE(dc);
  EXPECT_EQ(dc->SaveDC(), 1);
  // The map mode comes before the extents, which the default text mode would ignore. The return
  // value is the mode replaced.
  EXPECT_EQ(dc->SetMapMode(kPdfMmAnisotropic), kPdfMmText);
  PdfSize old;
  EXPECT_TRUE(dc->SetWindowExtEx(2000, 2000, &old));
  EXPECT_EQ(old, (PdfSize{1, 1}));
  EXPECT_TRUE(dc->SetViewportExtEx(100, 100, nullptr));
  // Needed before SetWorldTransform, which GDI refuses in the compatible mode.
  EXPECT_EQ(dc->SetGraphicsMode(kPdfGmAdvanced), gdi::GM_COMPATIBLE);
  EXPECT_TRUE(dc->SetWorldTransform({1, 0, 0, 1, 100, 0}));
  PdfMatrix m;
  ASSERT_TRUE(dc->GetWorldTransform(&m));
  EXPECT_EQ(m, (PdfMatrix{1, 0, 0, 1, 100, 0}));
  // At 20 logical units a pixel and a shift of 100 units, this covers pixels 5 to 25 across and 0
  // to 20 down. That lies inside the 40 by 40 page, so the box read back below is not cut.
  EXPECT_EQ(dc->IntersectClipRect(0, 0, 400, 400), kPdfSimpleRegion);
  PdfRect box;
  EXPECT_EQ(dc->GetClipBox(&box), kPdfSimpleRegion);
  EXPECT_EQ(box, (PdfRect{0, 0, 400, 400}));
  gdi::POINT p{0, 0};
  // Logical 0 moves to 100 in the world transform, and 100 * 100 / 2000 = 5.
  gdi::LPtoDP(page.dc(), &p, 1);
  EXPECT_EQ(p.x, 5) << "the world transform's shift of 100 logical units is 5 pixels";
  // Goes back to the one save above, undoing the map mode with the rest.
  EXPECT_TRUE(dc->RestoreDC(-1));
  EXPECT_EQ(dc->GetMapMode(), kPdfMmText);
  EXPECT_EQ(dc->GetDeviceCaps(kPdfCapHorzRes), 40);
}

// Draws on a bitmap in a memory DC, then copies it to the page, whose own units are still one to a
// pixel.
TEST(PdfGdiRenderDc, MemoryDcsAndTheirBitmapsBlitBack) {
  vd::test::TestSurface page(20, 20);
  auto dc = PdfGdiRenderDc::Borrow(page.dc());
  auto mem = PdfGdiCreateMemoryDC(dc.get());  // the renderer's own set-up over the real DC
  ASSERT_TRUE(mem);
  const uint32_t bitmap = mem->CreateDibSection24(10, 10);
  ASSERT_NE(bitmap, 0u);
  // The bitmap that the new memory DC came with, kept so that it can be selected back at the end.
  const uint32_t previous = mem->SelectObject(bitmap);
  EXPECT_NE(previous, 0u);
  const uint32_t black = dc->GetStockObject(4);  // BLACK_BRUSH
  // The renderer's units: 2000 logical units (100 points) = 100 pixels.
  ASSERT_TRUE(mem->SetWindowExtEx(2000, 2000, nullptr));
  EXPECT_TRUE(mem->FillRect({0, 0, 200, 200}, dc->GetStockObject(kPdfWhiteBrush)));  // a new DIB is black
  // 100 units are 5 pixels, so columns 0 to 4 turn black and 5 to 9 stay white.
  EXPECT_TRUE(mem->FillRect({0, 0, 100, 200}, black));
  // The source's 200 by 200 units are 10 by 10 pixels, the same as the target, so nothing is
  // scaled. This helper returns 0 for success.
  ASSERT_EQ(PdfGdiStretchBlt(dc.get(), 0, 0, 10, 10, mem.get(), 0, 0, 200, 200, kPdfSrcCopy), 0);
  // Columns 4 and 5 lie on either side of the black edge; column 10 is just outside the copy.
  EXPECT_EQ(page.Rgb(0, 0), 0u);
  EXPECT_EQ(page.Rgb(4, 9), 0u);
  EXPECT_EQ(page.Rgb(5, 0), 0xFFFFFFu);
  EXPECT_EQ(page.Rgb(10, 0), 0xFFFFFFu);
  // The bitmap has to leave the DC before it is deleted.
  mem->SelectObject(previous);
  EXPECT_TRUE(mem->DeleteObject(bitmap));
}

TEST(PdfGdiRenderDc, AMemoryContextIsAPixelAPointOrNone) {
  vd::test::TestSurface page(20, 20);
  auto dc = PdfGdiRenderDc::Borrow(page.dc());
  auto mem = PdfGdiCreateMemoryDC(dc.get());
  ASSERT_TRUE(mem);
  PdfSize window, viewport;
  mem->GetWindowExtEx(&window);
  mem->GetViewportExtEx(&viewport);
  // 2000 units over 100 pixels is 20 units a pixel, and 20 units are one point.
  EXPECT_EQ(window, (PdfSize{2000, 2000}));  // 100 points in 1/20 point
  EXPECT_EQ(viewport, (PdfSize{100, 100}));
  EXPECT_EQ(mem->GetMapMode(), kPdfMmAnisotropic);
  // A context whose units cannot be set is none.
  for (const char* call : {"SetWindowExtEx", "SetViewportExtEx"}) {
    gdi::GdiRecording rec;
    rec.FailCall(call, 1);
    EXPECT_FALSE(PdfGdiCreateMemoryDC(dc.get())) << call;
  }
  // An offscreen copy's users place its pixels.
  PdfTileBitmap copy;
  ASSERT_TRUE(PdfOffscreenMake(&copy, dc.get(), 10, 10));
  copy.dc->GetWindowExtEx(&window);
  copy.dc->GetViewportExtEx(&viewport);
  // With both extents at 1, a coordinate in the copy is a pixel, unlike in the memory context
  // above.
  EXPECT_EQ(window, (PdfSize{1, 1}));
  EXPECT_EQ(viewport, (PdfSize{1, 1}));
}

// A PdfRenderDc that is not a PdfGdiRenderDc, to serve as a source the cast must reject. Its
// methods just report failure. Those it leaves out, such as BitBlt, have bodies in the base class,
// or it could not be created; a new pure virtual there needs an override here.
class OtherDc final : public PdfRenderDc {
 public:
  int SaveDC() override { return 0; }
  bool RestoreDC(int) override { return false; }
  bool SetWorldTransform(const PdfMatrix&) override { return false; }
  bool GetWorldTransform(PdfMatrix*) override { return false; }
  int SetGraphicsMode(int) override { return 0; }
  int SetBkMode(int) override { return 0; }
  int SetMapMode(int) override { return 0; }
  int GetMapMode() override { return 0; }
  bool SetWindowOrgEx(int32_t, int32_t, PdfPoint*) override { return false; }
  bool SetViewportOrgEx(int32_t, int32_t, PdfPoint*) override { return false; }
  bool SetWindowExtEx(int32_t, int32_t, PdfSize*) override { return false; }
  bool SetViewportExtEx(int32_t, int32_t, PdfSize*) override { return false; }
  bool GetWindowOrgEx(PdfPoint*) override { return false; }
  bool GetViewportOrgEx(PdfPoint*) override { return false; }
  bool GetWindowExtEx(PdfSize*) override { return false; }
  bool GetViewportExtEx(PdfSize*) override { return false; }
  int GetDeviceCaps(int) override { return 0; }
  int GetClipBox(PdfRect*) override { return 0; }
  int IntersectClipRect(int32_t, int32_t, int32_t, int32_t) override { return 0; }
  uint32_t SelectObject(uint32_t) override { return 0; }
  bool DeleteObject(uint32_t) override { return false; }
  uint32_t GetStockObject(int) override { return 0; }
  std::unique_ptr<PdfRenderDc> CreateCompatibleDC() override { return nullptr; }
  uint32_t CreateCompatibleBitmap(int32_t, int32_t) override { return 0; }
  uint32_t CreateDibSection24(int32_t, int32_t) override { return 0; }
  bool FillRect(const PdfRect&, uint32_t) override { return false; }
  bool StretchBlt(int32_t, int32_t, int32_t, int32_t, PdfRenderDc*, int32_t, int32_t, int32_t, int32_t,
                  uint32_t) override {
    return false;
  }
};

TEST(PdfGdiRenderDc, RefusesWhatItCannotDrawFrom) {
  EXPECT_FALSE(PdfGdiRenderDc::Borrow(gdi::kNoHandle));
  vd::test::TestSurface page(4, 4);
  auto dc = PdfGdiRenderDc::Borrow(page.dc());
  OtherDc other;
  EXPECT_FALSE(dc->StretchBlt(0, 0, 4, 4, &other, 0, 0, 4, 4, kPdfSrcCopy));
  // The cast fails before GDI is called, so the page must still be blank.
  EXPECT_EQ(page.Ink(), 0);
  // A negative width gives no bitmap, reported as a handle of 0.
  EXPECT_EQ(dc->CreateDibSection24(-5, 5), 0u);
}

}  // namespace
}  // namespace folvex

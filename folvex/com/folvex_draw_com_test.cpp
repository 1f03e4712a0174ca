// CPDFPage's DrawEx and DrawEx2 through Invoke onto the platform's drawing
// contexts: the pixels against pdftoppm's, the printing rights on printers,
// refused contexts and the DC's settings once the call is over.
#include <cstring>

#include "folvex/com/folvex_com_test_support.h"
#include "folvex/com/folvex_draw_test_support.h"
#include "folvex/render/testing/render_page_raster.h"
#include "platform/gdi/gdi.h"
#include "platform/named_event.h"
#include "folvex/com/folvex_interfaces.h"
#include "folvex/com/folvex_ids.h"
#include "testing/pdf_builder.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;
using folvex::testing::Raster;
namespace gdi = vd::gdi;

// One page of 200 x 150 points: a red rectangle and a blue one on white.
std::string RectanglesPdf() {
  // The red rectangle covers x 20 to 120 and y 30 to 90, counted from the bottom of the page, so
  // its middle is (70, 60). Pixel rows count from the top, which puts the middle in row 150 - 60 =
  // 90 at 72 dpi. The tests below probe that pixel, so moving the rectangle means changing them
  // too.
  const std::string content = "1 0 0 rg 20 30 100 60 re f 0 0 1 rg 130 90 50 40 re f";
  return vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R >>",
                                vd::test::PdfStream("", content)});
}

TEST_F(FolvexCom, DrawExPaintsThePageAsPdftoppmDoes) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const fs::path file = vd::test::TestPath("rectangles.pdf");
  vd::test::WriteFile(file, RectanglesPdf());
  struct Case {
    int dpi;
  };
  for (const Case c : {Case{72}, Case{144}}) {
    SCOPED_TRACE(c.dpi);
    auto doc = NewDoc();
    auto page = FirstPage(doc.get(), file);
    ASSERT_TRUE(page);
    // The zoom is in percent, with 100 for 72 dpi. 144 dpi gives 144 * 100 / 72 = 200 and a
    // context of 400 x 300 pixels, the size pdftoppm should produce for the same page.
    const int zoom = c.dpi * 100 / 72;
    ProgramDc dc(200 * c.dpi / 72, 150 * c.dpi / 72, zoom);
    ASSERT_TRUE(dc.ok());
    const Drawn drawn = Draw(page.get(), dc.dc(), zoom);
    EXPECT_EQ(drawn.result, 1);
    EXPECT_EQ(drawn.lastError, 0);
    const Raster ours = dc.Pixels();
    const Raster ref = folvex::testing::PdftoppmRaster(file.string(), c.dpi);
    // Without a reference picture the comparison below would say nothing, so the test stops here.
    ASSERT_FALSE(ref.rgb.empty());
    // The two renderers may differ a little, so a share of wrong pixels below one percent is
    // accepted: fewer than 300 of the 30000 at 72 dpi.
    EXPECT_LT(folvex::testing::WrongShare(ours, ref, 24), 0.01);
    // The red rectangle's middle, to be sure something was drawn at all.
    EXPECT_EQ(ours.At(70 * c.dpi / 72, (150 - 60) * c.dpi / 72), 0xFF0000u);
  }
}

TEST_F(FolvexCom, DrawExPaintsAnImg2pdfScanAsPdftoppmDoes) {
  for (const char* tool : {"pdftoppm", "img2pdf", "convert"}) {
    if (!vd::test::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path image = vd::test::TestPath("scan.png");
  // At a density of 72 one image pixel is one point, so the page comes out at about 121 x 83
  // points and fills the context below at zoom 100.
  ASSERT_TRUE(vd::test::RunToolChecked({"convert", "-size", "121x83", "gradient:white-navy", "-fill", "black",
                                        "-draw", "rectangle 10,10 50,40", "-units", "PixelsPerInch", "-density",
                                        "72", image.string()}));
  const fs::path file = vd::test::TestPath("scan.pdf");
  ASSERT_TRUE(vd::test::RunToolChecked({"img2pdf", "-o", file.string(), image.string()}));
  auto doc = NewDoc();
  auto page = FirstPage(doc.get(), file);
  ASSERT_TRUE(page);
  ProgramDc dc(121, 83, 100);
  ASSERT_TRUE(dc.ok());
  const Drawn drawn = Draw(page.get(), dc.dc(), 100);
  EXPECT_EQ(drawn.result, 1);
  const Raster ref = folvex::testing::PdftoppmRaster(file.string(), 72);
  ASSERT_FALSE(ref.rgb.empty());
  // The mean difference is used here instead of the share of wrong pixels, as a gradient may be
  // slightly off over wide areas without being drawn wrongly.
  EXPECT_LT(folvex::testing::MeanDifference(dc.Pixels(), ref), 6.0);
}

TEST_F(FolvexCom, DrawExRefusesWhatIsNoDrawingContext) {
  auto doc = NewDoc();
  auto page = FirstPage(doc.get(), plain_);
  ASSERT_TRUE(page);
  // A live handle of the wrong kind: the call must look at what a handle stands for, not only at
  // whether it exists.
  const gdi::HBRUSH brush = gdi::CreateSolidBrush(0x0000FF);
  struct Case {
    const char* what;
    gdi::HDC dc;
  };
  // Each refusal is reported as result 0 with -708, and the same page object serves all three, so
  // one refusal must not affect the next.
  for (const Case& c : {Case{"null", gdi::kNoHandle}, Case{"never made", 0x7FFFFF00u}, Case{"a brush", brush}}) {
    const Drawn drawn = Draw(page.get(), c.dc, 100);
    EXPECT_EQ(drawn.result, 0) << c.what;
    EXPECT_EQ(drawn.lastError, -708) << c.what;
  }
  gdi::DeleteObject(brush);
}

TEST_F(FolvexCom, DrawExPutsTheContextsSettingsBack) {
  auto doc = NewDoc();
  auto page = FirstPage(doc.get(), plain_);
  ASSERT_TRUE(page);
  ProgramDc dc(100, 100, 100);
  ASSERT_TRUE(dc.ok());
  gdi::SetGraphicsMode(dc.dc(), gdi::GM_COMPATIBLE);
  gdi::SetBkMode(dc.dc(), gdi::OPAQUE);
  // Origins other than 0 make sure that DrawEx puts back the caller's values; a reset to the
  // defaults would fail the comparison.
  gdi::SetWindowOrgEx(dc.dc(), 7, 9, nullptr);
  gdi::SetViewportOrgEx(dc.dc(), 3, 4, nullptr);
  // Collects eleven numbers: the three modes, then the extents and origins of window and viewport.
  // A vector lets one comparison cover them all.
  const auto settings = [&] {
    gdi::SIZE we{}, ve{};
    gdi::POINT wo{}, vo{};
    gdi::GetWindowExtEx(dc.dc(), &we);
    gdi::GetViewportExtEx(dc.dc(), &ve);
    gdi::GetWindowOrgEx(dc.dc(), &wo);
    gdi::GetViewportOrgEx(dc.dc(), &vo);
    return std::vector<int>{gdi::GetGraphicsMode(dc.dc()), gdi::GetBkMode(dc.dc()), gdi::GetMapMode(dc.dc()),
                            we.cx, we.cy, ve.cx, ve.cy, wo.x, wo.y, vo.x, vo.y};
  };
  // Taken once, after the changes above, and compared after every call on the same context, so
  // anything a call leaves behind shows up. The last case is refused, which covers the failing
  // path as well.
  const std::vector<int> before = settings();
  struct Case {
    const char* what;
    const char* member;
    int flags;
    int result;
    int16_t lastError;
  };
  for (const Case& c : {Case{"drawn", "DrawEx", 0, 1, 0}, Case{"smoothed", "DrawEx2", 1, 1, 0},
                        // A cancel event asked for without a name.
                        Case{"with a cancel event", "DrawEx2", 2, 0, -10001}}) {
    const Drawn drawn = Draw(page.get(), dc.dc(), 100, c.member, c.flags);
    EXPECT_EQ(drawn.result, c.result) << c.what;
    EXPECT_EQ(drawn.lastError, c.lastError) << c.what;
    EXPECT_EQ(settings(), before) << c.what;
  }
}

// The contract hands the cancel event's name in the update rectangle's
// place (through the vtable, or as a string through Invoke): the drawing
// goes on while the event is set, stops when it is not, and a name of no
// event, or an object where the name belongs, is refused.
TEST_F(FolvexCom, DrawEx2WithANamedCancelEvent) {
  const fs::path file = vd::test::TestPath("rectangles.pdf");
  vd::test::WriteFile(file, RectanglesPdf());
  auto doc = NewDoc();
  auto page = FirstPage(doc.get(), file);
  ASSERT_TRUE(page);
  // The vtable is needed here because its parameter is declared as an IDispatch pointer, and the
  // name can be passed in that place only through a cast.
  ComPtr<ICPDFPage> direct;
  ASSERT_EQ(page->QueryInterface(IID_ICPDFPage, direct.receive_void()), S_OK);
  auto rect = CreateByProgId(u"Folvex.CPDFRect");
  ASSERT_TRUE(rect);
  // The event has to live through both loops, for the page finds it by its name alone.
  auto event = vd::platform::NamedEvent::Create("Folvex Draw 7", true);
  ASSERT_TRUE(event);
  const ScopedBstr name(std::u16string_view(u"Folvex Draw 7"));
  const ScopedBstr missing(std::u16string_view(u"No Such Event"));
  // The cast pointers in updateRect are strings, not objects, and must never be used as an
  // IDispatch. They belong to name and missing, which outlive the table.
  struct Case {
    const char* what;
    IDispatch* updateRect;
    bool set;
    int result;
    int16_t lastError;
    bool drawn;
  } const cases[] = {
      {"the event set: drawn", reinterpret_cast<IDispatch*>(name.get()), true, 1, 0, true},
      {"the event reset: stopped", reinterpret_cast<IDispatch*>(name.get()), false, 0, -10000, false},
      {"a name of no event", reinterpret_cast<IDispatch*>(missing.get()), true, 0, -10001, false},
      {"an object where the name belongs", rect.get(), true, 0, -10001, false},
      {"no name", nullptr, true, 0, -10001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The event keeps its state from one case to the next, so each case sets or resets it before
    // drawing.
    if (c.set) event->Set();
    else event->Reset();
    // A new context for each case, so that red left by an earlier drawing can't count as this
    // one's.
    ProgramDc dc(200, 150, 100);
    ASSERT_TRUE(dc.ok());
    EXPECT_EQ(direct->DrawEx2(0, static_cast<LONG>(dc.dc()), c.updateRect, 0, 0, 100, 2), c.result);
    SHORT last = 0;
    direct->GetLastError(&last);
    EXPECT_EQ(last, c.lastError);
    // Works in both directions: the middle of the red rectangle must be red when drawn is true and
    // must not be when it is false.
    EXPECT_EQ(dc.Pixels().At(70, 150 - 60) == 0xFF0000u, c.drawn);
  }

  // Callers of the dispatch interface hand the name as a string, by value
  // or by reference, and stop a drawing as vtable callers do.
  BSTR byReference = name.get();
  // The VARIANTs only borrow their strings. They are not cleared here, since name and missing free
  // them, and the cases by reference hold the address of byReference itself.
  struct InvokeCase {
    const char* what;
    VARIANT updateRect;
    bool set;
    int result;
    int16_t lastError;
    bool drawn;
  } const invokeCases[] = {
      {"through Invoke, the event set: drawn", VariantBstr(name.get()), true, 1, 0, true},
      {"through Invoke, the event reset: stopped", VariantBstr(name.get()), false, 0, -10000, false},
      {"by reference, the event set: drawn", VariantByref(VT_BYREF | VT_BSTR, &byReference), true, 1, 0, true},
      {"by reference, the event reset: stopped", VariantByref(VT_BYREF | VT_BSTR, &byReference), false, 0, -10000,
       false},
      {"through Invoke, a name of no event", VariantBstr(missing.get()), true, 0, -10001, false},
      {"through Invoke, no name", VARIANT{}, true, 0, -10001, false},
  };
  for (const InvokeCase& c : invokeCases) {
    SCOPED_TRACE(c.what);
    if (c.set) event->Set();
    else event->Reset();
    ProgramDc dc(200, 150, 100);
    ASSERT_TRUE(dc.ok());
    const Drawn drawn = Draw(page.get(), dc.dc(), 100, "DrawEx2", 2, c.updateRect);
    EXPECT_EQ(drawn.result, c.result);
    EXPECT_EQ(drawn.lastError, c.lastError);
    EXPECT_EQ(dc.Pixels().At(70, 150 - 60) == 0xFF0000u, c.drawn);
  }
  // A string is taken in the update rectangle's place of DrawEx2 only.
  ScopedVariant result;
  // The refusal comes from Invoke as an HRESULT, not as result 0 with a last error as in the cases
  // above.
  EXPECT_EQ(InvokeByName(page.get(), "CopyToClipboard", DISPATCH_METHOD,
                         {VariantBstr(name.get()), VariantI4(0), VariantI4(0), VariantI4(100)}, &result),
            DISP_E_TYPEMISMATCH);
}

TEST_F(FolvexCom, DrawExOnPrintersFollowsThePrintingRights) {
  if (!vd::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path noPrint = vd::test::TestPath("noprint.pdf");
  const fs::path lowPrint = vd::test::TestPath("lowprint.pdf");
  // Both files have the password "user", which is bound by the printing rights, and "owner", which
  // is not. The switch --allow-weak-crypto is there because newer qpdf will not write RC4 files
  // without it.
  ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--print=none",
                                        "--", plain_.string(), noPrint.string()}));
  ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--print=low",
                                        "--", plain_.string(), lowPrint.string()}));
  struct Case {
    const char* what;
    const fs::path* file;
    const char* password;
    bool printer;
    int dpi;
    int result;
    int16_t lastError;
  };
  // The rights count only on a printer and only for the user password. With low quality allowed,
  // 150 dpi is still drawn and 300 dpi is refused with the same -9007 as a file that allows no
  // printing.
  const Case cases[] = {
      {"no printing, printer", &noPrint, "user", true, 150, 0, -9007},
      {"no printing, screen", &noPrint, "user", false, 150, 1, 0},
      {"no printing, printer, owner", &noPrint, "owner", true, 150, 1, 0},
      {"low quality, 300 dpi printer", &lowPrint, "user", true, 300, 0, -9007},
      {"low quality, 150 dpi printer", &lowPrint, "user", true, 150, 1, 0},
  };
  for (const Case& c : cases) {
    auto doc = NewDoc();
    auto page = FirstPage(doc.get(), *c.file, c.password);
    ASSERT_TRUE(page) << c.what;
    // The context draws into this buffer, so it has to outlive the context, which is deleted at
    // the end of each round. 64 x 64 pixels are enough, as only the result and the last error are
    // checked.
    std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFF);
    const gdi::GdiSurface surface{pixels.data(), 64, 64, 64 * 4};
    // Printer and screen differ only in the capabilities handed over here; the surface is the
    // same. The resolution comes from them too, not from the size of the buffer.
    const gdi::HDC dc = gdi::GdiCreateSurfaceDC(
        surface, c.printer ? gdi::GdiRasterPrinterCaps(64, 64, c.dpi, 0) : gdi::GdiScreenCaps(64, 64, c.dpi));
    const Drawn drawn = Draw(page.get(), dc, 10);
    EXPECT_EQ(drawn.result, c.result) << c.what;
    EXPECT_EQ(drawn.lastError, c.lastError) << c.what;
    gdi::DeleteDC(dc);
  }
}

}  // namespace
}  // namespace folvex::com

// Page entry and drawing set-up: mappings, boxes and base matrices, the
// kinds of content drawn, nesting, transform modes and damaged streams.
#include <gtest/gtest.h>


#include <string>

#include "folvex/render/render_gdi.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_setup.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "folvex/resources/res_font_registry.h"
#include "folvex/resources/res_records.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using testing::BuildTestPagePdf;
using testing::OpenedTestPage;
using testing::RecordingDc;
using testing::RecordingPaint;
using testing::RenderLog;
using testing::TestPageSpec;

// Renders small generated PDF pages against a recording drawing context and recording paint
// routines, then compares the logged calls, the returned status and the state left in the context.
// Spec wraps one content string into a page description, which a test builds into a file and opens
// before drawing. Context and paint routines write to one shared RenderLog, so its lines keep the
// order of the calls. Technology, mapping and clip are inputs of the drawing and have to be set on
// the context before the render call. Two paint classes go further: one samples state at the
// moment of painting, the other draws nested content.
TestPageSpec Spec(const std::string& content) {
  TestPageSpec spec;
  spec.contents = {content};
  return spec;
}

std::string PathFor(const char* name) { return (vd::test::TestFolder() / name).string(); }


// Paint routines that also note the mapping mode the context is in.
class MappingPaint : public RecordingPaint {
 public:
  // The context is borrowed, not owned, and has to outlive this object; the tests declare it
  // first.
  MappingPaint(std::shared_ptr<RenderLog> log, RecordingDc* dc) : RecordingPaint(log), dc_(dc) {}
  void PathPaint(PdfRenderVariant v, PdfGState* s, PdfPathBuffer* p, int code, PdfRenderContext* ctx) override {
    // Sampled during the call, because the page drawing puts the caller's mapping back before it
    // returns and a later look would miss the change.
    modes.push_back(dc_->GetMapMode());
    // Copied before the call is passed on, since painting a path ends by clearing its counters.
    stats.push_back(s->pathStats);
    RecordingPaint::PathPaint(v, s, p, code, ctx);
  }
  float TextShowString(std::string_view token, PdfGState* state, PdfRenderContext* ctx, const PdfRenderRequest& request,
                       int* status) override {
    // Text adds to modes but not to stats, so modes follows paths and text in drawing order while
    // stats has one entry for each painted path.
    modes.push_back(dc_->GetMapMode());
    return RecordingPaint::TextShowString(token, state, ctx, request, status);
  }
  std::vector<int> modes;
  std::vector<PdfPathStats> stats;

 private:
  RecordingDc* dc_;
};

TEST(RenderPage, ACancelBeforeTheDrawingPaintsNothing) {
  // One path, one string and one image, so that each of the three log checks below has something
  // that could have been drawn.
  OpenedTestPage opened(PathFor("cancel.pdf"), BuildTestPagePdf(Spec("0 0 1 1 re f BT (a) Tj ET /Im1 Do")));
  ASSERT_TRUE(opened.ok());
  auto log = std::make_shared<RenderLog>();
  RecordingDc dc(log);
  RecordingPaint paint(log);
  PdfCancelToken cancel;
  // Cancelled before the call, so the drawing has to notice the token before its first operator.
  cancel.Cancel();
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, &cancel), kPdfRenderCancelled);
  EXPECT_EQ(log->Joined("paint"), "");
  EXPECT_EQ(log->Joined("text"), "");
  EXPECT_EQ(log->Joined("image"), "");
}

TEST(RenderPage, BadArgumentsTouchNothing) {
  OpenedTestPage opened(PathFor("a.pdf"), BuildTestPagePdf(Spec("0 0 1 1 re f")));
  ASSERT_TRUE(opened.ok());
  auto log = std::make_shared<RenderLog>();
  RecordingDc dc(log);
  RecordingPaint paint(log);
  // A null page and a null context both give status 5. The empty log shows that the context was
  // not used before the arguments were checked.
  EXPECT_EQ(PdfRenderPage(nullptr, opened.content(), &dc, &paint, 100, 0, nullptr), 5);
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), nullptr, &paint, 100, 0, nullptr), 5);
  EXPECT_TRUE(log->lines.empty());
}

TEST(RenderPage, ScreensDrawInUnitMappingAndGetTheirsBackPrintersKeepTheirs) {
  // The text stands between two paths so that a screen has to leave its drawing mapping for the
  // string and enter it again for the second rectangle.
  OpenedTestPage opened(PathFor("b.pdf"), BuildTestPagePdf(Spec("0 0 1 1 re f BT (a) Tj ET 0 0 1 1 re f")));
  ASSERT_TRUE(opened.ok());
  for (const bool printer : {false, true}) {
    auto log = std::make_shared<RenderLog>();
    RecordingDc dc(log);
    if (printer) dc.caps.technology = kPdfDtRasPrinter;
    // Extents and origins all differ from one another, so a value that is lost or swapped on the
    // way back shows up in the comparisons.
    dc.SetMapMode(kPdfMmAnisotropic);
    dc.SetWindowExtEx(2000, 2000, nullptr);
    dc.SetViewportExtEx(150, 150, nullptr);
    dc.SetWindowOrgEx(3, 4, nullptr);
    dc.SetViewportOrgEx(5, -6, nullptr);
    // A copy, taken after the set-up and before the drawing, to compare each field with
    // afterwards.
    const RecordingDc::State before = dc.state_;
    MappingPaint paint(log, &dc);
    EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr), 0);
    // Text is shown in the caller's mapping on both.
    const int during = printer ? kPdfMmAnisotropic : kPdfMmText;
    // A screen gives text, anisotropic, text; a printer gives anisotropic three times.
    EXPECT_EQ(paint.modes, (std::vector<int>{during, kPdfMmAnisotropic, during}));
    EXPECT_EQ(dc.state_.mapMode, before.mapMode);
    EXPECT_EQ(dc.state_.windowExt, before.windowExt);
    EXPECT_EQ(dc.state_.viewportExt, before.viewportExt);
    EXPECT_EQ(dc.state_.windowOrg, before.windowOrg);
    EXPECT_EQ(dc.state_.viewportOrg, before.viewportOrg);
  }
}

TEST(RenderPage, TheFontLimitIsRaisedForTheDrawingOnly) {
  OpenedTestPage opened(PathFor("fonts.pdf"), BuildTestPagePdf(Spec("BT /F1 9 Tf (a) Tj ET")));
  ASSERT_TRUE(opened.ok());
  for (const bool printer : {false, true}) {
    // A new registry for each device, so the limit read below comes from this one drawing.
    PdfFontRegistry registry;
    auto log = std::make_shared<RenderLog>();
    RecordingDc dc(log);
    if (printer) dc.caps.technology = kPdfDtRasPrinter;
    RecordingPaint paint(log);
    EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr, &registry), 0);
    // Read after the call has returned: a drawing that left its own limit behind would give
    // another value than 0.
    EXPECT_EQ(registry.Limit(), 0);
    EXPECT_EQ(log->Joined("text"), "text (a) at 0,0 font /F1 9");
  }
}

TEST(RenderPage, PathsAreCountedAgainstTheDevicePixel) {
  struct Case {
    const char* content;
    bool printer;
    // As the cases show, the values are lines shorter than a pixel, curves shorter than a pixel,
    // all lines, all curves, and flags. Lines to 0.1 and then to 10 give 1 and 2, because only the
    // first, 0.1 long, is under 0.75 point.
    PdfPathStats expected;
  };
  // A window of 15/20 point over one device unit: a pixel is 0.75 point.
  const Case cases[] = {
      {"0 0 0.001 5 re f", false, {0, 0, 0, 0, 1}},
      {"0 0 5 5 re f", false, {0, 0, 0, 0, 0}},
      {"0 0 m 0.1 0 l 10 0 l S", false, {1, 0, 2, 0, 0}},
      {"0 0 m 0 0 0.2 0 0.3 0 c 0 0 m 0 50 50 50 50 0 c S", false, {0, 1, 0, 2, 0x100}},
      // The counters belong to the path: Q keeps them.
      {"0 0 m q 0.1 0 l Q S", false, {1, 0, 1, 0, 0}},
      // Printers lengthen instead of counting, and mark lines.
      {"0 0 m 0.1 0 l S", true, {0, 0, 1, 0, 0x100}},
  };
  for (const Case& c : cases) {
    OpenedTestPage opened(PathFor("stats.pdf"), BuildTestPagePdf(Spec(c.content)));
    ASSERT_TRUE(opened.ok());
    auto log = std::make_shared<RenderLog>();
    RecordingDc dc(log);
    dc.SetMapMode(kPdfMmAnisotropic);
    dc.SetWindowExtEx(15, 15, nullptr);
    if (c.printer) dc.caps.technology = kPdfDtRasPrinter;
    MappingPaint paint(log, &dc);
    EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr), 0);
    // Each content has a single painting operator, so there is one sample; the assertion also
    // protects the index below.
    ASSERT_EQ(paint.stats.size(), 1u) << c.content;
    EXPECT_EQ(paint.stats[0], c.expected) << c.content;
  }
}

TEST(RenderPage, ZoomedDrawingClipsInTwentiethsOfAPoint) {
  OpenedTestPage opened(PathFor("c.pdf"), BuildTestPagePdf(Spec("0 0 1 1 re f")));
  ASSERT_TRUE(opened.ok());
  auto log = std::make_shared<RenderLog>();
  RecordingDc dc(log);
  RecordingPaint paint(log);
  EXPECT_EQ(PdfRenderPageZoomed(opened.page(), opened.content(), &dc, &paint, true, 0, 0, 300, 400, 0, 0, 50, 0), 0);
  // The zoom of 50 per cent doubles the area: 300 / 0.5 = 600 points, times 20 is 12000, and 400
  // gives 16000 in the same way.
  EXPECT_EQ(log->Joined("Intersect"), "IntersectClipRect 0 0 12000 16000");
  EXPECT_EQ(dc.state_.windowExt, (PdfSize{100, 100}));
  const struct {
    const char* call;
    int status;
  } failures[] = {{"SetWindowExtEx", -1000}, {"SetViewportExtEx", -1001}, {"SetViewportOrgEx", -1002},
                  {"IntersectClipRect", -1005}};
  // Each set-up call fails in turn on a context of its own, so the status tells which step broke.
  for (const auto& f : failures) {
    RecordingDc failing(log);
    failing.failing.insert(f.call);
    EXPECT_EQ(PdfRenderPageZoomed(opened.page(), opened.content(), &failing, &paint, true, 0, 0, 1, 1, 0, 0, 100, 0),
              f.status)
        << f.call;
  }
  // NaN is listed because comparisons with it are false, so a plain test for zero or less would
  // let it through. A bad zoom shares its status with a failing SetViewportExtEx.
  for (const float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(PdfRenderPageZoomed(opened.page(), opened.content(), &dc, &paint, true, 0, 0, 1, 1, 0, 0, bad, 0), -1001);
  }
}

TEST(RenderPage, BoxesGiveSizeAndBaseMatrix) {
  struct Case {
    const char* mediaBox;
    const char* extra;
    std::string expected;
  };
  // The first crop box is 590 by 770 points, which with the extra pixel makes 591x771, and its
  // corner moves to the origin through the -10 -10 in the matrix. Rotation by 90 swaps 100 by 50
  // into 50 by 100, hence 51x101.
  const Case cases[] = {
      {"[0 0 612 792]", "/CropBox [10 10 600 780]",
       "paint 3 kind 1 pts 0,0/6 1,0/2 1,1/2 0,1/3 fill g:000000 stroke G:000000 ctm [1 0 0 1 -10 -10]; "
       "CreateCompatibleBitmap 591x771"},
      {"[0 0 100 50]", "/Rotate 90",
       "paint 3 kind 1 pts 0,0/6 1,0/2 1,1/2 0,1/3 fill g:000000 stroke G:000000; CreateCompatibleBitmap 51x101"},
      // A crop box outside the media box: nothing is visible, nothing drawn.
      {"[0 0 100 100]", "/CropBox [200 200 300 300]", ""},
  };
  for (const Case& c : cases) {
    TestPageSpec spec;
    spec.contents = {"0 0 1 1 re f /Sh2 sh"};
    spec.mediaBox = c.mediaBox;
    spec.pageExtra = c.extra;
    OpenedTestPage opened(PathFor("d.pdf"), BuildTestPagePdf(spec));
    ASSERT_TRUE(opened.ok());
    auto log = std::make_shared<RenderLog>();
    RecordingDc dc(log);
    // Printers keep the caller's mapping throughout, so the scale set below also holds while the
    // page is drawn.
    dc.caps.technology = kPdfDtRasPrinter;
    // A pixel a point: the shading's offscreen copy shows the visible box
    // (a pixel more on the far sides for the rounding of its edges).
    dc.SetMapMode(kPdfMmAnisotropic);
    // 2000 twentieths of a point are 100 points, laid over 100 pixels.
    dc.SetWindowExtEx(2000, 2000, nullptr);
    dc.SetViewportExtEx(100, 100, nullptr);
    dc.state_.clip = PdfRect{0, 0, 2000, 2000};
    RecordingPaint paint(log);
    EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr), 0);
    std::string got;
    for (const std::string& l : log->lines) {
      // Other context calls are left out, so the expected text depends only on what is painted and
      // on the size of the offscreen bitmap.
      if (l.starts_with("paint") || l.starts_with("CreateCompatibleBitmap")) got += (got.empty() ? "" : "; ") + l;
    }
    EXPECT_EQ(got, c.expected) << c.mediaBox << " " << c.extra;
  }
}

TEST(RenderPage, TilingCellsSmallerThanEightUnitsDrawEightTimesLarger) {
  // The page content is empty; the file is opened only for its resources, where the pattern is
  // looked up.
  OpenedTestPage opened(PathFor("e.pdf"), BuildTestPagePdf(Spec("")));
  ASSERT_TRUE(opened.ok());
  const auto* pattern = PdfRenderFindRecord<PdfResPatternRecord>(
      PdfRenderRequest{nullptr, opened.content()}, kPdfResPattern, "/P1");
  ASSERT_NE(pattern, nullptr);
  auto log = std::make_shared<RenderLog>();
  RecordingDc dc(log);
  RecordingPaint paint(log);
  PdfRenderContext ctx;
  ctx.dc = &dc;
  ctx.paint = &paint;
  PdfRenderRequest request;
  // Naming the pattern in the request makes the content count as its cell, which is what brings in
  // the factor of 8.
  request.pattern = &pattern->pattern;
  // Called directly instead of through a page, so that ctx stays available and its matrices can be
  // read after the drawing.
  EXPECT_EQ(PdfRenderDrawContentA(&request, "0 0 1 1 re f", 0, 0, nullptr, &ctx), 0);
  EXPECT_EQ(log->Joined("paint"),
            "paint 3 kind 1 pts 0,0/6 1,0/2 1,1/2 0,1/3 fill g:000000 stroke G:000000 ctm [8 0 0 8 0 0]");
  // The drawing handed its base matrix back.
  EXPECT_EQ(ctx.baseMatrix, (PdfMatrix{8, 0, 0, 8, 0, 0}));
  EXPECT_EQ(ctx.matrixStack.Top(), (PdfMatrix{8, 0, 0, 8, 0, 0}));
}

// Forms that draw themselves: each Do draws the form as nested content.
class NestingPaint : public RecordingPaint {
 public:
  using RecordingPaint::RecordingPaint;
  // Looks the form up, counts the call and draws content that invokes the same form, which leads
  // back here. Nothing in this routine ends the recursion for a form that is found; that is left
  // to the bound in PdfRenderDrawContentA.
  void XObjectDrawForm(const PdfRenderRequest& sub, std::string_view name, PdfRenderContext* ctx, PdfGState*,
                       PdfGStateStack*) override {
    const auto* form = PdfRenderFindRecord<PdfResFormRecord>(sub, kPdfResForm, name);
    // An unknown name ends the chain early, and the count then falls short of the expected bound.
    if (form == nullptr) return;
    ++depth;
    PdfRenderRequest request;
    request.form = &form->form;
    request.pageContent = sub.pageContent;  // so that the form finds itself again
    // The nested drawing works on a copy of the context and gives up the outer matrices before it
    // starts with its own.
    PdfRenderContext nested = *ctx;
    nested.matrixStack.Free();
    PdfRenderPlacement placement;
    placement.box = PdfBox{0, 0, 10, 10};
    // The status is dropped, so the refusal at the innermost level does not reach the page, which
    // still returns 0.
    PdfRenderDrawContentA(&request, "/Fm1 Do", 0, 0, &placement, &nested);
  }
  int depth = 0;
};

TEST(RenderPage, ContentDrawingItselfStopsAtTheNestingBound) {
  OpenedTestPage opened(PathFor("f.pdf"), BuildTestPagePdf(Spec("/Fm1 Do")));
  ASSERT_TRUE(opened.ok());
  auto log = std::make_shared<RenderLog>();
  // Only the depth count matters here, so the nested drawings are not recorded.
  log->on = false;
  RecordingDc dc(log);
  NestingPaint paint(log);
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr), 0);
  EXPECT_EQ(paint.depth, limits::kMaxDrawNesting);
}

TEST(RenderPage, DamagedAndUndecodableStreams) {
  // Two rectangles, so that a stream cut near its end can still yield the first one and show a
  // partial drawing.
  const std::string good = testing::TestDeflate("0 0 1 1 re f 0 0 2 2 re f");
  const auto stream = [](const std::string& filter, const std::string& data) {
    return vd::test::PdfStream("/Filter " + filter, data);
  };
  struct Case {
    const char* name;
    std::string object;
    bool printer;
    int status;
    size_t paints;
  };
  // Cutting 8 bytes removes the 4-byte zlib checksum and the last 4 bytes of compressed data. What
  // was decoded before the cut is still drawn, so one path is painted although the status is
  // -2012. Garbage gives the same status with no paint. For LZW the device decides: a screen
  // reports 0, a printer -2010, and neither paints.
  const Case cases[] = {
      {"flate", stream("/FlateDecode", good), false, 0, 2},
      {"flate cut short, screen", stream("/FlateDecode", good.substr(0, good.size() - 8)), false, -2012, 1},
      {"flate cut short, printer", stream("/FlateDecode", good.substr(0, good.size() - 8)), true, -2012, 1},
      {"garbage", stream("/FlateDecode", "not a zlib stream at all"), false, -2012, 0},
      {"lzw, screen", stream("/LZWDecode", "x"), false, 0, 0},
      {"lzw, printer", stream("/LZWDecode", "x"), true, -2010, 0},
      {"unknown filter", stream("/NoSuchDecode", "x"), false, -2011, 0},
  };
  for (const Case& c : cases) {
    TestPageSpec spec;
    // These entries are complete stream objects with their own filter, unlike the plain text that
    // Spec puts into contents.
    spec.filteredContents = {c.object};
    OpenedTestPage opened(PathFor("g.pdf"), BuildTestPagePdf(spec));
    ASSERT_TRUE(opened.ok()) << c.name;
    auto log = std::make_shared<RenderLog>();
    RecordingDc dc(log);
    if (c.printer) dc.caps.technology = kPdfDtRasPrinter;
    RecordingPaint paint(log);
    EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr), c.status) << c.name;
    size_t paints = 0;
    for (const std::string& l : log->lines) paints += l.starts_with("paint");
    EXPECT_EQ(paints, c.paints) << c.name;
  }
}

TEST(RenderPage, OldTransformModeKeepsTransformsAndMakesDibSections) {
  // Has to be in place before the first transform call, and stays in force until the end of the
  // test.
  PdfScopedTransformMode mode(2);
  auto log = std::make_shared<RenderLog>();
  RecordingDc dc(log);
  // The transform is kept beside the context, not set on it.
  EXPECT_TRUE(PdfGdiSetWorldTransform(&dc, PdfMatrix{2, 0, 0, 2, 1, 1}));
  // The context's own matrix is still the identity, while the query below returns the one just
  // set.
  EXPECT_EQ(dc.state_.world, PdfMatrix{});
  PdfMatrix m;
  ASSERT_TRUE(PdfGdiGetWorldTransform(&dc, &m));
  EXPECT_EQ(m, (PdfMatrix{2, 0, 0, 2, 1, 1}));
  // The same context draws the page further down, so the kept matrix has to be dropped first.
  // Afterwards the query gives the identity and no transform of its own is reported.
  PdfGdiForgetXform(&dc);
  ASSERT_TRUE(PdfGdiGetWorldTransform(&dc, &m));
  EXPECT_EQ(m, PdfMatrix{});
  EXPECT_FALSE(PdfGdiOwnTransform(&dc, &m));

  TestPageSpec spec;
  spec.contents = {"[0.05 2] 0 d 0 0 m 1 0 l S /Sh2 sh"};
  dc.SetMapMode(kPdfMmAnisotropic);
  dc.SetWindowExtEx(2000, 2000, nullptr);
  dc.SetViewportExtEx(100, 100, nullptr);
  OpenedTestPage opened(PathFor("h.pdf"), BuildTestPagePdf(spec));
  ASSERT_TRUE(opened.ok());
  RecordingPaint paint(log);
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr), 0);
  // The gap of 2 becomes 20000, a factor of 10000. The dash of 0.05 would be 500 by that factor
  // but comes out longer, as 1200.
  EXPECT_NE(log->Joined().find("dash 1200 20000 0"), std::string::npos) << log->Joined();
  // At a pixel a point, 201 is 200 plus the extra pixel on the far sides.
  EXPECT_NE(log->Joined().find("CreateDibSection24 201x201"), std::string::npos);
}

TEST(RenderPage, AShadingThatCannotReachTheDeviceReportsIt) {
  TestPageSpec spec;
  spec.contents = {"/Sh2 sh"};
  OpenedTestPage opened(PathFor("i.pdf"), BuildTestPagePdf(spec));
  ASSERT_TRUE(opened.ok());
  auto log = std::make_shared<RenderLog>();
  RecordingDc dc(log);
  // Only the copy to the device is made to fail. The shading is the page's sole operator, so the
  // status has to come from it.
  dc.failBlit = true;
  RecordingPaint paint(log);
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr), -6031);
}

}  // namespace
}  // namespace folvex

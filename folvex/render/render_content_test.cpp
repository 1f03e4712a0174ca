// Content vectors: content text drawn through the page entry, the set-up
// and the interpreter against the recording back end, each case the calls
// and states the painting routines see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/render/render_gstate.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_setup.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using testing::BuildTestPagePdf;
using testing::OpenedTestPage;
using testing::RecordingDc;
using testing::RecordingPaint;
using testing::RenderLog;
using testing::TestPageSpec;

// Draws short content streams through the whole page path and compares the calls that reach a
// recording back end with expected text. Draw writes a page to disk, opens it, lets the case
// adjust the painting hooks, the cancel token and the device, renders it and joins the logged
// lines into one string. The device and the painting recorder share one log, so an expected string
// also fixes the order of calls between the two. A table covers the plain operators; the tests
// after it take colours, rectangle runs, viewer refreshes, cancelling, text failures and shadings.
enum Device { kScreen, kPrinter };

// The two counts cover the whole log, while the text holds the lines that passed the filter,
// joined by "; ".
struct Drawn {
  int status = 0;
  std::string log;
  int saves = 0, restores = 0;
};

// The filter is a prefix; an empty one keeps every line except SaveDC, RestoreDC and SelectObject,
// which are dropped in either case. A page that does not open fails the test here and yields a
// default Drawn.
Drawn Draw(const TestPageSpec& spec, Device device = kPrinter, const std::string& filter = "",
           std::function<void(RecordingPaint&, PdfCancelToken&)> setup = {},
           std::function<void(RecordingDc&)> dcSetup = {}) {
  // The counter gives each call its own file name, since one test may draw several pages.
  static int n = 0;
  const std::string path = (vd::test::TestFolder() / ("page" + std::to_string(++n) + ".pdf")).string();
  OpenedTestPage opened(path, BuildTestPagePdf(spec));
  EXPECT_TRUE(opened.ok());
  if (!opened.ok()) return {};
  auto log = std::make_shared<RenderLog>();
  RecordingDc dc(log);
  RecordingPaint paint(log);
  PdfCancelToken cancel;
  // At 300 dots an inch one printer dot is 72 / 300 = 0.24 points, the length the short-segment
  // vector expects. This stands before the dcSetup hook, so a case can still replace the values; a
  // screen keeps the recorder's own.
  if (device == kPrinter) dc.caps = PdfDeviceCaps{kPdfDtRasPrinter, 0, 300, 300, 2400, 3300, -1, 24};
  if (setup) setup(paint, cancel);
  if (dcSetup) dcSetup(dc);
  Drawn d;
  d.status = PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, &cancel);
  // Counted in a pass of its own, so a filter never hides an unbalanced save.
  for (const std::string& line : log->lines) {
    d.saves += line == "SaveDC";
    d.restores += line == "RestoreDC";
  }
  std::vector<std::string> kept;
  for (const std::string& line : log->lines) {
    if (line == "SaveDC" || line == "RestoreDC" || line == "SelectObject") continue;
    if (!filter.empty() && !line.starts_with(filter)) continue;
    kept.push_back(line);
  }
  for (const std::string& line : kept) d.log += (d.log.empty() ? "" : "; ") + line;
  EXPECT_TRUE(dc.saved_.empty()) << "every level saved was restored";
  return d;
}

// How a paint line ends when the content sets no colour. The letter tells the colour family and
// the digits run blue, green, red, so 1 0 0 rg is logged as r:0000FF.
const char* const kBlackFill = " fill g:000000 stroke G:000000";

struct Vector {
  const char* name;
  std::vector<std::string> contents;
  Device device;
  std::string expected;
};

TEST(RenderContent, VectorsGiveTheirPaintingCalls) {
  // Points are written x,y/type with the Windows path types: 6 moves, 2 draws a line, 4 is a curve
  // point, and 1 is added to close the figure. The rectangle therefore ends in /3 and a closed
  // curve in /5.
  const std::string unit = " pts 0,0/6 1,0/2 1,1/2 0,1/3";
  // After "paint", f gives 3, S gives 1 and n gives 0; kind is one of the kPdfPath constants. W is
  // logged as clip 9 and W* as clip 10. Dash lengths are multiplied by 10000 with the phase last,
  // so [1 2 3] 0.5 d becomes 10000 20000 30000 twice, then 5000. In the text cases the string
  // after (a) starts 10 further on: to the right with /F1, downwards with /V1.
  const Vector vectors[] = {
      {"q/Q and cm", {"q 1 0 0 1 10 10 cm 0 0 1 1 re f Q 0 0 1 1 re f"}, kPrinter,
       "paint 3 kind 1" + unit + kBlackFill + " ctm [1 0 0 1 10 10]; paint 3 kind 1" + unit + kBlackFill},
      {"a lone Q", {"Q 0 0 1 1 re f"}, kPrinter, "paint 3 kind 1" + unit + kBlackFill},
      {"content ending inside q", {"q q 0 0 1 1 re f"}, kScreen, "paint 3 kind 1" + unit + kBlackFill},
      {"marked content", {"/OC /X BDC 1 0 0 rg /P << /MCID 0 >> BDC 0 0 1 1 re f EMC EMC"}, kPrinter,
       "paint 3 kind 1" + unit + " fill r:0000FF stroke G:000000"},
      {"three streams splitting one operator's operands", {"1 0", "0 rg 0 0 1", " 1 re f"}, kPrinter,
       "paint 3 kind 1" + unit + " fill r:0000FF stroke G:000000"},
      {"surplus operands go with their operator", {"5 6 0 0 m l S"}, kScreen,
       "paint 1 kind 3 pts 0,0/6 0,0/2" + std::string(kBlackFill)},
      {"curves, close and clip", {"0 0 m 1 2 3 4 5 6 c h W* n 7 8 m 9 9 1 1 v 2 2 3 3 y S"}, kPrinter,
       "paint 0 kind 2 pts 0,0/6 1,2/4 3,4/4 5,6/5" + std::string(kBlackFill) + " clip 10; paint 1 kind 2 pts 7,8/6 "
       "7,8/4 9,9/4 1,1/4 2,2/4 3,3/4 3,3/4" + kBlackFill},
      {"display: a repeated point only after a moveto", {"10 10 m 10 10 l 10 10 l S"}, kScreen,
       "paint 1 kind 3 pts 10,10/6 10,10/2" + std::string(kBlackFill)},
      {"printer: a segment shorter than a printer dot is lengthened", {"0 0 m 0.1 0 l S"}, kPrinter,
       "paint 1 kind 3 pts 0,0/6 0.24,0/2" + std::string(kBlackFill)},
      {"an empty path keeps its clip pending", {"W n 0 0 1 1 re f"}, kPrinter,
       "paint 3 kind 1" + unit + kBlackFill + " clip 9"},
      {"dash arrays: odd lists repeat whole, phase kept", {"[1 2 3] 0.5 d 0 0 m 1 0 l S"}, kPrinter,
       "paint 1 kind 3 pts 0,0/6 1,0/2" + std::string(kBlackFill) + " dash 10000 20000 30000 10000 20000 30000 5000"},
      {"gs", {"/GS1 gs 0 0 m 1 0 l S"}, kPrinter,
       "paint 1 kind 3 pts 0,0/6 1,0/2" + std::string(kBlackFill) + " dash 20000 10000 5000"},
      {"Tj moves the text matrix itself", {"BT /F1 12 Tf 10 20 Td (a) Tj (b(c)) Tj [(d) 5 (e)] TJ ET"}, kPrinter,
       "text (a) at 10,20 font /F1 12; text (b(c)) at 20,20 font /F1 12; textarray [(d) 5 (e)]"},
      {"' and \" move to the next line", {"BT 14 TL 0 100 Td (a) ' 1 2 (b) \" ET"}, kPrinter,
       "text (a) at 0,86 font  0; text (b) at 0,72 font  0"},
      {"a vertical font's text moves down", {"BT /V1 12 Tf 10 20 Td (a) Tj (b) Tj ET"}, kPrinter,
       "text (a) at 10,20 font /V1 12; text (b) at 10,10 font /V1 12"},
      {"an unknown font leaves none", {"BT /F9 7 Tf (a) Tj (b) Tj ET"}, kPrinter,
       "text (a) at 0,0 font  7; text (b) at 0,-10 font  7"},
      {"XObjects", {"/Im1 Do /Fm1 Do /Nope Do"}, kPrinter, "image /Im1 ctm [1 0 0 1 0 0]; form /Fm1; form /Nope"},
      {"inline image", {"BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI 0 0 1 1 re f"}, kPrinter,
       "inlineimage 2x1; paint 3 kind 1" + unit + kBlackFill},
  };
  for (const Vector& v : vectors) {
    TestPageSpec spec;
    spec.contents = v.contents;
    const Drawn d = Draw(spec, v.device, "", {});
    EXPECT_EQ(d.status, 0) << v.name;
    EXPECT_EQ(d.log, v.expected) << v.name;
    // Must hold as well for the lone Q, which has nothing to restore, and for content that ends
    // inside q.
    EXPECT_EQ(d.saves, d.restores) << v.name;
  }
}

TEST(RenderContent, EveryColourFamilyEndsAsGrayRgbOrCmyk) {
  struct Case {
    const char* family;
    const char* content;
    const char* fill;
  };
  // Components scale to 255: in the case of 25 colorants 0.2, 0.4 and 0.6 become hex 33, 66 and
  // 99, logged blue first as 996633, and 0.5 rounds up from 127.5 to 80. A single operand for
  // DeviceRGB fills the last component, so 1 gives pure blue.
  const Case cases[] = {
      {"DeviceGray", "0.5 g", "g:808080"},
      {"DeviceRGB", "1 0 0 rg", "r:0000FF"},
      {"DeviceCMYK", "0 1 0 0 k", "k:FF00FF"},
      {"DeviceRGB by name", "/RGB cs 0 1 0 sc", "r:00FF00"},
      {"CalGray", "/CG cs 1 sc", "r:FFFFFF"},
      {"CalRGB", "/CR cs 0 0 0 sc", "r:000000"},
      {"Lab", "/LB cs 100 0 0 sc", "r:FFFFFF"},
      {"ICCBased", "/IC cs 0 0 1 scn", "r:FF0000"},
      {"ICCBased without /Alternate: read by its /N", "/IG cs 0.5 scn", "g:808080"},
      {"Separation", "/SP cs 1 scn", "r:0000FF"},
      {"DeviceN", "/DN cs 0.2 0.7 scn", "r:000033"},
      {"DeviceN of 25 colorants", "/DN25 cs 0.2 0.4 0.6 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 scn", "r:996633"},
      {"Indexed", "/IX cs 1 sc", "r:00FF00"},
      {"a space not in the resources", "/Nope cs 1 sc", "0:000000"},
      {"too few operands: the one given is the last", "/DeviceRGB cs 1 sc", "r:FF0000"},
  };
  for (const Case& c : cases) {
    TestPageSpec spec;
    spec.contents = {std::string(c.content) + " 0 0 1 1 re f"};
    const Drawn d = Draw(spec, kPrinter, "paint");
    // The space after the colour makes the match cover the whole value; the stroke colour is left
    // out of the comparison.
    EXPECT_NE(d.log.find(std::string("fill ") + c.fill + " "), std::string::npos) << c.family << ": " << d.log;
  }
  // Pattern: the brush made in a q/Q pair is released at its Q; stroke
  // colours go to the stroke record.
  TestPageSpec spec;
  // RG and G after the Q log nothing by themselves, so the release is the last call.
  spec.contents = {"q /PT cs /P1 scn 0 0 1 1 re f Q 0 0 1 RG 0.5 G"};
  const Drawn d = Draw(spec, kPrinter);
  EXPECT_EQ(d.log, "pattern /P1 dc 257; paint 3 kind 1 pts 0,0/6 1,0/2 1,1/2 0,1/3 fill p:000000 stroke G:000000; "
                   "release dc 257");
}

TEST(RenderContent, RectangleRunsPaintRepeatsWhenTheRunEnds) {
  TestPageSpec spec;
  // The final Q has no q before it; it is there only to end the run.
  spec.contents = {"0 0 100 0.12 re f 0 0 100 0.12 re f 0 10 100 0.12 re f Q"};
  const Drawn d = Draw(spec, kPrinter, "paint");
  const std::string r1 = "paint 3 kind 1 pts 0,0/6 100,0/2 100,0.12/2 0,0.12/3" + std::string(kBlackFill);
  const std::string r3 = "paint 3 kind 1 pts 0,10/6 100,10/2 100,10.12/2 0,10.12/3" + std::string(kBlackFill);
  // The first and third at once, the repeat when Q ends the run, then the
  // third again from the resume point.
  EXPECT_EQ(d.log, r1 + "; " + r3 + "; " + r1 + "; " + r3);

  // A run at the end of the text is replayed there.
  spec.contents = {"0 0 100 0.12 re f 0 0 100 0.12 re f"};
  EXPECT_EQ(Draw(spec, kPrinter, "paint").log, r1 + "; " + r1);
}

TEST(RenderContent, TheFiftyFirstQRefreshesTheViewer) {
  std::string content;
  // 102 pairs are two times 51, so the two logged refreshes show that the count starts again after
  // the first.
  for (int i = 0; i < 102; ++i) content += "q Q ";
  TestPageSpec spec;
  spec.contents = {content};
  const Drawn d = Draw(spec, kScreen, "blit");
  EXPECT_EQ(d.log, "blitcached; blitcached");
}

TEST(RenderContent, ACancelStopsAndLeavesNothingPushed) {
  TestPageSpec spec;
  spec.contents = {"q q 1 0 0 1 5 5 cm BT (a) Tj ET 0 0 1 1 re f Q Q", "0 0 2 2 re f"};
  for (const Device device : {kScreen, kPrinter}) {
    // Cancelling from inside the text call stops the drawing at a known operator, with two q
    // levels open.
    const Drawn d = Draw(spec, device, "", [](RecordingPaint& paint, PdfCancelToken& cancel) {
      paint.onText = [&cancel] { cancel.Cancel(); };
    });
    EXPECT_EQ(d.status, kPdfRenderCancelled);
    EXPECT_EQ(d.log, "text (a) at 5,5 font  0");  // nothing after the check
    // Both Q operators stand after the f that was never painted, so these restores come from
    // unwinding the open levels, not from the content.
    EXPECT_EQ(d.saves, 2);
    EXPECT_EQ(d.restores, 2);
  }
}

TEST(RenderContent, ATextFailureEndsTheDisplayDrawing) {
  TestPageSpec spec;
  // The rectangles differ in size so that the log tells which stream painted. The one behind the
  // failing text is missing on both devices.
  spec.contents = {"BT (a) Tj ET 0 0 1 1 re f", "0 0 2 2 re f"};
  const Drawn screen = Draw(spec, kScreen, "", [](RecordingPaint& paint, PdfCancelToken&) { paint.textStatus = -5; });
  EXPECT_EQ(screen.status, -5);
  EXPECT_EQ(screen.log, "text (a) at 0,0 font  0");
  // The printer set-up goes on with the next stream.
  const Drawn printer = Draw(spec, kPrinter, "", [](RecordingPaint& paint, PdfCancelToken&) { paint.textStatus = -5; });
  EXPECT_EQ(printer.status, 0);
  EXPECT_EQ(printer.log, "text (a) at 0,0 font  0; paint 3 kind 1 pts 0,0/6 2,0/2 2,2/2 0,2/3" + std::string(kBlackFill));
}

TEST(RenderContent, ShadingsDrawOffscreenOrDirect) {
  TestPageSpec spec;
  // The type 2 shading goes through an offscreen copy, the type 3 one is drawn direct, and the
  // unknown name adds no call.
  spec.contents = {"/Sh2 sh /Sh3 sh /Nope sh"};
  spec.mediaBox = "[0 0 100 100]";
  // The offscreen copy has the printer's 300 dpi (a pixel more on the
  // far sides for the rounding of the copy's edges), copied one for one.
  const auto at300 = [](RecordingDc& dc) {
    // The mode is set first because Windows ignores extents given under a fixed mode such as
    // MM_TEXT.
    dc.SetMapMode(kPdfMmAnisotropic);
    dc.SetWindowExtEx(240, 240, nullptr);  // 20 units a point, 300 / 72 pixels a point
    dc.SetViewportExtEx(50, 50, nullptr);
  };
  // 100 points at 300 / 72 pixels a point are 416.67 pixels; rounded up to 417, with one more for
  // the edges, that makes 418.
  const Drawn d = Draw(spec, kPrinter, "", {}, at300);
  EXPECT_EQ(d.log,
            "CreateCompatibleDC; CreateCompatibleBitmap 418x418; FillRect 0 0 418 418; shade type 2 offscreen "
            "100x100; StretchBlt 0 0 418 418 from 418x418; shade type 3 direct 100x100");
  // A page box far past the offscreen bound: only what the clip shows.
  spec.mediaBox = "[0 0 90000 90000]";
  // The prefix keeps just the two creation calls, which are enough to show the size of the copy.
  EXPECT_EQ(Draw(spec, kPrinter, "Create", {}, at300).log, "CreateCompatibleDC; CreateCompatibleBitmap 612x792");
  // Past the pixel bound the copy has a whole fraction of the pixels.
  const auto wideClip = [](RecordingDc& dc) {
    dc.SetMapMode(kPdfMmAnisotropic);
    dc.SetWindowExtEx(2000, 2000, nullptr);
    dc.SetViewportExtEx(100, 100, nullptr);
    // The mapping gives one pixel a point, so the clip cuts the 90000-point box to 10000 pixels a
    // side. Halving each side gives the 5000x5000 copy, which StretchBlt enlarges by two.
    dc.state_.clip = PdfRect{0, 0, 10000, 10000};
  };
  EXPECT_EQ(Draw(spec, kPrinter, "", {}, wideClip).log,
            "CreateCompatibleDC; CreateCompatibleBitmap 5000x5000; FillRect 0 0 5000 5000; shade type 2 offscreen "
            "90000x90000; StretchBlt 0 0 10000 10000 from 5000x5000; shade type 3 direct 90000x90000");
}

}  // namespace
}  // namespace folvex

// Path painting: the calls it makes on a recording drawing context (pens,
// dash styles, fill decisions, clips in chunks) and the pixels it gives on
// the platform's drawing context against pdftoppm's aliased rendering.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_path_paint.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_pen.h"
#include "folvex/render/render_shade.h"
#include "folvex/render/testing/render_page_raster.h"
#include "folvex/render/testing/render_raster.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "platform/decimal_text.h"
#include "platform/gdi/gdi_test_surface.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

namespace gdi = vd::gdi;
using testing::RecordingDc;
using testing::RenderLog;
using testing::Raster;
using testing::ReadPpm;

using PaintingPaths = testing::DrawingPaint;

std::string Calls(const RenderLog& log, const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& line : log.lines) {
    for (const std::string& name : names) {
      if (line == name || line.starts_with(name + " ")) {
        if (!s.empty()) s += "; ";
        s += line;
        break;
      }
    }
  }
  return s;
}

// The recording context, noting the mapping and transform each stroke
// reads its pen in ("Pen for ...").
class PenSpaceDc : public RecordingDc {
 public:
  explicit PenSpaceDc(std::shared_ptr<RenderLog> log) : RecordingDc(log), log_(std::move(log)) {}
  bool StrokePath() override {
    Note("StrokePath");
    return RecordingDc::StrokePath();
  }
  bool StrokeAndFillPath() override {
    Note("StrokeAndFillPath");
    return RecordingDc::StrokeAndFillPath();
  }

 private:
  void Note(const char* call) {
    PdfSize window, viewport;
    PdfMatrix world;
    GetWindowExtEx(&window);
    GetViewportExtEx(&viewport);
    GetWorldTransform(&world);
    char line[160];
    std::snprintf(line, sizeof line, "Pen for %s in %dx%d:%dx%d world", call, window.cx, window.cy, viewport.cx,
                  viewport.cy);
    std::string text = line;
    for (const double v : {world.a + 0.0, world.b + 0.0, world.c + 0.0, world.d + 0.0})
      text += " " + vd::platform::FormatGeneral(v);  // a '.' in every locale
    log_->Add(text);
  }
  std::shared_ptr<RenderLog> log_;
};

// How a page is drawn for its calls.
struct RecordAs {
  int32_t flags = 0;           // DrawEx2's control flags
  bool rasterPrinter = false;  // the context's technology
  bool painter = false;        // the production painter (forms drawn too), not the paths-only one
};

// The calls of one page (the test page with content, or a whole file)
// drawn at 72 dpi on the recording context.
std::string RecordFile(const std::string& pdf, const std::vector<std::string>& names, const char* file,
                       RecordAs as = {}) {
  testing::OpenedTestPage opened((vd::test::TestFolder() / file).string(), pdf);
  EXPECT_TRUE(opened.ok());
  if (!opened.ok()) return {};
  auto log = std::make_shared<RenderLog>();
  PenSpaceDc dc(log);
  if (as.rasterPrinter) dc.caps.technology = kPdfDtRasPrinter;
  dc.SetMapMode(kPdfMmAnisotropic);
  dc.SetWindowExtEx(2000, 2000, nullptr);
  dc.SetViewportExtEx(100, 100, nullptr);
  log->lines.clear();
  PaintingPaths paint(log);
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, as.painter ? nullptr : &paint, 100, as.flags, nullptr),
            0);
  return Calls(*log, names);
}
std::string Record(const std::string& content, const std::vector<std::string>& names, const char* file,
                   RecordAs as = {}) {
  testing::TestPageSpec spec;
  spec.contents = {content};
  return RecordFile(testing::BuildTestPagePdf(spec), names, file, as);
}

std::string Rectangles(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::to_string(i % 50) + " " + std::to_string(i / 50) + " 0.5 0.5 re ";
  return s;
}

// A page of 144 points square with pageContent, which may draw form /Fm1
// (formDict added to its dictionary) with its own content.
std::string FormPagePdf(const std::string& pageContent, const std::string& formDict, const std::string& formContent) {
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 144] /Resources << /XObject << /Fm1 5 0 R >> >>"
      " /Contents 4 0 R >>",
      vd::test::PdfStream("", pageContent),
      vd::test::PdfStream("/Type /XObject /Subtype /Form " + formDict, formContent),
  });
}

struct RecordCase {
  const char* name;
  std::string content;
  std::vector<std::string> calls;
  std::string expected;
};

TEST(PathPaintCalls, EachPaintingMakesTheCallsItStates) {
  const std::vector<std::string> pens{"ExtCreatePen"};
  const std::vector<std::string> clips{"SelectClipPath", "WidenPath"};
  const std::vector<std::string> paints{"FillPath", "StrokePath", "StrokeAndFillPath", "SetPixel"};
  // Geometric pen styles: flat cap + miter join, round cap + round join.
  const std::string flatMiter = std::to_string(kPdfPsGeometric | kPdfPsEndcapFlat | kPdfPsJoinMiter);
  const std::string squareBevel = std::to_string(kPdfPsGeometric | kPdfPsEndcapSquare | kPdfPsJoinBevel);
  const std::string userFlat = std::to_string(kPdfPsGeometric | kPdfPsEndcapFlat | kPdfPsJoinMiter | kPdfPsUserStyle);
  const std::vector<RecordCase> cases = {
      {"a dash array that differs after its first entry makes a new pen",
       "[3 2] 0 d 0 0 m 50 0 l S [3 5] 0 d 0 10 m 50 10 l S", pens,
       "ExtCreatePen " + userFlat + " 1 0 dash 3 2; ExtCreatePen " + userFlat + " 1 0 dash 3 5"},
      {"an equal pen is reused", "2 w 0 0 m 50 0 l S 0 10 m 50 10 l S", pens,
       "ExtCreatePen " + flatMiter + " 2 0"},
      {"the dash phase starts the style inside the pattern", "[4 2] 1 d 0 0 m 50 0 l S", pens,
       "ExtCreatePen " + userFlat + " 1 0 dash 3 2 1 0"},
      {"a phase in a gap starts with an empty dash", "[4 2] 5 d 0 0 m 50 0 l S", pens,
       "ExtCreatePen " + userFlat + " 1 0 dash 0 1 4 1"},
      {"caps and joins", "2 J 2 j 3 w 0 0 m 50 0 l S", pens, "ExtCreatePen " + squareBevel + " 3 0"},
      {"a dash pattern under a new matrix makes a new pen",
       "0 w [3 2] 0 d 0 0 m 50 0 l S 2 0 0 2 0 0 cm 0 10 m 25 10 l S", pens,
       "ExtCreatePen " + userFlat + " 1 0 dash 3 2; ExtCreatePen " + userFlat + " 1 0 dash 6 4"},
      {"a rotated matrix keeps the width it scales to", "0 1 -1 0 100 0 cm 4 w 0 0 m 50 0 l S", pens,
       "ExtCreatePen " + flatMiter + " 4 0"},
      {"a mirrored matrix too", "-2 0 0 2 100 0 cm 3 w 0 0 m 10 0 l S", pens,
       "ExtCreatePen " + flatMiter + " 6 0"},
      {"a fill uses a one-unit pen in the fill colour", "5 w 1 0 0 rg 0 0 m 50 0 l 50 50 l h f", pens,
       "ExtCreatePen " + flatMiter + " 1 255"},
      {"a fill and stroke fills then strokes", "0 0 m 50 0 l 50 50 l h B", paints, "FillPath; StrokePath"},
      {"a fill flat on the device strokes and fills", "0 0 m 50 0 l 100 0 l h f", paints, "StrokeAndFillPath"},
      {"a plain fill", "0 0 m 50 0 l 50 50 l h f", paints, "FillPath"},
      {"a rectangle is filled alone", "10 10 50 20 re f", paints, "FillPath"},
      {"a rectangle without height is stroked as well", "10 10 50 0 re f", paints, "StrokeAndFillPath"},
      {"one rectangle clip takes its outline, cut to the old clip box", "10 10 50 50 re W n", clips,
       "SelectClipPath 1; WidenPath; SelectClipPath 2; SelectClipPath 1"},
      {"a pattern colour's clip keeps to the path", "/Pattern cs /P1 scn 10 10 50 50 re W n", clips,
       "SelectClipPath 1; SelectClipPath 1"},
      {"1001 rectangles clipped with W*: the first 250 intersect, the rest XOR in", Rectangles(260) + "W* n", clips,
       "SelectClipPath 1; SelectClipPath 3; SelectClipPath 1"},
      {"the same with W: the rest OR in", Rectangles(260) + "W n", clips,
       "SelectClipPath 1; SelectClipPath 2; SelectClipPath 1"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(Record(cases[i].content, cases[i].calls, ("calls" + std::to_string(i) + ".pdf").c_str()),
              cases[i].expected);
  }
}

TEST(PathPaintCalls, PrintersOutlineOnlyTheFirstClipAndOnlyWhenItIsFlat) {
  const std::vector<std::string> clips{"SelectClipPath", "WidenPath"};
  const std::string outlined = "SelectClipPath 1; WidenPath; SelectClipPath 2; SelectClipPath 1";
  const std::string plain = "SelectClipPath 1; SelectClipPath 1";
  struct Row {
    const char* name;
    std::string content;
    bool printer;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"a screen outlines a triangle's clip", "10 10 m 100 10 l 50 80 l h W n", false, outlined},
      {"a printer does not", "10 10 m 100 10 l 50 80 l h W n", true, plain},
      {"a printer outlines a flat one", "10 10 m 100 10 l 50 10 l h W n", true, outlined},
      {"a printer's second clip in one state goes without",
       "10 10 m 100 10 l 50 10 l h W n 20 10 m 90 10 l 40 10 l h W n", true, outlined + "; " + plain},
      {"a screen outlines both", "10 10 m 100 10 l 50 10 l h W n 20 10 m 90 10 l 40 10 l h W n", false,
       outlined + "; " + outlined},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(Record(rows[i].content, clips, ("printer-clip" + std::to_string(i) + ".pdf").c_str(),
                     {.rasterPrinter = rows[i].printer}),
              rows[i].expected);
  }
}

TEST(PathPaintCalls, TinyClosedShapesAreSetAsDots) {
  // Closed five-point shapes (a line and a curve back to the start) far
  // below a pixel at 72 dpi: each closing point is a dot, and only the dots
  // are drawn.
  std::string content;
  for (int i = 0; i < 5; ++i) {
    const std::string x = std::to_string(10 + 10 * i);
    content += x + " 10 m " + x + ".1 10 l " + x + ".1 10.1 " + x + " 10.1 " + x + " 10 c h ";
  }
  content += "f";
  const std::string calls = Record(content, {"SetPixel", "FillPath", "StrokeAndFillPath"}, "dots.pdf");
  EXPECT_EQ(calls.find("StrokeAndFillPath"), std::string::npos) << calls;
  EXPECT_NE(calls.find("SetPixel"), std::string::npos) << calls;
  // A raster printer fills them.
  EXPECT_EQ(Record(content, {"SetPixel", "FillPath", "StrokeAndFillPath"}, "printer-dots.pdf", {.rasterPrinter = true}),
            "FillPath");
}

TEST(PathPaintDecision, TableOfStatistics) {
  struct Row {
    PdfPathStats stats;
    bool thin;
    int32_t zoom;
    PdfFillWay way;
  };
  const Row rows[] = {
      {{0, 0, 10, 0, 0}, false, 100, PdfFillWay::kFill},
      {{2, 0, 10, 0, 0}, false, 100, PdfFillWay::kFill},           // a fifth short: still a fill
      {{3, 0, 10, 0, 0}, false, 100, PdfFillWay::kStrokeAndFill},  // more
      {{10, 4, 10, 4, 0}, false, 100, PdfFillWay::kDots},          // all short
      {{10, 4, 10, 4, 0}, false, 201, PdfFillWay::kStrokeAndFill}, // zoomed in
      {{0, 0, 10, 0, 0}, true, 100, PdfFillWay::kStrokeAndFill},   // thin shape
  };
  for (const Row& r : rows) EXPECT_EQ(PdfRenderFillDecision(r.stats, r.thin, r.zoom), r.way);
  // A raster printer fills whatever the statistics, and strokes thin shapes too.
  EXPECT_EQ(PdfRenderPrinterFillDecision(false), PdfFillWay::kFill);
  EXPECT_EQ(PdfRenderPrinterFillDecision(true), PdfFillWay::kStrokeAndFill);
}

TEST(PathPaintDecision, NestedDrawingsFillByTheFlagWord) {
  struct Row {
    const char* name;
    PdfPathStats stats;
    size_t points;
    PdfFillWay way;
  };
  const Row rows[] = {
      {"a thin rectangle", {0, 0, 0, 0, 1}, 4, PdfFillWay::kStrokeAndFill},
      {"a thin rectangle and a stray point", {0, 0, 0, 0, 1}, 5, PdfFillWay::kFill},
      {"rectangles with lines", {0, 0, 3, 0, 0x101}, 8, PdfFillWay::kFill},
      {"no thin rectangle", {0, 0, 0, 0, 0}, 4, PdfFillWay::kFill},
      {"short segments still decide", {3, 0, 10, 0, 0x100}, 11, PdfFillWay::kStrokeAndFill},
      {"all short: dots", {10, 4, 10, 4, 0x100}, 25, PdfFillWay::kDots},
  };
  for (const Row& r : rows) EXPECT_EQ(PdfRenderNestedFillDecision(r.stats, r.points, 100), r.way) << r.name;
}

TEST(PathPaintCalls, AFormOnTheScreenTakesTheFlagWordsFillDecision) {
  struct Row {
    const char* name;
    std::string content;
    std::string expected;
  };
  std::string dots, dotCalls;
  for (int i = 0; i < 5; ++i) {
    const std::string x = std::to_string(10 + 10 * i);
    dots += x + " 10 m " + x + ".1 10 l " + x + ".1 10.1 " + x + " 10.1 " + x + " 10 c h ";
    dotCalls += (i > 0 ? "; SetPixel " : "SetPixel ") + x + ",134 0";
  }
  const std::vector<Row> rows = {
      // Flat on the device: on the page the thin-shape mark strokes it (the
      // first table); in a form its lines clear the flag word and it is
      // filled alone.
      {"a flat triangle", "0 0 m 50 0 l 100 0 l h f", "FillPath"},
      {"a rectangle half a pixel high", "10 10 50 0.5 re f", "StrokeAndFillPath"},
      {"a wide rectangle", "10 10 50 20 re f", "FillPath"},
      {"tiny closed shapes", dots + "f", dotCalls},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    const std::string pdf = FormPagePdf("/Fm1 Do", "/BBox [0 0 144 144]", r.content);
    EXPECT_EQ(RecordFile(pdf, {"FillPath", "StrokeAndFillPath", "SetPixel"},
                         ("nested-fill" + std::to_string(i) + ".pdf").c_str(), {.painter = true}),
              r.expected);
  }
}

TEST(PathPaintDecision, NestedDrawingsDropDashesFinerThanAPixel) {
  struct Row {
    const char* name;
    std::vector<int32_t> dash;
    double pixel;
    std::vector<int32_t> expected;
  };
  const Row rows[] = {
      {"a pair within a pixel: solid", {3000, 3000, 0}, 10000, {}},
      {"a short dash grows to a pixel", {3000, 20000, 500}, 10000, {10000, 20000, 500}},
      {"only the fine pair goes", {2000, 2000, 30000, 10000, 700}, 10000, {30000, 10000, 700}},
      {"an unpaired last length stays", {30000, 10000, 5000, 7}, 10000, {30000, 10000, 5000, 7}},
      {"the pixel rounds up", {5000, 20000, 0}, 10000.5, {10001, 20000, 0}},
      {"no pixel size: unchanged", {3000, 3000, 0}, 0, {3000, 3000, 0}},
      {"solid stays solid", {}, 10000, {}},
  };
  for (const Row& r : rows) {
    std::vector<int32_t> dash = r.dash;
    PdfRenderDropSubPixelDashes(&dash, r.pixel);
    EXPECT_EQ(dash, r.expected) << r.name;
  }
}

TEST(PathPaintCalls, AFormOnTheScreenDropsItsSubPixelDashes) {
  // The same fine pattern on the page and in a form: the page's stroke
  // keeps its user style (in 1/1024 pixel: a tenth of a pixel each), the
  // form's is solid (a pixel is a point here) and its width is in path
  // units.
  const std::string pdf = FormPagePdf("[0.1 0.1] 0 d 0 0 m 100 0 l S /Fm1 Do", "/BBox [0 0 144 144]",
                                      "[0.1 0.1] 0 d 0 10 m 100 10 l S");
  const std::string flatMiter = std::to_string(kPdfPsGeometric | kPdfPsEndcapFlat | kPdfPsJoinMiter);
  const std::string userFlat = std::to_string(kPdfPsGeometric | kPdfPsEndcapFlat | kPdfPsJoinMiter | kPdfPsUserStyle);
  EXPECT_EQ(RecordFile(pdf, {"ExtCreatePen"}, "form-dashes.pdf", {.painter = true}),
            "ExtCreatePen " + userFlat + " 1024 0 dash 102 102; ExtCreatePen " + flatMiter + " 10000 0");

}

TEST(PathPaintCalls, PrintersAndNestedDrawingsStrokeWithPensInPathUnits) {
  const std::string flatMiter = std::to_string(kPdfPsGeometric | kPdfPsEndcapFlat | kPdfPsJoinMiter);
  const std::string userFlat = std::to_string(kPdfPsGeometric | kPdfPsEndcapFlat | kPdfPsJoinMiter | kPdfPsUserStyle);
  struct Row {
    const char* name;
    std::string pageContent, formContent;
    bool printer;
    std::string expected;
  };
  // The page is drawn at 72 dpi (2000 × 2000 window, 100 × 100 viewport):
  // strokes read their pens with the window in points and the page
  // transform from path units to points.
  const std::string upright = " in 100x100:100x100 world 0.0001 0 0 -0.0001";
  const std::vector<Row> rows = {
      {"a printer's width is the line width × 10000", "2 w 0 0 m 50 0 l S", "", true,
       "ExtCreatePen " + flatMiter + " 20000 0; Pen for StrokePath" + upright},
      {"a turned matrix keeps its width: the transform turns the pen", "0 1 -1 0 100 0 cm 4 w 0 0 m 50 0 l S", "", true,
       "ExtCreatePen " + flatMiter + " 40000 0; Pen for StrokePath in 100x100:100x100 world 0 -0.0001 -0.0001 0"},
      {"dash lengths and phase in path units", "[3 2] 1 d 0.25 w 0 0 m 50 0 l S", "", true,
       "ExtCreatePen " + userFlat + " 2500 0 dash 20000 20000 10000 0; Pen for StrokePath" + upright},
      {"a line width of 0 gives a pen of 0", "0 w 0 0 m 50 0 l S", "", true,
       "ExtCreatePen " + flatMiter + " 0 0; Pen for StrokePath" + upright},
      {"a form on the screen", "/Fm1 Do", "1.5 w 0 0 m 50 0 l S", false,
       "ExtCreatePen " + flatMiter + " 15000 0; Pen for StrokePath" + upright},
      {"the screen's own strokes of whole pixels stay in device pixels", "2 w 0 0 m 50 0 l S", "", false,
       "ExtCreatePen " + flatMiter + " 2 0; Pen for StrokePath in 1x1:1x1 world 1 0 0 1"},
      // Rounded to 2 pixels it would be a pixel wider than the same line in
      // a form.
      {"a width between pixels is kept in 1/1024 pixel", "1.5 w 0 0 m 50 0 l S", "", false,
       "ExtCreatePen " + flatMiter + " 1536 0; Pen for StrokePath in 1x1:1x1 world 0.000976562 0 0 0.000976562"},
      {"unless their dashes fall between pixels: then in 1/1024 pixel", "[2.5 1.5] 0 d 0 0 m 50 0 l S", "", false,
       "ExtCreatePen " + userFlat + " 1024 0 dash 2560 1536; Pen for StrokePath in 1x1:1x1 world 0.000976562 0 0 "
       "0.000976562"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(RecordFile(FormPagePdf(r.pageContent, "/BBox [0 0 144 144]", r.formContent), {"ExtCreatePen", "Pen"},
                         ("pen-units" + std::to_string(i) + ".pdf").c_str(),
                         {.rasterPrinter = r.printer, .painter = true}),
              r.expected);
  }
}

TEST(PathPaintClipChunks, CutAtClosedSubpathsOfAtMost2000Points) {
  // Closed six-point subpaths: chunks end at the last close before 1999.
  std::vector<uint8_t> types;
  for (int i = 0; i < 750; ++i) {
    types.insert(types.end(),
                 {kPdfPtMoveTo, kPdfPtLineTo, kPdfPtLineTo, kPdfPtLineTo, kPdfPtLineTo, kPdfPtLineTo | kPdfPtClose});
  }
  EXPECT_EQ(PdfRenderClipChunkEnds(types), (std::vector<size_t>{1998, 3996, 4500}));
  // One open subpath: no close anywhere, taken whole.
  std::vector<uint8_t> open(4500, kPdfPtLineTo);
  EXPECT_EQ(PdfRenderClipChunkEnds(open), (std::vector<size_t>{4500}));
  // A close exactly at index 1999 ends the first chunk there.
  std::vector<uint8_t> exact(3000, kPdfPtLineTo);
  exact[1999] |= kPdfPtClose;
  EXPECT_EQ(PdfRenderClipChunkEnds(exact), (std::vector<size_t>{2000, 3000}));
}

TEST(PathPaintSetup, PageTransformTable) {
  const PdfMatrix id;
  EXPECT_EQ(PdfRenderPageXform(0, 612, 792, id, true), (PdfMatrix{0.002f, 0, 0, -0.002f, 0, 15840}));
  EXPECT_EQ(PdfRenderPageXform(90, 612, 792, PdfMatrix{1, 0, 0, 1, 10, 20}, false),
            (PdfMatrix{0, 0.0001f, 0.0001f, 0, 20, 10}));
  EXPECT_EQ(PdfRenderPageXform(180, 612, 792, PdfMatrix{1, 0, 0, 1, 10, 20}, false),
            (PdfMatrix{-0.0001f, 0, 0, 0.0001f, 602, 20}));
  EXPECT_EQ(PdfRenderPageXform(270, 612, 792, PdfMatrix{1, 0, 0, 1, 10, 20}, false),
            (PdfMatrix{0, -0.0001f, -0.0001f, 0, 772, 602}));
  // Any other angle turns the whole placement about the origin; no page
  // width or height is added.
  const PdfMatrix r45 = PdfRenderPageXform(45, 612, 792, id, false);
  EXPECT_NEAR(r45.a, 0.0001 * std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(r45.e, -792 * std::sqrt(0.5), 1e-2);
  EXPECT_NEAR(r45.f, 792 * std::sqrt(0.5), 1e-2);
}

TEST(PathPaintSetup, DashStylesAndHostileValues) {
  // Fixed-form lengths then the phase; scale 1 is a point per unit.
  EXPECT_EQ(PdfRenderDashStyle(std::vector<int32_t>{30000, 0, 0}, 1), (std::vector<uint32_t>{3, 0}));
  EXPECT_EQ(PdfRenderDashStyle(std::vector<int32_t>{0, 20000, 0}, 1), (std::vector<uint32_t>{1, 2}));  // dash ≥ 1
  EXPECT_EQ(PdfRenderDashStyle(std::vector<int32_t>{50000}, 1), std::vector<uint32_t>{});  // phase alone
  EXPECT_EQ(PdfRenderDashStyle(std::vector<int32_t>{30000, 10000, 2147483647}, 1e30).size() % 2, 0u);
  EXPECT_EQ(PdfRenderDashStyle(std::vector<int32_t>{-5, -5, 0}, 1), (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(PdfRenderLengthScale(PdfMatrix{NAN, 0, 0, 1, 0, 0}), 0.0f);
  EXPECT_EQ(PdfRenderLengthScale(PdfMatrix{0, 2, -2, 0, 0, 0}), 2.0f);
  auto log = std::make_shared<RenderLog>();
  RecordingDc dc(log);
  EXPECT_EQ(PdfGdiCreateDashPen(&dc, kPdfPsSolid, 1, 0, {}), 0u);  // not geometric: no pen
}

TEST(PathPaintSetup, TheFillModeIsSetOncePerValue) {
  auto log = std::make_shared<RenderLog>();
  RecordingDc dc(log);
  PdfRenderContext ctx;
  PdfGdiSetFillMode(&dc, kPdfWinding, &ctx);
  PdfGdiSetFillMode(&dc, kPdfWinding, &ctx);
  PdfGdiSetFillMode(&dc, kPdfAlternate, &ctx);
  EXPECT_EQ(log->Joined("SetPolyFillMode"), "SetPolyFillMode 2; SetPolyFillMode 1");
}

// ---- pixels against pdftoppm -------------------------------------------------

// A pixel counts as wrong when a channel is more than this far off, outside
// a one-pixel band round the reference's edges; at most this share of the
// page may be wrong.
constexpr int kChannelTolerance = 16;
constexpr double kWrongShare = 0.005;
// Pens and dashes in path units, lengths between pixels.
constexpr double kBetweenPixelsShare = 0.001;

// forms: the production painter (forms drawn as nested content), not the
// paths-only one.
Raster DrawOurs(const testing::OpenedTestPage& opened, int side, int dpi, int32_t flags = 0, bool forms = false) {
  const int px = side * dpi / 72;
  vd::test::TestSurface surface(px, px);
  surface.Fill(0xFFFFFF);
  gdi::SetGraphicsMode(surface.dc(), gdi::GM_ADVANCED);
  gdi::SetMapMode(surface.dc(), gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(surface.dc(), side * 20, side * 20, nullptr);
  gdi::SetViewportExtEx(surface.dc(), px, px, nullptr);
  auto dc = PdfGdiRenderDc::Borrow(surface.dc());
  auto log = std::make_shared<RenderLog>();
  log->on = false;
  PaintingPaths paint(log);
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), dc.get(), forms ? nullptr : &paint, dpi * 100 / 72, flags,
                          nullptr),
            0);
  dc.reset();
  Raster r{px, px, {}};
  for (int y = 0; y < px; ++y) {
    for (int x = 0; x < px; ++x) r.rgb.push_back(surface.Rgb(x, y));
  }
  return r;
}

// The page drawn by us and by pdftoppm at dpi (both 144 points square).
std::pair<Raster, Raster> DrawBoth(const std::string& pdfBytes, const std::string& name, int dpi,
                                   int32_t flags = 0, bool forms = false) {
  const auto pdf = vd::test::TestFolder() / (name + std::to_string(dpi) + ".pdf");
  testing::OpenedTestPage opened(pdf.string(), pdfBytes);
  EXPECT_TRUE(opened.ok());
  if (!opened.ok()) return {};
  const auto out = vd::test::TestFolder() / (name + std::to_string(dpi));
  EXPECT_TRUE(vd::test::RunToolChecked({"pdftoppm", "-aa", "no", "-aaVector", "no", "-r", std::to_string(dpi),
                                        "-singlefile", pdf.string(), out.string()}));
  Raster ref = ReadPpm(vd::test::ReadFile(out.string() + ".ppm"));
  Raster ours = DrawOurs(opened, 144, dpi, flags, forms);
  // Ours beside the reference, for a look when a comparison fails.
  vd::test::WriteFile(out.string() + "-ours.ppm", testing::PpmBytes(ours));
  EXPECT_EQ(ref.w, ours.w);
  EXPECT_EQ(ref.h, ours.h);
  if (ref.w != ours.w || ref.h != ours.h) return {};
  return {std::move(ours), std::move(ref)};
}

TEST(PathPaintPixels, FillsStrokesAndClipsMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::vector<std::pair<const char*, std::string>> pages = {
      {"fills", "1 0 0 rg 10 10 60 40 re f 0 0 1 rg 80 20 m 130 20 l 105 70 l h f "
                "0 0.5 0 rg 20 80 m 60 140 l 100 80 l 10 120 l 110 120 l h f* "
                "0.3 g 100 100 m 120 140 140 100 130 80 c h f"},
      {"strokes", "4 w 0 0 1 RG 10 10 m 130 20 l S 1 J 1 j 6 w 1 0 0 RG 20 40 m 70 90 l 120 40 l S "
                  "0 J 0 j 2 w 0 G 10 100 120 30 re S 0.5 w 20 135 m 130 135 l S "
                  "0 1 -1 0 144 0 cm 3 w 0 0.6 0 RG 60 10 m 60 60 l S"},
      {"clips", "q 20 20 60 60 re W n 1 0 0 rg 0 0 144 144 re f Q "
                "q 90 90 m 140 90 l 115 140 l h W n 0 0 1 rg 80 80 64 64 re f Q"},
      {"filled and stroked", "2 w 0 0 1 RG 1 1 0 rg 20 20 m 120 30 l 70 120 l h B"},
      // Lengths of whole pixels at both resolutions (the next test takes
      // lengths between pixels).
      {"dashes", "2 w [24 12] 0 d 10 10 m 130 10 l S [12 12] 0 d 20 30 m 120 30 60 130 20 80 c S "
                 "1 w [12 24] 0 d 10 130 120 10 re S"},
  };
  // The current transform mode, and the old one with and without DrawEx2's
  // smoothing (its own dashes, polygon batches and null-pen fills).
  const struct {
    int16_t mode;
    int32_t flags;
  } modes[] = {{1, 0}, {2, 0}, {2, 1}};
  for (const auto& m : modes) {
    PdfScopedTransformMode mode(m.mode);
    for (const auto& [name, content] : pages) {
      for (int dpi : {72, 150}) {
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(dpi) + " dpi, mode " + std::to_string(m.mode) +
                     " flags " + std::to_string(m.flags));
        testing::TestPageSpec spec;
        spec.contents = {content};
        spec.mediaBox = "[0 0 144 144]";
        const auto [ours, ref] = DrawBoth(testing::BuildTestPagePdf(spec),
                                          std::string(name) + "-m" + std::to_string(m.mode) + std::to_string(m.flags),
                                          dpi, m.flags);
        EXPECT_LT(testing::WrongShare(ours, ref, kChannelTolerance), kWrongShare);
      }
    }
  }
}

TEST(PathPaintPixels, AbuttingRectanglesMeetWithoutOverlap) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // A checkerboard of rectangles between pixels: each is filled alone, so
  // none reaches a pixel into its neighbour.
  std::string content;
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      content += (i + j) % 2 != 0 ? "1 0 0 rg " : "0 0 1 rg ";
      content += std::to_string(6 + i * 11) + ".3 " + std::to_string(6 + j * 11) + ".6 11 11 re f ";
    }
  }
  testing::TestPageSpec spec;
  spec.contents = {content};
  spec.mediaBox = "[0 0 144 144]";
  for (int16_t transformMode : {1, 2}) {
    PdfScopedTransformMode mode(transformMode);
    for (int dpi : {72, 150}) {
      SCOPED_TRACE(std::to_string(dpi) + " dpi, mode " + std::to_string(transformMode));
      const auto [ours, ref] =
          DrawBoth(testing::BuildTestPagePdf(spec), "checkers-m" + std::to_string(transformMode), dpi);
      // Edges are where an overlap shows: every pixel counts here.
      size_t differ = 0;
      for (size_t k = 0; k < ours.rgb.size() && k < ref.rgb.size(); ++k) differ += ours.rgb[k] != ref.rgb[k];
      EXPECT_LT(static_cast<double>(differ), kBetweenPixelsShare * static_cast<double>(ref.rgb.size()));
    }
  }
}

TEST(PathPaintPixels, DashLengthsBetweenPixelsKeepTheirPlaceAlongLongLines) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // On the page itself: lengths of 6, 3, 1 and 4 points are no whole number
  // of pixels at 150 dpi, 2.5 and 1.5 at neither resolution.
  const std::string content =
      "1 w [6 3] 0 d 5 20 m 139 20 l S [1 4] 0 d 5 40 m 139 40 l S [2.5 1.5] 1 d 5 60 m 139 66 l S "
      "2 w [0.7 2.2] 0 d 5 80 m 139 80 l S 1 J [0 3] 0 d 5 100 m 139 100 l S "
      "0 0 1 RG 1 w [6 3] 0 d 20 110 m 60 140 100 110 130 140 c S";
  for (int dpi : {72, 150}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    testing::TestPageSpec spec;
    spec.contents = {content};
    spec.mediaBox = "[0 0 144 144]";
    const auto [ours, ref] = DrawBoth(testing::BuildTestPagePdf(spec), "dash-drift", dpi);
    EXPECT_LT(testing::WrongShare(ours, ref, kChannelTolerance), kBetweenPixelsShare);
  }
}

TEST(PathPaintPixels, StrokesInFormsTakeTheirPensInPathUnits) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // Widths between pixels, a hairline far below a pixel, long dashed lines
  // whose lengths fall between pixels, round caps and joins.
  const std::string strokes =
      "0.3 w 10 10 m 134 14 l S 1.4 w 10 30 m 134 36 l S 2.6 w 0 0 1 RG 10 50 m 134 58 l S "
      "1 w [6 3] 0 d 0 0 0 RG 5 70 m 139 70 l S [1 4] 0 d 5 80 m 139 84 l S [2.5 1.5] 1 d 5 90 m 139 96 l S "
      "[] 0 d 1 J 1 j 3.3 w 1 0 0 RG 20 110 m 60 135 l 100 110 l 130 135 l S";
  const std::vector<std::pair<const char*, std::string>> forms = {
      {"upright", "[1 0 0 1 0 0]"},
      {"turned", "[0 1 -1 0 144 0]"},
      {"stretched", "[1.5 0 0 0.75 -20 20]"},
  };
  for (const auto& [name, matrix] : forms) {
    for (int dpi : {72, 150}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(dpi) + " dpi");
      const auto [ours, ref] = DrawBoth(FormPagePdf("/Fm1 Do", "/BBox [-300 -300 300 300] /Matrix " + matrix, strokes),
                                        std::string("form-") + name, dpi, 0, true);
      // At 150 dpi the dash lengths fall between pixels: kept in path units
      // every dash ends where the reference's does, so the bound is tighter.
      EXPECT_LT(testing::WrongShare(ours, ref, kChannelTolerance), dpi == 150 ? kBetweenPixelsShare : kWrongShare);
      // The old mode: widths in 1/20 point, dashes walked by the painting.
      PdfScopedTransformMode old(2);
      const auto [oldOurs, oldRef] = DrawBoth(FormPagePdf("/Fm1 Do", "/BBox [-300 -300 300 300] /Matrix " + matrix,
                                                          strokes),
                                              std::string("form-old-") + name, dpi, 0, true);
      EXPECT_LT(testing::WrongShare(oldOurs, oldRef, kChannelTolerance), kWrongShare);
    }
  }
  // The 0.3-point line at 72 dpi is 0.3 pixels: no column along it is left
  // out, and it stays one pixel thin.
  const auto [ours, ref] =
      DrawBoth(FormPagePdf("/Fm1 Do", "/BBox [0 0 144 144]", "0.3 w 10 72 m 134 72 l S"), "form-hairline", 72, 0, true);
  for (int x = 11; x < 133; ++x) {
    int inked = 0;
    for (int y = 68; y <= 76; ++y) inked += ours.At(x, y) != 0xFFFFFF;
    EXPECT_EQ(inked, 1) << "column " << x;
  }
}

// The pixels inked along a column (down it) or a row (across it), as a
// list of their indices.
std::vector<int> Inked(const Raster& r, bool column, int at) {
  std::vector<int> inked;
  const int n = column ? r.h : r.w;
  for (int k = 0; k < n; ++k) {
    if ((column ? r.At(at, k) : r.At(k, at)) != 0xFFFFFF) inked.push_back(k);
  }
  return inked;
}

// Across and along the page at y (and x) = 12 + 9.7 i points: positions
// whose device pixels fall at every fraction of a pixel at 100 dpi, and at
// tenths of one at 72.
std::string LinesAcrossAndDown(const std::string& width) {
  std::string content = width + " w ";
  for (int i = 0; i < 13; ++i) {
    const std::string at = std::to_string(12 + 97 * i / 10) + "." + std::to_string(97 * i % 10);
    content += "8 " + at + " m 136 " + at + " l S " + at + " 8 m " + at + " 136 l S ";
  }
  return content;
}

TEST(PathPaintPixels, OnePixelLinesFallOnThePixelsUnderThem) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // Lines of the thinnest width and of one pixel: each inks the pixel its
  // position falls in, as pdftoppm's do, not the one half a pixel up and to
  // the left.
  const struct {
    int dpi;
    const char* width;
  } rows[] = {{72, "0"}, {72, "1"}, {100, "0"}, {100, "0.72"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.width) + " w at " + std::to_string(r.dpi) + " dpi");
    testing::TestPageSpec spec;
    spec.contents = {LinesAcrossAndDown(r.width)};
    spec.mediaBox = "[0 0 144 144]";
    const auto [ours, ref] = DrawBoth(testing::BuildTestPagePdf(spec), "one-pixel-lines", r.dpi);
    if (ref.w == 0) continue;
    // Down a column past the vertical lines the horizontal ones, across a row
    // above the horizontal lines the vertical ones.
    const int clear = 133 * r.dpi / 72;
    EXPECT_EQ(Inked(ours, true, clear), Inked(ref, true, clear)) << "down";
    EXPECT_EQ(Inked(ours, false, ref.h - 1 - clear), Inked(ref, false, ref.h - 1 - clear)) << "across";
  }
  // A half-point frame a quarter point inside the page: its left and top
  // sides are on the page's first column and row.
  testing::TestPageSpec frame;
  frame.contents = {"0.5 w 0.25 0.25 143.5 143.5 re S"};
  frame.mediaBox = "[0 0 144 144]";
  for (int dpi : {72, 100}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi frame");
    const auto [ours, ref] = DrawBoth(testing::BuildTestPagePdf(frame), "quarter-frame", dpi);
    if (ref.w == 0) continue;
    for (const Raster* r : {&ref, &ours}) {
      EXPECT_EQ(r->At(0, ref.h / 2), 0u) << (r == &ref ? "pdftoppm" : "ours") << ": left side";
      EXPECT_EQ(r->At(ref.w / 2, 0), 0u) << (r == &ref ? "pdftoppm" : "ours") << ": top side";
    }
  }
}

TEST(PathPaintPixels, ALineInAFormIsAsWideAsOnThePage) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // A line width is in user space under the matrix where it is stroked: in
  // a form of the identity matrix a line is the one it is on the page, on
  // the same pixels, and pdftoppm's. At 100 dpi 1 point is 1.39 pixels,
  // 0.996 point 1.38 (drawn one or two pixels wide by where it falls, not
  // rounded to one everywhere), 1.4 point 1.94 and 2.5 point 3.47.
  for (const char* width : {"1", "0.996", "1.4", "2.5"}) {
    SCOPED_TRACE(std::string(width) + " w at 100 dpi");
    testing::TestPageSpec spec;
    spec.contents = {LinesAcrossAndDown(width)};
    spec.mediaBox = "[0 0 144 144]";
    const auto [page, ref] = DrawBoth(testing::BuildTestPagePdf(spec), "page-lines", 100, 0, true);
    const auto [form, formRef] =
        DrawBoth(FormPagePdf("/Fm1 Do", "/BBox [0 0 144 144]", LinesAcrossAndDown(width)), "form-lines", 100, 0, true);
    if (ref.w == 0 || formRef.w == 0) continue;
    for (bool column : {true, false}) {
      const int at = column ? 133 * 100 / 72 : ref.h - 1 - 133 * 100 / 72;
      EXPECT_EQ(Inked(form, column, at), Inked(page, column, at)) << (column ? "down" : "across");
      EXPECT_EQ(Inked(page, column, at), Inked(ref, column, at)) << (column ? "down" : "across");
    }
  }
}

// The lines of calls that start with prefix.
size_t CountStarting(const std::string& calls, const std::string& prefix) {
  size_t n = 0;
  for (size_t at = calls.find(prefix); at != std::string::npos; at = calls.find(prefix, at + 1)) {
    n += at == 0 || calls.compare(at - 2, 2, "; ") == 0;
  }
  return n;
}

std::string Triangles(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const int x = 10 * (i % 10), y = 10 * (i / 10);
    s += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 8) + " " + std::to_string(y) +
         " l " + std::to_string(x) + " " + std::to_string(y + 8) + " l h ";
  }
  return s;
}

TEST(PathPaintCalls, TheOldModeBuildsFillsAsPolygonBatchesAndSmoothsThem) {
  PdfScopedTransformMode mode(2);
  struct Row {
    const char* name;
    std::string content;
    int32_t flags;  // DrawEx2's control flags: 1 asks for smoothing
    std::vector<std::pair<std::string, size_t>> counts;  // call prefix, how often
  };
  const std::vector<Row> rows = {
      {"40 triangles: a batch of 32 and one of 8", "0 g " + Triangles(40) + "f", 0,
       {{"PolyPolygon 32:", 1}, {"PolyPolygon 8:", 1}, {"FillPath", 1}}},
      {"two open subpaths are two polygons", "10 10 m 50 10 l 30 40 l 60 60 m 90 60 l 70 90 l f", 0,
       {{"PolyPolygon 2:", 1}}},
      {"a curve is drawn as segments", "10 10 m 50 90 90 90 90 10 c f", 0, {{"PolyPolygon", 0}, {"PolyBezierTo", 1}}},
      {"a stroke keeps its open outline", "10 10 m 50 10 l 30 40 l S", 0, {{"PolyPolygon", 0}, {"StrokePath", 1}}},
      {"smoothing fills the polygons under a null pen, no path", "10 10 m 100 10 l 50 80 l h f", 1,
       {{"CreatePen 5", 1}, {"PolyPolygon 1:", 1}, {"BeginPath", 0}, {"FillPath", 0}}},
      {"a thin path is smoothed through a path", "10 10 m 100 10 l 100 11 l h f", 1,
       {{"CreatePen 5", 0}, {"BeginPath", 1}, {"PolyPolygon 1:", 1}, {"FillPath", 1}}},
      {"rectangles are smoothed one by one", "10 10 40 40 re 60 60 20 20 re f", 1,
       {{"CreatePen 5", 2}, {"Polygon ", 2}, {"FillPath", 0}}},
      {"a curved path is not smoothed", "10 10 m 50 90 90 90 90 10 c f", 1, {{"CreatePen 5", 0}, {"FillPath", 1}}},
      {"without the flag there is no smoothing", "10 10 m 100 10 l 50 80 l h f", 0,
       {{"CreatePen 5", 0}, {"FillPath", 1}}},
  };
  const std::vector<std::string> names{"PolyPolygon", "Polygon", "PolyBezierTo", "CreatePen", "BeginPath",
                                       "FillPath",    "StrokePath", "StrokeAndFillPath"};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::string calls =
        Record(rows[i].content, names, ("polygons" + std::to_string(i) + ".pdf").c_str(), {.flags = rows[i].flags});
    for (const auto& [prefix, count] : rows[i].counts) EXPECT_EQ(CountStarting(calls, prefix), count) << prefix << ": " << calls;
  }
}

TEST(PathPaintCalls, TheOldModeDashesCurvesBySamplingOrFlattensThemUnderWidePens) {
  PdfScopedTransformMode mode(2);
  const std::vector<std::string> names{"CreateCompatibleDC", "LineTo"};
  // A 1-point pen samples the curve a thousand times: many short lines.
  const std::string thin = Record("[6 2] 0 d 1 w 10 10 m 10 300 300 300 300 10 c S", names, "dash-thin.pdf");
  EXPECT_EQ(CountStarting(thin, "CreateCompatibleDC"), 0u);
  EXPECT_GT(CountStarting(thin, "LineTo"), 300u);
  // A pen wider than 5 pixels: flattened first on a memory context.
  const std::string wide = Record("[6 2] 0 d 8 w 10 10 m 10 300 300 300 300 10 c S", names, "dash-wide.pdf");
  EXPECT_EQ(CountStarting(wide, "CreateCompatibleDC"), 1u);
}

// Shadings may differ in colour by this much on average per channel.
constexpr double kShadeMeanTolerance = 6.0;

// A 144-point page whose content draws /Sh0, object 5; more objects follow.
std::string ShadingFile(const std::string& content, const std::vector<std::string>& objects) {
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 144] /Resources << /Shading << /Sh0 5 0 R >> >>"
      " /Contents 4 0 R >>",
      vd::test::PdfStream("", content),
  };
  all.insert(all.end(), objects.begin(), objects.end());
  return vd::test::MakePdfFile(all);
}

// Each (name, file) drawn at 72 and 150 dpi within the colour tolerance.
void ExpectShadedPagesMatch(const std::vector<std::pair<std::string, std::string>>& files, const std::string& prefix) {
  for (size_t i = 0; i < files.size(); ++i) {
    for (int dpi : {72, 150}) {
      SCOPED_TRACE(files[i].first + " at " + std::to_string(dpi) + " dpi");
      const auto [ours, ref] = DrawBoth(files[i].second, prefix + std::to_string(i) + "-", dpi);
      EXPECT_LE(testing::MeanDifference(ours, ref), kShadeMeanTolerance);
    }
  }
}

// Object 6 is a PostScript function of two inputs: red x, green y, blue 0.5.
std::string ShadingPage(const std::string& shading, const std::string& content) {
  return ShadingFile(content,
                     {shading, vd::test::PdfStream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 0.5 }")});
}

TEST(ShadePixels, AxialAndRadialShadingsMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string rgb = "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1";
  const std::vector<std::tuple<const char*, std::string, std::string>> pages = {
      // The axis runs down to the right: both sides of every band are painted.
      {"axial diagonal extended",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 124 124 20] /Extend [true true] /Function << " + rgb +
           " >> >>",
       "/Sh0 sh"},
      {"axial with one function per component and a BBox",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 144 0] /BBox [10 10 130 100] /Function ["
       "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0]"
       " /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [0.5] /N 1 >>] >>",
       "/Sh0 sh"},
      {"axial stitched under a turned matrix",
       "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Extend [true false] /Function <<"
       " /FunctionType 3 /Domain [0 1] /Bounds [0.4] /Encode [0 1 0 1] /Functions [<< /FunctionType 2 /Domain [0 1]"
       " /C0 [0] /C1 [1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0.2] /N 1 >>] >> >>",
       "q 0.8 0.6 -0.6 0.8 60 10 cm /Sh0 sh Q"},
      // Painted offscreen: the copy must leave the rectangle under it alone.
      {"function-based over a filled rectangle",
       "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [100 0 0 80 30 40] /Function 6 0 R >>",
       "0 g 0 0 50 50 re f /Sh0 sh"},
      {"function-based turned, with a BBox",
       "<< /ShadingType 1 /ColorSpace /DeviceRGB /BBox [40 20 120 110] /Domain [0 1 0 1] /Matrix [60 40 -40 60 70 10]"
       " /Function 6 0 R >>",
       "/Sh0 sh"},
      {"radial growing", "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [72 72 10 72 72 60] /Function << " + rgb +
                             " >> >>",
       "/Sh0 sh"},
      {"radial growing extended",
       "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [72 72 10 72 72 50] /Extend [true true] /Function << " +
           rgb + " >> >>",
       "/Sh0 sh"},
      {"radial shrinking extended",
       "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [72 72 60 72 72 15] /Extend [true true] /Function << " +
           rgb + " >> >>",
       "/Sh0 sh"},
  };
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& [name, shading, content] : pages) files.emplace_back(name, ShadingPage(shading, content));
  ExpectShadedPagesMatch(files, "shade");
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

size_t Count(const std::string& calls, const std::string& name) {
  size_t n = 0;
  for (size_t at = calls.find(name); at != std::string::npos; at = calls.find(name, at + 1)) ++n;
  return n;
}

TEST(ShadeCalls, BandAndRingCountsAndUnusableMatrices) {
  // The test page's axial shading runs over [0 0 100 0], its radial one
  // from radius 0 to 40; neither extends.
  struct Row {
    const char* name;
    std::string content;
    std::string call;
    size_t count;
  };
  const Row rows[] = {
      {"axial bands", "/Sh2 sh", "Polygon", kAxialBands},
      {"radial rings", "/Sh3 sh", "StrokeAndFillPath", kRadialRings},
      {"a singular matrix paints nothing", "0 0 0 0 0 0 cm /Sh2 sh", "Polygon", 0},
      {"a huge matrix paints its rings and no more", "1000000000 0 0 1000000000 0 0 cm /Sh3 sh", "StrokeAndFillPath",
       kRadialRings},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::string calls =
        Record(rows[i].content, {"Polygon", "StrokeAndFillPath"}, ("shade" + std::to_string(i) + ".pdf").c_str());
    EXPECT_EQ(Count(calls, rows[i].call), rows[i].count);
  }
}

TEST(ShadeCalls, HostileFunctionBasedShadingsStayWithinTheirBudget) {
  // A colour that changes everywhere, over a Domain blown up far past the
  // page, and a singular Matrix: bounded fills, no crash.
  const std::string noisy =
      vd::test::PdfStream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]",
                          "{ 2 copy mul 997 mul dup floor sub 3 1 roll }");
  const std::vector<std::string> matrices = {"[100000 0 0 100000 -5000 -5000]", "[0 0 0 0 0 0]",
                                             "[1 0 0 1 0 0]"};
  for (size_t i = 0; i < matrices.size(); ++i) {
    SCOPED_TRACE(matrices[i]);
    const std::string pdf = ShadingFile(
        "/Sh0 sh", {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix " + matrices[i] +
                        " /Function 6 0 R >>",
                    noisy});
    const std::string calls = RecordFile(pdf, {"Polygon"}, ("hostile" + std::to_string(i) + ".pdf").c_str());
    EXPECT_LE(Count(calls, "Polygon"), limits::kMaxShadeFills + 1);
  }
}

}  // namespace
}  // namespace folvex

#include "folvex/render/render_shade_mesh.h"

namespace folvex {
namespace {

// Packs fields of the given widths, most significant bit first; each vertex
// (a list of fields) starts on a byte.
std::string PackVertices(const std::vector<std::vector<std::pair<int, uint32_t>>>& vertices) {
  std::string out;
  for (const auto& fields : vertices) {
    uint64_t acc = 0;
    int used = 0;
    std::string bytes;
    for (const auto& [bits, value] : fields) {
      for (int i = bits - 1; i >= 0; --i) {
        acc = acc << 1 | ((value >> i) & 1u);
        if (++used == 8) bytes += static_cast<char>(acc), acc = 0, used = 0;
      }
    }
    if (used > 0) bytes += static_cast<char>(acc << (8 - used));
    out += bytes;
  }
  return out;
}

TEST(ShadeMesh, TheBitReaderTakesFieldsOfAnyWidthMostSignificantFirst) {
  const uint8_t data[] = {0xA5, 0x3C, 0xFF, 0x01};
  PdfBitReader r(data);
  uint32_t v = 0;
  const std::pair<int, uint32_t> rows[] = {{1, 1}, {2, 1}, {4, 2}, {1, 1}, {12, 0x3CF}, {4, 0xF}, {8, 0x01}};
  for (const auto& [bits, expected] : rows) {
    ASSERT_TRUE(r.Read(bits, &v)) << bits;
    EXPECT_EQ(v, expected) << bits;
  }
  EXPECT_FALSE(r.Read(1, &v));  // the data is spent
  PdfBitReader widths(data);
  EXPECT_FALSE(widths.Read(0, &v));
  EXPECT_FALSE(widths.Read(33, &v));
  EXPECT_TRUE(widths.Read(32, &v));
  EXPECT_EQ(v, 0xA53CFF01u);
}

std::string MeshPage(const std::string& dict, const std::string& data) {
  return ShadingFile("0 g 0 0 40 40 re f /Sh0 sh", {vd::test::PdfStream(dict, data)});
}

TEST(ShadePixels, TriangleMeshesMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // Free-form, 8-bit fields: a triangle, then one more on its last edge.
  const std::string freeForm = PackVertices({
      {{8, 0}, {8, 20}, {8, 20}, {8, 255}, {8, 0}, {8, 0}},
      {{8, 0}, {8, 120}, {8, 30}, {8, 0}, {8, 255}, {8, 0}},
      {{8, 0}, {8, 60}, {8, 130}, {8, 0}, {8, 0}, {8, 255}},
      {{8, 1}, {8, 140}, {8, 110}, {8, 255}, {8, 255}, {8, 0}},
  });
  // Fields under a byte: flags of 2 bits, colour components of 4.
  const std::string narrow = PackVertices({
      {{2, 0}, {8, 10}, {8, 10}, {4, 15}, {4, 0}, {4, 0}},
      {{2, 0}, {8, 130}, {8, 20}, {4, 0}, {4, 15}, {4, 0}},
      {{2, 0}, {8, 70}, {8, 135}, {4, 0}, {4, 0}, {4, 15}},
      {{2, 2}, {8, 10}, {8, 135}, {4, 15}, {4, 15}, {4, 15}},
  });
  // A 3 × 3 lattice with a parametric value through a Function.
  std::vector<std::vector<std::pair<int, uint32_t>>> lattice;
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t col = 0; col < 3; ++col) {
      lattice.push_back({{16, 10 + col * 60 + row * 5}, {16, 10 + row * 60}, {8, (row * 3 + col) * 30}});
    }
  }
  const std::vector<std::tuple<const char*, std::string, std::string>> pages = {
      {"free-form", "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8"
                    " /Decode [0 255 0 255 0 1 0 1 0 1]",
       freeForm},
      {"free-form with narrow fields",
       "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 4 /BitsPerFlag 2"
       " /Decode [0 255 0 255 0 1 0 1 0 1]",
       narrow},
      {"lattice through a function",
       "/ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 /VerticesPerRow 3"
       " /Decode [0 65535 0 65535 0 1] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0 1] /N 1 >>",
       PackVertices(lattice)},
  };
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& [name, dict, data] : pages) files.emplace_back(name, MeshPage(dict, data));
  ExpectShadedPagesMatch(files, "mesh");
}

TEST(ShadePixels, MeshEdgesStaySharpAtEveryResolution) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // A 4 x 4 grid of squares, each cut on a diagonal into a red and a blue
  // triangle of one colour each: the offscreen copy of the shading must
  // have the device's pixels, or the diagonals come out in steps of a point.
  std::vector<std::vector<std::pair<int, uint32_t>>> vertices;
  const auto vertex = [](uint32_t x, uint32_t y, bool red) {
    return std::vector<std::pair<int, uint32_t>>{{8, 0}, {8, x}, {8, y}, {8, red ? 255u : 0u}, {8, 0},
                                                 {8, red ? 0u : 255u}};
  };
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t col = 0; col < 4; ++col) {
      const uint32_t x = col * 36, y = row * 36;
      for (const auto& [a, b, c, red] : {std::tuple{std::pair{x, y}, std::pair{x + 36, y}, std::pair{x, y + 36}, true},
                                         std::tuple{std::pair{x + 36, y}, std::pair{x + 36, y + 36},
                                                    std::pair{x, y + 36}, false}}) {
        for (const auto& [px, py] : {a, b, c}) vertices.push_back(vertex(px, py, red));
      }
    }
  }
  const std::string pdf = ShadingFile(
      "/Sh0 sh", {vd::test::PdfStream("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8"
                                      " /BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]",
                                      PackVertices(vertices))});
  for (int dpi : {72, 150, 300}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const auto [ours, ref] = DrawBoth(pdf, "mesh-edges", dpi);
    EXPECT_LT(testing::WrongShare(ours, ref, kChannelTolerance), kWrongShare);
  }
}

TEST(ShadeMesh, HostileMeshesStayBoundedAndPaintOnlyWholeTriangles) {
  const std::string dict = "/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8"
                           " /BitsPerFlag 8 /Decode [0 255 0 255 0 1]";
  const auto vertex = [](uint32_t flag, uint32_t x, uint32_t y) {
    return std::vector<std::pair<int, uint32_t>>{{8, flag}, {8, x}, {8, y}, {8, 128}};
  };
  // Edge flags before any triangle, then a cut-off triangle: nothing drawn.
  const std::string lead = PackVertices({vertex(1, 1, 1), vertex(2, 5, 5), vertex(0, 1, 1), vertex(0, 50, 1)});
  // A million vertices of triangles.
  std::vector<std::vector<std::pair<int, uint32_t>>> many;
  for (int i = 0; i < 1000000; ++i) many.push_back(vertex(i < 3 ? 0 : 1 + (i % 2), (i * 7) % 256, (i * 13) % 256));
  struct Row {
    const char* name;
    std::string dict, data;
    size_t maxPolygons;
  };
  const std::vector<Row> rows = {
      {"edge flags first, then a short triangle", dict, lead, 0},
      {"a million vertices", dict, PackVertices(many), limits::kMaxShadeFills + 1},
      {"zero-width fields", "/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 0 /BitsPerComponent 0"
                            " /BitsPerFlag 0 /Decode [0 1 0 1 0 1]", lead, 0},
      {"Decode too short", "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8"
                           " /BitsPerFlag 8 /Decode [0 1 0 1]", lead, 0},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::string pdf = ShadingFile("/Sh0 sh", {vd::test::PdfStream(rows[i].dict, rows[i].data)});
    // The offscreen copy's clip outline is one polygon per triangle too:
    // count the fills through their pens.
    const std::string calls = RecordFile(pdf, {"CreatePen"}, ("mesh" + std::to_string(i) + ".pdf").c_str());
    EXPECT_LE(Count(calls, "CreatePen"), rows[i].maxPolygons);
  }
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

using Fields = std::vector<std::pair<int, uint32_t>>;

// One patch record: flag, points, then colours, 8 bits each.
Fields PatchRecord(uint32_t flag, const std::vector<std::pair<uint32_t, uint32_t>>& points,
                   const std::vector<std::array<uint32_t, 3>>& colours) {
  Fields f{{8, flag}};
  for (const auto& [x, y] : points) f.insert(f.end(), {{8, x}, {8, y}});
  for (const auto& c : colours) f.insert(f.end(), {{8, c[0]}, {8, c[1]}, {8, c[2]}});
  return f;
}

TEST(ShadePixels, PatchMeshesMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string dict = " /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8"
                           " /Decode [0 255 0 255 0 1 0 1 0 1]";
  // A Coons patch with bowed edges, then one sharing its p03..p33 edge.
  const std::string coons = PackVertices({
      PatchRecord(0,
                  {{20, 20}, {10, 50}, {30, 80}, {20, 110}, {40, 120}, {60, 100}, {80, 110}, {90, 80},
                   {70, 50}, {80, 20}, {60, 30}, {40, 10}},
                  {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}}),
      PatchRecord(1, {{100, 120}, {120, 110}, {135, 125}, {130, 90}, {140, 60}, {125, 30}, {110, 40}, {95, 15}},
                  {{255, 0, 255}, {0, 255, 255}}),
  });
  // A tensor patch whose interior points pull the colours off centre.
  const std::string tensor = PackVertices({PatchRecord(
      0,
      {{20, 20}, {20, 60}, {20, 100}, {20, 130}, {60, 130}, {90, 130}, {130, 130}, {130, 100}, {130, 60}, {130, 20},
       {90, 20}, {60, 20}, {30, 110}, {40, 120}, {120, 120}, {110, 110}},
      {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}})});
  ExpectShadedPagesMatch({{"coons, two patches", MeshPage("/ShadingType 6" + dict, coons)},
                          {"tensor", MeshPage("/ShadingType 7" + dict, tensor)}},
                         "patch");
}

TEST(ShadeMesh, PatchesSharingAMissingEdgeAreSkipped) {
  const std::string dict = "/ShadingType 6 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8"
                           " /BitsPerFlag 8 /Decode [0 255 0 255 0 1]";
  Fields lone{{8, 2}};
  for (int i = 0; i < 8; ++i) lone.insert(lone.end(), {{8, 10u * i}, {8, 5u * i}});
  lone.insert(lone.end(), {{8, 100}, {8, 200}});
  const std::string calls = RecordFile(ShadingFile("/Sh0 sh", {vd::test::PdfStream(dict, PackVertices({lone}))}),
                                       {"CreatePen"}, "lone.pdf");
  EXPECT_EQ(Count(calls, "CreatePen"), 0u);
}

}  // namespace
}  // namespace folvex

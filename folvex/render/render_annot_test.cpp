// Annotation drawing: where appearances go, what the direct drawings ask of
// the content drawing, the border and icon readers, and the walk over a
// list on the recording back end.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>

#include "folvex/render/render_annot.h"
#include "folvex/render/render_annot_appearance.h"
#include "folvex/render/render_annot_direct.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_painter.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "folvex/resources/res_records.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

// Builds a form whose stream holds content as it stands, without naming a filter. The buffer is
// one byte longer than length, so even empty content gets an allocation; the extra byte is not
// counted as data.
PdfFormXObject Form(std::vector<float> bbox, std::vector<float> matrix = {}, const std::string& content = "") {
  PdfFormXObject form;
  form.bbox = std::move(bbox);
  form.matrix = std::move(matrix);
  form.stream = std::make_unique<PdfStream>();
  form.stream->length = static_cast<int32_t>(content.size());
  form.stream->data = std::make_unique<uint8_t[]>(content.size() + 1);
  std::memcpy(form.stream->data.get(), content.data(), content.size());
  return form;
}

// Where the appearance's point (x, y) lands in user space.
std::pair<float, float> Land(const PdfMatrix& m, float x, float y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// Each row maps one or two points of the appearance through the finished matrix, so scale, move
// and turn are checked together by where they land rather than by the matrix's entries.
TEST(AnnotAppearance, PlacesTheTransformedBBoxOnTheRectangle) {
  struct Case {
    const char* what;
    std::vector<float> bbox, matrix;
    std::array<float, 4> rect;
    int32_t rotation;
    uint32_t flags;
    // Two appearance points and where they land.
    float x0, y0, ex0, ey0, x1, y1, ex1, ey1;
  };
  // The row turned by its Matrix: (x, y) goes to (-y, x), so the BBox spans -20 to 0 across and 0
  // to 40 up. It already has the rectangle's 20 by 40, no scale is needed, and the move is 100 +
  // 20 = 120 across and 100 up. The no-rotate row at 90: (0, 0) is first placed at (50, 50), which
  // is 20 below the corner (50, 70), and the quarter turn takes it to 20 right of that corner,
  // (70, 70).
  const Case cases[] = {
      {"same size", {0, 0, 100, 50}, {}, {10, 20, 110, 70}, 0, 0, 0, 0, 10, 20, 100, 50, 110, 70},
      {"twice as wide", {0, 0, 100, 50}, {}, {0, 0, 200, 50}, 0, 0, 0, 0, 0, 0, 100, 50, 200, 50},
      // Within the tolerance of 1 no scale is applied.
      {"a hair wider", {0, 0, 100, 50}, {}, {0, 0, 100.00001f, 50}, 0, 0, 100, 50, 100, 50, 0, 0, 0, 0},
      {"BBox away from the origin", {10, 10, 60, 40}, {}, {200, 200, 250, 230}, 0, 0, 10, 10, 200, 200, 60, 40,
       250, 230},
      {"rectangle stored upside down", {0, 0, 50, 30}, {}, {100, 130, 150, 100}, 0, 0, 0, 0, 100, 100, 50, 30, 150,
       130},
      // A Matrix turning the BBox a quarter: it still covers the rectangle.
      {"turned by its Matrix", {0, 0, 40, 20}, {0, 1, -1, 0, 0, 0}, {100, 100, 120, 140}, 0, 0, 0, 0, 120, 100, 40,
       20, 100, 140},
      // NoRotate on a page turned by 90 with a rectangle 20 high: the
      // appearance turns about the upper-left corner.
      {"no-rotate on a page of 90", {0, 0, 30, 20}, {}, {50, 50, 80, 70}, 90, kPdfAnnotFlagNoRotate, 0, 20, 50, 70,
       0, 0, 70, 70},
      {"no-rotate on a page of 180", {0, 0, 30, 20}, {}, {50, 50, 80, 70}, 180, kPdfAnnotFlagNoRotate, 0, 20, 50,
       70, 0, 0, 50, 90},
      {"no-rotate on a page of 270", {0, 0, 30, 20}, {}, {50, 50, 80, 70}, 270, kPdfAnnotFlagNoRotate, 0, 20, 50,
       70, 0, 0, 30, 70},
      {"no-rotate on an upright page", {0, 0, 30, 20}, {}, {50, 50, 80, 70}, 0, kPdfAnnotFlagNoRotate, 0, 0, 50, 50,
       30, 20, 80, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PdfFormXObject form = Form(c.bbox, c.matrix);
    PdfMatrix m;
    ASSERT_TRUE(PdfAnnotAppearanceMatrix(form, c.rect, c.rotation, c.flags, &m));
    const auto [ax, ay] = Land(m, c.x0, c.y0);
    EXPECT_NEAR(ax, c.ex0, 1e-3);
    EXPECT_NEAR(ay, c.ey0, 1e-3);
    // An expected second point of (0, 0) means that the row has none. A new row with a point that
    // lands on the origin must give it as the first point, or it goes unchecked.
    if (c.ex1 != 0 || c.ey1 != 0) {
      const auto [bx, by] = Land(m, c.x1, c.y1);
      EXPECT_NEAR(bx, c.ex1, 1e-3);
      EXPECT_NEAR(by, c.ey1, 1e-3);
    }
  }
  // Within the tolerance the Matrix keeps its unit scale.
  PdfMatrix m;
  // Compared exactly, because the 1e-3 allowed above could not tell a factor of about 1.0000001
  // from no scaling at all.
  ASSERT_TRUE(PdfAnnotAppearanceMatrix(Form({0, 0, 100, 50}), {0, 0, 100.00001f, 50}, 0, 0, &m));
  EXPECT_EQ(m.a, 1.0f);
  ASSERT_TRUE(PdfAnnotAppearanceMatrix(Form({0, 0, 100, 50}), {0, 0, 200, 50}, 0, 0, &m));
  EXPECT_EQ(m.a, 2.0f);
  EXPECT_EQ(m.d, 1.0f);
}

// A NaN in the Matrix stays in the result, and an infinite rectangle edge makes the width and with
// it the horizontal factor infinite. Both are caught by the finite check on the finished matrix,
// which turns into the false tested here.
TEST(AnnotAppearance, HostileGeometryGivesNoUnusableMatrix) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  PdfMatrix m;
  EXPECT_FALSE(PdfAnnotAppearanceMatrix(Form({0, 0, 10, 10}, {nan, 0, 0, 1, 0, 0}), {0, 0, 10, 10}, 0, 0, &m));
  EXPECT_FALSE(PdfAnnotAppearanceMatrix(Form({0, 0, 10, 10}), {0, 0, inf, 10}, 0, 0, &m));
  // A flat BBox is not scaled by an infinite factor.
  ASSERT_TRUE(PdfAnnotAppearanceMatrix(Form({0, 0, 0, 0}), {0, 0, 100, 100}, 0, 0, &m));
  // The transformed BBox has width and height 0, so both factors fall back to 1 instead of
  // dividing 100 by 0.
  EXPECT_EQ(m.a, 1.0f);
  EXPECT_EQ(m.d, 1.0f);
}

// A red annotation 100 wide and 50 high with its lower left corner at (10, 20). The expected texts
// below also rest on the defaults of PdfRenderAnnot, such as the border width that comes out as "1
// w" and the absent interior colour, so changing a default changes them.
PdfRenderAnnot Annot(int32_t subtype) {
  PdfRenderAnnot a;
  a.subtype = subtype;
  a.rect = {10, 20, 110, 70};
  a.color = {1, 0, 0};
  return a;
}

TEST(AnnotDirect, ContentOfEachDrawing) {
  PdfRenderAnnot square = Annot(kPdfRaSquare);
  PdfRenderAnnot filled = square;
  filled.interior = {1, 0, 0};
  PdfRenderAnnot dashed = square;
  dashed.borderStyle = 2;
  dashed.dash = "[4 2]";
  // The pen cuts the fraction off rather than rounding, so 3.7 is written as 3 and not 4.
  dashed.borderWidth = 3.7f;
  PdfRenderAnnot line = Annot(kPdfRaLine);
  line.line = std::array<float, 4>{0, 0, 50, 60};
  PdfRenderAnnot underline = Annot(kPdfRaUnderline);
  // Corners in the order upper left, upper right, lower left, lower right. The underline joins the
  // last two, (0, 0) and (40, 0); the strike-out averages first with third and second with fourth,
  // which gives height (10 + 0) / 2 = 5 at both ends.
  underline.quadPoints = std::vector<float>{0, 10, 40, 10, 0, 0, 40, 0};
  PdfRenderAnnot twoQuads = underline;
  // Sixteen numbers now. An underline is drawn only for exactly eight, so the expected text is
  // empty, not one line per quadrilateral.
  twoQuads.quadPoints->insert(twoQuads.quadPoints->end(), {0, 30, 40, 30, 0, 20, 40, 20});
  PdfRenderAnnot strike = Annot(kPdfRaStrikeOut);
  strike.quadPoints = underline.quadPoints;
  PdfRenderAnnot ink = Annot(kPdfRaInk);
  // The empty path has fewer than two numbers and is skipped. The single point {7, 8} is kept: it
  // gives a move and a stroke with no line between them.
  ink.inkList = std::vector<std::vector<float>>{{1, 2, 3, 4, 5, 6}, {}, {7, 8}};
  PdfRenderAnnot free = Annot(kPdfRaFreeText);
  free.color = {0, 0, 1};
  PdfRenderAnnot colourless = square;
  // A colour counts as absent only when all three components are negative; a single one at 0 or
  // above would make it present.
  colourless.color = {-1, -1, -1};

  struct Case {
    const char* what;
    std::string text, expected;
  };
  // The texts are compared whole, so the order of operators and the spacing count too. Numbers are
  // written with four decimals and then lose trailing zeros and a bare point, so 1.0000 becomes 1.
  // Each number is followed by a blank, which is why the dash array reads "[4 2 ]".
  const Case cases[] = {
      {"square stroked only", PdfAnnotSquareContent(square),
       "1 w\n0 J 0 j\n10 M\n1 0 0 RG\n10 20 100 50 re\nS\n"},
      {"square with /IC filled and stroked", PdfAnnotSquareContent(filled),
       "1 w\n0 J 0 j\n10 M\n1 0 0 RG\n10 20 100 50 re\n1 0 0 rg\nB\n"},
      {"dashed, width to a whole number", PdfAnnotSquareContent(dashed),
       "3 w\n0 J 0 j\n10 M\n[4 2 ] 0 d\n1 0 0 RG\n10 20 100 50 re\nS\n"},
      {"line with round ends", PdfAnnotLineContent(line), "1 w\n1 J 1 j\n10 M\n1 0 0 RG\n0 0 m\n50 60 l\nS\n"},
      {"underline: Q3 to Q4", PdfAnnotUnderlineContent(underline),
       "1 w\n0 J 0 j\n10 M\n1 0 0 RG\n0 0 m\n40 0 l\nS\n"},
      {"underline of two quadrilaterals", PdfAnnotUnderlineContent(twoQuads), ""},
      {"strike-out through the middles", PdfAnnotStrikeOutContent(strike),
       "1 w\n0 J 0 j\n10 M\n1 0 0 RG\n0 5 m\n40 5 l\nS\n"},
      {"ink: each path of its own, empty ones left out", PdfAnnotInkContent(ink),
       "1 w\n1 J 1 j\n10 M\n1 0 0 RG\n1 2 m\n3 4 l\n5 6 l\nS\n7 8 m\nS\n"},
      {"free text filled with /C", PdfAnnotFreeTextContent(free), "0 0 1 rg\n10 20 100 50 re\nf\n"},
      {"no /C: nothing painted", PdfAnnotSquareContent(colourless), ""},
      {"no /C free text: nothing painted", PdfAnnotFreeTextContent(colourless), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST(AnnotDirect, HighlightIsAPolygonOrARoundedBand) {
  PdfRenderAnnot a = Annot(kPdfRaHighlight);
  a.quadPoints = std::vector<float>{0, 30, 60, 30, 0, 0, 60, 0, 99};  // a trailing part is ignored
  // The outline visits corners 1, 2, 4, 3, because the stored order would make the sides cross.
  EXPECT_EQ(PdfAnnotHighlightContent(a, false),
            "1 w\n0 J 0 j\n10 M\n1 0 0 RG\n1 0 0 rg\n0 30 m\n60 30 l\n60 0 l\n0 0 l\nh\nB\n");
  // A third of the height is (0 - 30) / 3 = -10 and the bulge is half of that, 5. So the right
  // side curves through control points at x = 60 + 5 and the left side at x = 0 - 5, both at
  // heights 20 and 10.
  EXPECT_EQ(PdfAnnotHighlightContent(a, true),
            "1 w\n0 J 0 j\n10 M\n1 0 0 RG\n1 0 0 rg\n0 30 m\n60 30 l\n65 20 65 10 60 0 c\n0 0 l\n-5 10 -5 20 0 30 "
            "c\nh\nB\n");
}

TEST(AnnotDirect, MoviePosterForEachRotation) {
  PdfRenderAnnot a = Annot(kPdfRaMovie);
  a.rect = {0, 0, 100, 50};
  EXPECT_EQ(PdfAnnotMoviePosterContent(a, 0), "q 100.000000 0 0 50.000000 0.000000 0.000000 cm  /MovIm Do Q ");
  // On a quarter turn width and height are swapped before the text is written, so the 100 by 50
  // rectangle gives 50 in the second place and 100 in the third and fifth.
  EXPECT_EQ(PdfAnnotMoviePosterContent(a, 90), "q 0 50.000000 -100.000000 0 100.000000 0.000000 cm  /MovIm Do Q ");
  EXPECT_EQ(PdfAnnotMoviePosterContent(a, 180),
            "q -100.000000 0 0 -50.000000 100.000000 50.000000 cm  /MovIm Do Q ");
  EXPECT_EQ(PdfAnnotMoviePosterContent(a, 270), "q 0 -50.000000 100.000000 0 0.000000 50.000000 cm  /MovIm Do Q ");
  EXPECT_EQ(PdfAnnotMoviePosterContent(a, 45), "");
  // The third number is the width, 4, and the inner array the dashes. The border's path is moved
  // out by half the width, 2, on each side: it starts at (-2, -2), measures 104 by 54, and the
  // inner edge of the stroke meets the rectangle.
  a.border = "[0 0 4 [3 1]]";
  EXPECT_EQ(PdfAnnotMovieBorderContent(a), "4 w\n2 J 0 j\n10 M\n[3 1 ] 0 d\n1 0 0 RG\n-2 -2 104 54 re\nS\n");
}

TEST(AnnotDirect, BorderArrays) {
  struct Case {
    const char* text;
    bool ok;
    std::array<int32_t, 3> numbers;
    std::vector<float> dash;
  };
  // Reading ends at the first element that is no number, so the 5 after /X is not seen, while a
  // missing closing bracket is accepted. Fractions are cut off, 1.9 to 1, and numbers after the
  // third are read but not stored.
  const Case cases[] = {
      {"[0 0 1]", true, {0, 0, 1}, {}},
      {"[ 2 3 4 5 6 ]", true, {2, 3, 4}, {}},
      {"[0 0 2 [3 2]]", true, {0, 0, 2}, {3, 2}},
      {"[1.9 0 2.5]", true, {1, 0, 2}, {}},
      {"[]", true, {0, 0, 0}, {}},
      {"[0 0", true, {0, 0, 0}, {}},
      {"[0 0 /X 5]", true, {0, 0, 0}, {}},
      {"5", false, {0, 0, 0}, {}},
      {"", false, {0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    // Filled with values that no row expects, so that the comparison also shows both outputs being
    // reset when the parser returns false.
    std::array<int32_t, 3> numbers{9, 9, 9};
    std::vector<float> dash{7};
    EXPECT_EQ(PdfAnnotParseBorder(c.text, &numbers, &dash), c.ok) << c.text;
    EXPECT_EQ(numbers, c.numbers) << c.text;
    EXPECT_EQ(dash, c.dash) << c.text;
  }
  // Nothing in a key becomes an operator of the drawing.
  PdfRenderAnnot a = Annot(kPdfRaSquare);
  // The dash array is written for style 2 only; without this line the hostile text below would not
  // be read at all.
  a.borderStyle = 2;
  a.dash = "[3] /Evil Do [";
  a.borderWidth = std::numeric_limits<float>::quiet_NaN();
  const std::string text = PdfAnnotSquareContent(a);
  EXPECT_EQ(text.find("Evil"), std::string::npos);
  // With a start position of 0, rfind matches at the beginning only: the NaN width must give "0 w"
  // as the very first operator.
  EXPECT_EQ(text.rfind("0 w", 0), 0u) << text;
}

// The leading slash belongs to the name, and the whole name must match with its case: "/Notes",
// "Note" and "/note" all give -1.
TEST(AnnotIcons, NamesAndCodes) {
  const std::pair<const char*, int32_t> cases[] = {
      {"/Approved", 140}, {"/AsIs", 141}, {"/PushPin", 142}, {"/Comment", 143}, {"/Confidential", 144},
      {"/Departmental", 145}, {"/Draft", 146}, {"/Experimental", 147}, {"/Expired", 148}, {"/Final", 150},
      {"/ForComment", 151}, {"/ForPublicRelease", 152}, {"/Graph", 153}, {"/Help", 154}, {"/Insert", 155},
      {"/Key", 156}, {"/NewParagraph", 157}, {"/NotApproved", 158}, {"/Note", 159},
      {"/NotForPublicRelease", 160}, {"/Paperclip", 161}, {"/Paragraph", 162}, {"/Sold", 163}, {"/Sound", 164},
      {"/Tag", 165}, {"/TopSecret", 166}, {"/Notes", -1}, {"Note", -1}, {"", -1}, {"/note", -1}};
  for (const auto& [name, code] : cases) EXPECT_EQ(PdfAnnotIconCode(name), code) << name;
}

// Matches whole log lines. A path filled and stroked in one call counts as one paint, and so does
// a path of several rectangles.
bool IsPaint(std::string_view line) {
  return line == "FillPath" || line == "StrokePath" || line == "StrokeAndFillPath";
}

// The walk on the recording back end: which annotations reach the drawing.
class AnnotWalk : public ::testing::Test {
 protected:
  AnnotWalk() : log_(std::make_shared<testing::RenderLog>()), dc_(log_) {
    ctx_.dc = &dc_;
    ctx_.paint = &paint_;
  }
  // The annotations' drawings seen by the back end (their fills and strokes).
  size_t Paints(std::span<const PdfRenderAnnot* const> list, int32_t rotation = 0) {
    // The log is shared by all calls in one test, so without clearing it the paints of earlier
    // rows would add up.
    log_->lines.clear();
    PdfRenderAnnotations(list, rotation, PdfBox{0, 0, 200, 200}, &ctx_);
    size_t n = 0;
    for (const std::string& line : log_->lines) n += IsPaint(line) ? 1 : 0;
    return n;
  }

  // Members are built in the order declared, so the log must stay before the context that is
  // constructed from it.
  std::shared_ptr<testing::RenderLog> log_;
  testing::RecordingDc dc_;
  PdfRenderPainter paint_;
  PdfRenderContext ctx_;
};

TEST_F(AnnotWalk, OnlyWhatShowsIsDrawn) {
  const PdfFormXObject black = Form({0, 0, 20, 20}, {}, "0 g 0 0 20 20 re f");
  const PdfFormXObject on = Form({0, 0, 20, 20}, {}, "0 g 0 0 20 20 re f");
  // Two fills here against one in the form before it, so the count tells which entries were drawn:
  // 1 for On, 2 for Off, 3 for both.
  const PdfFormXObject off = Form({0, 0, 20, 20}, {}, "0 g 2 2 5 5 re f 10 10 5 5 re f");
  PdfRenderAnnot withAp = Annot(kPdfRaText);
  // The entry holds a pointer to the form, so the forms above must outlive the annotations that
  // use them.
  withAp.normal = std::vector<PdfRenderAppearanceEntry>{{&black, ""}};
  PdfRenderAnnot link = withAp, popup = withAp;
  link.subtype = kPdfRaLink;
  popup.subtype = kPdfRaPopup;
  PdfRenderAnnot hidden = withAp;
  hidden.flags = kPdfAnnotFlagHidden;
  PdfRenderAnnot reply = withAp;
  reply.inReplyTo = true;
  PdfRenderAnnot textNoAp = Annot(kPdfRaText);
  textNoAp.name = "/Comment";
  PdfRenderAnnot emptyList = Annot(kPdfRaSquare);
  // Makes the list present but empty, which is not the same as having none. The annotation has a
  // colour and a rectangle that would give a direct drawing, so a count of 0 shows that the list
  // alone holds it back.
  emptyList.normal.emplace();
  PdfRenderAnnot hiddenHighlight = Annot(kPdfRaHighlight);
  // With these points and its colour the highlight would have something to paint, so the 0
  // expected for it comes from the hidden flag.
  hiddenHighlight.quadPoints = std::vector<float>{0, 30, 60, 30, 0, 0, 60, 0};
  hiddenHighlight.flags = kPdfAnnotFlagHidden;
  PdfRenderAnnot checkBox = Annot(kPdfRaWidget);
  checkBox.fieldKind = kPdfFieldButton;
  checkBox.state = "/Off";
  checkBox.normal = std::vector<PdfRenderAppearanceEntry>{{&on, "/On"}, {&off, "/Off"}};
  PdfRenderAnnot textField = checkBox;
  textField.fieldKind = kPdfFieldText;
  PdfRenderAnnot noKind = checkBox;
  noKind.fieldKind = kPdfFieldNone;  // drawn as a signature: every entry
  PdfRenderAnnot unknown = withAp;
  unknown.subtype = 17;

  struct Case {
    const char* what;
    std::vector<const PdfRenderAnnot*> list;
    size_t paints;
  };
  // The row of link and popup also carries a null pointer, which the walk has to pass over.
  const Case cases[] = {
      {"an appearance", {&withAp}, 1},
      {"link and popup", {&link, &popup, nullptr}, 0},
      {"hidden", {&hidden}, 0},
      {"a reply", {&reply}, 0},
      {"text without appearance, whatever its icon", {&textNoAp}, 0},
      {"an empty appearance list gives no fallback", {&emptyList}, 0},
      {"a hidden highlight", {&hiddenHighlight}, 0},
      {"check box in its Off state", {&checkBox}, 2},
      {"text field: every entry", {&textField}, 3},
      {"no field kind anywhere: every entry", {&noKind}, 3},
      {"an unknown subtype", {&unknown}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Paints(c.list), c.paints) << c.what;
}

// A context whose first fill asks the drawing to stop, as a user would
// while the page is drawn.
class CancellingDc : public testing::RecordingDc {
 public:
  CancellingDc(std::shared_ptr<testing::RenderLog> log, PdfCancelToken* token)
      : RecordingDc(std::move(log)), token_(token) {}
  bool FillPath() override {
    // Cancelled before the call is passed on, so the fill that asks for the stop is still recorded
    // and counted.
    token_->Cancel();
    return RecordingDc::FillPath();
  }
  bool StrokeAndFillPath() override {
    token_->Cancel();
    return RecordingDc::StrokeAndFillPath();
  }

 private:
  // Not owned: the token must live as long as this context does.
  PdfCancelToken* token_;
};

TEST(AnnotCancel, StopsBeforeTheNextAnnotationAndResetsTheTransform) {
  const PdfFormXObject black = Form({0, 0, 20, 20}, {}, "0 g 0 0 20 20 re f");
  PdfRenderAnnot a = Annot(kPdfRaText);
  a.normal = std::vector<PdfRenderAppearanceEntry>{{&black, ""}};
  auto log = std::make_shared<testing::RenderLog>();
  PdfCancelToken token;
  CancellingDc dc(log, &token);
  PdfRenderPainter paint;
  PdfRenderContext ctx;
  ctx.dc = &dc;
  ctx.paint = &paint;
  ctx.cancel = &token;
  // A transform other than identity to begin with, so that the identity found at the end must have
  // been set by the walk.
  dc.SetWorldTransform(PdfMatrix{2, 0, 0, 2, 5, 5});
  // One annotation three times: without the stop the log would hold three fills instead of one.
  const std::vector<const PdfRenderAnnot*> list = {&a, &a, &a};
  EXPECT_EQ(PdfRenderAnnotations(list, 0, PdfBox{0, 0, 200, 200}, &ctx), 0);
  EXPECT_TRUE(ctx.cancelled);
  size_t fills = 0;
  for (const std::string& line : log->lines) fills += IsPaint(line) ? 1 : 0;
  EXPECT_EQ(fills, 1u);
  PdfMatrix world;
  dc.GetWorldTransform(&world);
  EXPECT_EQ(world, PdfMatrix{});
}

// Draws the opened page with its annotations on the recording back end;
// the drawing's status, with the paths it painted in *paints.
int DrawPageCountingPaints(const testing::OpenedTestPage& opened, const std::vector<const PdfRenderAnnot*>& annots,
                           size_t* paints) {
  auto log = std::make_shared<testing::RenderLog>();
  testing::RecordingDc dc(log);
  PdfRenderPainter paint;
  const int status = PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr, nullptr, annots);
  *paints = 0;
  // Paints of the page's own content would be counted as well. The pages in these tests only save,
  // restore and set a gray, so what is counted comes from the annotations.
  for (const std::string& line : log->lines) *paints += IsPaint(line) ? 1 : 0;
  return status;
}

// A page whose content cannot be drawn whole reports it and leaves its
// annotations out; a sound page draws them after its content.
TEST(AnnotPage, ContentThatFailsLeavesTheAnnotationsOut) {
  const PdfFormXObject black = Form({0, 0, 20, 20}, {}, "0 g 0 0 20 20 re f");
  PdfRenderAnnot a = Annot(kPdfRaText);
  a.normal = std::vector<PdfRenderAppearanceEntry>{{&black, ""}};
  const std::vector<const PdfRenderAnnot*> annots = {&a};
  const std::string deflated = testing::TestDeflate("q 0.5 g Q q Q");
  struct Case {
    const char* what;
    std::string stream;
    int status;
    size_t paints;
  };
  // In the failing rows the status is the content's own error and the count is 0. The last row
  // loses six bytes, more than the four-byte checksum that ends zlib data, so compressed data is
  // missing too.
  const Case cases[] = {
      {"sound content", vd::test::PdfStream("/Filter /FlateDecode", deflated), 0, 1},
      {"an unknown filter", vd::test::PdfStream("/Filter /NoSuchDecode", "x"), -2011, 0},
      {"flate data cut short", vd::test::PdfStream("/Filter /FlateDecode", deflated.substr(0, deflated.size() - 6)),
       -2012, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestPageSpec spec;
    spec.filteredContents = {c.stream};
    // The rows share one file name, so the opened page is kept inside the loop and is gone before
    // the next row uses the name.
    testing::OpenedTestPage opened((vd::test::TestFolder() / "annotpage.pdf").string(),
                                   testing::BuildTestPagePdf(spec));
    ASSERT_TRUE(opened.ok());
    size_t paints = 0;
    EXPECT_EQ(DrawPageCountingPaints(opened, annots, &paints), c.status);
    EXPECT_EQ(paints, c.paints);
  }
}

// Annotations whose appearances pass what one drawing may draw inside its
// content stop the drawing, which says so.
TEST(AnnotPage, AppearancesPastTheDrawingsWorkStopIt) {
  const PdfFormXObject black = Form({0, 0, 20, 20}, {}, "0 g 0 0 20 20 re f");
  PdfRenderAnnot a = Annot(kPdfRaText);
  a.normal = std::vector<PdfRenderAppearanceEntry>{{&black, ""}};
  testing::TestPageSpec spec;
  spec.contents = {"q Q"};
  testing::OpenedTestPage opened((vd::test::TestFolder() / "annotwork.pdf").string(), testing::BuildTestPagePdf(spec));
  ASSERT_TRUE(opened.ok());
  struct Case {
    size_t annots;
    int status;
  };
  // One count meant to stay within the limit and one just past it. The first row expects success,
  // so the limit must not be set below 100.
  for (const Case c : {Case{100, 0}, Case{static_cast<size_t>(limits::kMaxDrawNestedContents) + 1, -108}}) {
    SCOPED_TRACE(c.annots);
    // The same pointer repeated: every appearance drawn counts towards the limit, even though it
    // is one form each time.
    const std::vector<const PdfRenderAnnot*> annots(c.annots, &a);
    size_t paints = 0;
    EXPECT_EQ(DrawPageCountingPaints(opened, annots, &paints), c.status);
    // Everything up to the limit is still painted and only the appearance after it is refused, so
    // a list of limit + 1 gives exactly the limit.
    EXPECT_EQ(paints, std::min(c.annots, static_cast<size_t>(limits::kMaxDrawNestedContents)));
  }
}

}  // namespace
}  // namespace folvex

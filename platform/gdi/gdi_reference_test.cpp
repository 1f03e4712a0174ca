// The drawing context against an independent rasteriser: each case draws a
// small picture through the DC and describes the same picture as a PDF
// page, which pdftoppm renders without antialiasing; the two must agree
// within the tolerance below.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_test_surface.h"
#include "platform/gdi/gdi_test_vector_page.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace vd::gdi {
namespace {

// A pixel counts as different when a channel differs by more than this...
constexpr int kChannelTolerance = 16;
// ...and it lies farther than this from an edge of the reference...
constexpr int kEdgeBand = 1;
// ...and the picture fails when such pixels exceed this share of the area.
constexpr double kMaxMismatchShare = 0.005;

// At 72 dpi one point is one pixel, so the page size in points is also the picture size in pixels,
// and PDF coordinates can be read as pixel columns, with rows counted from the bottom.
constexpr int kW = 100;
constexpr int kH = 100;

// Rows run from the top down without padding, so px holds width * height entries. A default
// Picture, with width 0, means that rendering failed.
struct Picture {
  std::vector<uint32_t> px;  // 0xRRGGBB per pixel
  int width = 0, height = 0;
  // Checks no bounds, so callers must keep x and y inside the picture. The mask drops the top
  // byte, so it never takes part in a comparison.
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

// Compares channel by channel, so a large error in one colour isn't averaged away. The casts to
// int matter: unsigned subtraction would wrap when b's channel is the larger. A difference of
// exactly 16 still counts as near.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > kChannelTolerance)
      return false;
  }
  return true;
}

// A PDF file's first page rendered by pdftoppm without antialiasing.
Picture RenderPdfFile(const std::string& pdf, int dpi, int width, int height) {
  // With -singlefile pdftoppm adds no page number to the prefix, so the prefix "case" yields
  // case.ppm, the name read back below.
  const auto input = test::TestPath("case.pdf");
  test::WriteFile(input, pdf);
  const auto prefix = test::TestPath("case");
  Picture out;
  if (!test::RunToolChecked({"pdftoppm", "-r", std::to_string(dpi), "-aa", "no", "-aaVector", "no", "-singlefile",
                             input.string(), prefix.string()})) {
    return out;
  }
  const std::vector<uint8_t> ppm = test::ReadBytes(prefix.string() + ".ppm");
  // "P6\n<w> <h>\n255\n" then RGB triples.
  size_t pos = 2;
  std::vector<int> numbers;
  // Each pass skips white space and reads one number. A byte that is neither space nor digit
  // pushes a 0 without moving pos, so the loop still ends after three numbers; a 0 for the width
  // or height then fails the size check.
  while (numbers.size() < 3 && pos < ppm.size()) {
    while (pos < ppm.size() && std::isspace(ppm[pos])) ++pos;
    int v = 0;
    while (pos < ppm.size() && std::isdigit(ppm[pos])) v = v * 10 + (ppm[pos++] - '0');
    numbers.push_back(v);
  }
  // Exactly one white-space byte separates the 255 from the pixels. Skipping more, as the loop
  // above does, could swallow pixel bytes that happen to have the value of a space or a newline.
  ++pos;
  const size_t count = static_cast<size_t>(width) * height;
  // The count of numbers is tested first, so the indexing after it is valid, and the length test
  // keeps the triples read below inside the file's bytes.
  if (numbers.size() != 3 || numbers[0] != width || numbers[1] != height || ppm.size() < pos + count * 3) {
    ADD_FAILURE() << "pdftoppm gave no " << width << "x" << height << " picture";
    return out;
  }
  out.width = width;
  out.height = height;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = ppm.data() + pos + i * 3;
    out.px.push_back((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
  }
  return out;
}

// A page of kW × kH points with the given content, rendered at 72 dpi.
Picture RenderPdf(const std::string& content) {
  // The references count on this order: object 1 is the catalog, 2 the page tree, 3 the page and 4
  // its content. An object inserted in the middle would shift the numbers after it.
  const std::string pdf = test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kW) + " " + std::to_string(kH) +
          "] /Contents 4 0 R /Resources << >> >>",
      test::PdfStream("", content),
  });
  return RenderPdfFile(pdf, 72, kW, kH);
}

// The two ink counts include the pixels in the edge band, which mismatches leaves out. That lets a
// test notice a thin stroke that is missing altogether.
struct Comparison {
  int refInk = 0, ourInk = 0, mismatches = 0;
  std::string map;  // X differs, # both, + only ours, - only the reference
};

// Pixels that differ by more than the channel tolerance away from the
// reference's edges; the map is drawn for small pictures only.
Comparison Compare(const Picture& ref, const Picture& ours) {
  // The loops take their size from the reference alone, so ours must have the same dimensions.
  Comparison c;
  const int w = ref.width, h = ref.height;
  const bool drawMap = w * h <= 100 * 100;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t r = ref.At(x, y), o = ours.At(x, y);
      // Ink is whatever isn't exactly white, without the channel tolerance; the bool adds 0 or 1.
      c.refInk += r != 0xFFFFFF;
      c.ourInk += o != 0xFFFFFF;
      bool edge = false;
      // A pixel is on an edge when one of its eight neighbours in the reference has another
      // colour. With a vertical boundary between columns 9 and 10, both those columns are excused,
      // while 8 and 11 are judged. Neighbours outside the picture are skipped, so the border alone
      // makes no edge.
      for (int dy = -kEdgeBand; dy <= kEdgeBand && !edge; ++dy) {
        for (int dx = -kEdgeBand; dx <= kEdgeBand && !edge; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < w && ny < h && !Near(ref.At(nx, ny), r)) edge = true;
        }
      }
      // The reference alone decides what is an edge, so a stray shape of ours on blank paper
      // counts in full, its rim included.
      const bool bad = !edge && !Near(r, o);
      c.mismatches += bad;
      // An X takes precedence over the ink marks. A difference inside the edge band therefore
      // appears as + or -, or as # when both have ink there, and isn't counted.
      if (drawMap) c.map += bad ? 'X' : (o != 0xFFFFFF ? (r != 0xFFFFFF ? '#' : '+') : (r != 0xFFFFFF ? '-' : '.'));
    }
    if (drawMap) c.map += '\n';
  }
  return c;
}

// Page coordinates in hundredths of a point, as the DC's world units.
POINT P(double x, double y) { return {static_cast<LONG>(std::lround(x * 100)), static_cast<LONG>(std::lround(y * 100))}; }

// The renderer's set-up: logical units of 1/20 point (window 20 × the page,
// viewport the page in pixels), and a world transform from hundredths of a
// point with the y axis turned up.
void PdfSpace(HDC dc) {
  // The order matters: a world transform is accepted only in advanced graphics mode, and the
  // window and viewport extents take effect only in a mapping mode that lets them be set.
  SetGraphicsMode(dc, GM_ADVANCED);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 20 * kW, 20 * kH, nullptr);
  SetViewportExtEx(dc, kW, kH, nullptr);
  // The point (50, 90) is (5000, 9000) in world units. The transform gives x = 0.2 * 5000 = 1000
  // and y = 2000 - 0.2 * 9000 = 200, and the mapping divides both by 20: device (50, 10), ten
  // pixels below the top edge.
  const XFORM world{0.2f, 0, 0, -0.2f, 0, 20.0f * kH};
  SetWorldTransform(dc, &world);
}

// A page's worth of pixels at 72 dpi.
class Drawing : public test::TestSurface {
 public:
  Drawing() : TestSurface(kW, kH, 72) {}
  // Copies the pixels in the row order RenderPdfFile uses, so the same index means the same pixel
  // in both pictures.
  Picture Result() const {
    Picture p;
    p.width = kW;
    p.height = kH;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) p.px.push_back(Rgb(x, y));
    return p;
  }
};

constexpr COLORREF kBlue = RGB(0, 0, 255);

// The width is in points and is scaled here, so 8 becomes 800 world units. The dash lengths are
// passed through unscaled and must already be in hundredths: {800, 400} matches the PDF's [8 4].
// Without dashes the style is solid, which requires a count of 0 and a null array.
HPEN GeometricPen(Drawing& d, double width, UINT cap, UINT join, std::vector<DWORD> dashes = {}) {
  LOGBRUSH brush{BS_SOLID, kBlue, 0};
  const UINT style = PS_GEOMETRIC | cap | join | (dashes.empty() ? PS_SOLID : PS_USERSTYLE);
  return d.Keep(ExtCreatePen(style, static_cast<DWORD>(std::lround(width * 100)), &brush,
                             static_cast<DWORD>(dashes.size()), dashes.empty() ? nullptr : dashes.data()));
}

void UseBrush(Drawing& d, COLORREF c) { SelectObject(d.dc(), d.Keep(CreateSolidBrush(c))); }

void MoveTo(HDC dc, double x, double y) {
  const POINT p = P(x, y);
  MoveToEx(dc, p.x, p.y, nullptr);
}
// The call inside is qualified because this function, in the nearer scope, hides the drawing
// context's LineTo from unqualified lookup.
void LineTo(HDC dc, double x, double y) {
  const POINT p = P(x, y);
  ::vd::gdi::LineTo(dc, p.x, p.y);
}
// The curve starts at the current position and leaves it at its third point, so calls can be
// chained after one MoveTo.
void CurveTo(HDC dc, double x1, double y1, double x2, double y2, double x3, double y3) {
  const POINT pts[3] = {P(x1, y1), P(x2, y2), P(x3, y3)};
  PolyBezierTo(dc, pts, 3);
}
// Takes the corners in the order of PDF's re operator, so the winding direction agrees too.
// CloseFigure supplies the fourth side, which needs an open path.
void Rect(HDC dc, double x, double y, double w, double h) {
  MoveTo(dc, x, y);
  LineTo(dc, x + w, y);
  LineTo(dc, x + w, y + h);
  LineTo(dc, x, y + h);
  CloseFigure(dc);
}
// A circle as four Béziers, in both worlds the same curve.
constexpr double kK = 0.5523;
// Each quarter has its control points kK * r along the tangents, about 19.33 for a radius of 35.
// The curve starts and ends at the rightmost point; PdfCircle must list the same points in the
// same order.
void Circle(HDC dc, double cx, double cy, double r) {
  MoveTo(dc, cx + r, cy);
  CurveTo(dc, cx + r, cy + kK * r, cx + kK * r, cy + r, cx, cy + r);
  CurveTo(dc, cx - kK * r, cy + r, cx - r, cy + kK * r, cx - r, cy);
  CurveTo(dc, cx - r, cy - kK * r, cx - kK * r, cy - r, cx, cy - r);
  CurveTo(dc, cx + kK * r, cy - r, cx + r, cy - kK * r, cx + r, cy);
  CloseFigure(dc);
}
// Returns just the closed path; the caller appends the operator that paints it or clips with it.
std::string PdfCircle(double cx, double cy, double r) {
  auto n = [](double v) { return std::to_string(v); };
  return n(cx + r) + " " + n(cy) + " m " + n(cx + r) + " " + n(cy + kK * r) + " " + n(cx + kK * r) + " " +
         n(cy + r) + " " + n(cx) + " " + n(cy + r) + " c " + n(cx - kK * r) + " " + n(cy + r) + " " + n(cx - r) +
         " " + n(cy + kK * r) + " " + n(cx - r) + " " + n(cy) + " c " + n(cx - r) + " " + n(cy - kK * r) + " " +
         n(cx - kK * r) + " " + n(cy - r) + " " + n(cx) + " " + n(cy - r) + " c " + n(cx + kK * r) + " " +
         n(cy - r) + " " + n(cx + r) + " " + n(cy - kK * r) + " " + n(cx + r) + " " + n(cy) + " c h ";
}

// The sides cross, and the pentagon in the middle is wound round twice: WINDING fills it and
// ALTERNATE leaves it empty, so the two star cases tell the fill modes apart.
void Star(HDC dc) {
  MoveTo(dc, 50, 90);
  LineTo(dc, 74, 20);
  LineTo(dc, 12, 64);
  LineTo(dc, 88, 64);
  LineTo(dc, 26, 20);
  CloseFigure(dc);
}
const char* kPdfStar = "50 90 m 74 20 l 12 64 l 88 64 l 26 20 l h ";

// A path stroked with a pen; the page's y axis up.
void StrokeWith(Drawing& d, HPEN pen, const std::function<void(HDC)>& path) {
  // The mapping must be in place before the path is built, because points are converted to device
  // space as they are added. The miter limit isn't touched here, so a case can set it beforehand.
  PdfSpace(d.dc());
  SelectObject(d.dc(), pen);
  BeginPath(d.dc());
  path(d.dc());
  EndPath(d.dc());
  StrokePath(d.dc());
}

// FillPath paints the interior with the brush and draws no outline, so the selected pen has no
// influence.
void FillWith(Drawing& d, int fillMode, const std::function<void(HDC)>& path) {
  PdfSpace(d.dc());
  UseBrush(d, kBlue);
  SetPolyFillMode(d.dc(), fillMode);
  BeginPath(d.dc());
  path(d.dc());
  EndPath(d.dc());
  FillPath(d.dc());
}

void Chevron(HDC dc) {
  MoveTo(dc, 20, 20);
  LineTo(dc, 50, 80);
  LineTo(dc, 80, 20);
}
// The two sides rise or fall 10 over 60, so the miter is sqrt(37), about 6.08, times the pen
// width. That lies between the limits 2 and 20 used by the two miter limit cases.
void SharpChevron(HDC dc) {
  MoveTo(dc, 20, 30);
  LineTo(dc, 80, 40);
  LineTo(dc, 20, 50);
}
// The second MoveTo starts a new open figure, giving four loose ends, two on a level line and two
// on a slanted one, to show the caps.
void Cross(HDC dc) {
  MoveTo(dc, 20, 50);
  LineTo(dc, 80, 50);
  MoveTo(dc, 25, 20);
  LineTo(dc, 70, 80);
}

// Clip with a path combined in `mode`, from a clip set by `first`.
void ClipPath(HDC dc, int mode, const std::function<void(HDC)>& path) {
  // SelectClipPath needs a finished path, hence EndPath first, and it uses the path up, so clips
  // can be set one after another.
  BeginPath(dc);
  path(dc);
  EndPath(dc);
  SelectClipPath(dc, mode);
}
// Paints the whole page so that the clip alone shapes the result. The rectangle goes through the
// current transform, so PdfSpace must have been called.
void FillPage(Drawing& d) {
  UseBrush(d, kBlue);
  BeginPath(d.dc());
  Rect(d.dc(), 0, 0, kW, kH);
  EndPath(d.dc());
  FillPath(d.dc());
}

// The content stream and the drawing function must describe the same picture. The name becomes
// part of the test's name, so it must be unique and made of letters and digits.
struct Case {
  const char* name;
  std::string pdf;
  std::function<void(Drawing&)> draw;
};

std::vector<Case> Cases() {
  const std::string blueFill = "0 0 1 rg ";
  const std::string blueStroke = "0 0 1 RG ";
  return {
      {"NonzeroStar", blueFill + kPdfStar + "f", [](Drawing& d) { FillWith(d, WINDING, Star); }},
      {"EvenOddStar", blueFill + kPdfStar + "f*", [](Drawing& d) { FillWith(d, ALTERNATE, Star); }},
      {"BezierFill", blueFill + "10 10 m 10 95 90 95 90 10 c 60 40 40 40 10 10 c h f",
       [](Drawing& d) {
         FillWith(d, WINDING, [](HDC dc) {
           MoveTo(dc, 10, 10);
           CurveTo(dc, 10, 95, 90, 95, 90, 10);
           CurveTo(dc, 60, 40, 40, 40, 10, 10);
           CloseFigure(dc);
         });
       }},
      {"RectangleAtHalfPoints", blueFill + "10.5 10.5 30 20 re f",
       [](Drawing& d) { FillWith(d, WINDING, [](HDC dc) { Rect(dc, 10.5, 10.5, 30, 20); }); }},
      {"ButtCaps", blueStroke + "8 w 0 J 20 50 m 80 50 l 25 20 m 70 80 l S",
       [](Drawing& d) { StrokeWith(d, GeometricPen(d, 8, PS_ENDCAP_FLAT, PS_JOIN_MITER), Cross); }},
      {"RoundCaps", blueStroke + "8 w 1 J 20 50 m 80 50 l 25 20 m 70 80 l S",
       [](Drawing& d) { StrokeWith(d, GeometricPen(d, 8, PS_ENDCAP_ROUND, PS_JOIN_MITER), Cross); }},
      {"SquareCaps", blueStroke + "8 w 2 J 20 50 m 80 50 l 25 20 m 70 80 l S",
       [](Drawing& d) { StrokeWith(d, GeometricPen(d, 8, PS_ENDCAP_SQUARE, PS_JOIN_MITER), Cross); }},
      {"MiterJoin", blueStroke + "6 w 0 J 0 j 20 20 m 50 80 l 80 20 l S",
       [](Drawing& d) { StrokeWith(d, GeometricPen(d, 6, PS_ENDCAP_FLAT, PS_JOIN_MITER), Chevron); }},
      {"RoundJoin", blueStroke + "6 w 0 J 1 j 20 20 m 50 80 l 80 20 l S",
       [](Drawing& d) { StrokeWith(d, GeometricPen(d, 6, PS_ENDCAP_FLAT, PS_JOIN_ROUND), Chevron); }},
      {"BevelJoin", blueStroke + "6 w 0 J 2 j 20 20 m 50 80 l 80 20 l S",
       [](Drawing& d) { StrokeWith(d, GeometricPen(d, 6, PS_ENDCAP_FLAT, PS_JOIN_BEVEL), Chevron); }},
      {"MiterLimitCutsASharpJoin", blueStroke + "5 w 0 J 0 j 2 M 20 30 m 80 40 l 20 50 l S",
       [](Drawing& d) {
         SetMiterLimit(d.dc(), 2, nullptr);
         StrokeWith(d, GeometricPen(d, 5, PS_ENDCAP_FLAT, PS_JOIN_MITER), SharpChevron);
       }},
      {"MiterLimitKeepsALongMiter", blueStroke + "5 w 0 J 0 j 20 M 20 30 m 80 40 l 20 50 l S",
       [](Drawing& d) {
         // At 6.08 times a width of 5 the miter reaches about 15.2 points past the corner at x =
         // 80, so its tip still falls on the page.
         SetMiterLimit(d.dc(), 20, nullptr);
         StrokeWith(d, GeometricPen(d, 5, PS_ENDCAP_FLAT, PS_JOIN_MITER), SharpChevron);
       }},
      {"Dashes", blueStroke + "3 w 0 J [8 4] 0 d 20 50 m 80 50 l 25 20 m 70 80 l S",
       [](Drawing& d) { StrokeWith(d, GeometricPen(d, 3, PS_ENDCAP_FLAT, PS_JOIN_MITER, {800, 400}), Cross); }},
      {"PenUnderAnisotropicTransform", blueStroke + "q 3 0 0 1 0 0 cm 2 w 0 J " + PdfCircle(16, 50, 12) + "S Q",
       [](Drawing& d) {
         PdfSpace(d.dc());
         const XFORM stretch{3, 0, 0, 1, 0, 0};
         // Multiplying on the left applies the stretch before the page mapping, as PDF's cm does.
         // The circle becomes 72 wide and 24 high, and the pen of 2 is 6 thick across and 2 thick
         // up and down.
         ModifyWorldTransform(d.dc(), &stretch, MWT_LEFTMULTIPLY);
         SelectObject(d.dc(), GeometricPen(d, 2, PS_ENDCAP_FLAT, PS_JOIN_MITER));
         BeginPath(d.dc());
         Circle(d.dc(), 16, 50, 12);
         EndPath(d.dc());
         StrokePath(d.dc());
       }},
      {"PathBuiltUnderOneTransformStrokedUnderAnother",
       blueStroke + "q 2 0 0 6 0 0 cm 2 w 0 J 10 3.333333 m 40 3.333333 l S Q",
       [](Drawing& d) {
         // The points go to the device as added; the pen is read at stroke time.
         PdfSpace(d.dc());
         const XFORM twice{2, 0, 0, 2, 0, 0};
         ModifyWorldTransform(d.dc(), &twice, MWT_LEFTMULTIPLY);
         SelectObject(d.dc(), GeometricPen(d, 2, PS_ENDCAP_FLAT, PS_JOIN_MITER));
         BeginPath(d.dc());
         MoveTo(d.dc(), 10, 10);
         LineTo(d.dc(), 40, 10);
         EndPath(d.dc());
         const XFORM tall{1, 0, 0, 3, 0, 0};
         // The points are already fixed at (20, 20) and (80, 20) on the page. The pen now sees a
         // scale of 2 by 6, so the level line comes out 2 * 6 = 12 thick. The PDF reaches the same
         // points by using y = 3.333333 under that scale.
         ModifyWorldTransform(d.dc(), &tall, MWT_LEFTMULTIPLY);
         StrokePath(d.dc());
       }},
      {"CosmeticPenLines", blueStroke + "0 w 10 10 m 90 70 l 10 90 m 90 90 l S",
       [](Drawing& d) {
         PdfSpace(d.dc());
         // A width of 0 means one pixel whatever the transform, like PDF's 0 w. No path is open,
         // so each LineTo draws at once.
         SelectObject(d.dc(), d.Keep(CreatePen(PS_SOLID, 0, kBlue)));
         MoveTo(d.dc(), 10, 10);
         LineTo(d.dc(), 90, 70);
         MoveTo(d.dc(), 10, 90);
         LineTo(d.dc(), 90, 90);
       }},
      {"ClipPathsAnded",
       "q " + PdfCircle(50, 50, 35) + "W n 20 20 60 40 re W n " + blueFill + "0 0 100 100 re f Q",
       [](Drawing& d) {
         PdfSpace(d.dc());
         // A fresh context has no clip, which counts as the whole surface, so the first RGN_AND
         // leaves the circle itself.
         ClipPath(d.dc(), RGN_AND, [](HDC dc) { Circle(dc, 50, 50, 35); });
         ClipPath(d.dc(), RGN_AND, [](HDC dc) { Rect(dc, 20, 20, 60, 40); });
         FillPage(d);
       }},
      {"ClipPathsOred", blueFill + PdfCircle(35, 50, 25) + "f 50 10 40 30 re f",
       [](Drawing& d) {
         PdfSpace(d.dc());
         ClipPath(d.dc(), RGN_COPY, [](HDC dc) { Circle(dc, 35, 50, 25); });
         // PDF clips can only shrink, so the reference paints the two shapes as separate fills
         // instead of clipping to their union.
         ClipPath(d.dc(), RGN_OR, [](HDC dc) { Rect(dc, 50, 10, 40, 30); });
         FillPage(d);
       }},
      {"ClipPathsXored", blueFill + PdfCircle(40, 50, 30) + "40 30 50 40 re f*",
       [](Drawing& d) {
         PdfSpace(d.dc());
         ClipPath(d.dc(), RGN_AND, [](HDC dc) { Circle(dc, 40, 50, 30); });
         // The reference puts both shapes in one even-odd fill: where they overlap the count is
         // two, so that part stays blank, as under XOR.
         ClipPath(d.dc(), RGN_XOR, [](HDC dc) { Rect(dc, 40, 30, 50, 40); });
         FillPage(d);
       }},
      {"WidenedPathFilled", blueStroke + "8 w 1 J 1 j 20 20 m 50 80 l 80 20 l S",
       [](Drawing& d) {
         PdfSpace(d.dc());
         SelectObject(d.dc(), GeometricPen(d, 8, PS_ENDCAP_ROUND, PS_JOIN_ROUND));
         UseBrush(d, kBlue);
         BeginPath(d.dc());
         Chevron(d.dc());
         EndPath(d.dc());
         // WidenPath replaces the path by the outline of its stroke, so the pen has to be selected
         // first; the brush then fills what the pen would have drawn.
         WidenPath(d.dc());
         FillPath(d.dc());
       }},
      {"WidenedPathAddedToClip", blueFill + "10 60 30 30 re f " + blueStroke + "6 w 0 J 20 20 m 80 50 l S",
       [](Drawing& d) {
         PdfSpace(d.dc());
         ClipPath(d.dc(), RGN_COPY, [](HDC dc) { Rect(dc, 10, 60, 30, 30); });
         SelectObject(d.dc(), GeometricPen(d, 6, PS_ENDCAP_FLAT, PS_JOIN_MITER));
         BeginPath(d.dc());
         MoveTo(d.dc(), 20, 20);
         LineTo(d.dc(), 80, 50);
         EndPath(d.dc());
         WidenPath(d.dc());
         SelectClipPath(d.dc(), RGN_OR);
         FillPage(d);
       }},
      {"NestedSaveAndRestore",
       "q 10 10 80 80 re W n q 30 0 0 30 0 0 cm 0 0 1 1 re W n 1 0 0 rg 0 0 3 3 re f Q 0 1 0 rg 50 50 30 30 re f "
       "Q 0 0 1 rg 0 0 8 8 re f",
       [](Drawing& d) {
         PdfSpace(d.dc());
         const HDC dc = d.dc();
         ASSERT_EQ(SaveDC(dc), 1);
         ClipPath(dc, RGN_AND, [](HDC c) { Rect(c, 10, 10, 80, 80); });
         ASSERT_EQ(SaveDC(dc), 2);
         const XFORM big{30, 0, 0, 30, 0, 0};
         ModifyWorldTransform(dc, &big, MWT_LEFTMULTIPLY);
         // The unit square is now 0 to 30 on the page, and the earlier clip cuts it to 10 to 30.
         // The red rectangle, 90 points wide, may show only in that square.
         ClipPath(dc, RGN_AND, [](HDC c) { Rect(c, 0, 0, 1, 1); });
         UseBrush(d, RGB(255, 0, 0));
         BeginPath(dc);
         Rect(dc, 0, 0, 3, 3);
         EndPath(dc);
         FillPath(dc);
         // A negative argument counts back from the latest save. The brush is restored too, which
         // is why a new one is selected before each fill.
         ASSERT_TRUE(RestoreDC(dc, -1));  // the first clip and transform again
         UseBrush(d, RGB(0, 255, 0));
         BeginPath(dc);
         Rect(dc, 50, 50, 30, 30);
         EndPath(dc);
         FillPath(dc);
         // A positive argument names the saved level itself. The blue square ends at 8 while the
         // first clip starts at 10, so it shows only if that clip is really gone.
         ASSERT_TRUE(RestoreDC(dc, 1));  // no clip at all
         UseBrush(d, kBlue);
         BeginPath(dc);
         Rect(dc, 0, 0, 8, 8);
         EndPath(dc);
         FillPath(dc);
       }},
      {"TextMappingWithOrigins", blueFill + "17 93 m 67 93 l 17 43 l h f",
       [](Drawing& d) {
         // MM_TEXT: device = logical - window origin + viewport origin.
         const HDC dc = d.dc();
         SetWindowOrgEx(dc, 3, 2, nullptr);
         SetViewportOrgEx(dc, 10, 5, nullptr);
         // Polygon also outlines with the current pen, which would add a border the reference
         // doesn't have.
         SelectObject(dc, GetStockObject(NULL_PEN));
         UseBrush(d, kBlue);
         // The first corner maps to (10 - 3 + 10, 4 - 2 + 5) = (17, 7), which is y = 93 in the
         // PDF's upward axis.
         const POINT tri[3] = {{10, 4}, {60, 4}, {10, 54}};
         Polygon(dc, tri, 3);
       }},
      {"AnisotropicMappingFlipped", "q 0.5 0 0 0.5 -500 -250 cm " + blueFill + PdfCircle(1100, 600, 80) + "f Q",
       [](Drawing& d) {
         // device x = (x - 1000)·200/400, device y = (y - 500)·(-200/400) + 100.
         const HDC dc = d.dc();
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowOrgEx(dc, 1000, 500, nullptr);
         SetWindowExtEx(dc, 400, 400, nullptr);
         SetViewportExtEx(dc, 200, -200, nullptr);
         SetViewportOrgEx(dc, 0, 100, nullptr);
         SelectObject(dc, GetStockObject(NULL_PEN));
         UseBrush(d, kBlue);
         // The box maps to x from 10 to 90 and y from 90 up to 10, a circle of radius 40 round
         // (50, 50), as 0.5 * 1100 - 500 gives in the PDF.
         Ellipse(dc, 1020, 520, 1180, 680);
       }},
  };
}

// GoogleTest finds this overload by argument type and prints the name rather than the raw bytes of
// the Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GdiReference : public ::testing::TestWithParam<Case> {};

TEST_P(GdiReference, DrawsWhatAnIndependentRasteriserDraws) {
  if (!test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const Case& c = GetParam();
  const Picture ref = RenderPdf(c.pdf);
  // A failed rendering has width 0, and comparing against it would find no mismatches.
  ASSERT_EQ(ref.width, kW);
  Drawing d;
  ASSERT_NE(d.dc(), kNoHandle);
  c.draw(d);
  const Picture ours = d.Result();

  const Comparison cmp = Compare(ref, ours);
  ASSERT_GT(cmp.refInk, 0) << "the reference drew nothing";
  // The share allows 0.005 * 100 * 100 = 50 differing pixels.
  EXPECT_LE(cmp.mismatches, static_cast<int>(kMaxMismatchShare * kW * kH))
      << c.name << ": X differs, # both, + only ours, - only the reference\n"
      << cmp.map;
  // Thin strokes live wholly in the edge band: what is drawn there must be
  // of the same order (the reference's strokes run up to a pixel wider).
  EXPECT_GE(cmp.ourInk, cmp.refInk / 2) << c.name << "\n" << cmp.map;
  // The extra 10 gives small pictures some slack: for 100 reference pixels, 50 to 160 of ours
  // pass.
  EXPECT_LE(cmp.ourInk, cmp.refInk * 3 / 2 + 10) << c.name << "\n" << cmp.map;
}

INSTANTIATE_TEST_SUITE_P(Cases, GdiReference, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(GdiReferencePage, AGeneratedVectorPageAt150Dpi) {
  if (!test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // One list of shapes feeds both the PDF and the context, so a difference comes from the
  // rendering and not from the data.
  const auto shapes = test::MakeVectorPage();
  const Picture ref = RenderPdfFile(test::VectorPagePdf(shapes), test::kDpi, test::kPixelsW, test::kPixelsH);
  ASSERT_EQ(ref.width, test::kPixelsW);
  test::TestSurface page(test::kPixelsW, test::kPixelsH, test::kDpi);
  test::DrawVectorPage(page.dc(), shapes);
  Picture ours;
  ours.width = test::kPixelsW;
  ours.height = test::kPixelsH;
  for (int y = 0; y < ours.height; ++y)
    for (int x = 0; x < ours.width; ++x) ours.px.push_back(page.Rgb(x, y));
  const Comparison cmp = Compare(ref, ours);
  EXPECT_LE(cmp.mismatches, static_cast<int>(kMaxMismatchShare * ours.width * ours.height));
  // The reference's strokes run up to a pixel wider; thousands of them
  // still leave the ink within this share.
  EXPECT_NEAR(cmp.ourInk, cmp.refInk, 0.15 * cmp.refInk);
}

}  // namespace
}  // namespace vd::gdi

// A vector-heavy letter page made the same way twice (for the drawing
// context's reference test and its benchmark): as a PDF page for
// another renderer and as calls on a drawing context at 150 dpi. Fills
// (both rules, curves), strokes (every cap and join, dashes, wide and
// hairline pens) and a few clips, placed by a fixed-seed generator.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/decimal_text.h"
#include "platform/gdi/gdi.h"
#include "testing/pdf_builder.h"

namespace vd::test {

// Builds one pseudo-random list of shapes and turns it into two equivalent forms: the bytes of a
// one-page PDF and a sequence of calls on a drawing context. MakeVectorPage produces the list, and
// VectorPagePdf and DrawVectorPage only read it, so both must be given the same list for their
// results to be comparable. Coordinates, widths and dashes stay in points with y upwards until
// each writer converts them. Both writers treat a clip the same way, as replacing the previous
// one.
inline constexpr double kPageW = 612, kPageH = 792;
inline constexpr int kDpi = 150;
// The 0.5 makes the cast round to nearest: 612 * 150 / 72 gives 1275 pixels, and the height gives
// 1650.
inline constexpr int kPixelsW = static_cast<int>(kPageW * kDpi / 72 + 0.5);
inline constexpr int kPixelsH = static_cast<int>(kPageH * kDpi / 72 + 0.5);

// One path with its paint. When clip is set it wins over fill: the path is not painted. Both
// writers read the first point unconditionally, so pts may not be empty.
struct VectorShape {
  bool fill = true;
  bool evenOdd = false;
  bool clip = false;  // a clip for the shapes after it, until the next q/Q pair closes
  std::vector<double> pts;  // x, y pairs; with curves, 1 + 3n points
  bool curves = false;
  double width = 1;
  int cap = 0, join = 0;
  // Empty for a solid line, else a dash and a gap in points; the PDF writer reads just these two.
  std::vector<double> dashes;
  uint8_t r = 0, g = 0, b = 0;
};

// The generator and distributions are local, so a call starts again from the seed and repeats the
// page. Draws depend on earlier ones, so adding or moving one changes what follows it.
inline std::vector<VectorShape> MakeVectorPage(int shapes = 3000) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> x(20, kPageW - 20), y(20, kPageH - 20), d(-40, 40), w(0, 6);
  std::vector<VectorShape> out;
  for (int i = 0; i < shapes; ++i) {
    VectorShape s;
    s.fill = rng() % 2 == 0;
    s.evenOdd = rng() % 3 == 0;
    // With 3000 shapes, numbers 250, 750 and so on up to 2750 are clips, six in all.
    s.clip = i % 500 == 250;
    s.curves = rng() % 2 == 0;
    // Curves get 4, 7 or 10 points, a start and three per segment; polylines get 2 to 7.
    const int n = s.curves ? 1 + 3 * (1 + static_cast<int>(rng() % 3)) : 2 + static_cast<int>(rng() % 6);
    const double cx = x(rng), cy = y(rng);
    for (int k = 0; k < n; ++k) {
      s.pts.push_back(cx + d(rng));
      s.pts.push_back(cy + d(rng));
    }
    s.width = rng() % 5 == 0 ? 0 : w(rng);
    s.cap = static_cast<int>(rng() % 3);
    s.join = static_cast<int>(rng() % 3);
    if (rng() % 4 == 0) s.dashes = {2.0 + rng() % 6, 1.0 + rng() % 4};
    s.r = static_cast<uint8_t>(rng());
    s.g = static_cast<uint8_t>(rng());
    s.b = static_cast<uint8_t>(rng());
    out.push_back(std::move(s));
  }
  return out;
}

inline std::string VectorPagePdf(const std::vector<VectorShape>& shapes) {
  std::string c;
  // Content numbers with a '.', whatever the test's locale.
  const auto n = [](double v, int places) { return vd::platform::FormatFixed(v, places) + " "; };
  bool clipped = false;
  for (const VectorShape& s : shapes) {
    if (s.clip) {
      // Closing the earlier q first keeps clips from intersecting and the nesting one deep.
      if (clipped) c += "Q\n";
      c += "q\n";
      clipped = true;
    }
    c += n(s.r / 255.0, 3) + n(s.g / 255.0, 3) + n(s.b / 255.0, 3) + (s.fill ? "rg\n" : "RG\n");
    if (!s.fill) {
      c += n(s.width, 3) + "w " + std::to_string(s.cap) + " J " + std::to_string(s.join) + " j ";
      // The dash pattern persists in the graphics state, so a solid stroke has to reset it.
      if (s.dashes.empty()) {
        c += "[] 0 d\n";
      } else {
        c += "[" + vd::platform::FormatFixed(s.dashes[0], 1) + " " + vd::platform::FormatFixed(s.dashes[1], 1) +
             "] 0 d\n";
      }
    }
    c += n(s.pts[0], 2) + n(s.pts[1], 2) + "m\n";
    // A curve segment takes six numbers: 7 points are 14 values, so k is 2, then 8.
    for (size_t k = 2; k < s.pts.size(); k += s.curves ? 6 : 2) {
      if (s.curves) {
        for (size_t j = k; j < k + 6; ++j) c += n(s.pts[j], 2);
        c += "c\n";
      } else {
        c += n(s.pts[k], 2) + n(s.pts[k + 1], 2) + "l\n";
      }
    }
    if (s.clip) {
      // W takes effect with the next painting operator; n ends the path without painting it.
      c += s.evenOdd ? "h W* n\n" : "h W n\n";
    } else if (s.fill) {
      c += s.evenOdd ? "h f*\n" : "h f\n";
    } else {
      c += "S\n";
    }
  }
  if (clipped) c += "Q\n";
  // The references rely on the order of this list, and the MediaBox repeats kPageW and kPageH as
  // literals.
  return MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << >> >>",
      PdfStream("", c),
  });
}

// Draws the page through the DC the way the renderer sets it up: logical
// units of 1/20 point, a world transform from hundredths of a point.
inline void DrawVectorPage(gdi::HDC dc, const std::vector<VectorShape>& shapes) {
  using namespace gdi;
  // World transforms need the advanced mode, and the extents below need the anisotropic mapping
  // mode.
  SetGraphicsMode(dc, GM_ADVANCED);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, static_cast<int>(20 * kPageW), static_cast<int>(20 * kPageH), nullptr);
  SetViewportExtEx(dc, kPixelsW, kPixelsH, nullptr);
  // Flips y as well: a point at y = 792 is 79200 hundredths, times -0.2 plus 15840 is 0, the top
  // edge. An x of 72 becomes 1440 units, then 150 pixels.
  const XFORM world{0.2f, 0, 0, -0.2f, 0, static_cast<float>(20 * kPageH)};
  SetWorldTransform(dc, &world);
  auto pt = [](double px, double py) {
    return POINT{static_cast<LONG>(std::lround(px * 100)), static_cast<LONG>(std::lround(py * 100))};
  };
  bool clipped = false;
  for (const VectorShape& s : shapes) {
    if (s.clip) {
      if (clipped) RestoreDC(dc, -1);
      // Saved while no brush or pen of this loop is selected, so a later restore cannot bring back
      // a deleted one.
      SaveDC(dc);
      clipped = true;
    }
    const COLORREF colour = RGB(s.r, s.g, s.b);
    HPEN pen = kNoHandle;
    HBRUSH brush = kNoHandle;
    if (s.fill || s.clip) {
      brush = CreateSolidBrush(colour);
      SelectObject(dc, brush);
      // The fill mode also decides the inside of a clip path, so clips take this branch too.
      SetPolyFillMode(dc, s.evenOdd ? ALTERNATE : WINDING);
    } else if (s.width == 0) {
      pen = CreatePen(PS_SOLID, 0, colour);
      SelectObject(dc, pen);
    } else {
      const LOGBRUSH lb{BS_SOLID, colour, 0};
      // Indexed by the PDF cap and join numbers, so the order of both tables matters.
      const UINT caps[3] = {PS_ENDCAP_FLAT, PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE};
      const UINT joins[3] = {PS_JOIN_MITER, PS_JOIN_ROUND, PS_JOIN_BEVEL};
      std::vector<DWORD> dashes;
      for (double v : s.dashes) dashes.push_back(static_cast<DWORD>(std::lround(v * 100)));
      // A geometric pen's width and dashes are in world units, here hundredths of a point: 2.5
      // points become 250.
      pen = ExtCreatePen(PS_GEOMETRIC | caps[s.cap] | joins[s.join] | (dashes.empty() ? PS_SOLID : PS_USERSTYLE),
                         static_cast<DWORD>(std::lround(s.width * 100)), &lb, static_cast<DWORD>(dashes.size()),
                         dashes.empty() ? nullptr : dashes.data());
      SelectObject(dc, pen);
    }
    BeginPath(dc);
    const POINT first = pt(s.pts[0], s.pts[1]);
    MoveToEx(dc, first.x, first.y, nullptr);
    std::vector<POINT> rest;
    // The start is left out because both calls below continue from the current position; for
    // curves that leaves a multiple of three.
    for (size_t k = 2; k < s.pts.size(); k += 2) rest.push_back(pt(s.pts[k], s.pts[k + 1]));
    if (s.curves) {
      PolyBezierTo(dc, rest.data(), static_cast<DWORD>(rest.size()));
    } else {
      PolylineTo(dc, rest.data(), static_cast<DWORD>(rest.size()));
    }
    if (s.fill || s.clip) CloseFigure(dc);
    EndPath(dc);
    if (s.clip) {
      SelectClipPath(dc, RGN_AND);
    } else if (s.fill) {
      FillPath(dc);
    } else {
      StrokePath(dc);
    }
    // A stock object goes back in first, since an object still selected should not be deleted.
    SelectObject(dc, GetStockObject(s.fill || s.clip ? WHITE_BRUSH : BLACK_PEN));
    DeleteObject(s.fill || s.clip ? brush : pen);
  }
  // Drops the last clip; the mapping and world transform were set before any save and stay on the
  // DC.
  if (clipped) RestoreDC(dc, -1);
}

}  // namespace vd::test

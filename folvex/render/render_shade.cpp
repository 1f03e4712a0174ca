#include "folvex/render/render_shade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "folvex/cos/image/color_convert.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/image/function_eval.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_pen.h"
#include "folvex/render/render_shade_mesh.h"
#include "folvex/resources/res_records.h"

namespace folvex {

namespace {

constexpr double kUnits = 10000.0;  // drawing units per user-space unit

struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

// A user-space value in drawing units, kept within what a point can hold.
int32_t Units(double v) {
  const double d = std::clamp(v * kUnits, -limits::kMaxShadeUnits, limits::kMaxShadeUnits);
  return static_cast<int32_t>(d);
}
PdfPoint UnitPoint(Vec v) { return {Units(v.x), Units(v.y)}; }

// The region a shading has to cover, in user space: the page (with as much
// again on every side, for boxes that do not start at the origin) taken
// back through the inverse of the matrix. False for a singular matrix.
bool CoverRegion(const PdfMatrix& ctm, float pageWidth, float pageHeight, std::array<Vec, 4>* corners) {
  const double det = static_cast<double>(ctm.a) * ctm.d - static_cast<double>(ctm.b) * ctm.c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  const double side = std::max({std::fabs(pageWidth), std::fabs(pageHeight), 1.0f});
  const Vec page[4] = {{-side, -side}, {2 * side, -side}, {2 * side, 2 * side}, {-side, 2 * side}};
  for (int i = 0; i < 4; ++i) {
    const double x = page[i].x - ctm.e, y = page[i].y - ctm.f;
    (*corners)[i] = {(x * ctm.d - y * ctm.c) / det, (y * ctm.a - x * ctm.b) / det};
    if (!std::isfinite((*corners)[i].x) || !std::isfinite((*corners)[i].y)) return false;
  }
  return true;
}

// Solid pen and brush of one colour at a time, selected while a shading's
// pieces are painted: a new pair is made only when the colour changes (the
// pieces of a smooth shading come in runs of a colour), and the context's
// own pair is selected again at the end.
class SolidPaint {
 public:
  explicit SolidPaint(PdfRenderDc* dc) : dc_(dc), brush_(dc), pen_(dc) {}

  void Use(uint32_t color) {
    if (used_ && color == color_) return;
    used_ = true;
    color_ = color;
    pen_.Replace(dc_->CreatePen(static_cast<int>(kPdfPsSolid), 0, color));
    brush_.Replace(dc_->CreateSolidBrush(color));
  }

 private:
  PdfRenderDc* dc_;
  uint32_t color_ = 0;
  bool used_ = false;
  // Declared brush first so that the pen is given back first.
  PdfSelectedObject brush_, pen_;
};

void FillPolygon(PdfRenderDc* dc, SolidPaint& paint, std::span<const Vec> corners, uint32_t color) {
  paint.Use(color);
  std::array<PdfPoint, 4> points;
  const size_t n = std::min(corners.size(), points.size());
  for (size_t i = 0; i < n; ++i) points[i] = UnitPoint(corners[i]);
  dc->Polygon(std::span<const PdfPoint>(points.data(), n));
}

// The BBox as a clip, when one is given.
void ClipToBBox(PdfRenderDc* dc, const PdfShading& shading) {
  if (shading.bbox.size() != 4 || std::ranges::all_of(shading.bbox, [](float v) { return v == 0; })) return;
  const auto& b = shading.bbox;
  const std::array<PdfPoint, 4> box = {UnitPoint({b[0], b[1]}), UnitPoint({b[2], b[1]}), UnitPoint({b[2], b[3]}),
                                       UnitPoint({b[0], b[3]})};
  dc->BeginPath();
  dc->Polygon(box);
  if (dc->EndPath()) dc->SelectClipPath(kPdfRgnAnd);
}

struct Domain {
  float t0 = 0, t1 = 1;
  float At(double s) const { return static_cast<float>(t0 + s * (t1 - t0)); }
};
Domain DomainOf(const PdfShading& shading) {
  if (shading.domain.size() >= 2 && std::isfinite(shading.domain[0]) && std::isfinite(shading.domain[1])) {
    return {shading.domain[0], shading.domain[1]};
  }
  return {};
}

// Axial: a band polygon between the perpendiculars at each pair of axis
// parameters, reaching across the whole region; the extensions as one band
// each from the axis ends to the region's edge.
void DrawAxial(PdfRenderDc* dc, const PdfShading& shading, const std::array<Vec, 4>& region) {
  const auto& c = shading.coords;
  const Vec p0{c[0], c[1]}, axis = Vec{c[2], c[3]} - p0;
  const double length2 = Dot(axis, axis);
  if (!std::isfinite(length2) || length2 <= 0) return;
  const Vec normal = (1 / std::sqrt(length2)) * Vec{-axis.y, axis.x};
  double sMin = INFINITY, sMax = -INFINITY, nMin = INFINITY, nMax = -INFINITY;
  for (Vec q : region) {
    sMin = std::min(sMin, Dot(q - p0, axis) / length2);
    sMax = std::max(sMax, Dot(q - p0, axis) / length2);
    nMin = std::min(nMin, Dot(q - p0, normal));
    nMax = std::max(nMax, Dot(q - p0, normal));
  }
  SolidPaint paint(dc);
  const auto band = [&](double sa, double sb, uint32_t color) {
    sa = std::max(sa, sMin);
    sb = std::min(sb, sMax);
    if (!(sa < sb)) return;
    const Vec a = p0 + sa * axis, b = p0 + sb * axis;
    const Vec corners[4] = {a + nMin * normal, b + nMin * normal, b + nMax * normal, a + nMax * normal};
    FillPolygon(dc, paint, corners, color);
  };
  const Domain domain = DomainOf(shading);
  uint32_t color = 0;
  if (shading.extend[0] == 'y' && PdfShadeColorAt(shading, domain.t0, &color)) band(sMin, 0, color);
  if (shading.extend[1] == 'y' && PdfShadeColorAt(shading, domain.t1, &color)) band(1, sMax, color);
  for (int i = 0; i < kAxialBands; ++i) {
    const double sa = static_cast<double>(i) / kAxialBands, sb = static_cast<double>(i + 1) / kAxialBands;
    if (PdfShadeColorAt(shading, domain.At((sa + sb) / 2), &color)) band(sa, sb, color);
  }
}

struct Circle {
  Vec centre;
  double radius = 0;
  std::array<int32_t, 4> Box() const {
    // Ordered sides: the drawing space runs up, the box is taken as given.
    return {Units(centre.x - radius), Units(centre.y - radius), Units(centre.x + radius), Units(centre.y + radius)};
  }
};

// Radial: growing circles as rings between each circle and the last
// (even-odd), shrinking ones as disks each on top of the last; the
// extensions fill inside the first or smallest circle and outside the last
// or largest to the region's edge.
void DrawRadial(PdfRenderDc* dc, const PdfShading& shading, const std::array<Vec, 4>& region) {
  const auto& c = shading.coords;
  const Vec c0{c[0], c[1]}, c1{c[3], c[4]};
  const double r0 = c[2], r1 = c[5];
  if (!(r0 >= 0 && r1 >= 0) || !std::isfinite(r0 + r1 + c0.x + c0.y + c1.x + c1.y)) return;
  const auto circle = [&](double s) { return Circle{c0 + s * (c1 - c0), r0 + s * (r1 - r0)}; };
  double reach = 0;  // a radius from either centre that covers the region
  for (Vec q : region) reach = std::max({reach, std::hypot(q.x - c0.x, q.y - c0.y), std::hypot(q.x - c1.x, q.y - c1.y)});
  const auto ellipse = [dc](const Circle& k) {
    const auto b = k.Box();
    dc->Ellipse(b[0], b[1], b[2], b[3]);
  };
  SolidPaint paint(dc);
  const auto ring = [&](const Circle& inner, const Circle& outer, uint32_t color) {
    paint.Use(color);
    dc->BeginPath();
    ellipse(inner);
    ellipse(outer);
    if (dc->EndPath()) dc->StrokeAndFillPath();
  };
  const auto disk = [&](const Circle& k, uint32_t color) {
    paint.Use(color);
    ellipse(k);
  };
  const Domain domain = DomainOf(shading);
  const int oldMode = dc->SetPolyFillMode(kPdfAlternate);
  uint32_t color = 0;
  if (r1 > r0) {
    if (shading.extend[0] == 'y' && PdfShadeColorAt(shading, domain.t0, &color)) disk(circle(0), color);
    Circle previous = circle(0);
    for (int i = 0; i < kRadialRings; ++i) {
      const double sa = static_cast<double>(i) / kRadialRings, sb = static_cast<double>(i + 1) / kRadialRings;
      const Circle next = circle(sb);
      if (PdfShadeColorAt(shading, domain.At((sa + sb) / 2), &color)) ring(previous, next, color);
      previous = next;
    }
    if (shading.extend[1] == 'y' && PdfShadeColorAt(shading, domain.t1, &color)) {
      ring(previous, Circle{c1, r1 + reach}, color);
    }
  } else {
    if (shading.extend[0] == 'y' && PdfShadeColorAt(shading, domain.t0, &color)) {
      ring(circle(0), Circle{c0, r0 + reach}, color);
    }
    for (int i = 0; i < kRadialRings; ++i) {
      const double sa = static_cast<double>(i) / kRadialRings, sb = static_cast<double>(i + 1) / kRadialRings;
      if (PdfShadeColorAt(shading, domain.At((sa + sb) / 2), &color)) disk(circle(sa), color);
    }
    if (shading.extend[1] == 'y' && PdfShadeColorAt(shading, domain.t1, &color)) disk(circle(1), color);
  }
  if (oldMode != 0) dc->SetPolyFillMode(oldMode);
}

// A triangle corner: its place (Domain point, or shading space for meshes)
// and its colour components, or one parametric value.
using ShadeVertex = PdfMeshVertex;

// How a triangle's corner values make its colour: the function of the
// place (function-based), colours as they stand, or a parametric value
// given to the shading's functions.
enum class CornerValues { kFunctionOfPlace, kColours, kParametric };

// Paints triangles split into four (corners first, the middle one last)
// until their values agree within a step or they are small on the page;
// bounded in depth and in fills.
class TriangleFill {
 public:
  TriangleFill(PdfRenderDc* dc, const PdfShading& shading, const PdfMatrix& toUser, const PdfMatrix& ctm,
               CornerValues values)
      : dc_(dc), paint_(dc), shading_(shading), toUser_(toUser), ctm_(ctm), values_(values) {}
  bool Spent() const { return fills_ >= limits::kMaxShadeFills; }
  // Triangles wholly outside the region (user space) are dropped.
  void CullOutside(const std::array<Vec, 4>& region) {
    for (Vec v : region) {
      lo_.x = std::min(lo_.x, v.x), lo_.y = std::min(lo_.y, v.y);
      hi_.x = std::max(hi_.x, v.x), hi_.y = std::max(hi_.y, v.y);
    }
  }

  bool Vertex(double x, double y, ShadeVertex* v) {
    v->x = x;
    v->y = y;
    const float in[2] = {static_cast<float>(x), static_cast<float>(y)};
    return PdfShadeComponents(shading_, in, &v->c, &budget_);
  }

  void Triangle(const ShadeVertex& a, const ShadeVertex& b, const ShadeVertex& c, int depth) {
    if (fills_ >= limits::kMaxShadeFills || Outside(a, b, c)) return;
    if (depth >= limits::kMaxShadeDepth || Flat(a, b, c) || Small(a, b, c)) {
      Fill(a, b, c);
      return;
    }
    ShadeVertex ab, bc, ac;
    if (!Midpoint(a, b, &ab) || !Midpoint(b, c, &bc) || !Midpoint(a, c, &ac)) {
      Fill(a, b, c);
      return;
    }
    Triangle(a, ab, ac, depth + 1);
    Triangle(c, ac, bc, depth + 1);
    Triangle(b, ab, bc, depth + 1);
    Triangle(ab, bc, ac, depth + 1);
  }

  Vec User(double x, double y) const {
    return {x * toUser_.a + y * toUser_.c + toUser_.e, x * toUser_.b + y * toUser_.d + toUser_.f};
  }

 private:
  bool Outside(const ShadeVertex& a, const ShadeVertex& b, const ShadeVertex& c) const {
    const Vec p[3] = {User(a.x, a.y), User(b.x, b.y), User(c.x, c.y)};
    return std::max({p[0].x, p[1].x, p[2].x}) < lo_.x || std::min({p[0].x, p[1].x, p[2].x}) > hi_.x ||
           std::max({p[0].y, p[1].y, p[2].y}) < lo_.y || std::min({p[0].y, p[1].y, p[2].y}) > hi_.y;
  }

  bool Midpoint(const ShadeVertex& p, const ShadeVertex& q, ShadeVertex* m) {
    if (values_ == CornerValues::kFunctionOfPlace) return Vertex((p.x + q.x) / 2, (p.y + q.y) / 2, m);
    m->x = (p.x + q.x) / 2;
    m->y = (p.y + q.y) / 2;
    const size_t n = std::min(p.c.size(), q.c.size());
    m->c.resize(n);
    for (size_t i = 0; i < n; ++i) m->c[i] = (p.c[i] + q.c[i]) / 2;
    return true;
  }

  static bool Flat(const ShadeVertex& a, const ShadeVertex& b, const ShadeVertex& c) {
    const size_t n = std::min({a.c.size(), b.c.size(), c.c.size()});
    for (size_t i = 0; i < n; ++i) {
      const float lo = std::min({a.c[i], b.c[i], c.c[i]}), hi = std::max({a.c[i], b.c[i], c.c[i]});
      if (hi - lo > limits::kShadeFlatSpread) return false;
    }
    return true;
  }

  // Every edge at most kShadeSmallEdge points long on the page.
  bool Small(const ShadeVertex& a, const ShadeVertex& b, const ShadeVertex& c) const {
    const auto page = [&](const ShadeVertex& v) {
      const Vec u = User(v.x, v.y);
      return Vec{u.x * ctm_.a + u.y * ctm_.c, u.x * ctm_.b + u.y * ctm_.d};
    };
    const Vec pa = page(a), pb = page(b), pc = page(c);
    const auto len = [](Vec p, Vec q) { return std::hypot(p.x - q.x, p.y - q.y); };
    return len(pa, pb) <= limits::kShadeSmallEdge && len(pb, pc) <= limits::kShadeSmallEdge &&
           len(pa, pc) <= limits::kShadeSmallEdge;
  }

  void Fill(const ShadeVertex& a, const ShadeVertex& b, const ShadeVertex& c) {
    ++fills_;
    const size_t n = std::min({a.c.size(), b.c.size(), c.c.size()});
    std::vector<float> mean(n);
    for (size_t i = 0; i < n; ++i) mean[i] = (a.c[i] + b.c[i] + c.c[i]) / 3;
    const Vec corners[3] = {User(a.x, a.y), User(b.x, b.y), User(c.x, c.y)};
    if (values_ == CornerValues::kParametric) {
      std::vector<float> colour;
      if (!PdfShadeComponents(shading_, mean, &colour, &budget_)) return;
      FillPolygon(dc_, paint_, corners, PdfShadeComponentsToColorref(shading_, colour));
      return;
    }
    FillPolygon(dc_, paint_, corners, PdfShadeComponentsToColorref(shading_, mean));
  }

  PdfRenderDc* dc_;
  SolidPaint paint_;
  const PdfShading& shading_;
  PdfMatrix toUser_, ctm_;
  CornerValues values_;
  Vec lo_{-INFINITY, -INFINITY}, hi_{INFINITY, INFINITY};
  uint64_t budget_ = limits::kShadeFunctionSteps * 64;
  size_t fills_ = 0;
};

// Function-based: the Domain rectangle as two triangles through Matrix; its
// outline is added to the target's clip, so that only it is copied.
void DrawFunctionBased(PdfRenderDc* target, PdfRenderDc* dc, const PdfShading& shading, const PdfMatrix& ctm,
                       const std::array<Vec, 4>& region) {
  const auto& d = shading.domain;
  const double x0 = d.size() >= 4 ? d[0] : 0, x1 = d.size() >= 4 ? d[1] : 1;
  const double y0 = d.size() >= 4 ? d[2] : 0, y1 = d.size() >= 4 ? d[3] : 1;
  const auto& m = shading.matrix;
  const PdfMatrix toUser = m.size() == 6 ? PdfMatrix{m[0], m[1], m[2], m[3], m[4], m[5]} : PdfMatrix{};
  if (!std::isfinite(x0 + x1 + y0 + y1)) return;
  TriangleFill fill(dc, shading, toUser, ctm, CornerValues::kFunctionOfPlace);
  fill.CullOutside(region);
  const Vec quad[4] = {fill.User(x0, y0), fill.User(x1, y0), fill.User(x1, y1), fill.User(x0, y1)};
  if (target != dc) {
    std::vector<PdfPoint> outline;
    for (Vec v : quad) outline.push_back(UnitPoint(v));
    target->BeginPath();
    target->Polygon(outline);
    if (target->EndPath()) target->SelectClipPath(kPdfRgnOr);
  }
  ShadeVertex a, b, c, e;
  if (!fill.Vertex(x0, y0, &a) || !fill.Vertex(x1, y0, &b) || !fill.Vertex(x1, y1, &c) || !fill.Vertex(x0, y1, &e)) {
    return;
  }
  fill.Triangle(a, b, c, 0);
  fill.Triangle(c, e, a, 0);
}

// What the mesh drawers share: the decoded data, the triangle filler, and
// the path of outlines that goes into the target's clip when they are done.
class MeshPainting {
 public:
  MeshPainting(PdfRenderDc* target, PdfRenderDc* dc, const PdfShading& shading, const PdfMatrix& ctm,
               int outlineFillMode)
      : fill(dc, shading, PdfMatrix{}, ctm,
             shading.functions.empty() ? CornerValues::kColours : CornerValues::kParametric),
        outline(target != dc),
        target_(target),
        stream_(shading.stream.get()) {
    ok_ = stream_ != nullptr && PdfFilterDecode(stream_, &decoded_) == 0;
    if (ok_ && outline) {
      target->SetPolyFillMode(outlineFillMode);
      target->BeginPath();
    }
  }
  ~MeshPainting() {
    if (!ok_) return;
    PdfFilterRelease(stream_, &decoded_);
    if (outline && target_->EndPath()) target_->SelectClipPath(kPdfRgnOr);
  }
  MeshPainting(const MeshPainting&) = delete;
  MeshPainting& operator=(const MeshPainting&) = delete;

  bool ok() const { return ok_; }
  std::span<const uint8_t> data() const { return decoded_.bytes(); }

  TriangleFill fill;
  const bool outline;

 private:
  PdfRenderDc* target_;
  const PdfStream* stream_;
  PdfDecoded decoded_;
  bool ok_ = false;
};

// Triangle meshes: each triangle of the data filled by subdivision; the
// triangles' outlines (their bounding box past kMaxShadeClipTriangles) are
// added to the target's clip in one path.
void DrawMesh(PdfRenderDc* target, PdfRenderDc* dc, const PdfShading& shading, const PdfMatrix& ctm,
              const std::array<Vec, 4>& region) {
  MeshPainting mesh(target, dc, shading, ctm, kPdfAlternate);
  mesh.fill.CullOutside(region);
  if (!mesh.ok()) return;
  size_t triangles = 0;
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  PdfShadeReadTriangles(shading, mesh.data(), [&](const PdfMeshTriangle& t) {
    for (const ShadeVertex& v : t) {
      minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
      minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    if (mesh.outline && ++triangles <= limits::kMaxShadeClipTriangles) {
      const std::array<PdfPoint, 3> corners = {UnitPoint({t[0].x, t[0].y}), UnitPoint({t[1].x, t[1].y}),
                                               UnitPoint({t[2].x, t[2].y})};
      target->Polygon(corners);
    }
    mesh.fill.Triangle(t[0], t[1], t[2], 0);
    return !mesh.fill.Spent();
  });
  if (mesh.outline && triangles > limits::kMaxShadeClipTriangles && minX <= maxX && minY <= maxY) {
    target->EndPath();
    target->BeginPath();
    const std::array<PdfPoint, 4> box = {UnitPoint({minX, minY}), UnitPoint({maxX, minY}), UnitPoint({maxX, maxY}),
                                         UnitPoint({minX, maxY})};
    target->Polygon(box);
  }
}

// A point of a patch surface: the bicubic Bezier sum of its control points.
Vec PatchPoint(const PdfMeshPatch& patch, double u, double v) {
  const auto bernstein = [](double t) {
    const double s = 1 - t;
    return std::array<double, 4>{s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
  };
  const auto bu = bernstein(u), bv = bernstein(v);
  Vec sum;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) sum = sum + (bu[i] * bv[j]) * Vec{patch.p[i][j].x, patch.p[i][j].y};
  }
  return sum;
}

// The colour of a patch at (u, v): bilinear between its corner colours.
std::vector<float> PatchColour(const PdfMeshPatch& patch, double u, double v) {
  const size_t n = std::min({patch.c[0].size(), patch.c[1].size(), patch.c[2].size(), patch.c[3].size()});
  std::vector<float> out(n);
  for (size_t k = 0; k < n; ++k) {
    // c[0] at p00, c[1] at p03, c[2] at p33, c[3] at p30 (i along u, j along v).
    out[k] = static_cast<float>((1 - u) * ((1 - v) * patch.c[0][k] + v * patch.c[1][k]) +
                                u * ((1 - v) * patch.c[3][k] + v * patch.c[2][k]));
  }
  return out;
}

// Patch meshes: each patch cut into a grid of cells sized from its control
// points on the page (at most kMaxPatchCells a side), each cell two
// triangles; the patch outlines are added to the target's clip.
void DrawPatches(PdfRenderDc* target, PdfRenderDc* dc, const PdfShading& shading, const PdfMatrix& ctm,
                 const std::array<Vec, 4>& region) {
  MeshPainting mesh(target, dc, shading, ctm, kPdfWinding);
  mesh.fill.CullOutside(region);
  if (!mesh.ok()) return;
  TriangleFill& fill = mesh.fill;
  size_t patches = 0;
  PdfShadeReadPatches(shading, mesh.data(), [&](const PdfMeshPatch& patch) {
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (const auto& row : patch.p) {
      for (const PdfMeshVertex& q : row) {
        const double px = q.x * ctm.a + q.y * ctm.c, py = q.x * ctm.b + q.y * ctm.d;
        lo[0] = std::min(lo[0], px), hi[0] = std::max(hi[0], px);
        lo[1] = std::min(lo[1], py), hi[1] = std::max(hi[1], py);
      }
    }
    const double extent = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    if (!std::isfinite(extent)) return true;
    const int n = static_cast<int>(std::clamp(std::ceil(extent / limits::kShadeSmallEdge), 1.0,
                                              static_cast<double>(limits::kMaxPatchCells)));
    std::vector<ShadeVertex> grid(static_cast<size_t>(n + 1) * (n + 1));
    for (int i = 0; i <= n; ++i) {
      for (int j = 0; j <= n; ++j) {
        const double u = static_cast<double>(i) / n, v = static_cast<double>(j) / n;
        const Vec at = PatchPoint(patch, u, v);
        grid[static_cast<size_t>(i) * (n + 1) + j] = ShadeVertex{at.x, at.y, PatchColour(patch, u, v)};
      }
    }
    const auto g = [&](int i, int j) -> const ShadeVertex& { return grid[static_cast<size_t>(i) * (n + 1) + j]; };
    if (mesh.outline && ++patches <= limits::kMaxShadeClipTriangles) {
      std::vector<PdfPoint> edge;
      for (int k = 0; k < n; ++k) edge.push_back(UnitPoint({g(k, 0).x, g(k, 0).y}));
      for (int k = 0; k < n; ++k) edge.push_back(UnitPoint({g(n, k).x, g(n, k).y}));
      for (int k = n; k > 0; --k) edge.push_back(UnitPoint({g(k, n).x, g(k, n).y}));
      for (int k = n; k > 0; --k) edge.push_back(UnitPoint({g(0, k).x, g(0, k).y}));
      target->Polygon(edge);
    }
    for (int i = 0; i < n && !fill.Spent(); ++i) {
      for (int j = 0; j < n; ++j) {
        fill.Triangle(g(i, j), g(i + 1, j), g(i + 1, j + 1), 0);
        fill.Triangle(g(i + 1, j + 1), g(i, j + 1), g(i, j), 0);
      }
    }
    return !fill.Spent();
  });
}

}  // namespace

uint32_t PdfShadeComponentsToColorref(const PdfShading& shading, std::span<const float> in) {
  const PdfColorSpace* cs = shading.colorSpace.get();
  PdfColor color{'g', cs != nullptr ? cs->family : kPdfCsDeviceGray, {}, cs};
  std::array<float, 4> v{};
  std::copy_n(in.begin(), std::min<size_t>(in.size(), 4), v.begin());
  const auto device = [&](int32_t family) {
    color.op = family == kPdfCsDeviceGray ? 'g' : family == kPdfCsDeviceRGB ? 'r' : 'k';
    color.comps = v;
  };
  const auto rgb = [&](auto convert) {
    convert(v.data());
    color.op = 'r';
    color.comps = v;
  };
  switch (color.family) {
    case kPdfCsDeviceGray: case kPdfCsDeviceRGB: case kPdfCsDeviceCMYK: device(color.family); break;
    case kPdfCsCalGray: rgb([&](float* x) { PdfColorCalGrayToRgb(color, x); }); break;
    case kPdfCsCalRGB: rgb([&](float* x) { PdfColorCalRgbToRgb(color, x); }); break;
    case kPdfCsLab: rgb([&](float* x) { PdfColorLabToRgb(color, x); }); break;
    case kPdfCsSeparation: rgb([&](float* x) { PdfColorSeparationToRgb(color, x); }); break;
    case kPdfCsIndexed: rgb([&](float* x) { PdfColorIndexedToRgb(color, x); }); break;
    case kPdfCsICCBased: {
      const int32_t alt = cs->icc.alternateFamily;
      const int32_t n = cs->icc.n;
      device(alt >= kPdfCsDeviceGray && alt <= kPdfCsDeviceCMYK ? alt
             : n == 1                                          ? kPdfCsDeviceGray
             : n == 4                                          ? kPdfCsDeviceCMYK
                                                               : kPdfCsDeviceRGB);
      break;
    }
    case kPdfCsDeviceN:
      if (cs->deviceN) PdfColorDeviceNToRgb(&color, in);
      color.op = 'r';
      break;
    default: device(kPdfCsDeviceGray); break;
  }
  return PdfColorToColorref(color);
}

bool PdfShadeComponents(const PdfShading& shading, std::span<const float> in, std::vector<float>* components,
                        uint64_t* budget) {
  components->clear();
  if (shading.functions.empty() || !std::ranges::all_of(in, [](float v) { return std::isfinite(v); })) return false;
  if (shading.functions.size() == 1) {
    if (!PdfFuncEval(shading.functions[0], in, components, budget)) return false;
  } else {
    // One function per component, each giving its first output.
    std::vector<float> out;
    for (const PdfFunction& f : shading.functions) {
      if (!PdfFuncEval(f, in, &out, budget) || out.empty()) return false;
      components->push_back(out[0]);
    }
  }
  if (components->empty() || components->size() > limits::kMaxShadeComponents) return false;
  for (float& v : *components) v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  return true;
}

bool PdfShadeColorAt(const PdfShading& shading, float t, uint32_t* color) {
  std::vector<float> components;
  const float in[1] = {t};
  uint64_t budget = limits::kShadeFunctionSteps;
  if (!PdfShadeComponents(shading, in, &components, &budget)) return false;
  *color = PdfShadeComponentsToColorref(shading, components);
  return true;
}

void PdfShadeDraw(PdfRenderDc* target, PdfRenderDc* drawDc, const PdfMatrix& ctm, int rotation, float pageWidth,
                  float pageHeight, const PdfShading& shading, PdfRenderContext* /*ctx*/) {
  if (drawDc == nullptr) return;
  const bool pieces = shading.type == 1 || (shading.type >= 4 && shading.type <= 7);
  if (pieces && target != nullptr && target != drawDc) {
    // The offscreen copy reaches only what is painted: the target's clip is
    // emptied and each painted piece added back.
    PdfRenderSetPageTransform(target, rotation, pageWidth, pageHeight, ctm);
    target->IntersectClipRect(0, 0, 0, 0);
  }
  PdfRenderSetPageTransform(drawDc, rotation, pageWidth, pageHeight, ctm);
  const bool axial = shading.type == 2 && shading.coords.size() >= 4;
  const bool radial = shading.type == 3 && shading.coords.size() >= 6;
  const bool functionBased = shading.type == 1;
  const bool mesh = shading.type == 4 || shading.type == 5;
  const bool patches = shading.type == 6 || shading.type == 7;
  if (!axial && !radial && !functionBased && !mesh && !patches) return;
  std::array<Vec, 4> region;
  if (!CoverRegion(ctm, pageWidth, pageHeight, &region)) return;
  drawDc->SaveDC();
  ClipToBBox(drawDc, shading);
  if (axial) DrawAxial(drawDc, shading, region);
  if (radial) DrawRadial(drawDc, shading, region);
  if (functionBased) DrawFunctionBased(target != nullptr ? target : drawDc, drawDc, shading, ctm, region);
  if (mesh) DrawMesh(target != nullptr ? target : drawDc, drawDc, shading, ctm, region);
  if (patches) DrawPatches(target != nullptr ? target : drawDc, drawDc, shading, ctm, region);
  drawDc->RestoreDC(-1);
}

}  // namespace folvex

// Matrix, rectangle, path-shape, colour and dash helpers of the renderer.
#include "folvex/render/render_math.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "folvex/cos/image/color_convert.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/render/render_limits.h"

namespace folvex {

// ---- process-wide settings ---------------------------------------------------

int16_t PdfPlatformProbe(const char* setting) {
  // The null test must come first, since building a string_view from null is undefined. Just the
  // exact text "2" selects mode 2; "02" or "2 " gives 1.
  return setting != nullptr && std::string_view(setting) == "2" ? 2 : 1;
}

namespace {

// The environment is read when the first caller gets here, and the value then lives in one cell
// for the whole process; changing the variable later has no effect.
std::atomic<int16_t>& ModeCell() {
  static std::atomic<int16_t> mode{PdfPlatformProbe(std::getenv("FOLVEX_TRANSFORM_MODE"))};
  return mode;
}

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kOneOverPi = 0.3183098861837907;

double Degrees(double radians) { return radians * 180.0 * kOneOverPi; }
// atan2 in degrees, moved into 0..360.
double AngleOf(double y, double x) {
  // atan2 gives -180..180, so a = 0, b = -1 yields -90 and comes out as 270. A tiny negative angle
  // can round up to 360 itself.
  double theta = Degrees(std::atan2(y, x));
  if (theta < 0) theta += 360.0;
  return theta;
}

}  // namespace

int16_t PdfTransformMode() { return ModeCell().load(std::memory_order_relaxed); }

// The exchange stores the new mode and hands back the old in one step. Other threads see the
// switch too, and nested scopes must end in reverse order for the first mode to come back.
PdfScopedTransformMode::PdfScopedTransformMode(int16_t mode) : old_(ModeCell().exchange(mode)) {}
PdfScopedTransformMode::~PdfScopedTransformMode() { ModeCell().store(old_); }

// An empty variable counts as unset, but the first non-empty one decides alone: LC_ALL "C" with
// LANG "ja_JP" gives 3. Only the prefix is compared, so "en_US.UTF-8" gives 1.
int PdfSystemLanguageFrom(const char* lcAll, const char* lcCtype, const char* lang) {
  const char* chosen = nullptr;
  for (const char* v : {lcAll, lcCtype, lang}) {
    if (v != nullptr && *v != '\0') {
      chosen = v;
      break;
    }
  }
  if (chosen == nullptr) return 3;
  const std::string_view s(chosen);
  if (s.starts_with("ja")) return 2;
  if (s.starts_with("en")) return 1;
  return 3;
}

int PdfSystemLanguage() {
  return PdfSystemLanguageFrom(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

// ---- matrices ------------------------------------------------------------------

int PdfMatrixConcat(PdfMatrix* out, const PdfMatrix& A, const PdfMatrix& B) {
  // The product is complete before *out is written, so out may be A or B itself. B also acts on
  // A's offset: a shift by 5 followed by a scale of 2 ends with e = 10.
  const PdfMatrix r{A.a * B.a + A.b * B.c,       A.a * B.b + A.b * B.d,       A.c * B.a + A.d * B.c,
                    A.c * B.b + A.d * B.d,       A.e * B.a + A.f * B.c + B.e, A.e * B.b + A.f * B.d + B.f};
  *out = r;
  return 1;
}

namespace {

// The decomposition both the plain and the signed forms share.
void Decompose(const PdfMatrix& m, bool absolute, float* xScale, float* yScale, float* angle) {
  const auto mag = [absolute](double v) { return absolute ? std::fabs(v) : v; };
  double xs = 0, ys = 0, theta = 0;
  // True when b and c are both zero or both non-zero, which is read as a rotation. With just one
  // of them zero the matrix is a shear, and the diagonal is reported with angle 0.
  if ((m.b == 0) == (m.c == 0)) {
    // Rounding to float drops the last-digit noise of the conversion to degrees, which the exact
    // comparisons with 90 and 270 below rely on.
    theta = static_cast<float>(AngleOf(m.b, m.a));
    const double rad = theta * kRadiansPerDegree;
    const double s = std::sin(rad), k = std::cos(rad);
    // A rotation has c = -scale·sin, so the signed form negates the quotient to get a positive
    // scale back.
    const double cOverSin = s != 0 ? (absolute ? m.c / s : -m.c / s) : 0;
    // At a quarter turn the cosine is only rounding noise, so both scales come from the sine: {0,
    // 2, -2, 0} gives angle 90 and scales 2 and 2.
    if (theta == 90.0 || theta == 270.0) {
      xs = mag(m.b / s);
      ys = mag(cOverSin);
    } else {
      xs = k != 0 ? mag(m.a / k) : 0;
      const double dOverCos = k != 0 ? m.d / k : 0;
      ys = dOverCos == 0 ? mag(cOverSin) : mag(dOverCos);
    }
  } else {
    xs = mag(m.a);
    ys = mag(m.d);
  }
  if (xScale) *xScale = static_cast<float>(xs);
  if (yScale) *yScale = static_cast<float>(ys);
  if (angle) *angle = static_cast<float>(theta);
}

}  // namespace

void PdfMatrixDecompose(const PdfMatrix& m, float* xScale, float* yScale, float* angle) {
  Decompose(m, true, xScale, yScale, angle);
}

void PdfMatrixDecomposeSigned(const PdfMatrix& m, float* xScale, float* yScale, float* angle) {
  Decompose(m, false, xScale, yScale, angle);
}

void PdfMatrixDecomposeRotated(const PdfMatrix& m, float* xScale, float* yScale, float* angle) {
  // The one-sided shear goes to the plain form, so both report angle 0 for it.
  if ((m.b == 0) != (m.c == 0)) {
    PdfMatrixDecompose(m, xScale, yScale, angle);
    return;
  }
  const double theta = static_cast<float>(AngleOf(m.b, m.a));
  // Turning by the rest of the full circle undoes the rotation and leaves the scales on the
  // diagonal. For {0, 2, -2, 0} the angle is 90, the turn back is 270, and r.a and r.d both become
  // 2.
  const double back = (360.0 - theta) * kRadiansPerDegree;
  const float k = static_cast<float>(std::cos(back)), s = static_cast<float>(std::sin(back));
  PdfMatrix r;
  PdfMatrixConcat(&r, m, PdfMatrix{k, s, -s, k, 0, 0});
  if (xScale) *xScale = std::fabs(r.a);
  if (yScale) *yScale = std::fabs(r.d);
  if (angle) *angle = static_cast<float>(theta);
}

void PdfMatrixDecomposeFull(const PdfMatrix& m, float* scale, float* skewScale, float* cosine, float* sine,
                            float* sineAngle, float* cosineAngle, float* shear) {
  // Measured along (a, c), in double so that squaring large floats does not overflow. {3, 0, 4, 5}
  // gives scale 5, cosine 0.6, sine 0.8, skewScale 15 / 5 = 3 and shear 20 / 25 = 0.8.
  const double sq = double{m.a} * m.a + double{m.c} * m.c;
  const double s = std::sqrt(sq);
  // A matrix without an x axis has no angles: every output 0.
  const bool none = s == 0;
  if (scale) *scale = static_cast<float>(s);
  if (skewScale) *skewScale = none ? 0.0f : static_cast<float>((double{m.a} * m.d - double{m.c} * m.b) / s);
  if (cosine) *cosine = none ? 0.0f : static_cast<float>(m.a / s);
  if (sine) *sine = none ? 0.0f : static_cast<float>(m.c / s);
  // The clamp keeps a ratio rounded just past 1 from turning into NaN. This angle lies in -90..90
  // and the next in 0..180; neither is moved into 0..360.
  if (sineAngle) *sineAngle = none ? 0.0f : static_cast<float>(Degrees(std::asin(std::clamp(m.c / s, -1.0, 1.0))));
  if (cosineAngle) *cosineAngle = none ? 0.0f : static_cast<float>(Degrees(std::acos(std::clamp(m.a / s, -1.0, 1.0))));
  if (shear) *shear = none ? 0.0f : static_cast<float>((double{m.a} * m.b + double{m.c} * m.d) / sq);
}

void PdfMatrixDecomposeSkew(const PdfMatrix& m, float* xExtent, float* yExtent, float* xAngle, float* yAngle) {
  constexpr double kPi = 3.14159265358979323846;
  double alpha = 0, beta = 0, xe = 0, ye = 0, alphaOut = 0, betaOut = 0;
  if (m.a != 0 && m.d != 0) {
    alpha = std::atan2(m.b, m.a);
    beta = std::atan2(m.c, m.d);
    alphaOut = AngleOf(m.b, m.a);
    betaOut = AngleOf(m.c, m.d);
    const double s = std::sin(-alpha), k = std::cos(-alpha);
    // Turning both axes back by alpha leaves the y axis's height in ye and the x axis's length in
    // xe: {3, 4, 0, 5} gives ye = 3 and xe = 5, whose product is the determinant 15.
    ye = s * m.c + k * m.d;
    xe = std::tan(beta - kPi / 2 - alpha) * (k * m.b + s * m.a) + (k * m.a - s * m.b);
  } else {
    // With a or d zero the angles are measured a quarter turn away and moved back by 90 degrees
    // afterwards. {0, 2, -2, 0} gives alpha 180, reported as 90, and beta -180, reported as 270.
    alpha = std::atan2(m.a, -m.b);
    beta = std::atan2(-m.d, m.c);
    alphaOut = Degrees(alpha) - 90.0;
    if (alphaOut < 0) alphaOut += 360.0;
    betaOut = Degrees(beta) + 90.0;
    if (betaOut < 0) betaOut += 360.0;
    const double s = std::sin(-alpha), k = std::cos(-alpha);
    ye = -m.d * s + m.c * k;
    xe = std::tan(beta - kPi / 2 - alpha) * (s * -m.b + m.a * k) + (k * -m.b - m.a * s);
  }
  if (xExtent) *xExtent = static_cast<float>(xe);
  if (yExtent) *yExtent = static_cast<float>(ye);
  if (xAngle) *xAngle = static_cast<float>(alphaOut);
  if (yAngle) *yAngle = static_cast<float>(betaOut);
}

PdfMatrix* PdfMatrixForRotation(PdfMatrix* out, const PdfMatrix* base, int rotation, float tx, float ty, float sx,
                                float sy) {
  const PdfMatrix flip{1, 0, 0, -1, 0, 0};
  const PdfMatrix scale{sx, 0, 0, sy, 0, 0};
  PdfMatrix r = flip;
  if (base != nullptr) {
    // Positive rotations are turned into their complement (90 becomes 270) and negative ones lose
    // their sign (-90 becomes 90). A result other than the four cases leaves the plain flip,
    // without base.
    const int turned = rotation == 0 ? 0 : (rotation < 0 ? -rotation : 360 - rotation);
    PdfMatrix t;
    switch (turned) {
      case 0:
        PdfMatrixConcat(&r, *base, flip);
        // The flip sends y to -y, so ty brings the page back to positive values: with an identity
        // base and ty = 792, y = 792 lands on 0.
        r.f += ty;
        break;
      case 90:
        PdfMatrixConcat(&t, *base, PdfMatrix{0, 1, -1, 0, 0, 0});
        PdfMatrixConcat(&r, t, flip);
        // A quarter turn swaps the axes, so the offsets swap too: with an identity base (x, y)
        // ends at (ty - y, tx - x).
        r.e += ty;
        r.f += tx;
        break;
      case 180:
        PdfMatrixConcat(&t, *base, PdfMatrix{-1, 0, 0, -1, 0, 0});
        PdfMatrixConcat(&r, t, flip);
        r.e += tx;
        break;
      case 270:
        PdfMatrixConcat(&t, *base, PdfMatrix{0, -1, 1, 0, 0, 0});
        // Here (x, y) becomes (y, x) for an identity base, which is already positive and needs no
        // offset.
        PdfMatrixConcat(&r, t, flip);
        break;
      default:
        break;
    }
  }
  // Scaling comes last, so tx and ty are given in unscaled units.
  PdfMatrixConcat(out, r, scale);
  return out;
}

int PdfPointsTransform(std::span<float> points, const PdfMatrix* m) {
  if (points.data() == nullptr) return 5;
  if (m == nullptr) return 0;
  // An odd value at the end has no partner and stays as it is.
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    // Both coordinates are copied first because the first store overwrites the x that the second
    // still needs.
    const float x = points[i], y = points[i + 1];
    points[i] = m->a * x + m->c * y + m->e;
    points[i + 1] = m->b * x + m->d * y + m->f;
  }
  return 0;
}

// The tolerance is absolute, whatever the size of the values; NaN compares as not equal.
int PdfMathNearlyEqual(float a, float b) { return std::fabs(double{a} - double{b}) <= 0.0001 ? 1 : 0; }

// ---- rectangles and path shapes ----------------------------------------------

int PdfRectIntersect(PdfRect* out, const PdfRect& r1, const PdfRect& r2) {
  const PdfRect r{std::max(r1.left, r2.left), std::max(r1.top, r2.top), std::min(r1.right, r2.right),
                  std::min(r1.bottom, r2.bottom)};
  // Rectangles that merely share an edge have zero width or height and count as not overlapping.
  if (r.right <= r.left || r.bottom <= r.top) {
    *out = PdfRect{r1.left, r1.top, r1.left, r1.top};
    return 1;
  }
  *out = r;
  return 0;
}

int PdfBoxIntersect(PdfBox* out, const PdfBox& b1, const PdfBox& b2) {
  const PdfBox b{std::max(b1.llx, b2.llx), std::max(b1.lly, b2.lly), std::min(b1.urx, b2.urx),
                 std::min(b1.ury, b2.ury)};
  // NaN compares false both ways: such a box is empty too.
  if (!(b.urx > b.llx) || !(b.ury > b.lly)) {
    *out = PdfBox{b1.llx, b1.lly, b1.llx, b1.lly};
    return 1;
  }
  *out = b;
  return 0;
}

void PdfRectFromOrigin(PdfRect* out, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The sum is taken in 64 bits and saturated, so an extreme origin or size cannot wrap round. A
  // negative size extends the other way: x = 10, w = -4 gives 6..10.
  const auto add = [](int32_t v, int32_t d) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
  };
  out->left = w > 0 ? x : add(x, w);
  out->right = w > 0 ? add(x, w) : x;
  out->top = h > 0 ? y : add(y, h);
  out->bottom = h > 0 ? add(y, h) : y;
}

int PdfPathIsAxisRect(std::span<const PdfPoint> points, std::span<const uint8_t> types, size_t index) {
  if (index + 4 > points.size() || index + 4 > types.size()) return 0;
  if (types[index] != kPdfPtMoveTo || types[index + 1] != kPdfPtLineTo || types[index + 2] != kPdfPtLineTo ||
      types[index + 3] != (kPdfPtLineTo | kPdfPtClose)) {
    return 0;
  }
  // Widened to 64 bits because the difference of two int32 coordinates may not fit in 32.
  const auto dist = [](int32_t u, int32_t v) { return std::llabs(int64_t{u} - v); };
  const PdfPoint p0 = points[index], p1 = points[index + 1], p2 = points[index + 2], p3 = points[index + 3];
  // Taken by outlines whose first side is vertical, such as (0,0) (0,5) (8,5) (8,0); those
  // starting with a horizontal side go to the last test. Both then require opposite sides of equal
  // length.
  if (p0.y != p1.y && p0.x != p3.x) {
    if (p0.x != p1.x && p0.y != p3.y) return 0;
    return dist(p1.x, p2.x) == dist(p0.x, p3.x) && dist(p2.y, p3.y) == dist(p0.y, p1.y) ? 1 : 0;
  }
  return dist(p2.x, p3.x) == dist(p0.x, p1.x) && dist(p1.y, p2.y) == dist(p0.y, p3.y) ? 1 : 0;
}

int PdfPathIsRectList(std::span<const PdfPoint> points, std::span<const uint8_t> types) {
  const size_t n = points.size();
  if (n == 0 || n > 16 || n % 4 != 0) return 0;
  for (size_t i = 0; i < n; i += 4) {
    if (!PdfPathIsAxisRect(points, types, i)) return 0;
  }
  return 1;
}

size_t PdfPathSplitPoint(std::span<const uint8_t> types, size_t* count) {
  constexpr size_t kMost = 65534;
  // Bounding by the type list keeps the indexing below in range.
  const size_t n = std::min(*count, types.size());
  *count = 0;
  if (n <= kMost) return n;
  size_t first = 0;
  // A cut falls only after a closing point, so no figure is torn apart. A close at index 65534
  // gives a first part of 65535 points, the most a 16-bit count holds.
  if (types[kMost] & kPdfPtClose) {
    first = kMost + 1;
  } else {
    // Looks back for the last close: with 70000 points and that close at index 65000, the first
    // part is 65001 and 4999 remain.
    for (size_t i = kMost; i-- > 0;) {
      if (types[i] & kPdfPtClose) {
        first = i + 1;
        break;
      }
    }
  }
  // Without a closing point to cut at, the run is returned whole, however long it is.
  if (first == 0) return n;
  *count = n - first;
  return first;
}

// ---- colours and dashes --------------------------------------------------------

uint32_t PdfColorToColorref(const PdfColor& color) {
  // The cast matters because tolower is undefined for negative char values.
  const char op = static_cast<char>(std::tolower(static_cast<unsigned char>(color.op)));
  return PdfColorOpToColorref(op, color.comps.data());
}

int32_t PdfFixedFromReal(double value) {
  const double v = std::trunc(value * 10000.0 + 0.5);
  // NaN fails the comparison with itself. It must be caught before the cast, which is undefined
  // for it, just as it is for values the clamp has not limited.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, double{INT32_MIN}, double{INT32_MAX}));
}

std::vector<int32_t> PdfDashParse(std::string_view arrayText, float phase) {
  std::string_view inner = arrayText;
  if (!inner.empty() && inner.front() == '[') inner.remove_prefix(1);
  if (!inner.empty() && inner.back() == ']') inner.remove_suffix(1);
  std::vector<int32_t> lengths;
  for (const std::string& token : PdfLexSplitTokens(inner)) {
    if (lengths.size() >= limits::kMaxDashEntries) break;
    lengths.push_back(PdfFixedFromReal(PdfParseRealPrefix(token)));
  }
  if (PdfTransformMode() == 2) {
    // Raises each length to at least 0.12 (1200 in fixed form), zero included. The phase is
    // appended later and so is not affected.
    for (int32_t& v : lengths) v = std::max(v, int32_t{1200});
  }
  // An odd list stands for the list said twice ([1 2 3] dashes as
  // [1 2 3 1 2 3]), so on and off keep alternating across repeats.
  if (lengths.size() % 2 == 1) {
    // The count is fixed before the loop because the list grows inside it.
    const size_t n = lengths.size();
    for (size_t i = 0; i < n; ++i) lengths.push_back(lengths[i]);
  }
  // The phase is always the last entry, so the number of lengths is the size less one; "[3]" with
  // phase 0 gives 30000, 30000, 0.
  lengths.push_back(PdfFixedFromReal(phase));
  return lengths;
}

}  // namespace folvex

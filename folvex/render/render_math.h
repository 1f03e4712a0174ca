// Small shared routines of the renderer: the process-wide transform mode and
// system language, matrix products and decompositions, rectangles and path
// shapes, the COLORREF of a colour record and the dash-array parser.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "folvex/cos/image/image_records.h"

namespace folvex {

// ---- process-wide settings ---------------------------------------------------

// 1: the drawing context's world transforms; 2: the older mode in which the
// output layer emulates transforms, clamps to 16 bits and dashes by itself.
// Read once from FOLVEX_TRANSFORM_MODE ("2" selects the old mode).
int16_t PdfTransformMode();
// The mode a process starts with, from that setting's text (null: unset).
int16_t PdfPlatformProbe(const char* setting);
// Tests switch the mode for a scope and get the old one back.
class PdfScopedTransformMode {
 public:
  explicit PdfScopedTransformMode(int16_t mode);
  ~PdfScopedTransformMode();
  PdfScopedTransformMode(const PdfScopedTransformMode&) = delete;
  PdfScopedTransformMode& operator=(const PdfScopedTransformMode&) = delete;

 private:
  int16_t old_;
};

// The old NT 3.x/4.0 code paths never apply here.
inline constexpr bool PdfGdiIsNt4() { return false; }

// System language: 2 Japanese, 1 English, 3 any other; from the first set
// of LC_ALL, LC_CTYPE and LANG.
int PdfSystemLanguageFrom(const char* lcAll, const char* lcCtype, const char* lang);
int PdfSystemLanguage();

// ---- matrices ------------------------------------------------------------------

// Six reals laid out as a world transform (eM11 eM12 eM21 eM22 eDx eDy); a
// point maps to (a·x + c·y + e, b·x + d·y + f).
struct PdfMatrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool operator==(const PdfMatrix&) const = default;
};

// out = A × B: A applied first, then B. Returns 1.
int PdfMatrixConcat(PdfMatrix* out, const PdfMatrix& A, const PdfMatrix& B);

// Rotation angle in degrees (0..360) and absolute scales.
void PdfMatrixDecompose(const PdfMatrix& m, float* xScale, float* yScale, float* angle);
void PdfMatrixDecomposeSigned(const PdfMatrix& m, float* xScale, float* yScale, float* angle);
void PdfMatrixDecomposeRotated(const PdfMatrix& m, float* xScale, float* yScale, float* angle);
// Any output may be null.
void PdfMatrixDecomposeFull(const PdfMatrix& m, float* scale, float* skewScale, float* cosine, float* sine,
                            float* sineAngle, float* cosineAngle, float* shear);
void PdfMatrixDecomposeSkew(const PdfMatrix& m, float* xExtent, float* yExtent, float* xAngle, float* yAngle);
// The page matrix for a rotation (y flipped, then scaled by sx, sy).
PdfMatrix* PdfMatrixForRotation(PdfMatrix* out, const PdfMatrix* base, int rotation, float tx, float ty, float sx,
                                float sy);
// Points as (x, y) pairs, transformed in place. 5 for no points, else 0.
int PdfPointsTransform(std::span<float> points, const PdfMatrix* m);

int PdfMathNearlyEqual(float a, float b);

// ---- rectangles and path shapes ----------------------------------------------

struct PdfRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PdfRect&) const = default;
};
// A box in points, lower-left and upper-right.
struct PdfBox {
  float llx = 0, lly = 0, urx = 0, ury = 0;
  bool operator==(const PdfBox&) const = default;
};

// The larger left/top and the smaller right/bottom. When the two do not
// overlap the result is the empty rectangle at r1's left/top and 1 is
// returned; else 0.
int PdfRectIntersect(PdfRect* out, const PdfRect& r1, const PdfRect& r2);
// The same for boxes in points (greater lower-left, smaller upper-right).
int PdfBoxIntersect(PdfBox* out, const PdfBox& b1, const PdfBox& b2);
// left/right x and x + w, top/bottom y and y + h, ordered.
void PdfRectFromOrigin(PdfRect* out, int32_t x, int32_t y, int32_t w, int32_t h);

// A point of a path in fixed form (value × 10000) or device units.
struct PdfPoint {
  int32_t x = 0, y = 0;
  bool operator==(const PdfPoint&) const = default;
};
// Point types as the drawing context's PolyDraw takes them.
inline constexpr uint8_t kPdfPtMoveTo = 6, kPdfPtLineTo = 2, kPdfPtBezierTo = 4, kPdfPtClose = 1;

// 1 when the four points from index are moveto, lineto, lineto, closing
// lineto of an axis-parallel rectangle.
int PdfPathIsAxisRect(std::span<const PdfPoint> points, std::span<const uint8_t> types, size_t index);
// 1 when the count is 4 to 16, a multiple of 4, and each four pass above.
int PdfPathIsRectList(std::span<const PdfPoint> points, std::span<const uint8_t> types);
// Splits a point run for 16-bit point counts: the size of the first part;
// *count receives the rest (0 when the run is taken whole).
size_t PdfPathSplitPoint(std::span<const uint8_t> types, size_t* count);

// ---- colours and dashes --------------------------------------------------------

// By the record's letter (either case): gray, RGB or CMYK; 0 for a pattern.
uint32_t PdfColorToColorref(const PdfColor& color);

// A dash array text "[...]" and its phase to fixed-form entries: the
// lengths (an odd list taken twice, as the dash pattern repeats it), then
// the phase, all value × 10000 rounded. An empty list gives the phase
// alone. At most kMaxDashEntries lengths are kept.
std::vector<int32_t> PdfDashParse(std::string_view arrayText, float phase);

// Value × 10000 rounded to the nearest fixed unit, saturated to int32.
int32_t PdfFixedFromReal(double value);

}  // namespace folvex

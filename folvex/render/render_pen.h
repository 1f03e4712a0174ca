// What the path painting shares with the pattern fills and shadings: the
// page transform for path units, the geometric pen of the graphics state
// (width, caps, joins, dash pattern), the solid brush and the polygon fill
// mode, each cached in the drawing record so that runs of equal settings
// make no new objects.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "folvex/render/render_context.h"
#include "folvex/render/render_dc.h"
#include "folvex/render/render_limits.h"

namespace folvex {

// Pen styles, fill modes and clip-region combinations of the drawing context.
inline constexpr uint32_t kPdfPsSolid = 0, kPdfPsUserStyle = 7, kPdfPsStyleMask = 0xF;
inline constexpr uint32_t kPdfPsEndcapRound = 0, kPdfPsEndcapSquare = 0x100, kPdfPsEndcapFlat = 0x200;
inline constexpr uint32_t kPdfPsJoinRound = 0, kPdfPsJoinBevel = 0x1000, kPdfPsJoinMiter = 0x2000;
inline constexpr uint32_t kPdfPsGeometric = 0x10000, kPdfPsTypeMask = 0xF0000;
inline constexpr int kPdfAlternate = 1, kPdfWinding = 2;
inline constexpr int kPdfRgnAnd = 1, kPdfRgnOr = 2, kPdfRgnXor = 3;

// The world transform mapping path units (user space × 10000) through m and
// the page rotation (0, 90, 180, 270 exactly; any other angle rotates about
// the origin without a page offset) onto logical units: k = 0.002 (1/20
// point, translations × 20) or k = 0.0001 (points).
PdfMatrix PdfRenderPageXform(int32_t rotation, float pageWidth, float pageHeight, const PdfMatrix& m, bool twips);
// Installs the 1/20-point transform; the pen-width scale: 20 in the old
// transform mode, else 10000 / (x scale of m), 0 for a matrix without one.
int PdfRenderSetPageTransform(PdfRenderDc* dc, int32_t rotation, float pageWidth, float pageHeight,
                              const PdfMatrix& m);
// Installs the point transform; *scale gets 10000 / (x scale) (mode 1, 0
// without one) or 1 (old mode). 0.
int PdfRenderSetPageTransformPoints(PdfRenderDc* dc, int32_t rotation, float pageWidth, float pageHeight,
                                    const PdfMatrix& m, int32_t* scale);

// Sets the polygon fill mode unless the record's cache already holds it.
void PdfGdiSetFillMode(PdfRenderDc* dc, int mode, PdfRenderContext* ctx);

// The pen style of a line cap (0 butt, 2 square, else round) and join (0
// miter, 2 bevel, else round), geometric.
uint32_t PdfRenderPenStyle(int32_t lineCap, int32_t lineJoin);
// How much a length in user space grows on the page under m: the square
// root of its determinant's size, so that rotated and mirrored matrices
// give the width they scale to (not the a component alone).
float PdfRenderLengthScale(const PdfMatrix& m);

// A dash pattern (fixed-form lengths, then the phase) as a user style in
// device units (each length × scale × 0.0001; a dash that comes out 0 is
// one unit). The phase is honoured by starting the style inside the
// pattern: the partial element first, with a zero dash or gap put in where
// needed so that the first entry stays a dash. Empty when there is no
// pattern (no lengths, or none above 0).
// limit bounds each length (device units by default).
std::vector<uint32_t> PdfRenderDashStyle(std::span<const int32_t> dash, double scale,
                                         uint32_t limit = limits::kMaxPenUnits);

// Makes a geometric pen (style, width in device units, colour, a user style
// when dash is not empty); 0 without PS_GEOMETRIC in style.
uint32_t PdfGdiCreateDashPen(PdfRenderDc* dc, uint32_t style, uint32_t width, uint32_t color,
                             std::span<const uint32_t> dash);

// How finely a screen pen's dash lengths are kept when they fall between
// pixels: the pen is then made in these fractions of a pixel, and strokes
// read it under a world transform of their inverse.
inline constexpr int32_t kPdfDashUnitsPerPixel = 1024;

// Selects the pen for style, a width in device units (at most 1 → 1, else
// rounded), colour and dash pattern (fixed form, with its phase; scale turns
// it into device units), reusing the cached pen when all of them are equal
// (the whole dash pattern with its phase and scale takes part). With
// fractions, for a caller that strokes in the pen's space, a width above 1
// between whole device units, or a pattern whose lengths are not whole
// device units, makes the pen in 1/kPdfDashUnitsPerPixel pixels
// (penCache.unitsPerPixel tells), its width kept to that fraction.
void PdfRenderSelectPen(PdfRenderDc* dc, uint32_t style, float width, uint32_t color, std::span<const int32_t> dash,
                        double dashScale, PdfRenderContext* ctx, bool fractions = false);
// A pen length in path units as a whole number, rounded (0 for none or a
// negative one, at most INT32_MAX).
int32_t PdfRenderPenUnits(double units);
// The printer path's pen (raster printers' pages and nested drawings):
// width and dash pattern in path units (user space × 10000), scaled by the
// page transform the painting puts on the context while it strokes. The
// width is compared exactly and passed as it is; the context draws a pen
// thinner than a device pixel one pixel wide. In the old mode the width is
// in 1/20 point and the pattern is dashed by the painting itself.
// deviceWidth: about how wide it strokes in device pixels.
void PdfRenderSelectPenA(PdfRenderDc* dc, uint32_t style, int32_t width, float deviceWidth, uint32_t color,
                         std::span<const int32_t> dash, PdfRenderContext* ctx);
// Selects a solid brush of colour, reusing the cached one of that colour.
void PdfRenderSelectBrush(PdfRenderDc* dc, uint32_t color, PdfRenderContext* ctx);

}  // namespace folvex

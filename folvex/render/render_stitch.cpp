/*
 * Widens a filled rectangle so that it overlaps an image it touches. PdfRenderNoteImage must have
 * recorded the image's matrix first; PdfRenderStitchToImage then compares both boxes in page
 * space, moves the touching side and converts the corners back to path units. Every refusal comes
 * before the first write, so a false result leaves the path and the device points unchanged.
 */
#include "folvex/render/render_stitch.h"

#include <algorithm>
#include <cmath>

namespace folvex {
namespace {

constexpr double kSame = 0.0001;  // points

bool Same(double a, double b) { return std::fabs(a - b) <= kSame; }

// A box with positive sizes: a negative size moves the origin.
struct Box {
  double x, y, w, h;
};

Box Normal(double x, double y, double w, double h) {
  // x = 10 with w = -4 becomes x = 6 with w = 4.
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  return Box{x, y, w, h};
}

}  // namespace

void PdfRenderNoteImage(const PdfMatrix& imageMatrix, PdfRenderContext* ctx) {
  ctx->imageDrawn = true;
  ctx->imageMatrix = imageMatrix;
}

bool PdfRenderStitchToImage(const PdfGState& state, PdfPathBuffer* path, PdfRenderContext* ctx) {
  if (!ctx->printer || !ctx->imageDrawn || path->count() != 4 || ctx->devicePoints.size() != 4 ||
      ctx->pathKind != kPdfPathRects) {
    return false;
  }
  // The image's box: upright (or turned a quarter) only.
  const PdfMatrix& im = ctx->imageMatrix;
  double iw = im.a, ih = im.d;
  if (im.a == 0 && im.d == 0) {
    iw = im.b, ih = im.c;
  } else if (im.b != 0 || im.c != 0) {
    return false;
  }
  const Box image = Normal(im.e, im.f, iw, ih);
  // The rectangle in the same page space: through an upright CTM only.
  const PdfMatrix& m = state.ctm;
  // Zero scales are refused because the way back divides by m.a and m.d.
  if (m.b != 0 || m.c != 0 || m.a == 0 || m.d == 0) return false;
  const auto page = [&](const PdfPoint& p, double* x, double* y) {
    *x = m.a * (p.x / 10000.0) + m.e;
    *y = m.d * (p.y / 10000.0) + m.f;
  };
  double x0, y0, x1, y1, x2, y2;
  page(path->points[0], &x0, &y0);
  page(path->points[1], &x1, &y1);
  page(path->points[2], &x2, &y2);
  Box r = Normal(x0, y0, x1 - x0, y2 - y0);
  if (Same(image.w, 0) || Same(image.h, 0) || Same(r.w, 0) || Same(r.h, 0)) return false;
  // With a device pixel of 0.12, d is 0.18: a rectangle from y = 72 up, on an image whose top is
  // 72, then starts at 71.82, its far side staying put.
  const double d = 1.5 * ctx->devicePixel;
  if (Same(r.x, image.x)) {
    if (Same(image.y + image.h, r.y)) {
      r.y -= d, r.h += d;
    } else if (Same(r.y + r.h, image.y)) {
      r.h += d;
    } else {
      return false;
    }
  } else if (Same(r.y, image.y)) {
    if (Same(r.x + r.w, image.x)) {
      r.w += d;
    } else if (Same(image.x + image.w, r.x)) {
      r.x -= d, r.w += d;
    } else {
      return false;
    }
  } else {
    return false;
  }
  // Back into the path's space, points as re makes them.
  const auto fixed = [](double v) {
    // Clamped before the cast, as converting a double outside int32 is undefined.
    return static_cast<int32_t>(std::clamp(std::trunc(v * 10000.0), -2.0e9, 2.0e9));
  };
  const auto user = [&](double x, double y) { return PdfPoint{fixed((x - m.e) / m.a), fixed((y - m.f) / m.d)}; };
  const PdfPoint corners[4] = {user(r.x, r.y), user(r.x + r.w, r.y), user(r.x + r.w, r.y + r.h),
                               user(r.x, r.y + r.h)};
  for (size_t i = 0; i < 4; ++i) path->points[i] = ctx->devicePoints[i] = corners[i];
  return true;
}

}  // namespace folvex

#include "folvex/render/render_draw_dib.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "folvex/codecs/dib_rotate.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_image.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_offscreen.h"
#include "folvex/render/render_pixel_plot.h"
#include "folvex/render/render_scaled_blit.h"
#include "folvex/render/render_tile_bitmap.h"
#include "platform/bitmap/dib.h"

namespace folvex {
namespace {

int32_t Rows(const PdfDib& dib) { return dib.height < 0 ? -dib.height : dib.height; }
size_t Stride(const PdfDib& dib) { return vd::dib::RowBytes(dib.width, dib.bitCount); }

// a · b / c in 64 bits, c > 0.
int32_t MulDiv(int64_t a, int64_t b, int64_t c) { return static_cast<int32_t>(a * b / c); }

int32_t Truncate(double v) { return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9)); }

// How a placement lies on the device: axis-aligned, turned a quarter (its
// sides swapped), or anything else.
enum class Lie { kUpright, kQuarter, kSkewed };
Lie LieOf(const PdfAffine& d) {
  const double tiny = 1.0e-6 * (std::fabs(d.a) + std::fabs(d.b) + std::fabs(d.c) + std::fabs(d.d));
  if (std::fabs(d.b) <= tiny && std::fabs(d.c) <= tiny) return Lie::kUpright;
  if (std::fabs(d.a) <= tiny && std::fabs(d.d) <= tiny) return Lie::kQuarter;
  return Lie::kSkewed;
}

// A bitmap and its bits: the caller's, or a changed copy of its own.
struct Picture {
  std::vector<uint8_t> own;
  std::span<const uint8_t> bits;
  PdfDib dib;

  Picture(std::span<const uint8_t> b, const PdfDib& d) : bits(b), dib(d) {}
  Picture(const Picture& other) : own(other.own), bits(other.bits), dib(other.dib) {
    if (!own.empty()) bits = own;
  }
  Picture& operator=(const Picture&) = delete;
  void Take(std::vector<uint8_t> bytes) {
    own = std::move(bytes);
    bits = own;
  }
  std::span<uint8_t> Writable() {
    if (own.empty()) Take(std::vector<uint8_t>(bits.begin(), bits.end()));
    return own;
  }
};

// Rows first..end (counted from the image's top) as a bitmap of their own
// over the same bits.
Picture Band(const Picture& p, int32_t first, int32_t end) {
  const size_t stride = Stride(p.dib);
  const int32_t inMemory = p.dib.height < 0 ? first : Rows(p.dib) - end;
  PdfDib dib = p.dib;
  dib.height = p.dib.height < 0 ? -(end - first) : end - first;
  return Picture(p.bits.subspan(static_cast<size_t>(inMemory) * stride, static_cast<size_t>(end - first) * stride),
                 dib);
}

// One blit of the whole bitmap onto the rectangle (logical units).
int Blit(PdfRenderDc* dc, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& p, const PdfDibPaint& paint) {
  if (paint.averaged) return PdfGdiStretchDIBitsKit(dc, x, y, w, h, p.bits, p.dib, paint.rop);
  return dc->StretchDIBits(x, y, w, h, 0, 0, p.dib.width, Rows(p.dib), p.bits, p.dib, paint.rop);
}

// The first row of band k of n, k = n giving the end.
int32_t BandStart(int32_t rows, int32_t k, int32_t n) { return k >= n ? rows : MulDiv(rows, k, n); }

// Under a world transform: band k's rows onto their share of the unit
// square that place maps (the share of its rows, so nothing is stretched).
int DrawBandsTransformed(PdfRenderDc* dc, const PdfMatrix& place, const Picture& p, const PdfDibPaint& paint,
                         int32_t n) {
  const int32_t rows = Rows(p.dib);
  int sum = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t first = BandStart(rows, k, n), end = BandStart(rows, k + 1, n);
    if (end <= first) continue;
    const float from = static_cast<float>(first) / rows, share = static_cast<float>(end - first) / rows;
    const PdfMatrix m{place.a, place.b, place.c * share, place.d * share, place.e + place.c * from,
                      place.f + place.d * from};
    if (!PdfGdiSetWorldTransform(dc, m)) return -1;
    const int r = Blit(dc, 0, 0, 1, 1, Band(p, first, end), paint);
    if (r <= 0) return -1;
    sum += r;
  }
  return sum;
}

// The device's placement as a rectangle with positive extents: a negative
// width mirrors the bits (in a copy), a negative height reads the rows the
// other way round. False when the bits cannot be mirrored.
bool Upright(Picture* p, const PdfAffine& d, float* x, float* y, float* w, float* h) {
  *x = static_cast<float>(d.e), *y = static_cast<float>(d.f);
  *w = static_cast<float>(d.a), *h = static_cast<float>(d.d);
  if (*w < 0) {
    if (PdfBitmapMirror(p->Writable(), p->dib.width, Rows(p->dib), p->dib.bitCount) != 1) return false;
    *x += *w;
    *w = -*w;
  }
  if (*h < 0) {
    p->dib.height = -p->dib.height;
    *y += *h;
    *h = -*h;
  }
  return true;
}

// The bits turned a quarter (the image's left column becomes its top row),
// read top row first; the placement changes to match. False for depths the
// turn does not do.
bool TurnQuarter(Picture* p, PdfAffine* d) {
  const int32_t w = p->dib.width, h = Rows(p->dib);
  PdfDibBand band;
  band.bits = p->bits.data();
  band.stride = static_cast<int32_t>(Stride(p->dib));
  band.rows = h;
  band.width = w;
  band.height = h;
  const size_t stride = vd::dib::RowBytes(h, p->dib.bitCount);
  if (stride == 0) return false;
  // Exactly the rows the turn writes: one per source column.
  std::vector<uint8_t> turned(stride * static_cast<size_t>(w));
  const auto dst = static_cast<int32_t>(stride);
  int rc = 1;
  switch (p->dib.bitCount) {
    case 1: rc = PdfDibRotate90Bpp1(band, dst, turned.data()); break;
    case 4: rc = PdfDibRotate90Bpp4(band, dst, turned.data()); break;
    case 8: rc = PdfDibRotate90Bpp8(band, dst, turned.data()); break;
    case 24: rc = PdfDibRotate90Bpp24(band, dst, turned.data()); break;
    default: return false;
  }
  if (rc != 0) return false;
  p->Take(std::move(turned));
  p->dib.width = h;
  p->dib.height = -w;
  // Turned column u' is the old row v; turned row v' runs against the old column u.
  *d = PdfAffine{d->c, d->d, -d->a, -d->b, d->e + d->a, d->f + d->b};
  return true;
}

// A device rectangle (unit mapping in force): bands on printers, else one
// blit; a refused blit is sent again in stripes, or reduced when the
// destination is smaller than the bitmap.
int DrawDeviceRect(PdfRenderDc* dc, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& p,
                   const PdfDibPaint& paint, const PdfRenderContext& ctx, bool reducible) {
  const int32_t rows = Rows(p.dib);
  const int32_t bands = PdfDibBandCount(p.dib, h, false);
  if (bands > 1 && ctx.printer != 0) {
    return std::max(PdfGdiDrawDibBands(dc, x, y, w, h, p.bits, p.dib, paint, bands), 0);
  }
  int r = Blit(dc, x, y, w, h, p, paint);
  if (r > 0 && r == rows) return r;
  if (w >= p.dib.width && h >= rows) return PdfGdiStretchDIBitsStripes(dc, x, y, w, h, p.bits, p.dib, paint.rop);
  if (reducible) {
    r = PdfGdiStretchDIBitsResized(dc, x, y, w, h, w, h, p.bits, p.dib, paint.rop, paint.averaged || paint.halftone);
  }
  if (r > 0 && r == std::min(h, rows)) return r;
  return PdfGdiStretchDIBitsStripes(dc, x, y, w, h, p.bits, p.dib, paint.rop);
}

// Pixel by pixel: the bitmap stretched to twice its device size into a
// memory bitmap, each of whose pixels goes to the device point the
// placement gives its centre.
int DrawPixels(const Picture& p, const PdfAffine& d, const PdfDibPaint& paint, PdfRenderContext* ctx) {
  double w = std::ceil(2 * std::hypot(d.a, d.b)), h = std::ceil(2 * std::hypot(d.c, d.d));
  if (!std::isfinite(w) || !std::isfinite(h)) return 0;
  w = std::max(w, 1.0), h = std::max(h, 1.0);
  const double cap = static_cast<double>(limits::kMaxPixelPlotPixels);
  if (w * h > cap) {
    const double k = std::sqrt(cap / (w * h));
    w = std::max(1.0, std::floor(w * k)), h = std::max(1.0, std::floor(h * k));
  }
  const auto iw = static_cast<int32_t>(w), ih = static_cast<int32_t>(h);
  PdfRenderDc* dc = ctx->dc;
  PdfTileBitmap memory;
  if (!PdfOffscreenMake(&memory, dc, iw, ih)) return 0;
  memory.dc->FillRect(PdfRect{0, 0, iw, ih}, memory.dc->GetStockObject(kPdfWhiteBrush));
  memory.dc->SetStretchBltMode(kPdfColorOnColor);
  const int32_t sw = p.dib.width, rows = Rows(p.dib);
  int r = memory.dc->StretchDIBits(0, 0, iw, ih, 0, 0, sw, rows, p.bits, p.dib, kPdfSrcCopy);
  if (r <= 0 || r != rows) {
    // In quarters: a refused bitmap may still go in smaller pieces.
    const int32_t hw = sw / 2, hh = rows / 2, dw = iw / 2, dh = ih / 2;
    const struct {
      int32_t sx, sy, sw, sh, dx, dy, dw, dh;
    } quarters[] = {{0, 0, hw, hh, 0, 0, dw, dh},
                    {hw, 0, sw - hw, hh, dw, 0, iw - dw, dh},
                    {0, hh, hw, rows - hh, 0, dh, dw, ih - dh},
                    {hw, hh, sw - hw, rows - hh, dw, dh, iw - dw, ih - dh}};
    for (const auto& q : quarters) {
      if (q.sw <= 0 || q.sh <= 0 || q.dw <= 0 || q.dh <= 0) continue;
      const Picture part = Band(p, q.sy, q.sy + q.sh);
      r = memory.dc->StretchDIBits(q.dx, q.dy, q.dw, q.dh, q.sx, 0, q.sw, q.sh, part.bits, part.dib, kPdfSrcCopy);
      if (r <= 0) return 0;
    }
  }
  PdfGdiUnitMappingScope unit(dc);
  const auto where = [&d, w, h](int32_t i, int32_t j) {
    const double u = (i + 0.5) / w, v = (j + 0.5) / h;
    return PdfPoint{Truncate(std::floor(d.a * u + d.c * v + d.e)), Truncate(std::floor(d.b * u + d.d * v + d.f))};
  };
  return PdfGdiPlotPixels(dc, memory.dc.get(), iw, ih, where, paint.rop, paint.brushColor) ? rows : 0;
}

// The old mode: no world transform to place the bitmap by.
int DrawOldMode(const Picture& source, PdfAffine d, const PdfDibPaint& paint, PdfRenderContext* ctx) {
  Picture p = source;
  if (p.dib.height > 0) {
    // Rows bottom first: counted from the top, the square's v runs the other way.
    d = PdfAffine{d.a, d.b, -d.c, -d.d, d.e + d.c, d.f + d.d};
    p.dib.height = -p.dib.height;
  }
  const Lie lie = LieOf(d);
  const bool upright = lie == Lie::kUpright, quarter = lie == Lie::kQuarter;
  // A large colour image turned at a small zoom is cheaper to copy pixel by
  // pixel than to turn whole.
  const bool large = p.dib.bitCount == 24 && p.dib.width > 2000 && Rows(p.dib) > 2000 && ctx->zoom < 50;
  if (upright || (quarter && !large)) {
    Picture placed = p;
    PdfAffine at = d;
    float x = 0, y = 0, w = 0, h = 0;
    if ((upright || TurnQuarter(&placed, &at)) && Upright(&placed, at, &x, &y, &w, &h)) {
      PdfGdiSnapRect(&x, &y, &w, &h);
      PdfGdiUnitMappingScope unit(ctx->dc);
      const int r = DrawDeviceRect(ctx->dc, Truncate(x), Truncate(y), Truncate(w), Truncate(h), placed, paint, *ctx,
                                   upright);
      if (r > 0) return r;
    }
  }
  return DrawPixels(p, d, paint, ctx);
}

// An upright or quarter-turned placement on whole device pixels
// (PdfGdiSnapRect on the rectangle it covers, with positive extents), its
// orientation kept: the image's edges then fall where a rectangle drawn
// there falls, and one thinner than a pixel still shows.
PdfMatrix SnappedPlacement(const PdfAffine& d, Lie lie) {
  const bool quarter = lie == Lie::kQuarter;
  // The signed sides across and down: the unit square's u side or its v side.
  const double across = quarter ? d.c : d.a, down = quarter ? d.b : d.d;
  // Far off the device is as good as anywhere off it, and fits a float.
  const auto fit = [](double v) { return static_cast<float>(std::clamp(v, -2.0e9, 2.0e9)); };
  float x = fit(across < 0 ? d.e + across : d.e), w = fit(std::fabs(across));
  float y = fit(down < 0 ? d.f + down : d.f), h = fit(std::fabs(down));
  PdfGdiSnapRect(&x, &y, &w, &h);
  const float sw = across < 0 ? -w : w, sh = down < 0 ? -h : h;
  const float e = across < 0 ? x + w : x, f = down < 0 ? y + h : y;
  return quarter ? PdfMatrix{0, sh, sw, 0, e, f} : PdfMatrix{sw, 0, 0, sh, e, f};
}

// The bitmap onto the unit square that place maps: bands on printers when
// it is large, else whole, and in bands again when refused whole.
int DrawOnSquare(PdfRenderDc* dc, const PdfMatrix& place, int32_t deviceHeight, const Picture& p,
                 const PdfDibPaint& paint, const PdfRenderContext& ctx) {
  const int32_t bands = ctx.printer != 0 ? PdfDibBandCount(p.dib, deviceHeight, true) : 1;
  if (bands > 1) return DrawBandsTransformed(dc, place, p, paint, bands);
  PdfGdiSetWorldTransform(dc, place);
  const int r = Blit(dc, 0, 0, 1, 1, p, paint);
  // Refused whole: in bands, which a device may still take.
  if (r <= 0 && Rows(p.dib) > 1) return DrawBandsTransformed(dc, place, p, paint, 2);
  return r;
}

// Under a world transform: an upright or quarter-turned placement snapped
// to device pixels (set under the unit mapping), a skewed one through the
// page's mapping.
int DrawTransformed(const Picture& picture, const PdfAffine& device, const PdfMatrix& ctm, const PdfDibPaint& paint,
                    PdfRenderContext* ctx) {
  PdfRenderDc* dc = ctx->dc;
  PdfMatrix saved;
  const bool hadTransform = PdfGdiGetWorldTransform(dc, &saved);
  // A one-bit printer dithers what it is given: colours averaged over the
  // pixels that meet on a device pixel print truer than the one picked.
  const bool halftone = ctx->printer != 0 && ctx->colorPrinter == 0;
  if (halftone) dc->SetStretchBltMode(kPdfHalftone);
  const Lie lie = LieOf(device);
  int r = 0;
  // The bands' limit: the device pixels the bitmap's rows spread over.
  if (lie != Lie::kSkewed) {
    const PdfMatrix place = SnappedPlacement(device, lie);
    PdfGdiUnitMappingScope unit(dc);
    r = DrawOnSquare(dc, place, Truncate(std::hypot(place.c, place.d)), picture, paint, *ctx);
  } else {
    const PdfMatrix place =
        PdfImagePlacement(ctm, ctx->pageWidth, ctx->pageHeight, static_cast<int32_t>(ctx->rotation));
    r = DrawOnSquare(dc, place, Truncate(std::hypot(device.c, device.d)), picture, paint, *ctx);
  }
  PdfGdiSetWorldTransform(dc, hadTransform ? saved : PdfMatrix{});
  if (halftone) dc->SetStretchBltMode(kPdfColorOnColor);
  return std::max(r, 0);
}

}  // namespace

void PdfGdiSnapRect(float* x, float* y, float* width, float* height) {
  const auto corner = [](float v) { return std::trunc(v > 0 ? v + 0.501f : v - 0.501f); };
  const auto extent = [](float from, float snapped, float e) {
    if (e >= 0) return std::max(1.0f, std::trunc(from - snapped + e + 0.501f));
    return std::min(-1.0f, std::trunc(from - snapped + e - 0.501f));
  };
  const float sx = corner(*x), sy = corner(*y);
  *width = extent(*x, sx, *width);
  *height = extent(*y, sy, *height);
  *x = sx;
  *y = sy;
}

int32_t PdfDibBandCount(const PdfDib& dib, int32_t destHeight, bool pixelRule) {
  const int64_t rows = Rows(dib);
  const int64_t limit = std::min<int64_t>(rows, std::abs(int64_t{destHeight}));
  const auto bounded = [limit](int64_t n) { return n > 1 ? std::max<int64_t>(1, std::min(n, limit)) : 1; };
  const auto ceilDiv = [](int64_t a, int64_t b) { return (a + b - 1) / b; };
  int64_t n = bounded(ceilDiv(static_cast<int64_t>(Stride(dib)) * rows, limits::kMaxDibBandBytes));
  if (pixelRule) n = std::max(n, bounded(ceilDiv(int64_t{dib.width} * rows, limits::kMaxDibBandPixels)));
  return static_cast<int32_t>(n);
}

int PdfGdiDrawDibBands(PdfRenderDc* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                       std::span<const uint8_t> bits, const PdfDib& dib, const PdfDibPaint& paint, int32_t bands) {
  const int32_t rows = Rows(dib);
  if (rows <= 0 || bands <= 0 || bits.size() < Stride(dib) * static_cast<size_t>(rows)) return -1;
  const Picture whole(bits, dib);
  int sum = 0;
  for (int32_t k = 0; k < bands; ++k) {
    const int32_t first = BandStart(rows, k, bands), end = BandStart(rows, k + 1, bands);
    if (end <= first) continue;
    // The destination is cut where the band's rows fall, so nothing is stretched.
    const int32_t top = y + MulDiv(height, first, rows), bottom = y + MulDiv(height, end, rows);
    const Picture band = Band(whole, first, end);
    const int r = Blit(dc, x, top, width, bottom - top, band, paint);
    if (r <= 0) return -1;
    sum += r;
  }
  return sum;
}

int PdfGdiStretchDIBitsStripes(PdfRenderDc* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                               std::span<const uint8_t> bits, const PdfDib& dib, uint32_t rop) {
  const int32_t rows = Rows(dib), sw = dib.width;
  if (sw < 4 || width <= 0 || height == 0 || rows <= 0) return 0;
  int r = 0;
  for (int32_t k = 0; k < 4; ++k) {
    // A quarter of the columns each, onto the destination columns they
    // cover: every column is drawn and none is stretched more than the rest.
    const int32_t from = MulDiv(sw, k, 4), to = MulDiv(sw, k + 1, 4);
    const int32_t left = x + MulDiv(width, from, sw), right = x + MulDiv(width, to, sw);
    if (right <= left) continue;
    r = dc->StretchDIBits(left, y, right - left, height, from, 0, to - from, rows, bits, dib, rop);
    if (r <= 0) return 0;
  }
  return r;
}

int PdfRenderDrawDib(std::span<const uint8_t> bits, const PdfDib& dib, const PdfDibPaint& paint, const PdfMatrix& ctm,
                     PdfRenderContext* ctx) {
  PdfRenderDc* dc = ctx->dc;
  const int32_t rows = Rows(dib);
  if (dc == nullptr || dib.width <= 0 || rows <= 0 || Stride(dib) == 0 ||
      bits.size() < Stride(dib) * static_cast<size_t>(rows)) {
    return 0;
  }
  // A copied image reduced onto a colour screen takes the mean of the
  // pixels each device pixel covers: picking one of them breaks the thin
  // strokes of a scan up. Elsewhere the nearest pixels, whatever mode the
  // caller left (each blit that wants another sets it for itself): a 1-bit
  // surface keeps black strokes no better by a mean cut at half grey, and
  // the other raster operations combine a mean bit by bit into colours
  // neither side has.
  const bool average = ctx->printer == 0 && paint.rop == kPdfSrcCopy && dc->GetDeviceCaps(kPdfCapBitsPixel) > 1;
  dc->SetStretchBltMode(average ? kPdfHalftone : kPdfColorOnColor);
  PdfDibPaint used = paint;
  used.halftone = average;
  const Picture picture(bits, dib);
  // The unit square, first row on top, onto device pixels.
  const PdfAffine device =
      PdfAffineThen(PdfAffineThen(PdfAffine{1, 0, 0, -1, 0, 1}, PdfAffineOf(ctm)), PdfRenderPageToDevice(*ctx));
  int r = 0;
  if (PdfAffineFinite(device)) {
    r = PdfTransformMode() == 2 ? DrawOldMode(picture, device, used, ctx)
                                : DrawTransformed(picture, device, ctm, used, ctx);
  }
  if (average) dc->SetStretchBltMode(kPdfColorOnColor);
  return r;
}

}  // namespace folvex

#include "folvex/render/render_image_pattern.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "folvex/render/render_draw_dib.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_offscreen.h"
#include "folvex/render/render_paint.h"
#include "folvex/render/render_path_paint.h"

namespace folvex {
namespace {

constexpr uint32_t kSrcInvert = 0x00660046;

// The device pixels the image's area covers, within the clip.
bool DeviceBox(PdfRenderDc* dc, const PdfImageTarget& target, PdfRect* out) {
  std::array<PdfPoint, 4> corners;
  if (target.transformed) {
    PdfGdiSetWorldTransform(dc, target.place);
    corners = {PdfPoint{0, 0}, PdfPoint{1, 0}, PdfPoint{0, 1}, PdfPoint{1, 1}};
  } else if (target.turned) {
    PdfGdiSetWorldTransform(dc, PdfMatrix{});
    // The unit square's corners through the placement, in logical units.
    const PdfMatrix& m = target.place;
    const auto corner = [&m](float u, float v) {
      const auto fit = [](double c) { return static_cast<int32_t>(std::clamp(std::round(c), -1.0e9, 1.0e9)); };
      return PdfPoint{fit(double{m.a} * u + double{m.c} * v + m.e), fit(double{m.b} * u + double{m.d} * v + m.f)};
    };
    corners = {corner(0, 0), corner(1, 0), corner(0, 1), corner(1, 1)};
  } else {
    PdfGdiSetWorldTransform(dc, PdfMatrix{});
    corners = {PdfPoint{target.x, target.y}, PdfPoint{target.x + target.w, target.y},
               PdfPoint{target.x, target.y + target.h}, PdfPoint{target.x + target.w, target.y + target.h}};
  }
  const bool shows = PdfGdiDeviceBoundsInClip(dc, corners, out);
  PdfGdiSetWorldTransform(dc, PdfMatrix{});
  return shows;
}

// The image's unit square as a path for the pattern painting (user space
// × 10000, which the CTM places as it places the image).
void UnitSquare(PdfPathBuffer* path, PdfRenderContext* ctx) {
  path->Clear();
  ctx->devicePoints.clear();
  const std::array<PdfPoint, 4> corners = {PdfPoint{0, 0}, PdfPoint{10000, 0}, PdfPoint{10000, 10000},
                                           PdfPoint{0, 10000}};
  for (size_t i = 0; i < corners.size(); ++i) {
    const uint8_t type = i == 0 ? kPdfPtMoveTo : i + 1 == corners.size() ? (kPdfPtLineTo | kPdfPtClose) : kPdfPtLineTo;
    path->Append(corners[i], type);
    ctx->devicePoints.push_back(corners[i]);
  }
}

// A blit in device pixels whatever mapping and transform the drawing has.
bool DeviceBlit(PdfRenderDc* dest, int32_t x, int32_t y, int32_t w, int32_t h, PdfRenderDc* source, int32_t sx,
                int32_t sy, uint32_t rop) {
  PdfGdiUnitMappingScope unit(dest);
  PdfGdiSetWorldTransform(dest, PdfMatrix{});
  return dest->BitBlt(x, y, w, h, source, sx, sy, rop);
}

}  // namespace

int PdfImageMaskPattern(const PdfImageBitmap& bitmap, const PdfImageTarget& target, PdfGState* state,
                        PdfRenderContext* ctx, const PdfPatternTile* tile) {
  PdfRenderDc* dc = ctx->dc;
  PdfRect box;
  if (!DeviceBox(dc, target, &box)) return 1;  // nothing of it shows
  const int32_t width = box.right - box.left;
  const int32_t bandRows =
      static_cast<int32_t>(std::clamp<int64_t>(limits::kMaxMaskPatternBandPixels / width, 1, box.bottom - box.top));
  // The page aside, one band at a time.
  PdfTileBitmap page;
  if (!PdfOffscreenMake(&page, dc, width, bandRows)) return 0;
  // The mask with its painted samples white, for the AND.
  PdfDib andMask = bitmap.dib;
  andMask.palette[0] ^= 0xFFFFFF;
  andMask.palette[1] ^= 0xFFFFFF;
  const int32_t w = bitmap.dib.width, h = -bitmap.dib.height;
  int result = 1;
  PdfPathBuffer square;
  for (int32_t top = box.top; top < box.bottom && result != 0; top += bandRows) {
    const int32_t rows = std::min(bandRows, box.bottom - top);
    if (dc->SaveDC() == 0) return 0;
    {
      PdfGdiUnitMappingScope unit(dc);
      dc->IntersectClipRect(box.left, top, box.right, top + rows);
    }
    bool ok = false;
    {
      // The source rectangle is read in the page's logical units: pixels here.
      PdfGdiUnitMappingScope unit(dc);
      PdfGdiSetWorldTransform(dc, PdfMatrix{});
      ok = page.dc->BitBlt(0, 0, width, rows, dc, box.left, top, kPdfSrcCopy);
    }
    if (ok) {
      UnitSquare(&square, ctx);
      ctx->pathTransformSet = 0;
      PdfRenderPaintPath(state, &square, kPdfPaintFill, ctx, tile);
      ok = DeviceBlit(dc, box.left, top, width, rows, page.dc.get(), 0, 0, kSrcInvert);
    }
    if (ok) {
      if (target.transformed) PdfGdiSetWorldTransform(dc, target.place);
      if (target.turned) {
        // No blit turns a bitmap in the old mode: the bitmap drawing turns
        // the mask's bits, or copies it pixel by pixel.
        ok = PdfRenderDrawDib(bitmap.bits, andMask, PdfDibPaint{kPdfSrcAnd}, state->ctm, ctx) > 0;
      } else if (target.transformed) {
        ok = dc->StretchDIBits(0, 0, 1, 1, 0, 0, w, h, bitmap.bits, andMask, kPdfSrcAnd) > 0;
      } else {
        ok = dc->StretchDIBits(target.x, target.y, target.w, target.h, 0, 0, w, h, bitmap.bits, andMask,
                               kPdfSrcAnd) > 0;
      }
      PdfGdiSetWorldTransform(dc, PdfMatrix{});
      // The page comes back even where the mask could not be laid.
      ok = DeviceBlit(dc, box.left, top, width, rows, page.dc.get(), 0, 0, kSrcInvert) && ok;
    }
    dc->RestoreDC(-1);
    if (!ok) result = 0;
  }
  return result;
}

}  // namespace folvex

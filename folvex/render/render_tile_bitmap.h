// Content drawn once into an offscreen bitmap at the device's resolution
// and then copied onto the page as often as it is used: the tiles of
// tiling patterns and the cached glyphs of Type 3 fonts. Also the page's
// mapping onto device pixels in double precision, which places them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "folvex/render/render_context.h"
#include "folvex/render/render_dc.h"

namespace folvex {

// A bitmap in a memory context of its own, deleted with it.
struct PdfTileBitmap {
  std::unique_ptr<PdfRenderDc> dc;  // its logical units are the bitmap's pixels once drawn
  uint32_t bitmap = 0, previousBitmap = 0;

  PdfTileBitmap() = default;
  PdfTileBitmap(PdfTileBitmap&&) = default;
  PdfTileBitmap& operator=(PdfTileBitmap&&) = default;
  ~PdfTileBitmap();
};

// Affine maps in double precision: x' = a x + c y + e, y' = b x + d y + f.
struct PdfAffine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
PdfAffine PdfAffineOf(const PdfMatrix& m);
PdfMatrix PdfAffineToMatrix(const PdfAffine& m);
// p then q.
PdfAffine PdfAffineThen(const PdfAffine& p, const PdfAffine& q);
bool PdfAffineFinite(const PdfAffine& m);

// Page space (points, the CTM applied) onto device pixels, as the path
// painting maps points: the page's flip and rotation, the device's units
// per point and the caller's origins.
PdfAffine PdfRenderPageToDevice(const PdfRenderContext& ctx);

// Draws content text into a new w x h bitmap of target filled with the
// stock brush background: one pixel a point of a page space of height h
// (y up), into which placement.matrix maps the content (placement.box is
// set here). False when no memory context or bitmap is made.
bool PdfTileBitmapDraw(PdfTileBitmap* target, int32_t w, int32_t h, int background, PdfRenderRequest* nested,
                       PdfRenderPlacement placement, std::string_view text, PdfRenderContext* ctx);

}  // namespace folvex

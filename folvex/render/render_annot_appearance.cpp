// Appearance forms on their annotation rectangles.
#include "folvex/render/render_annot_appearance.h"

#include <algorithm>
#include <cmath>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/status.h"
#include "folvex/render/render_annot_offscreen.h"
#include "folvex/render/render_form.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_setup.h"
#include "folvex/resources/res_records.h"

namespace folvex {
namespace {

bool Finite(const PdfMatrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

struct Point {
  double x, y;
};

Point Map(const PdfMatrix& m, float x, float y) {
  return Point{double{m.a} * x + double{m.c} * y + m.e, double{m.b} * x + double{m.d} * y + m.f};
}

// A rotation by degrees about (px, py), the page's quarter turns exact.
PdfMatrix TurnAbout(int32_t degrees, float px, float py) {
  float cosine = 1, sine = 0;
  switch (((degrees % 360) + 360) % 360) {
    case 0: break;
    case 90: cosine = 0, sine = 1; break;
    case 180: cosine = -1, sine = 0; break;
    case 270: cosine = 0, sine = -1; break;
    default: {
      const double r = degrees * 0.017453292519943295;
      cosine = static_cast<float>(std::cos(r));
      sine = static_cast<float>(std::sin(r));
    }
  }
  PdfMatrix out;
  PdfMatrixConcat(&out, PdfMatrix{1, 0, 0, 1, -px, -py}, PdfMatrix{cosine, sine, -sine, cosine, 0, 0});
  PdfMatrixConcat(&out, out, PdfMatrix{1, 0, 0, 1, px, py});
  return out;
}

}  // namespace

bool PdfAnnotAppearanceMatrix(const PdfFormXObject& form, const std::array<float, 4>& rect, int32_t rotation,
                              uint32_t flags, PdfMatrix* out) {
  PdfMatrix m;
  if (form.matrix.size() == 6) {
    m = PdfMatrix{form.matrix[0], form.matrix[1], form.matrix[2], form.matrix[3], form.matrix[4], form.matrix[5]};
  }
  const float rx = std::min(rect[0], rect[2]), ry = std::min(rect[1], rect[3]);
  const float rw = std::fabs(rect[2] - rect[0]), rh = std::fabs(rect[3] - rect[1]);
  // The BBox as the Matrix shows it: its bounding box decides scale and place.
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  if (form.bbox.size() == 4) {
    const float x[2] = {form.bbox[0], form.bbox[2]}, y[2] = {form.bbox[1], form.bbox[3]};
    minX = minY = HUGE_VAL;
    maxX = maxY = -HUGE_VAL;
    for (const float cx : x) {
      for (const float cy : y) {
        const Point p = Map(m, cx, cy);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
      }
    }
  }
  const double tw = maxX - minX, th = maxY - minY;
  const float sx = tw > 0 ? static_cast<float>(rw / tw) : 1.0f, sy = th > 0 ? static_cast<float>(rh / th) : 1.0f;
  if (!PdfMathNearlyEqual(sx, 1.0f) || !PdfMathNearlyEqual(sy, 1.0f)) {
    PdfMatrixConcat(&m, m, PdfMatrix{sx, 0, 0, sy, 0, 0});
    minX *= sx;
    minY *= sy;
  }
  // The transformed BBox's corner goes onto the rectangle's: an appearance
  // whose BBox does not start at the origin, or whose Matrix turns it, stays
  // on its rectangle.
  m.e += static_cast<float>(rx - minX);
  m.f += static_cast<float>(ry - minY);
  if ((flags & kPdfAnnotFlagNoRotate) != 0 && rotation % 360 != 0) {
    PdfMatrixConcat(&m, m, TurnAbout(rotation, rx, ry + rh));
  }
  *out = m;
  return Finite(m);
}

int PdfRenderPlacedContent(const PdfFormXObject& form, std::string_view text, const PdfMatrix& m,
                           PdfRenderContext* ctx, const PdfBox& box, int32_t rotation, int rop2) {
  PdfRenderDc* dc = ctx->dc;
  PdfMatrix saved;
  PdfGdiGetWorldTransform(dc, &saved);
  if (dc->SaveDC() == 0) return 0;
  PdfRenderContext copy = *ctx;  // the nested drawing hands its transform stack back to this copy
  copy.matrixStack.Free();
  copy.baseMatrix = PdfMatrix{};
  copy.pageWidth = box.urx - box.llx;
  copy.pageHeight = box.ury - box.lly;
  copy.rotation = static_cast<float>(rotation);
  PdfMatrix toPage;
  PdfMatrixConcat(&toPage, m, PdfMatrix{1, 0, 0, 1, -box.llx, -box.lly});
  const bool clipped = form.bbox.size() != 4 || PdfFormClipToBBox(form, toPage, &copy);
  const int previousRop = rop2 != 0 ? dc->SetROP2(rop2) : 0;
  if (clipped) {
    PdfRenderRequest request;
    request.form = &form;
    PdfRenderPlacement placement;
    placement.matrix = m;
    placement.box = box;
    placement.rotation = rotation;
    PdfRenderDrawContentA(&request, text.data() != nullptr ? text : std::string_view("", 0), 0, 0, &placement,
                          &copy);
  }
  if (previousRop != 0) dc->SetROP2(previousRop);
  dc->RestoreDC(-1);
  PdfGdiSetWorldTransform(dc, saved);
  if (copy.cancelled) ctx->cancelled = true;
  return clipped ? 1 : 0;
}

namespace {

int DrawAppearance(const PdfRenderAppearanceEntry& entry, PdfRenderContext* ctx, const PdfBox& box, int32_t rotation,
                   const std::array<float, 4>& rect, uint32_t flags, int rop2) {
  if (entry.form == nullptr || entry.form->stream == nullptr) return 0;
  const PdfFormXObject& form = *entry.form;
  PdfMatrix m;
  if (!PdfAnnotAppearanceMatrix(form, rect, rotation, flags, &m)) return 0;
  PdfDecoded content;
  const int decoded = PdfFilterDecode(form.stream.get(), &content);
  // Damaged data is drawn as far as it goes, as a page's is.
  int drawn = 0;
  if ((decoded == kPdfOk || decoded == kPdfFilterDamaged) && content.size() > 0) {
    const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    // ANDed: through a copy at the device's resolution, so that images and
    // text in it are ANDed too; straight onto the page, with its pens and
    // brushes ANDed, when no copy can be had.
    if (rop2 == kPdfR2MaskPen) drawn = PdfRenderAppearanceOffscreen(form, text, m, ctx, box, rotation);
    if (drawn == 0) drawn = PdfRenderPlacedContent(form, text, m, ctx, box, rotation, rop2);
  }
  PdfFilterRelease(form.stream.get(), &content);
  return drawn;
}

}  // namespace

int PdfRenderAppearance(const PdfRenderAppearanceEntry& entry, PdfRenderContext* ctx, const PdfBox& box,
                        int32_t rotation, const std::array<float, 4>& rect, uint32_t flags) {
  return DrawAppearance(entry, ctx, box, rotation, rect, flags, 0);
}

int PdfRenderAnnotAppearance(const PdfRenderAppearanceEntry& entry, PdfRenderContext* ctx, const PdfBox& box,
                             int32_t rotation, const std::array<float, 4>& rect, uint32_t flags,
                             bool offscreenAllowed) {
  // A highlight's appearance tints the page, it must not hide the text under
  // it: its paint is ANDed with what is there, as a white-backed copy of it
  // would be.
  return DrawAppearance(entry, ctx, box, rotation, rect, flags, offscreenAllowed ? kPdfR2MaskPen : 0);
}

}  // namespace folvex

#include "folvex/render/render_image.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "folvex/cos/page/page_load.h"
#include "folvex/cos/status.h"
#include "folvex/render/render_draw_dib.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_image_pattern.h"
#include "folvex/render/render_pen.h"
#include "folvex/render/render_stitch.h"
#include "folvex/resources/res_inline_image.h"
#include "folvex/resources/res_records.h"

namespace folvex {
namespace {

// Raster operations of the bitmap drawing.
constexpr uint32_t kSrcInvert = 0x00660046;
// The brush where the source is black, the page where it is white.

// Image drawing of the whole process is serialised (decoders and the
// bitmap drawing share state); recursive because a glyph procedure or a
// form may draw an image while its caller holds the lock.
std::recursive_mutex& ImageLock() {
  static std::recursive_mutex lock;
  return lock;
}

uint32_t RasterOp(PdfImageRaster raster) {
  switch (raster) {
    case PdfImageRaster::kInvert: return kSrcInvert;
    case PdfImageRaster::kAnd: return kPdfSrcAnd;
    case PdfImageRaster::kCopy: break;
  }
  return kPdfSrcCopy;
}

struct Destination {
  int32_t x, y, w, h;
};

int32_t Logical(float v) { return static_cast<int32_t>(std::lround(std::clamp(v, -1.0e9f, 1.0e9f))); }
// An extent keeps its sign and is at least one unit, so a thin image stays.
int32_t Extent(float v) {
  const int32_t n = Logical(v);
  return n != 0 ? n : (v < 0 ? -1 : 1);
}

const PdfResources* RequestResources(const PdfRenderRequest& request) {
  if (request.pageContent != nullptr && request.pageContent->resources) return request.pageContent->resources.get();
  if (request.form != nullptr && request.form->resources) return request.form->resources.get();
  if (request.pattern != nullptr && request.pattern->resources) return request.pattern->resources.get();
  return nullptr;
}

}  // namespace

PdfMatrix PdfImagePlacement(const PdfMatrix& ctm, float pageWidth, float pageHeight, int32_t rotation) {
  // The bitmap's first row is the image's top: flip the unit square first.
  PdfMatrix m;
  PdfMatrixConcat(&m, PdfMatrix{1, 0, 0, -1, 0, 1}, ctm);
  // The page transform takes path units (user space x 10000) in its linear part.
  m.a *= 10000;
  m.b *= 10000;
  m.c *= 10000;
  m.d *= 10000;
  return PdfRenderPageXform(rotation, pageWidth, pageHeight, m, true);
}

PdfImageStatus PdfImageDraw(const PdfImage& image, PdfGState* state, PdfRenderContext* ctx, PdfImageRaster raster,
                            const PdfPatternTile* tile) {
  std::lock_guard<std::recursive_mutex> lock(ImageLock());
  PdfImageBitmap bitmap;
  const PdfImageStatus status = PdfImageMakeBitmap(image, &bitmap);
  if (status == PdfImageStatus::kNoDecoder && ctx->undecodedImage == 0) ctx->undecodedImage = kPdfFilterUnknown;
  if (status != PdfImageStatus::kOk) return status;
  PdfRenderDc* dc = ctx->dc;
  const int32_t w = bitmap.dib.width;
  const int32_t h = -bitmap.dib.height;
  int drawn = 0;
  // The caller chose whether every blit reduces a bitmap drawn smaller than
  // its pixels by averaging (bit 29 of its control flags).
  const bool kit = ctx->bit29 != 0;
  if (bitmap.stencil && state->fill.family == kPdfCsPattern) {
    // The unit square under the world transform; in the old transform mode
    // the context has none, so an upright placement becomes a destination
    // rectangle (negative extents mirror) and a turned one is laid by the
    // bitmap drawing.
    const PdfMatrix place =
        PdfImagePlacement(state->ctm, ctx->pageWidth, ctx->pageHeight, static_cast<int32_t>(ctx->rotation));
    Destination to{0, 0, 1, 1};
    const bool turned = PdfTransformMode() != 1 && (place.b != 0 || place.c != 0);
    if (PdfTransformMode() == 1) {
      PdfGdiSetWorldTransform(dc, place);
    } else if (!turned) {
      to = {Logical(place.e), Logical(place.f), Extent(place.a), Extent(place.d)};
    }
    PdfImageTarget target;
    target.transformed = PdfTransformMode() == 1;
    target.turned = turned;
    target.place = place;
    target.x = to.x, target.y = to.y, target.w = to.w, target.h = to.h;
    drawn = PdfImageMaskPattern(bitmap, target, state, ctx, tile);
  } else if (bitmap.stencil) {
    const uint32_t fill = PdfColorToColorref(state->fill);
    const uint32_t brush = dc->CreateSolidBrush(fill);
    const uint32_t previous = brush != 0 ? dc->SelectObject(brush) : 0;
    if (brush != 0) {
      const uint32_t rop = raster == PdfImageRaster::kCopy ? kPdfPsdPxax : RasterOp(raster);
      drawn = PdfRenderDrawDib(bitmap.bits, bitmap.dib, PdfDibPaint{rop, fill, kit}, state->ctm, ctx);
      dc->SelectObject(previous);
      dc->DeleteObject(brush);
    }
  } else if (!bitmap.keyMask.empty() && raster == PdfImageRaster::kCopy) {
    // Image XOR page, AND the mask (black where the image shows), XOR the
    // image again: the image where the mask is black, the page where white.
    PdfDib mask;
    mask.width = w;
    mask.height = -h;
    mask.bitCount = 1;
    mask.palette[1] = 0xFFFFFF;
    const PdfDibPaint invert{kSrcInvert, 0, kit};
    drawn = PdfRenderDrawDib(bitmap.bits, bitmap.dib, invert, state->ctm, ctx);
    if (drawn > 0) drawn = PdfRenderDrawDib(bitmap.keyMask, mask, PdfDibPaint{kPdfSrcAnd, 0, kit}, state->ctm, ctx);
    if (drawn > 0) drawn = PdfRenderDrawDib(bitmap.bits, bitmap.dib, invert, state->ctm, ctx);
  } else {
    drawn = PdfRenderDrawDib(bitmap.bits, bitmap.dib, PdfDibPaint{RasterOp(raster), 0, kit}, state->ctm, ctx);
  }
  PdfGdiSetWorldTransform(dc, PdfMatrix{});
  if (drawn > 0) PdfRenderNoteImage(state->ctm, ctx);
  // A refused blit is a failure, never a silently missing image.
  return drawn > 0 ? PdfImageStatus::kOk : PdfImageStatus::kRefused;
}

bool PdfXObjectDrawImage(const PdfRenderRequest& request, std::string_view name, PdfRenderContext* ctx,
                         PdfGState* state, const PdfPatternTile* tile) {
  const auto* record = PdfRenderFindRecord<PdfResImageRecord>(request, kPdfResImage, name);
  if (record == nullptr) return false;
  PdfImageDraw(record->image, state, ctx, PdfImageRaster::kCopy, tile);
  return true;
}

size_t PdfInlineImageDraw(const PdfRenderRequest& request, std::string_view afterBI, PdfRenderContext* ctx,
                          PdfGState* state, const PdfPatternTile* tile) {
  PdfImage image;
  const size_t taken = PdfImageReadInline(afterBI, RequestResources(request), nullptr, &image);
  if (taken != 0 && image.stream != nullptr) PdfImageDraw(image, state, ctx, PdfImageRaster::kCopy, tile);
  return taken;
}

}  // namespace folvex

#include "folvex/render/render_clipboard.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "folvex/render/render_math.h"
#include "folvex/render/render_page.h"

namespace folvex {
namespace {

// Below this zoom the old transform mode draws coarse details badly: the
// page is drawn at it and reduced.
constexpr int16_t kReducedBelowZoom = 20;

struct SinkCell {
  std::mutex lock;
  std::shared_ptr<PdfClipboardSink> sink;
};

SinkCell& Cell() {
  static SinkCell cell;
  return cell;
}

std::shared_ptr<PdfClipboardSink> CurrentSink() {
  std::lock_guard<std::mutex> hold(Cell().lock);
  return Cell().sink;
}

}  // namespace

void PdfSetClipboardSink(std::shared_ptr<PdfClipboardSink> sink) {
  std::lock_guard<std::mutex> hold(Cell().lock);
  Cell().sink = std::move(sink);
}

namespace {

// A bitmap of width x height whose corner is the pixel (x, y) of the page
// drawn at zoom from its own corner; white where the page does not reach.
// The page is drawn from its corner as far as the area reaches and the
// area taken out of that, so no viewport origin is asked of the drawing.
int DrawArea(const PdfPage* page, const PdfPageContent* content, std::span<const PdfRenderAnnot* const> annots,
             int32_t width, int32_t height, int32_t x, int32_t y, int16_t zoom, std::unique_ptr<PdfPageBitmap>* out) {
  auto area = PdfPageBitmap::Make(width, height);
  if (!area) return kPdfClipNoBitmap;
  const int64_t reachX = int64_t{x} + width, reachY = int64_t{y} + height;
  if (reachX > 0 && reachY > 0) {
    auto drawn = PdfPageBitmap::Make(static_cast<int32_t>(std::min<int64_t>(reachX, INT32_MAX)),
                                     static_cast<int32_t>(std::min<int64_t>(reachY, INT32_MAX)));
    if (!drawn) return kPdfClipNoBitmap;
    const int status = PdfRenderPageZoomed(page, content, drawn->dc(), nullptr, false, 0, 0, drawn->width(),
                                           drawn->height(), 0, 0, zoom, 0, annots);
    if (status != 0) return status;
    drawn->ResetMapping();
    const int32_t fromX = std::max(x, 0), fromY = std::max(y, 0);
    if (!area->dc()->BitBlt(fromX - x, fromY - y, drawn->width() - fromX, drawn->height() - fromY, drawn->dc(), fromX,
                            fromY, kPdfSrcCopy)) {
      return kPdfClipNoBitmap;
    }
  }
  *out = std::move(area);
  return 0;
}

}  // namespace

int PdfRenderArea(const PdfPage* page, const PdfPageContent* content, const PdfClipArea& area, int16_t scrollX,
                  int16_t scrollY, int16_t zoom, PdfRgbImage* out, std::span<const PdfRenderAnnot* const> annots) {
  if (out == nullptr) return kPdfClipNoBitmap;
  if (zoom < 1) return -1001;  // no zoom the page drawing takes
  const int32_t width = std::abs(area.right - area.left), height = std::abs(area.bottom - area.top);
  // The view shows the page's corner at (scrollX, -scrollY).
  const int32_t x = std::min(area.left, area.right) - scrollX, y = std::min(area.top, area.bottom) + scrollY;
  std::unique_ptr<PdfPageBitmap> bitmap;
  if (PdfTransformMode() == 2 && zoom < kReducedBelowZoom) {
    // Drawn at the smallest zoom that mode draws well, then reduced.
    const double f = static_cast<double>(kReducedBelowZoom) / zoom;
    const auto scaled = [f](int32_t v) { return static_cast<int32_t>(v * f); };
    std::unique_ptr<PdfPageBitmap> large;
    const int status =
        DrawArea(page, content, annots, scaled(width), scaled(height), scaled(x), scaled(y), kReducedBelowZoom, &large);
    if (status != 0) return status;
    bitmap = PdfPageBitmap::Make(width, height);
    if (!bitmap) return kPdfClipNoBitmap;
    bitmap->dc()->SetStretchBltMode(kPdfColorOnColor);
    if (!bitmap->dc()->StretchBlt(0, 0, width, height, large->dc(), 0, 0, large->width(), large->height(),
                                  kPdfSrcCopy)) {
      return kPdfClipNoBitmap;
    }
  } else {
    const int status = DrawArea(page, content, annots, width, height, x, y, zoom, &bitmap);
    if (status != 0) return status;
  }
  *out = bitmap->Pixels();
  return 0;
}

int PdfRenderToClipboard(const PdfPage* page, const PdfPageContent* content, const PdfClipArea& area,
                         int16_t scrollX, int16_t scrollY, int16_t zoom,
                         std::span<const PdfRenderAnnot* const> annots) {
  const std::shared_ptr<PdfClipboardSink> sink = CurrentSink();
  if (!sink) return kPdfClipNoDisplay;
  PdfRgbImage image;
  const int status = PdfRenderArea(page, content, area, scrollX, scrollY, zoom, &image, annots);
  return status != 0 ? status : sink->Put(image);
}

}  // namespace folvex

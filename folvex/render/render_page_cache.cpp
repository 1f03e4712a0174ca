#include "folvex/render/render_page_cache.h"

#include <cmath>

#include "folvex/cos/document/document.h"
#include "folvex/cos/status.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_math.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_painter.h"

namespace folvex {
namespace {

// A memory context and the bitmap selected into it, given back together.
struct MemoryBitmap {
  std::unique_ptr<PdfRenderDc> dc;
  uint32_t bitmap = 0;
  uint32_t replaced = 0;
  int32_t width = 0, height = 0;

  MemoryBitmap() = default;
  MemoryBitmap(const MemoryBitmap&) = delete;
  MemoryBitmap& operator=(const MemoryBitmap&) = delete;
  ~MemoryBitmap() {
    if (!dc) return;
    if (replaced != 0) dc->SelectObject(replaced);
    if (bitmap != 0) dc->DeleteObject(bitmap);
  }
};

// A white bitmap of width x height on a memory context like window's: a
// 24-bit DIB section in the old transform mode, else a bitmap of the
// window's own format. Null when it cannot be made or passes the bounds.
std::unique_ptr<MemoryBitmap> MakeBitmap(PdfRenderDc* window, int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > limits::kMaxOffscreenSide || height > limits::kMaxOffscreenSide ||
      int64_t{width} * height > limits::kMaxOffscreenPixels) {
    return nullptr;
  }
  auto made = std::make_unique<MemoryBitmap>();
  made->dc = window->CreateCompatibleDC();
  if (!made->dc) return nullptr;
  // Compatible with the window: a new memory context holds a one-bit bitmap.
  made->bitmap = PdfTransformMode() == 2 ? made->dc->CreateDibSection24(width, height)
                                         : window->CreateCompatibleBitmap(width, height);
  if (made->bitmap == 0) return nullptr;
  made->replaced = made->dc->SelectObject(made->bitmap);
  made->width = width;
  made->height = height;
  made->dc->FillRect(PdfRect{0, 0, width, height}, made->dc->GetStockObject(kPdfWhiteBrush));
  return made;
}

// A side of the page at zoom in pixels, rounded; 0 when it is no size.
int32_t Pixels(float points, float zoom) {
  const double v = std::trunc(static_cast<double>(points) * zoom / 100.0 + 0.5);
  return std::isfinite(v) && v >= 1 && v <= limits::kMaxOffscreenSide ? static_cast<int32_t>(v) : 0;
}

// Maps points at zoom onto dc with the page's corner at the device point
// (x, y). -1000 window extent, -1001 viewport extent, -1002 origin.
int MapPoints(PdfRenderDc* dc, int32_t zoom, int32_t x, int32_t y) {
  dc->SetGraphicsMode(kPdfGmAdvanced);
  dc->SetWorldTransform(PdfMatrix{});
  dc->SetMapMode(kPdfMmAnisotropic);
  if (!dc->SetWindowExtEx(100, 100, nullptr)) return -1000;
  if (!dc->SetViewportExtEx(zoom, zoom, nullptr)) return -1001;
  if (!dc->SetWindowOrgEx(0, 0, nullptr) || !dc->SetViewportOrgEx(x, y, nullptr)) return -1002;
  return 0;
}

// Puts dc's whole state back when it goes.
class SavedState {
 public:
  explicit SavedState(PdfRenderDc* dc) : dc_(dc), level_(dc->SaveDC()) {}
  ~SavedState() {
    if (level_ != 0) dc_->RestoreDC(level_);
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  PdfRenderDc* dc_;
  int level_;
};

}  // namespace

struct PdfViewerPageCache::Rendering {
  PdfViewerPageKey key;
  int32_t rotate = 0;
  int32_t keyZoom = 0;    // the zoom asked for, truncated
  int32_t cacheZoom = 0;  // the zoom the page was drawn at
  bool reduced = false;   // drawn at the smallest zoom and reduced to keyZoom
  float width = 0, height = 0;
  std::unique_ptr<MemoryBitmap> bitmap;
};

// The production painting, whose refresh copies what is drawn so far to
// the window the rendering is made for.
class PdfViewerPageCache::RefreshingPainter final : public PdfRenderPainter {
 public:
  RefreshingPainter(const PdfViewerPageCache& cache, PdfRenderDc* window, int32_t scrollX, int32_t scrollY)
      : cache_(cache), window_(window), scrollX_(scrollX), scrollY_(scrollY) {}
  int BlitCached(PdfRenderContext*) override { return cache_.CopyTo(window_, scrollX_, scrollY_); }

 private:
  const PdfViewerPageCache& cache_;
  PdfRenderDc* window_;
  int32_t scrollX_, scrollY_;
};

PdfViewerPageCache::PdfViewerPageCache() = default;
PdfViewerPageCache::~PdfViewerPageCache() = default;

void PdfViewerPageCache::Clear() { cached_.reset(); }

int PdfViewerPageCache::CopyTo(PdfRenderDc* window, int32_t scrollX, int32_t scrollY) const {
  if (!cached_ || !cached_->bitmap) return 0;
  const Rendering& r = *cached_;
  PdfRenderDc* memory = r.bitmap->dc.get();
  const SavedState keepWindow(window);
  const SavedState keepMemory(memory);
  window->SetBkMode(kPdfBkTransparent);
  if (r.reduced) {
    // The reduced page is copied pixel for pixel to the window's corner.
    if (const int s = MapPoints(window, 100, 0, 0); s != 0) return s;
    MapPoints(memory, 100, 0, 0);
    window->SetStretchBltMode(kPdfColorOnColor);
    window->StretchBlt(0, 0, r.bitmap->width, r.bitmap->height, memory, 0, 0, r.bitmap->width, r.bitmap->height,
                       kPdfSrcCopy);
    return 0;
  }
  // Page points on both: the window at the view's place, the bitmap at its
  // corner.
  if (const int s = MapPoints(window, r.keyZoom, scrollX, -scrollY); s != 0) return s;
  MapPoints(memory, r.cacheZoom, 0, 0);
  window->SetStretchBltMode(kPdfColorOnColor);
  window->BitBlt(0, 0, static_cast<int32_t>(r.width), static_cast<int32_t>(r.height), memory, 0, 0, kPdfSrcCopy);
  return 0;
}

int PdfViewerPageCache::Paint(const PdfViewerPageKey& key, const PdfPage* page, const PdfPageContent* content,
                              std::span<const PdfRenderAnnot* const> annots, float width, float height,
                              PdfRenderDc* window, int32_t scrollX, int32_t scrollY, float zoom) {
  if (page == nullptr || window == nullptr) return kPdfBadArgument;
  if (!(zoom >= 1.0f && zoom <= 1.0e6f)) return -1001;
  const bool reduced = zoom < kPdfViewerMinZoom;
  const float drawZoom = reduced ? kPdfViewerMinZoom : zoom;
  const auto keyZoom = static_cast<int32_t>(zoom);
  int status = 0;
  const bool same = cached_ && cached_->key == key && cached_->keyZoom == keyZoom && cached_->rotate == page->rotate;
  if (!same) {
    cached_.reset();
    auto drawn = MakeBitmap(window, Pixels(width, drawZoom), Pixels(height, drawZoom));
    if (!drawn) return -1;
    auto r = std::make_unique<Rendering>();
    r->key = key;
    r->rotate = page->rotate;
    r->keyZoom = keyZoom;
    r->cacheZoom = static_cast<int32_t>(drawZoom);
    r->width = width;
    r->height = height;
    r->bitmap = std::move(drawn);
    cached_ = std::move(r);
    RefreshingPainter painter(*this, window, scrollX, scrollY);
    MemoryBitmap& bitmap = *cached_->bitmap;
    status = PdfRenderPageZoomed(page, content, bitmap.dc.get(), &painter, false, 0, 0, bitmap.width, bitmap.height,
                                 0, 0, drawZoom, 0, annots);
    if (reduced) {
      // Only the reduction is kept.
      auto small = MakeBitmap(window, Pixels(width, zoom), Pixels(height, zoom));
      if (!small) {
        cached_.reset();
        return -1;
      }
      MapPoints(bitmap.dc.get(), 100, 0, 0);
      small->dc->SetStretchBltMode(kPdfColorOnColor);
      small->dc->StretchBlt(0, 0, small->width, small->height, bitmap.dc.get(), 0, 0, bitmap.width, bitmap.height,
                            kPdfSrcCopy);
      cached_->bitmap = std::move(small);
      cached_->reduced = true;
    }
  }
  const int copied = CopyTo(window, scrollX, scrollY);
  return copied != 0 ? copied : status;
}

}  // namespace folvex

// A viewer window's page, rendered once into an offscreen bitmap and copied
// to the window on every paint. Scrolling and exposing cost one copy; the
// page is drawn again only when it, its zoom or its rotation changes.
//
// Each viewer window keeps a cache of its own, named by the viewer's key of
// the page (never by a record's address, which a freed and a new page may
// share). While a new rendering is under way the drawing refreshes the
// window it is made for, and no other, with what it has drawn so far.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "folvex/render/render_dc.h"

namespace folvex {

struct PdfPage;
struct PdfPageContent;
struct PdfRenderAnnot;

// Which page a viewer shows: its document (the viewer's id of it), the page
// index, and a generation the viewer raises at every change of the page.
struct PdfViewerPageKey {
  uint64_t document = 0;
  int32_t page = -1;
  uint64_t generation = 0;
  bool operator==(const PdfViewerPageKey&) const = default;
};

// A zoom below this is drawn at it and reduced.
inline constexpr float kPdfViewerMinZoom = 25.0f;

class PdfViewerPageCache {
 public:
  PdfViewerPageCache();
  ~PdfViewerPageCache();
  PdfViewerPageCache(const PdfViewerPageCache&) = delete;
  PdfViewerPageCache& operator=(const PdfViewerPageCache&) = delete;

  // Paints the page onto window at zoom (percent), its corner at (scrollX,
  // -scrollY); width and height: the page's visible size in points (turned
  // as shown); annots are drawn after the content. The page drawing's
  // status when it drew (what it drew is kept even so), else 0; -1 when no
  // bitmap can be made for the page; -1000, -1001, -1002 when the window's
  // extents or origin cannot be set (the cache stays).
  int Paint(const PdfViewerPageKey& key, const PdfPage* page, const PdfPageContent* content,
            std::span<const PdfRenderAnnot* const> annots, float width, float height, PdfRenderDc* window,
            int32_t scrollX, int32_t scrollY, float zoom);

  // Lets the rendering go (the viewer closes the page or the window).
  void Clear();

 private:
  struct Rendering;
  class RefreshingPainter;
  int CopyTo(PdfRenderDc* window, int32_t scrollX, int32_t scrollY) const;
  std::unique_ptr<Rendering> cached_;
};

}  // namespace folvex

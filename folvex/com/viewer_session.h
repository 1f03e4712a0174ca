// One viewer frame's state without its windows: the document, the page
// shown (held acquired while it is shown) and where it is scrolled, the
// zoom, the annotations and bookmarks that lead elsewhere, the first
// thumbnail shown, and the painting of the page and of the thumbnails onto
// drawing contexts the window code lends.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folvex/com/doc_record.h"
#include "folvex/com/viewer_layout.h"
#include "folvex/com/viewer_links.h"
#include "folvex/render/render_page_cache.h"

namespace folvex::com {

class PageAnnotDrawing;

// Page 0 could not be acquired.
inline constexpr int kViewerNoFirstPage = -604;

class ViewerSession {
 public:
  ViewerSession();
  ~ViewerSession();
  ViewerSession(const ViewerSession&) = delete;
  ViewerSession& operator=(const ViewerSession&) = delete;

  // Shows page 0 of an open document at path, in place of any document
  // shown before. 0, or -604 when page 0 cannot be acquired (what was
  // shown stays).
  int Show(std::shared_ptr<SharedDocument> document, std::string path);

  const std::string& path() const { return path_; }
  SharedDocument* document() const { return document_.get(); }
  int32_t pageCount() const { return static_cast<int32_t>(sizes_.size()); }
  int32_t page() const { return position_.page; }
  const ViewerPosition& position() const { return position_; }
  float zoom() const { return zoom_; }
  // The shown page's angle.
  int32_t rotation() const;
  ViewerLayout Layout() const { return ViewerLayout(sizes_, width_, height_, zoom_); }

  void SetWindow(int32_t width, int32_t height);
  // Acquires page index and shows it from its top; false (the page shown
  // stays) when it cannot be acquired.
  bool ShowPage(int32_t index);
  // Scrolls, to a place on the shown page or another one.
  bool MoveTo(ViewerPosition to);
  void SetZoom(int32_t zoom);
  // Writes the angle as the shown page's rotation (kept for the next save).
  void SetRotation(int32_t angle);

  // The listed annotation under a window pixel (its index among the
  // page's in *index), or null.
  const ViewerAnnot* AnnotAt(int32_t x, int32_t y, size_t* index = nullptr) const;
  // An annotation's rectangle on the page shown, in window pixels (left,
  // top, right, bottom).
  std::array<int32_t, 4> WindowRect(const ViewerAnnot& annot) const;
  // Keeps what the user wrote in an annotation's edit window and where he
  // left it, in the viewer's summary of it (the document is not changed).
  void StoreEdit(int32_t page, size_t index, std::string text, const std::array<int32_t, 4>& placement);
  // A click: a link to a page of the document shows that page (true); a
  // link to a file gives its name in file.
  bool Click(int32_t x, int32_t y, std::string* file);
  const std::vector<ViewerBookmark>& bookmarks() const;
  // Shows the page a bookmark leads to; false when it leads nowhere.
  bool ChooseBookmark(size_t index);

  // The page onto a display window's context, through the frame's cached
  // rendering; PdfViewerPageCache::Paint's status (0 with no page).
  int PaintPage(PdfRenderDc* window);

  int32_t thumbFirst() const { return thumbFirst_; }
  int32_t thumbRange() const { return std::max(pageCount() - 3, 0); }
  void SetThumbFirst(int32_t first);
  // The strip of thumbnails from the first shown; PdfDocThumbnailStrip's status.
  int PaintThumbs(PdfRenderDc* pane);
  // Shows the page whose thumbnail frame holds a pane point; false when
  // none does.
  bool ClickThumb(int32_t x, int32_t y);

  std::string PageText() const { return ViewerPageText("", page(), pageCount()); }

 private:
  void Release();
  void ReadSizes();
  // The shown page's point in window pixels.
  std::array<float, 2> ToWindow(float x, float y) const;

  std::shared_ptr<SharedDocument> document_;
  std::string path_;
  uint64_t documentId_ = 0;
  uint64_t generation_ = 0;
  std::unique_ptr<ViewerLinks> links_;
  std::vector<std::array<int32_t, 2>> sizes_;
  const PdfPageContent* content_ = nullptr;  // the shown page, acquired
  std::unique_ptr<PageAnnotDrawing> annotDrawing_;
  std::map<int32_t, std::vector<ViewerAnnot>> annots_;  // per page, read when first shown
  ViewerPosition position_;
  float zoom_ = 100;
  int32_t width_ = 0, height_ = 0;
  int32_t thumbFirst_ = 0;
  std::vector<std::array<int32_t, 4>> thumbRects_;
  PdfViewerPageCache cache_;
};

}  // namespace folvex::com

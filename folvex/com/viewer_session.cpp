/*
 * Keeps what a viewer frame shows: one document, the page and scroll position in it, zoom, window
 * size, and the annotations and bookmarks that lead elsewhere. Show comes first and takes page 0;
 * every later page change, whether from a link, a bookmark or a thumbnail, runs through MoveTo.
 * While content_ is set, the page at position_.page is held in the document's page store and must
 * be released once. Changes of window, zoom or rotation clamp the position again. Painting and hit
 * tests read the same position and zoom, so clicks land where things are drawn.
 */
#include "folvex/com/viewer_session.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "folvex/com/annot_drawing.h"
#include "folvex/com/page_geometry.h"
#include "folvex/com/page_thumbs.h"
#include "folvex/render/render_setup.h"

namespace folvex::com {
namespace {

// Names each document a session shows, so that no cached rendering of one
// is taken for another's.
uint64_t NextDocumentId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

// Drops the fraction, so 595.9 becomes 595. NaN and infinities give 0, and the clamp keeps the
// cast inside int32_t, where an out-of-range float would be undefined.
int32_t WholePoints(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2.0e9f, 2.0e9f));
}

// Looks the page up afresh on each call, because the document is shared and may have been closed
// since Show. Null stands for no document, a closed one or an index out of range.
PdfPage* PageRecord(SharedDocument* document, int32_t index) {
  if (document == nullptr || !document->IsOpen()) return nullptr;
  auto& items = document->get()->catalog->pages.items;
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return nullptr;
  return items[index].get();
}

}  // namespace

ViewerSession::ViewerSession() = default;

ViewerSession::~ViewerSession() { Release(); }

// The annotation drawing was built on the page's content, so it goes before the page does.
// document_ and position_.page must still name the page that was acquired; a second call releases
// nothing more.
void ViewerSession::Release() {
  annotDrawing_.reset();
  if (content_ != nullptr) document_->pages().Release(position_.page);
  content_ = nullptr;
  cache_.Clear();
}

int ViewerSession::Show(std::shared_ptr<SharedDocument> document, std::string path) {
  // The new document's first page first: when it cannot be had, what was
  // shown stays.
  const PdfPageContent* content = nullptr;
  if (!document || !document->IsOpen() || document->pages().Acquire(0, &content) != 0) return kViewerNoFirstPage;
  // Has to run before document_ and position_ are replaced, since it releases the old page through
  // them.
  Release();
  document_ = std::move(document);
  path_ = std::move(path);
  documentId_ = NextDocumentId();
  annots_.clear();
  thumbFirst_ = 0;
  thumbRects_.clear();
  position_ = {};
  links_ = std::make_unique<ViewerLinks>(document_->get());
  ReadSizes();
  content_ = content;
  annotDrawing_ = std::make_unique<PageAnnotDrawing>(document_->get(), *content_, &document_->pages().store());
  annots_[0] = links_->PageAnnots(*content_);
  return 0;
}

void ViewerSession::ReadSizes() {
  sizes_.clear();
  if (!document_ || !document_->IsOpen()) return;
  for (const auto& page : document_->get()->catalog->pages.items) {
    std::array<float, 2> size{};
    PdfPageGetSize(page.get(), &size);
    sizes_.push_back({WholePoints(size[0]), WholePoints(size[1])});
  }
}

int32_t ViewerSession::rotation() const {
  int32_t angle = 0;
  PdfPageGetRotate(PageRecord(document_.get(), position_.page), &angle);
  return angle;
}

void ViewerSession::SetWindow(int32_t width, int32_t height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  position_ = Layout().Clamp(position_);
}

bool ViewerSession::ShowPage(int32_t index) { return MoveTo({index, 0, position_.left}); }

// Within the same page this only scrolls. For another page the new content is acquired before the
// old is let go, so a failure returns false with page and position unchanged.
bool ViewerSession::MoveTo(ViewerPosition to) {
  if (content_ == nullptr || to.page < 0 || to.page >= pageCount()) return false;
  if (to.page != position_.page) {
    const PdfPageContent* content = nullptr;
    if (document_->pages().Acquire(to.page, &content) != 0) return false;
    annotDrawing_.reset();
    document_->pages().Release(position_.page);
    content_ = content;
    annotDrawing_ = std::make_unique<PageAnnotDrawing>(document_->get(), *content_, &document_->pages().store());
    // Read once per page and then kept, so text stored by StoreEdit is still there when the page
    // is shown again.
    if (!annots_.contains(to.page)) annots_[to.page] = links_->PageAnnots(*content_);
  }
  position_ = Layout().Clamp(to);
  return true;
}

void ViewerSession::SetZoom(int32_t zoom) {
  zoom_ = static_cast<float>(std::clamp(zoom, kViewerMinZoom, kViewerMaxZoom));
  position_ = Layout().Clamp(position_);
}

// Writes the angle into the document's page record, so other users of the document see it too. The
// new generation changes the key in PaintPage, which keeps a rendering at the old angle from being
// reused.
void ViewerSession::SetRotation(int32_t angle) {
  PdfPage* page = PageRecord(document_.get(), position_.page);
  if (page == nullptr || PdfPageSetRotate(page, angle) != 0) return;
  ++generation_;
  ReadSizes();
  position_ = Layout().Clamp(position_);
}

// Page coordinates grow upwards, window coordinates downwards. On a 595 x 842 page at 100% and
// unscrolled, (100, 650) lands at (100, 192); turned by 90 it lands at (650, 100).
std::array<float, 2> ViewerSession::ToWindow(float x, float y) const {
  const PdfPage* page = PageRecord(document_.get(), position_.page);
  PdfBox box;
  if (page == nullptr || PdfRenderPageBox(*page, &box) != 0) return {-1, -1};
  const float left = std::min(box.llx, box.urx), right = std::max(box.llx, box.urx);
  const float bottom = std::min(box.lly, box.ury), top = std::max(box.lly, box.ury);
  // Where the point is on the page as shown, turned clockwise by the angle.
  float u = x - left, v = top - y;
  switch (rotation()) {
    case 90: u = y - bottom; v = x - left; break;
    case 180: u = right - x; v = y - bottom; break;
    case 270: u = top - y; v = right - x; break;
    default: break;
  }
  const float scale = zoom_ * 0.01f;
  return {u * scale - static_cast<float>(position_.left), v * scale - static_cast<float>(position_.top)};
}

// Turning changes which corner is left or top, hence the min and max. On that page turned by 180,
// 100..200 x 600..650 gives corners (495, 600) and (395, 650), so the result is 395, 600, 495,
// 650.
std::array<int32_t, 4> ViewerSession::WindowRect(const ViewerAnnot& annot) const {
  const auto a = ToWindow(annot.rect[0], annot.rect[1]);
  const auto b = ToWindow(annot.rect[2], annot.rect[3]);
  const auto whole = [](float v) { return static_cast<int32_t>(std::clamp(v, -1.0e9f, 1.0e9f)); };
  return {whole(std::min(a[0], b[0])), whole(std::min(a[1], b[1])), whole(std::max(a[0], b[0])),
          whole(std::max(a[1], b[1]))};
}

// Edges count as inside, and where annotations overlap the first in the list wins. The pointer
// leads into annots_, which Show clears.
const ViewerAnnot* ViewerSession::AnnotAt(int32_t x, int32_t y, size_t* index) const {
  const auto it = annots_.find(position_.page);
  if (it == annots_.end()) return nullptr;
  for (size_t i = 0; i < it->second.size(); ++i) {
    const auto r = WindowRect(it->second[i]);
    if (x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3]) {
      if (index != nullptr) *index = i;
      return &it->second[i];
    }
  }
  return nullptr;
}

// Takes the page explicitly, so an edit can be stored for a page other than the one shown. The
// text stays in the session's list and is not written to the document; an unknown page or index is
// ignored.
void ViewerSession::StoreEdit(int32_t page, size_t index, std::string text, const std::array<int32_t, 4>& placement) {
  const auto it = annots_.find(page);
  if (it == annots_.end() || index >= it->second.size()) return;
  it->second[index].contents = std::move(text);
  it->second[index].placement = placement;
}

// True means the page was changed here. A link to a file returns false with the name in *file, so
// the caller has to look at both; *file is left untouched otherwise.
bool ViewerSession::Click(int32_t x, int32_t y, std::string* file) {
  const ViewerAnnot* annot = AnnotAt(x, y);
  if (annot == nullptr || annot->subtype != 2) return false;
  if (!annot->file.empty()) {
    if (file != nullptr) *file = annot->file;
    return false;
  }
  return annot->targetPage >= 0 && ShowPage(annot->targetPage);
}

const std::vector<ViewerBookmark>& ViewerSession::bookmarks() const {
  static const std::vector<ViewerBookmark> kNone;
  return links_ ? links_->bookmarks() : kNone;
}

bool ViewerSession::ChooseBookmark(size_t index) {
  const auto& marks = bookmarks();
  if (index >= marks.size() || marks[index].targetPage < 0) return false;
  return ShowPage(marks[index].targetPage);
}

int ViewerSession::PaintPage(PdfRenderDc* window) {
  const PdfPage* page = PageRecord(document_.get(), position_.page);
  if (content_ == nullptr || page == nullptr) return 0;
  const PdfViewerPageKey key{documentId_, position_.page, generation_};
  const auto& size = sizes_[position_.page];
  return cache_.Paint(key, page, content_, annotDrawing_ ? annotDrawing_->annots() : std::span<const PdfRenderAnnot* const>{},
                      static_cast<float>(size[0]), static_cast<float>(size[1]), window, -position_.left,
                      position_.top, zoom_);
}

// The inner max keeps the upper bound at 0 when there are no pages, as std::clamp needs bounds in
// order.
void ViewerSession::SetThumbFirst(int32_t first) { thumbFirst_ = std::clamp(first, 0, std::max(pageCount() - 1, 0)); }

int ViewerSession::PaintThumbs(PdfRenderDc* pane) {
  // Cleared before the early return, so no click can hit frames of an earlier paint.
  thumbRects_.clear();
  if (!document_ || pageCount() == 0) return 0;
  return PdfDocThumbnailStrip(document_->get(), &document_->pages(), thumbFirst_, pane, &thumbRects_);
}

// Relies on the frames recorded by the last PaintThumbs. With thumbFirst_ at 4, a hit on the
// second frame (k = 1) shows page index 5. Right and bottom edges are outside, so touching frames
// never share a point.
bool ViewerSession::ClickThumb(int32_t x, int32_t y) {
  for (size_t k = 0; k < thumbRects_.size(); ++k) {
    const auto& r = thumbRects_[k];
    if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) return ShowPage(thumbFirst_ + static_cast<int32_t>(k));
  }
  return false;
}

}  // namespace folvex::com

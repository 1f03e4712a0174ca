/*
 * Draws pages as small RGB images, stores them in the document as the pages' /Thumb entries, and
 * paints a viewer strip from those already stored. Creation goes page by page: a page is acquired
 * from the cache, drawn and released, and after that its image and changed dictionary are put into
 * the document. The page's dictText is updated together with its object, because the test for a
 * thumbnail and the strip both read /Thumb from that text. doc->lock guards the puts and the
 * reading of a stored image, and is not held while a page is drawn.
 */
#include "folvex/com/page_thumbs.h"

#include <mutex>
#include <string>

#include "folvex/com/annot_drawing.h"
#include "folvex/com/doc_security.h"
#include "folvex/com/page_copy.h"
#include "folvex/com/page_geometry.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/render/render_thumb_strip.h"
#include "folvex/render/render_thumbnail.h"
#include "folvex/resources/res_records.h"
#include "folvex/structure/record_graph.h"

namespace folvex {
namespace {

// The rights a thumbnail needs: those of changing the document.
constexpr int32_t kThumbsDenied40 = 4;
constexpr int32_t kThumbsDenied128 = 0xD00;

// The image dictionary of a thumbnail (its /Length comes with the stream).
std::string ThumbDict(const PdfRgbImage& image) {
  // At eight bits for three components the samples take width * height * 3 bytes, so a 102 by 132
  // image needs 40392.
  return "<< /Width " + PdfFormatInt(image.width) + " /Height " + PdfFormatInt(image.height) +
         " /BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [0 1 0 1 0 1] >>";
}

// Draws the thumbnail of page index and makes it the page's /Thumb. False
// when the page is left without one.
bool MakeThumb(PdfDocument* doc, PdfPageCache* pages, int32_t index) {
  PdfPage& page = *doc->catalog->pages.items[static_cast<size_t>(index)];
  const PdfPageContent* content = nullptr;
  // Release is owed only after a successful Acquire, so this return must stay ahead of it.
  if (pages->Acquire(index, &content) != kPdfOk) return false;
  PdfRgbImage image;
  std::array<float, 4> box{};
  bool drawn = false;
  // A page that already has a thumbnail leaves drawn false and keeps its image.
  if (!PdfPageHasThumb(page) && PdfPageGetVisibleBox(&page, &box) == 0) {
    const com::PageAnnotDrawing annots(doc, *content, &pages->store());
    drawn = PdfRenderThumbnailImage(&page, content, box, &image, annots.annots()) == 0;
  }
  pages->Release(index);
  if (!drawn) return false;
  std::string text = PdfPageTextInClear(doc, page);
  // One hold covers taking the free number and both puts, so no other holder of the lock can be
  // given the same number in between.
  std::lock_guard<std::mutex> hold(doc->lock);
  const int32_t number = PdfDocNextFreeNumber(doc);
  text = PdfDictWithKey(text, "/Thumb", PdfRefText(number));
  PdfDocPutObject(doc, number, ThumbDict(image), true, image.rgb);
  PdfDocPutObject(doc, page.ref.number, text, false, {});
  page.dictText = std::move(text);
  return true;
}

// The page's stored thumbnail as an image resource of its own, or null.
std::unique_ptr<PdfSharedResource> ReadThumb(PdfDocument* doc, PdfPageCache* pages, const PdfPage& page) {
  const int32_t number = PdfRefNumber(PdfGraphValueOf(page.dictText, "/Thumb"));
  if (number <= 0) return nullptr;
  auto thumb = std::make_unique<PdfSharedResource>();
  thumb->ref = PdfObjRef{number, 0, 0, 0};
  thumb->kind = kPdfResImage;
  std::lock_guard<std::mutex> hold(doc->lock);
  PdfPassThroughObject object;
  if (!PdfPassThroughReadObject(doc->file.get(), number, &object)) return nullptr;
  // An image that cannot be read leaves record null, and the caller then gets null as for a page
  // without a thumbnail.
  thumb->record = PdfResReadImage(doc->file.get(), &pages->store(), std::move(object));
  return thumb->record ? std::move(thumb) : nullptr;
}

}  // namespace

int PdfDocThumbnailStrip(PdfDocument* doc, PdfPageCache* pages, int32_t first, PdfRenderDc* pane,
                         std::vector<std::array<int32_t, 4>>* rects) {
  if (doc == nullptr || pages == nullptr) return kPdfThumbsNoDocument;
  if (!doc->catalog || !doc->file || doc->catalog->pages.root.number <= 0) return kPdfThumbsNoPageList;
  const auto count = static_cast<int64_t>(doc->catalog->pages.items.size());
  // A document with an empty page list accepts a first page of 0 or more and draws an empty strip.
  if (first < 0 || (first >= count && count > 0)) return kPdfThumbsBadRange;
  std::vector<std::unique_ptr<PdfSharedResource>> thumbs;
  std::vector<PdfThumbStripItem> items;
  for (int64_t index = first; index < count && items.size() < kPdfThumbStripLength; ++index) {
    // A null thumbnail still gets its item, so the page keeps its place and its number, counted
    // from 1. thumbs owns what the items point to and must outlive the drawing call.
    thumbs.push_back(ReadThumb(doc, pages, *doc->catalog->pages.items[static_cast<size_t>(index)]));
    items.push_back({thumbs.back().get(), static_cast<int32_t>(index + 1)});
  }
  return PdfRenderThumbnailStrip(items, pane, rects);
}

void PdfPageDropThumb(PdfDocument* doc, PdfPage* page) {
  if (doc == nullptr || page == nullptr || !PdfPageHasThumb(*page)) return;
  std::string text = PdfDictWithout(PdfPageTextInClear(doc, *page), "/Thumb");
  std::lock_guard<std::mutex> hold(doc->lock);
  PdfDocPutObject(doc, page->ref.number, text, false, {});
  page->dictText = std::move(text);
}

bool PdfPageHasThumb(const PdfPage& page) { return !PdfGraphValueOf(page.dictText, "/Thumb").empty(); }

int PdfRenderCreateThumbs(PdfDocument* doc, PdfPageCache* pages, int32_t first, int32_t last) {
  if (doc == nullptr || pages == nullptr) return kPdfThumbsNoDocument;
  if (com::PermissionDenied(doc, kThumbsDenied40, kThumbsDenied128)) return kPdfNotPermitted;
  if (!doc->catalog || !doc->file || doc->catalog->pages.root.number <= 0) return kPdfThumbsNoPageList;
  const auto count = static_cast<int64_t>(doc->catalog->pages.items.size());
  if (first < 0 || last >= count || last < first) return kPdfThumbsBadRange;
  // The result is ignored on purpose of the contract: one page that fails does not stop the rest.
  for (int32_t index = first; index <= last; ++index) MakeThumb(doc, pages, index);
  return kPdfOk;
}

}  // namespace folvex

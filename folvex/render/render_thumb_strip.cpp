#include "folvex/render/render_thumb_strip.h"

#include <memory>
#include <string>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/render/render_gdi.h"
#include "folvex/render/render_page.h"

namespace folvex {
namespace {

// The strip's geometry in pane units: frame k from (10, 50 + 100k) to
// (60, 100 + 100k), its caption at (10, 110 + 100k); each image is 50 units
// square, placed on a pseudo page 200 wide and 12000 high 2 units right of
// and below its frame's corner.
constexpr int32_t kFrameLeft = 10, kFrameRight = 60, kFrameTop = 50, kFrameSide = 50, kStep = 100;
constexpr int32_t kCaptionTop = 110;
constexpr float kPseudoWidth = 200, kPseudoHeight = 12000;
constexpr int32_t kImageLeft = 12, kImageBottomAt0 = 11898;

// One logical unit is 1/20 of a pane unit.
constexpr int32_t kUnit = 20;

// The pseudo page showing the thumbnails: its content places each image
// (resource /T<k>) with [50 0 0 50 12 (11898 - 100k)].
struct PseudoPage {
  PdfPage page;
  PdfPageContent content;
};

std::unique_ptr<PseudoPage> MakePseudoPage(std::span<const PdfThumbStripItem> items) {
  auto made = std::make_unique<PseudoPage>();
  made->page.mediaBox = {PdfNumber::Integer(0), PdfNumber::Integer(0), PdfNumber::Integer(200),
                         PdfNumber::Integer(12000)};
  made->page.mediaBoxF = {0, 0, kPseudoWidth, kPseudoHeight};
  made->page.cropBoxF = made->page.mediaBoxF;
  made->content.resources = std::make_unique<PdfResources>();
  auto& images = made->content.resources->tables[kPdfResImage];
  images.emplace();
  std::string text;
  for (size_t k = 0; k < items.size(); ++k) {
    if (items[k].thumb == nullptr) continue;
    PdfResourceEntry entry;
    entry.name = "/T" + PdfFormatInt(static_cast<int32_t>(k));
    entry.shared = const_cast<PdfSharedResource*>(items[k].thumb);  // read only: the drawing never changes it
    text += "q 50 0 0 50 " + PdfFormatInt(kImageLeft) + " " +
            PdfFormatInt(kImageBottomAt0 - kStep * static_cast<int32_t>(k)) + " cm " + entry.name + " Do Q\n";
    images->push_back(std::move(entry));
  }
  PdfContentsNode node;
  node.stream = std::make_unique<PdfStream>();
  node.stream->length = static_cast<int32_t>(text.size());
  node.stream->data = std::make_unique<uint8_t[]>(text.size() + 1);
  std::copy(text.begin(), text.end(), node.stream->data.get());
  made->content.contents.push_back(std::move(node));
  made->content.dictionaryLoaded = made->content.contentsLoaded = true;
  return made;
}

std::u16string Caption(int32_t pageNumber) {
  const std::string text = "Page - " + PdfFormatInt(pageNumber);
  return std::u16string(text.begin(), text.end());
}

}  // namespace

int PdfRenderThumbnailStrip(std::span<const PdfThumbStripItem> items, PdfRenderDc* pane,
                            std::vector<std::array<int32_t, 4>>* rects) {
  if (pane == nullptr) return kPdfBadArgument;
  items = items.first(std::min(items.size(), kPdfThumbStripLength));
  PdfSize window, viewport;
  PdfGdiSetWindowExt(pane, 100, 100, &window);
  pane->SetViewportExtEx(100, 100, &viewport);
  if (rects != nullptr) rects->clear();
  // Each frame is filled grey and outlined with the selected pen.
  const uint32_t brush = pane->SelectObject(pane->GetStockObject(kPdfLightGrayBrush));
  for (size_t k = 0; k < items.size(); ++k) {
    const int32_t top = kFrameTop + kStep * static_cast<int32_t>(k);
    if (rects != nullptr) rects->push_back({kFrameLeft, top, kFrameRight, top + kFrameSide});
    const PdfRect frame{kFrameLeft * kUnit, top * kUnit, kFrameRight * kUnit, (top + kFrameSide) * kUnit};
    pane->Rectangle(frame.left, frame.top, frame.right, frame.bottom);
  }
  pane->SelectObject(brush);
  // The images, drawn as the content of one page that holds them all.
  const auto pseudo = MakePseudoPage(items);
  PdfRenderPage(&pseudo->page, &pseudo->content, pane, nullptr, 100, 0, nullptr);
  pane->SetWorldTransform(PdfMatrix{});
  for (size_t k = 0; k < items.size(); ++k) {
    const int32_t top = kCaptionTop + kStep * static_cast<int32_t>(k);
    pane->ExtTextOut(kFrameLeft * kUnit, top * kUnit, 0, Caption(items[k].pageNumber), {});
  }
  pane->SetWindowExtEx(window.cx, window.cy, nullptr);
  pane->SetViewportExtEx(viewport.cx, viewport.cy, nullptr);
  return 0;
}

}  // namespace folvex

/*
 * Answers geometry questions from the fields of a PdfPage and stores a new angle or crop box
 * there. The readers share one fallback: without a crop box of its own, a page uses its media box.
 * PdfPageGetSize builds on PdfPageGetVisibleBox, so a sideways page reports swapped width and
 * height. Both setters flag the page through MarkChanged.
 */
#include "folvex/com/page_geometry.h"

#include <algorithm>
#include <cmath>

namespace folvex {
namespace {
// An update writes only the pages marked changed: a page turned or cropped
// must be among them, or the update would drop the change and still succeed.
void MarkChanged(PdfPage* page) { page->ref.state |= 0x01; }
}  // namespace

int PdfPageGetVisibleBox(const PdfPage* page, std::array<float, 4>* box) {
  if (page == nullptr || box == nullptr) return kPdfPageNone;
  const auto& media = page->mediaBoxF;
  const auto& crop = page->hasCropBox ? page->cropBoxF : page->mediaBoxF;
  std::array<float, 4> b{std::max(media[0], crop[0]), std::max(media[1], crop[1]), std::min(media[2], crop[2]),
                         std::min(media[3], crop[3])};
  // The C++ remainder keeps the sign, so 360 is added before the second one: -90 becomes 270, and
  // 450 becomes 90.
  const int32_t turn = ((page->rotate % 360) + 360) % 360;
  if (turn == 90 || turn == 270) b = {b[1], b[0], b[3], b[2]};
  *box = b;
  return 0;
}

int PdfPageGetSize(const PdfPage* page, std::array<float, 2>* size) {
  std::array<float, 4> b;
  if (size == nullptr || PdfPageGetVisibleBox(page, &b) != 0) return kPdfPageNone;
  *size = {b[2] - b[0], b[3] - b[1]};
  return 0;
}

int PdfPageGetMediaBox(const PdfPage* page, std::array<float, 4>* box) {
  if (page == nullptr || box == nullptr) return kPdfPageNone;
  *box = page->mediaBoxF;
  return 0;
}

int PdfPageSetRotate(PdfPage* page, int32_t angle) {
  if (page == nullptr) return kPdfPageNoRotationPage;
  if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return kPdfPageBadRotation;
  // The comparison needs the old angle, so it comes before the store; setting the same angle again
  // leaves the page unmarked.
  if (page->rotate != angle) MarkChanged(page);
  page->rotate = angle;
  return 0;
}

int PdfPageGetRotate(const PdfPage* page, int32_t* angle) {
  if (page == nullptr || angle == nullptr) return kPdfPageNoRotationPage;
  *angle = page->rotate;
  return 0;
}

namespace {
float MediaHeight(const PdfPage& page) { return std::fabs(page.mediaBoxF[3] - page.mediaBoxF[1]); }
}  // namespace

int PdfPageGetCropBox(const PdfPage* page, std::array<float, 4>* box) {
  if (page == nullptr || box == nullptr) return kPdfPageNone;
  const auto& crop = page->hasCropBox ? page->cropBoxF : page->mediaBoxF;
  const float h = MediaHeight(*page);
  *box = {crop[0], h - crop[1], crop[2], h - crop[3]};
  return 0;
}

int PdfPageSetCropBox(PdfPage* page, const std::array<float, 4>& box) {
  if (page == nullptr) return kPdfPageNone;
  const float h = MediaHeight(*page);
  // With a height of 792, a top-down y of 700 is stored as 92. PdfPageGetCropBox applies the same
  // subtraction, which undoes it.
  page->cropBoxF = {box[0], h - box[1], box[2], h - box[3]};
  // The crop box is held twice, as floats and as PdfNumber values, and both must change together.
  for (std::size_t i = 0; i < 4; ++i) page->cropBox[i] = PdfNumber::Real(page->cropBoxF[i]);
  page->hasCropBox = true;
  MarkChanged(page);
  return 0;
}

}  // namespace folvex

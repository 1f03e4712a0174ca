#include "folvex/com/page_geometry.h"

#include <algorithm>

namespace folvex {

int PdfPageGetVisibleBox(const PdfPage* page, std::array<float, 4>* box) {
  if (page == nullptr || box == nullptr) return kPdfPageNone;
  const auto& media = page->mediaBoxF;
  const auto& crop = page->hasCropBox ? page->cropBoxF : page->mediaBoxF;
  std::array<float, 4> b{std::max(media[0], crop[0]), std::max(media[1], crop[1]), std::min(media[2], crop[2]),
                         std::min(media[3], crop[3])};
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

}  // namespace folvex

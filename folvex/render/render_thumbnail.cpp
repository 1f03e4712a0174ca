#include "folvex/render/render_thumbnail.h"

#include <cmath>

#include "folvex/cos/status.h"
#include "folvex/render/render_page.h"

namespace folvex {
namespace {

// The truncated width or height of a scaled box side; 0 for a side that is
// no number or no bitmap size.
int32_t ScaledSide(float from, float to) {
  const double side = std::trunc(static_cast<double>(to) * kPdfThumbnailScale -
                                 static_cast<double>(from) * kPdfThumbnailScale);
  return std::isfinite(side) && side >= 1 && side <= INT16_MAX ? static_cast<int32_t>(side) : 0;
}

}  // namespace

int PdfRenderThumbnailImage(const PdfPage* page, const PdfPageContent* content, const std::array<float, 4>& visibleBox,
                            PdfRgbImage* out, std::span<const PdfRenderAnnot* const> annots) {
  if (page == nullptr || out == nullptr) return kPdfBadArgument;
  auto bitmap = PdfPageBitmap::Make(ScaledSide(visibleBox[0], visibleBox[2]), ScaledSide(visibleBox[1], visibleBox[3]));
  if (!bitmap) return -1;
  const int status = PdfRenderPageZoomed(page, content, bitmap->dc(), nullptr, false, 0, 0, bitmap->width(),
                                         bitmap->height(), 0, 0, kPdfThumbnailZoom, 0, annots);
  if (status != 0) return status;
  *out = bitmap->Pixels();
  return 0;
}

}  // namespace folvex

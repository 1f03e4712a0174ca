#include "folvex/render/render_pixel_plot.h"

#include "folvex/render/render_limits.h"

namespace folvex {
namespace {

constexpr uint32_t kMergePaint = 0x00BB0226;
constexpr uint32_t kColourBits = 0x00FFFFFF;

// The pixel the raster operation leaves, from the source pixel and (for
// the operations that need it) the destination's.
uint32_t Combined(uint32_t rop, uint32_t pixel, uint32_t dest, uint32_t brush) {
  switch (rop) {
    case kPdfSrcAnd: return dest & pixel;
    case kPdfSrcPaint: return dest | pixel;
    case kPdfSrcInvert: return dest ^ pixel;
    case kMergePaint: return (~pixel | dest) & kColourBits;
    case kPdfPsdPxax: return ((dest & pixel) | (brush & ~pixel)) & kColourBits;
    default: return pixel;
  }
}

bool ReadsDestination(uint32_t rop) {
  return rop == kPdfSrcAnd || rop == kPdfSrcPaint || rop == kPdfSrcInvert || rop == kMergePaint || rop == kPdfPsdPxax;
}

}  // namespace

bool PdfGdiPlotPixels(PdfRenderDc* dest, PdfRenderDc* source, int32_t width, int32_t height,
                      const PdfPixelPlace& where, uint32_t rop, uint32_t brushColor) {
  if (dest == nullptr || source == nullptr || width <= 0 || height <= 0 ||
      int64_t{width} * height > limits::kMaxPixelPlotPixels) {
    return false;
  }
  const bool readsDest = ReadsDestination(rop);
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      const uint32_t pixel = source->GetPixel(i, j);
      if (pixel == kPdfClrInvalid) continue;
      const PdfPoint p = where(i, j);
      uint32_t under = 0;
      if (readsDest) {
        under = dest->GetPixel(p.x, p.y);
        if (under == kPdfClrInvalid) continue;  // outside the clip
      }
      dest->SetPixel(p.x, p.y, Combined(rop, pixel & kColourBits, under, brushColor & kColourBits));
    }
  }
  return true;
}

}  // namespace folvex

/*
 * Copies pixels one at a time between two drawing contexts, with the geometry left to a function
 * the caller passes in. One entry point walks the source and asks where each pixel lands; the
 * other walks the destination rectangle and asks which source pixel shows there. Both drop source
 * reads that come back as kPdfClrInvalid and send the rest through the same plotting step, which
 * combines and writes them.
 */
#include "folvex/render/render_pixel_plot.h"

#include "folvex/render/render_limits.h"

namespace folvex {
namespace {

constexpr uint32_t kColourBits = 0x00FFFFFF;

// The pixel the raster operation leaves, from the source pixel and (for
// the operations that need it) the destination's.
uint32_t Combined(uint32_t rop, uint32_t pixel, uint32_t dest, uint32_t brush) {
  switch (rop) {
    case kPdfSrcAnd: return dest & pixel;
    case kPdfSrcPaint: return dest | pixel;
    case kPdfSrcInvert: return dest ^ pixel;
    // The inversion also sets the top byte, so the mask takes it off again; a white source inverts
    // to 0 and leaves the destination as it was.
    case kPdfMergePaint: return (~pixel | dest) & kColourBits;
    // Chosen bit by bit: a source of 0x0000FF keeps the destination's low byte and takes the other
    // two from the brush.
    case kPdfPsdPxax: return ((dest & pixel) | (brush & ~pixel)) & kColourBits;
    default: return pixel;
  }
}

// Must name every operation whose case in Combined uses dest, since Plot passes 0 for the others.
bool ReadsDestination(uint32_t rop) {
  return rop == kPdfSrcAnd || rop == kPdfSrcPaint || rop == kPdfSrcInvert || rop == kPdfMergePaint || rop == kPdfPsdPxax;
}

// Sets the destination pixel at p from the source pixel.
void Plot(PdfRenderDc* dest, PdfPoint p, uint32_t pixel, uint32_t rop, uint32_t brushColor) {
  uint32_t under = 0;
  if (ReadsDestination(rop)) {
    under = dest->GetPixel(p.x, p.y);
    if (under == kPdfClrInvalid) return;  // outside the clip
  }
  dest->SetPixel(p.x, p.y, Combined(rop, pixel & kColourBits, under, brushColor & kColourBits));
}

}  // namespace

bool PdfGdiPlotPixels(PdfRenderDc* dest, PdfRenderDc* source, int32_t width, int32_t height,
                      const PdfPixelPlace& where, uint32_t rop, uint32_t brushColor) {
  if (dest == nullptr || source == nullptr || width <= 0 || height <= 0 ||
      int64_t{width} * height > limits::kMaxPixelPlotPixels) {
    return false;
  }
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      const uint32_t pixel = source->GetPixel(i, j);
      if (pixel != kPdfClrInvalid) Plot(dest, where(i, j), pixel, rop, brushColor);
    }
  }
  return true;
}

bool PdfGdiPlotArea(PdfRenderDc* dest, PdfRenderDc* source, const PdfRect& area, const PdfPixelSource& sourceOf,
                    uint32_t rop, uint32_t brushColor) {
  const int64_t w = int64_t{area.right} - area.left, h = int64_t{area.bottom} - area.top;
  if (dest == nullptr || source == nullptr || w <= 0 || h <= 0 || w * h > limits::kMaxPixelPlotPixels) return false;
  // Right and bottom are exclusive: left 10 and right 13 cover x = 10, 11 and 12.
  for (int32_t y = area.top; y < area.bottom; ++y) {
    for (int32_t x = area.left; x < area.right; ++x) {
      int32_t i = 0, j = 0;
      if (!sourceOf(x, y, &i, &j)) continue;
      const uint32_t pixel = source->GetPixel(i, j);
      if (pixel != kPdfClrInvalid) Plot(dest, {x, y}, pixel, rop, brushColor);
    }
  }
  return true;
}

}  // namespace folvex

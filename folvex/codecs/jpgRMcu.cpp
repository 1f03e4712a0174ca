// Sequential frames: each MCU row is decoded block by block into the sample
// planes and written to the caller's band (full size, or reduced with the
// small transforms).
#include <algorithm>

#include "folvex/codecs/jpgShare.h"

namespace folvex::jpg {
namespace {

// Decodes the MCUs of one MCU row; `done` gets the number completed.
TarnResult DecodeMcuRow(TarnJpegHandle& h, int blockSize, int* done) {
  const int limit = blockSize == 8 ? 64 : 1;
  *done = 0;
  for (int mx = 0; mx < h.mcusPerRow; ++mx) {
    if (h.lastMarker == kMarkerEoi) return kTarnEndOfImage;
    for (int j = 0; j < h.scan.count; ++j) {
      const int ci = h.scan.comp[j];
      Component& c = h.comp[ci];
      const size_t stride = h.planeStride[ci];
      for (int by = 0; by < c.v; ++by)
        for (int bx = 0; bx < c.h; ++bx) {
          if (blockSize == 1) {
            // A block is one sample: its DC term, the AC data only read.
            int16_t dc = 0;
            if (const TarnResult r = DecodeBlockDc(h, c, &dc)) return r;
            IdctScaled(&dc, h.planes[ci].data() + stride * static_cast<size_t>(by) + static_cast<size_t>(mx * c.h + bx),
                       stride, 1);
            continue;
          }
          alignas(16) int16_t block[64] = {};
          int last = 0;
          if (const TarnResult r = DecodeBlock(h, c, block, limit, &last)) return r;
          uint8_t* out = h.planes[ci].data() + stride * static_cast<size_t>(by * blockSize) +
                         static_cast<size_t>((mx * c.h + bx) * blockSize);
          if (blockSize == 8 && last == 0)
            IdctDcOnly(block[0], out, stride);
          else if (blockSize == 8)
            Idct8x8(block, out, stride);
          else
            IdctScaled(block, out, stride, blockSize);
        }
    }
    CountMcu(h);
    *done = mx + 1;
  }
  return kTarnOk;
}

}  // namespace

TarnResult DecodeSequential(TarnJpegHandle& h, TarnJpegImage& image, int32_t rows, int blockSize) {
  // A sequential frame is decoded as the one interleaved scan bound at open.
  if (h.scan.count != h.components) return kTarnUnsupported;
  const int shift = blockSize == 8 ? 0 : blockSize == 4 ? 1 : blockSize == 2 ? 2 : 3;
  const int height = std::max(1, h.height >> shift);
  const int width = std::max(1, h.width >> shift);
  const int rowsLeft = height - h.rowsDelivered;
  if (rowsLeft <= 0) return kTarnEndOfImage;
  rows = std::min(rows, rowsLeft);
  const int mcuW = blockSize * h.hmax, mcuH = blockSize * h.vmax;
  const int pixels = std::min({image.width, width, h.mcusPerRow * mcuW});
  TarnResult result = kTarnOk;
  uint8_t* data = image.data;
  for (int remaining = rows; remaining > 0;) {
    const int band = std::min(mcuH, remaining);
    image.rows = band;
    int done = 0;
    result = DecodeMcuRow(h, blockSize, &done);
    TarnJpegImage at = image;
    at.data = data;
    WriteMcuRow(h, at, blockSize, band, std::min(pixels, done * mcuW));
    if (result) break;
    remaining -= band;
    if (remaining > 0) data += static_cast<ptrdiff_t>(mcuH) * image.stride;
  }
  // A band that ends inside an MCU row drops the rest of it; counting those
  // rows as delivered keeps the next band, and the cut to the rows left, in
  // step with the image (otherwise the last band would run past its end).
  h.rowsDelivered = std::min(height, h.rowsDelivered + (rows + mcuH - 1) / mcuH * mcuH);
  return result;
}

TarnResult StartMode(TarnJpegHandle& h, int mode) {
  const int blockSize = 8 >> (3 - mode);
  if (h.decodeMode != mode || ((h.flags & kFlagBrowsed) && h.rowsDelivered == 0)) {
    const bool restart = h.decodeMode != -1 && h.decodeMode != mode;
    h.flags &= ~kFlagBrowsed;
    if (const TarnResult r = Rewind(h, h.firstScanData, restart || h.rowsDelivered == 0)) return r;
    h.decodeMode = mode;
    h.nextRestart = 0;
    h.skipInterval = false;
    if (const TarnResult r = PrepareOutput(h, blockSize)) return r;
  }
  return kTarnOk;
}

}  // namespace folvex::jpg

namespace folvex {

using namespace jpg;

TarnResult TarnJpegDecode(TarnJpegHandle* h, TarnJpegImage* image, int32_t rows) {
  if (!CheckHandle(h) || !image || !image->data) return kTarnInvalid;
  if (rows <= 0) return kTarnBadValue;
  if (h->frameMarker != 0xFFC0 && h->frameMarker != 0xFFC1) return kTarnUnsupported;
  if (h->precision != 8) return kTarnUnsupported;
  if (const TarnResult r = StartMode(*h, 3)) return r;
  if (h->rowsDelivered >= h->height) return kTarnEndOfImage;
  if (image->bitsPerPixel / 8 < h->components) return kTarnUnsupported;
  return DecodeSequential(*h, *image, rows, 8);
}

}  // namespace folvex

// An image XObject or inline image turned into a device-independent bitmap
// the drawing context can stretch: its samples decoded through the image
// decoding, laid out as top-down rows with a palette where one is needed.
#pragma once

#include <cstdint>
#include <vector>

#include "folvex/cos/image/image_records.h"
#include "folvex/render/render_dc.h"

namespace folvex {

struct PdfImageBitmap {
  PdfDib dib;  // negative height: the first row is the image's top row
  std::vector<uint8_t> bits;
  // An image mask: bits that come out black take the fill colour, white
  // ones leave the page as it is.
  bool stencil = false;
  // A colour-key mask: 1-bit rows of the same size, white where the
  // image's pixel is hidden; empty when the image has none.
  std::vector<uint8_t> keyMask;
};

enum class PdfImageStatus {
  kOk,
  kBadImage,     // sizes, bits per component or colour space not drawable
  kTooLarge,     // over the pixel cap
  kUndecodable,  // the data's filters failed
  kNoDecoder,    // a filter of the data has no decoder here (JPEG 2000, an unknown name)
  kUnsupported,  // a placement or fill colour the drawing does not do
  kRefused,      // the drawing context refused the bitmap
};

PdfImageStatus PdfImageMakeBitmap(const PdfImage& image, PdfImageBitmap* out);

}  // namespace folvex

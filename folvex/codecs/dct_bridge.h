// /DCTDecode image data to a device-independent bitmap: a BITMAPINFO block
// (40-byte header, plus 256 greys for one-component images) and the bits,
// rows padded to 4 bytes. Four-component (CMYK, YCCK) images are turned into
// 24-bit colour here.
#pragma once

#include <cstdint>
#include <vector>

namespace folvex {

// Results: 0; -1 for the bridge's own refusals (precision other than 8, a
// frame kind the entry does not decode, no memory); otherwise the decoder's
// code. On failure the outputs are left as they were.
struct DctOptions {
  // The image's /Decode inverts all four components ([1 0 1 0 1 0 1 0]), as
  // PDF files carry for CMYK data stored the Adobe way (ink = 255 - value).
  bool invertCmyk = false;
};

// Bottom-up rows, positive height (the page-image export).
int32_t PdfImageDctToDib(std::vector<uint8_t>* info, std::vector<uint8_t>* bits, const uint8_t* data,
                         int64_t length, DctOptions options = {});
// Top-down rows, negative height (drawing and image decoding).
int32_t PdfImageDctToDeviceDib(std::vector<uint8_t>* info, std::vector<uint8_t>* bits, const uint8_t* data,
                               int64_t length, DctOptions options = {});
// At 1/8, 1/4, 1/2 or full size (scale 0 to 3). Progressive images come at
// full size, bottom-up.
int32_t PdfImageDctToDibScaled(std::vector<uint8_t>* info, std::vector<uint8_t>* bits, const uint8_t* data,
                               int64_t length, int scale, DctOptions options = {});

}  // namespace folvex

// Image data decoding: an image's whole filter chain (ASCIIHex, ASCII85,
// RunLength, Flate with its predictor, CCITT fax, DCT) and the layout of its
// samples as device-independent-bitmap rows, plus the row converters for
// CMYK, CalRGB and Lab rows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "folvex/cos/image/image_records.h"

namespace folvex {

// Decoded rows, or for a chain that ends in DCT the decoder's bitmap.
struct PdfImageRows {
  std::vector<uint8_t> bits;     // height rows, stride apart; or the DCT bitmap's bits
  std::vector<uint8_t> dibInfo;  // the DCT bitmap's BITMAPINFO; empty for other chains
};

// Decodes image into height rows of rowBytes bytes each, stride apart
// (outputSize = stride x height at least): 8-bit samples copied, 4-bit
// samples (not of an Indexed image) widened to bytes of sample x 16, 2-bit
// samples to bytes 0..3, 16-bit samples narrowed to their high byte, RGB and
// Lab pixels turned into BGR. For 2, 4 and 16 bits rowBytes counts samples.
// Data shorter than the image leaves the rest zero.
// Status: 0; 5 bad arguments or dimensions; -108 no memory or over the size
// cap; -2010 LZW in the chain; -2011 unknown filter; -2012 damaged fax or
// JPEG data (out holds what was decoded of fax data, nothing for JPEG).
int PdfImageDecodeData(const PdfImage* image, uint64_t outputSize, uint64_t stride, uint64_t rowBytes,
                       PdfImageRows* out);

// Decodes DCT data under the decode lock: scale 3 full size with top-down
// rows, 0 to 2 at 1/8, 1/4 or 1/2. 1 when decoded, 0 otherwise.
int PdfImageDecodeJpeg(std::vector<uint8_t>* info, std::vector<uint8_t>* bits, std::span<const uint8_t> data,
                       int scale);

// Lays decoded samples into the output rows as PdfImageDecodeData describes.
void PdfImageUnpackRows(std::span<uint8_t> output, std::span<const uint8_t> samples, uint64_t rowBytes,
                        uint64_t stride, const PdfImage& image);

// CMYK rows (rowBytes apart) to BGR rows (stride apart).
void PdfImageCmykToBgr(std::span<const uint8_t> cmyk, std::span<uint8_t> bgr, int32_t rows, uint64_t rowBytes,
                       uint64_t stride);
// BGR rows holding CalRGB or Lab samples, converted in place to sRGB (BGR).
void PdfImageCalRgbToRgb(std::span<uint8_t> rows, int32_t rowCount, uint64_t stride, uint64_t rowBytes,
                         const PdfCalRGB& cal);
void PdfImageLabToRgb(std::span<uint8_t> rows, int32_t rowCount, uint64_t stride, uint64_t rowBytes,
                      const PdfLab& lab);

}  // namespace folvex

// JPEG test fixtures made in the test with libjpeg-turbo (the same library
// behind cjpeg and djpeg), and its decoding as the reference:
// the integer DCT without fancy upsampling, i.e. "djpeg -dct int -nosmooth".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/jpeg/libjpeg.h"

namespace folvex::testing {

struct EncodeOptions {
  int components = 3;  // 1 grey, 3 YCbCr (or RGB), 4 CMYK (or YCCK)
  int quality = 90;
  int h0 = 1, v0 = 1;  // sampling of the first component; others are 1x1
  bool progressive = false;
  int restartInterval = 0;  // in MCUs
  bool rgb = false;         // store three components as RGB (no conversion)
  bool ycck = false;        // four components as YCCK
  bool jfif = true;
  bool adobe = false;
  bool optimize = false;
  // Progressive scans whose DC scan interleaves components 0 and 2 only
  // (component 1 gets its own DC scan), so scans name components out of
  // their frame positions.
  bool splitDcScans = false;
};

// Pixels are interleaved, `components` bytes each, rows top-down.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& pixels, int width, int height, const EncodeOptions& o);
// The reference's decoding settings at scale 1/denom, for a decoder whose
// header is read.
void UseReferenceDecoding(jpeg_decompress_struct& d, unsigned denom);
// Decodes with libjpeg-turbo at scale 1/denom; three components come as RGB
// (or as stored, Y Cb Cr, when `raw`), four as they are stored. Empty on error.
std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& jpeg, int denom, int* width, int* height,
                                     bool raw = false);
// A scan-like test picture: gradients, text-like strokes and noise.
std::vector<uint8_t> TestPicture(int width, int height, int components, unsigned seed);

}  // namespace folvex::testing

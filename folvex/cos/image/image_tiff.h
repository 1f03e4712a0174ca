// Export of an image's still-encoded fax or LZW data as a one-strip TIFF file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folvex/cos/image/image_records.h"

namespace folvex {

inline constexpr int kPdfTiffTooManyFilters = -4525;
inline constexpr int kPdfTiffBadFaxParms = -4526;     // no usable /CCITTFaxDecode parameters, or K above 0
inline constexpr int kPdfTiffBadColorSpace = -4527;   // more than 1 bit without DeviceGray, DeviceRGB or DeviceCMYK
inline constexpr int kPdfTiffUnrepresentable = -4528; // parameters a TIFF file cannot describe

// Writes image's data into a TIFF file at path, replacing it only when the
// whole file is written. matrix is the image's placement (a b c d e f): the
// drawn size gives the resolution. 0 when written, and 0 with nothing written
// when the chain does not end in CCITTFaxDecode or LZWDecode; 5; the codes
// above; the status of undoing a first filter; a file error code
// (-94 .. -100).
int PdfImageWriteTiff(const PdfImage* image, const std::string& path, const float matrix[6]);

// Undoes the first filter of an image stream of two filters (ASCIIHex,
// ASCII85, RunLength or Flate with its predictor), for data that is written
// out still encoded with the second. 0; -2010 LZW; -2011 another filter;
// -108 past the decoding cap; -2012 damaged data (what came before in out).
int PdfImageDecodeForExport(const PdfImage& image, std::vector<uint8_t>* out);

}  // namespace folvex

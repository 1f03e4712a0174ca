// TarnJPEG4: the PDF library's JPEG decoder (ITU-T T.81 Huffman frames held
// whole in memory) and its bitmap layer. All entry points return a 32-bit
// result: 0, or one of the codes below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/bitmap/dib.h"

namespace folvex {

using TarnResult = uint32_t;
inline constexpr TarnResult kTarnOk = 0;
inline constexpr TarnResult kTarnNoMemory = 0xC0000008;
inline constexpr TarnResult kTarnInvalid = 0xC0000009;
inline constexpr TarnResult kTarnBadValue = 0xC0000057;
inline constexpr TarnResult kTarnUnsupported = 0xC00000FE;
inline constexpr TarnResult kTarnNotJpeg = 0xC0000109;  // no SOI/EOI, a table missing
inline constexpr TarnResult kTarnEndOfImage = 0xC0000302;
inline constexpr TarnResult kTarnReadFailed = 0xC000001E;
inline constexpr TarnResult kTarnSeekFailed = 0xC0000019;
inline constexpr TarnResult kTarnFailed = 0xC0000000;
inline constexpr TarnResult kTarnBadSegment = 0x80001881;  // a segment that does not fit its content
inline constexpr TarnResult kTarnBadDcCode = 0x80001801;
inline constexpr TarnResult kTarnBadAcCode = 0x80001802;
inline constexpr TarnResult kTarnMinusOne = 0xFFFFFFFF;

// Frame kinds reported by TarnJpegGetFrameType.
inline constexpr uint32_t kTarnFrameBaseline = 0x8000;
inline constexpr uint32_t kTarnFrameExtended = 0x4000;
inline constexpr uint32_t kTarnFrameProgressive = 0x2000;
inline constexpr uint32_t kTarnFrameLossless = 0x1000;

// Open flags: 2 or 4 skip the search for an EOI pair.
inline constexpr uint32_t kTarnOpenNoEoiCheck = 2;

struct TarnJpegHandle;

// Where a decode call writes its band.
struct TarnJpegImage {
  int32_t width = 0;         // pixels per row to write
  int32_t rows = 0;          // rows of the MCU row being written (set by the decoder)
  int32_t stride = 0;        // signed byte distance between output rows
  int32_t bitsPerPixel = 0;  // at least 8 × components
  int32_t components = 0;
  int32_t precision = 8;
  uint8_t* data = nullptr;   // first byte of the band's first row
  int32_t size = 0;
};

TarnResult TarnJpegOpen(const uint8_t* data, int64_t length, uint32_t flags, TarnJpegHandle** out);
TarnResult TarnJpegClose(TarnJpegHandle* h);
TarnResult TarnJpegGetFrameType(TarnJpegHandle* h, uint32_t* kind);
TarnResult TarnJpegGetImageSize(TarnJpegHandle* h, int32_t* width, int32_t* height);
TarnResult TarnJpegGetComponents(TarnJpegHandle* h, int32_t* count);
TarnResult TarnJpegGetPrecision(TarnJpegHandle* h, int32_t* bits);
TarnResult TarnJpegGetMarkerInfo(TarnJpegHandle* h, int mode, uint32_t* marker, int32_t* length);
TarnResult TarnJpegReadMarkerData(TarnJpegHandle* h, uint8_t* buffer, int32_t length, int32_t* read);
TarnResult TarnJpegSetColorConverter(TarnJpegHandle* h);
TarnResult TarnJpegDecode(TarnJpegHandle* h, TarnJpegImage* image, int32_t rows);
TarnResult TarnJpegGetScaledSize(TarnJpegHandle* h, int32_t* width, int32_t* height, int scale);
TarnResult TarnJpegDecodeScaled(TarnJpegHandle* h, TarnJpegImage* image, int32_t rows, int scale);
TarnResult TarnJpegDecodeProgressive(TarnJpegHandle* h, TarnJpegImage* image, int32_t rows,
                                     uint32_t flags);

// Bitmap layer: called first with null bits to fill the header (and the colour
// table behind it in `info`), then with bits laid out by that header.
// `info` must hold the 40-byte header and room for its colour table (256
// entries for 8-bit bitmaps, three masks for 16-bit ones).
TarnResult TarnJpegDecodeToDib(TarnJpegHandle* h, int32_t rows, uint8_t* bits, std::span<uint8_t> info);
TarnResult TarnJpegDecodeScaledToDib(TarnJpegHandle* h, int32_t rows, uint8_t* bits,
                                     std::span<uint8_t> info, int scale);
TarnResult TarnJpegDecodeProgressiveToDib(TarnJpegHandle* h, int32_t rows, uint8_t* bits,
                                          std::span<uint8_t> info, uint32_t flags);

// The Adobe APP14 segment, found by browsing the markers.
TarnResult PdfImageDctFindAdobe(TarnJpegHandle* h, bool* found, uint8_t* transform);

}  // namespace folvex

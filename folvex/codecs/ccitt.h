// CCITT fax decoders for /CCITTFaxDecode data: Group 3 one-dimensional (K 0),
// Group 3 mixed (K > 0) and Group 4 (K < 0). Output: rows × ceil(width / 8)
// bytes, rows top-down without padding, leftmost pixel in the most
// significant bit, white 0 and black 1 (unless blackIs1 is false).
#pragma once

#include <cstdint>

namespace folvex {

inline constexpr int kCcittOk = 0;
inline constexpr int kCcittNoMemory = -3;
inline constexpr int kCcittBadCode = -4;   // no code matches, data ends early, a mode not supported
inline constexpr int kCcittOverrun = -5;   // G3 2D: a row past the width; G4: no EOFB after the rows (when expected)
inline constexpr int kCcittBadArgs = -8;
inline constexpr int kCcittShortOutput = -9;

struct CcittOptions {
  bool encodedByteAlign = false;  // every coded row starts on a byte boundary
  bool blackIs1 = true;           // false: the output is inverted (1 is white), as PDF's default asks
  bool endOfBlock = true;         // Group 4: EOFB follows the last row; false: what follows is not read
};

int PdfCcittDecodeG31D(const uint8_t* input, int32_t width, int32_t rows, int64_t length, uint8_t* output,
                       int64_t outputLength, CcittOptions options = {});
int PdfCcittDecodeG32D(const uint8_t* input, int32_t width, int32_t rows, int64_t length, uint8_t* output,
                       int64_t outputLength, int32_t k, CcittOptions options = {});
int PdfCcittDecodeG4(const uint8_t* input, int32_t width, int32_t rows, int64_t length, uint8_t* output,
                     int64_t outputLength, CcittOptions options = {});
// Group 4 data whose coded rows start on byte boundaries (/EncodedByteAlign).
int PdfCcittDecodeG4Aligned(const uint8_t* input, int32_t width, int32_t rows, int64_t length, uint8_t* output,
                            int64_t outputLength, CcittOptions options = {});

}  // namespace folvex

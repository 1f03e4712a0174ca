// The Group 3 and Group 4 entry points: argument checks, the row loop, and
// what lies between rows (EOL codes and tag bits of T.4, byte alignment, the
// EOFB of T.6). Rows decoded before an error stay in the output.
#include <cstring>
#include <new>

#include "folvex/codecs/ccitt.h"
#include "folvex/codecs/ccitt_core.h"
#include "folvex/codecs/codec_limits.h"

namespace folvex {
namespace {

using namespace ccitt;

enum class Kind { G3OneD, G3Mixed, G4 };

int CheckAndClear(const uint8_t* input, int32_t width, int32_t rows, int64_t length, uint8_t* output,
                  int64_t outputLength, size_t* rowBytes) {
  if (!input || !output || width <= 0 || rows <= 0 || length <= 0 || outputLength <= 0) return kCcittBadArgs;
  if (width > kCcittMaxWidth || int64_t{width} * rows > kCcittMaxPixels) return kCcittBadArgs;
  *rowBytes = (static_cast<size_t>(width) + 7) / 8;
  const int64_t need = static_cast<int64_t>(*rowBytes) * rows;
  if (outputLength < need) return kCcittShortOutput;
  std::memset(output, 0, static_cast<size_t>(need));
  return kCcittOk;
}

int Decode(Kind kind, const uint8_t* input, int32_t width, int32_t rows, int64_t length, uint8_t* output,
           int64_t outputLength, CcittOptions options) {
  size_t rowBytes = 0;
  if (const int e = CheckAndClear(input, width, rows, length, output, outputLength, &rowBytes)) return e;
  BitReader r({input, static_cast<size_t>(length)});
  Line ref, cur;
  int result = kCcittOk;
  try {
    ref.StartWhite(width);
    for (int32_t row = 0; row < rows; ++row) {
      // A row with its leading EOL (and, in mixed data, its tag bit, which
      // alone chooses the coding). With byte-aligned rows the bits before a
      // row can be read two ways (fill ending an EOL on the boundary, or the
      // boundary and the row's first code); the second is tried when the
      // first does not give a row.
      LineResult lr = LineResult::BadCode;
      const BitReader start = r;
      for (int attempt = 0; attempt < (options.encodedByteAlign && kind != Kind::G4 ? 2 : 1); ++attempt) {
        r = start;
        bool twoD = kind == Kind::G4;
        if (kind == Kind::G4) {
          if (options.encodedByteAlign) r.AlignByte();
        } else if (!options.encodedByteAlign) {
          SkipEol(r);
        } else if (attempt == 0) {
          SkipAlignedEol(r);
        } else {
          r.AlignByte();
          SkipEol(r);
        }
        if (kind == Kind::G3Mixed) {
          if (!r.Has(1)) break;
          twoD = r.Peek(1) == 0;
          r.Skip(1);
        }
        if (r.AtEnd()) break;
        lr = twoD ? DecodeLine2D(r, width, ref, cur, kind != Kind::G4) : DecodeLine1D(r, width, cur);
        if (lr == LineResult::Ok) break;
      }
      if (lr != LineResult::Ok) {
        result = lr == LineResult::PastWidth && kind == Kind::G3Mixed ? kCcittOverrun : kCcittBadCode;
        break;
      }
      RenderLine(cur, width, output + rowBytes * static_cast<size_t>(row));
      std::swap(ref, cur);
    }
    if (result == kCcittOk && kind == Kind::G4 && options.endOfBlock) {
      if (options.encodedByteAlign) r.AlignByte();
      if (!SkipEol(r) || !SkipEol(r)) result = kCcittOverrun;
    }
  } catch (const std::bad_alloc&) {
    result = kCcittNoMemory;
  }
  if (!options.blackIs1)
    for (size_t i = 0; i < rowBytes * static_cast<size_t>(rows); ++i) output[i] = static_cast<uint8_t>(~output[i]);
  return result;
}

}  // namespace

int PdfCcittDecodeG31D(const uint8_t* input, int32_t width, int32_t rows, int64_t length, uint8_t* output,
                       int64_t outputLength, CcittOptions options) {
  return Decode(Kind::G3OneD, input, width, rows, length, output, outputLength, options);
}

int PdfCcittDecodeG32D(const uint8_t* input, int32_t width, int32_t rows, int64_t length, uint8_t* output,
                       int64_t outputLength, int32_t k, CcittOptions options) {
  // K is the largest number of rows coded two-dimensionally after a 1-D row;
  // the tag bits say which is which, so any K of 1 or more is accepted.
  if (k < 1) return kCcittBadArgs;
  return Decode(Kind::G3Mixed, input, width, rows, length, output, outputLength, options);
}

int PdfCcittDecodeG4(const uint8_t* input, int32_t width, int32_t rows, int64_t length, uint8_t* output,
                     int64_t outputLength, CcittOptions options) {
  if (length < 2) return kCcittBadArgs;
  return Decode(Kind::G4, input, width, rows, length, output, outputLength, options);
}

int PdfCcittDecodeG4Aligned(const uint8_t* input, int32_t width, int32_t rows, int64_t length, uint8_t* output,
                            int64_t outputLength, CcittOptions options) {
  options.encodedByteAlign = true;
  return PdfCcittDecodeG4(input, width, rows, length, output, outputLength, options);
}

}  // namespace folvex

// How a stream object is held in memory: its /Length, the filter chain as a
// short text of codes, the filter parameters and the raw (still encoded) data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folvex/cos/syntax/values.h"

namespace folvex {

// Filter codes, one bit each; a stream keeps them in /Filter order.
enum PdfFilterCode : int32_t {
  kPdfFilterAsciiHex = 1,
  kPdfFilterAscii85 = 2,
  kPdfFilterLzwCode = 4,
  kPdfFilterRunLength = 8,
  kPdfFilterCcitt = 16,
  kPdfFilterDct = 32,
  kPdfFilterFlate = 64,
};

// Predictor parameters of /FlateDecode and /LZWDecode; -1 where the key is absent.
struct PdfFlateParms {
  int32_t predictor = -1;
  int32_t colors = -1;
  int32_t bitsPerComponent = -1;
  int32_t columns = -1;
  int32_t earlyChange = -1;
};

// /CCITTFaxDecode parameters. The four flags hold 2 when absent; Columns,
// Rows and DamagedRowsBeforeError hold -1 when absent; K 0 when absent.
struct PdfCcittParms {
  int32_t kPresent = 0;
  int32_t k = 0;
  int32_t endOfLine = 2;
  int32_t encodedByteAlign = 2;
  int32_t columns = -1;
  int32_t rows = -1;
  int32_t endOfBlock = 2;
  int32_t blackIs1 = 2;
  int32_t damagedRowsBeforeError = -1;
};

// One /DecodeParms entry; which fields mean something depends on the kind.
struct PdfFilterParms {
  enum Kind : int32_t {
    kNull = 0,
    kCcitt = 1,
    kLzw = 2,
    kFlate = 3,
    kJbig2 = 4,
    kDct = 5,
    kCrypt = 6,
  };
  int32_t kind = kNull;
  PdfCcittParms ccitt;                          // kind 1
  PdfFlateParms flate;                          // kinds 2 and 3
  PdfObjRef jbig2Globals;                       // kind 4: the globals stream; number 0 when none
  int32_t colorTransform = -1;                  // kind 5; -1 when not given
  int32_t cryptTypeGiven = 0;                   // kind 6: 1 when the dictionary has /Type
  std::string cryptName;                        // kind 6
};

// The filter-code text of a stream whose /Filter names a filter we do not know.
inline constexpr const char* kPdfFilterCodesUnknown = "-1";

struct PdfStream {
  int32_t length = 0;              // /Length; data holds this many bytes
  std::string filterCodes;         // " 64", " 2 64", "" or "-1"
  PdfBytes rawFilter;              // the /Filter text, kept for "-1"
  std::vector<std::unique_ptr<PdfFilterParms>> parameters;  // one per filter, or none
  std::unique_ptr<uint8_t[]> data;
};

}  // namespace folvex

// Font data built into the library, generated at build time from
// poppler-data's Adobe-Japan1 files and the URW base fonts: code-to-CID
// ranges of the predefined Japanese CMaps, the collection's CID-to-Unicode
// runs and the /W texts of the two built-in Japanese fonts.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace folvex {

// Codes (or CIDs) first..last, the first mapped to value, the others after it.
struct PdfCidRange {
  uint32_t first = 0, last = 0, value = 0;
};

// The poppler-data version the tables were generated from.
std::string_view PdfFontDataPopplerVersion();

// The code-to-CID ranges of the predefined CMap named file ("90ms-RKSJ-V",
// no slash), sorted by code; a vertical CMap's own ranges only. Empty for a
// CMap that is not built in.
std::span<const PdfCidRange> PdfFontDataCMap(std::string_view file);

// Adobe-Japan1 CIDs 0..15443 in runs mapped to UTF-16 units, in CID order.
std::span<const PdfCidRange> PdfFontDataCidToUnicode();

// The /W texts of HeiseiMin-W3 (CIDs 1..632, 23 lines) and
// HeiseiKakuGo-W5 (24 lines).
std::string_view PdfFontWidthsHeiseiMin();
std::string_view PdfFontWidthsHeiseiKakuGo();

}  // namespace folvex

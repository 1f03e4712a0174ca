// The code ranges of a font's ToUnicode CMap, for rebuilding an embedded
// TrueType program with a character map that reaches the glyphs the text's
// codes address.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "folvex/cos/filters/pdf_stream.h"

namespace folvex {

class PdfDrawDecodes;

struct PdfToUnicodeRange {
  uint16_t first = 0, last = 0;
  uint16_t unicode = 0;  // of the first code; the others follow in order
  bool operator==(const PdfToUnicodeRange&) const = default;
};

// The value of a run of hexadecimal digits, its last digit least
// significant, kept to the low 16 bits; a byte that is no digit counts 0.
uint16_t PdfToUnicodeHexValue(std::string_view digits);

// The bfchar and bfrange entries of a CMap text, in text order. A range
// whose destination is an array gives one entry per code.
void PdfToUnicodeParseRanges(std::string_view text, std::vector<PdfToUnicodeRange>* out);

// Decodes the ToUnicode stream, object number of the file, and parses it;
// charged to record, the file's record of decodings, the first time the
// object is decoded (PdfFontStreamRead; null: not charged). 0; the
// decoder's status; -108 when the budget is spent.
int PdfToUnicodeLoadRanges(const PdfStream& stream, PdfDrawDecodes* record, int32_t number,
                           std::vector<PdfToUnicodeRange>* out);

}  // namespace folvex

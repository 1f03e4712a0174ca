// Glyph names of simple fonts: the four encodings of the PDF standard
// (Standard, WinAnsi, MacRoman, Symbol) by code, and the Adobe Glyph List
// taking a name to Unicode (with the uniXXXX and uXXXX[XX] forms).
#pragma once

#include <cstdint>
#include <string_view>

namespace folvex {

enum class PdfBaseEncoding { kStandard, kWinAnsi, kMacRoman, kSymbol };

struct PdfGlyphNameEntry {
  const char* name;
  uint16_t unicode;
};

// The glyph name of code in encoding; empty when the encoding names none.
std::string_view PdfEncodingGlyphName(PdfBaseEncoding encoding, uint8_t code);
// The Unicode value of a glyph name, 0 when it has none.
uint32_t PdfGlyphNameToUnicode(std::string_view name);
// The first code from 32 on that encoding gives name, -1 when none does.
int PdfEncodingCodeOfName(PdfBaseEncoding encoding, std::string_view name);

}  // namespace folvex

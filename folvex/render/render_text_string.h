// The codes of a shown string: literal and hexadecimal string tokens, TJ
// arrays with their adjustments, and the glyph names a font's /Differences
// array gives codes.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folvex {

struct PdfFont;

// The glyph name (without its slash) of each code by the font's
// /Differences array; empty where it names none. Names are cut at
// limits::kMaxGlyphNameBytes.
using PdfDifferencesNames = std::array<std::string, 256>;
PdfDifferencesNames PdfFontDifferencesNames(const PdfFont& font);
// One code's name, walking the array (empty when none).
std::string PdfFontDifferencesName(uint8_t code, const PdfFont& font);

// The codes a simple font draws a glyph for by its own encoding (its
// program's built-in encoding or its /Differences array).
using PdfCodeGlyphs = std::bitset<256>;

// Decodes a string token with its delimiters. Hexadecimal: white space and
// other non-digits are skipped, an odd last digit counts as followed by 0.
// Literal: escapes \n \r \t \f \b, octal \ddd (mod 256), \ before any
// other character gives that character; a backslash before a line end joins
// the lines. With glyphs (simple fonts), the control bytes 7..13 of a
// literal string, raw or escaped, are left out where the font has no glyph
// for them; pdfTeX writes ligatures and Greek letters there.
std::string PdfTextDecodeString(std::string_view token, const PdfCodeGlyphs* glyphs);

// A TJ array: the codes of its strings in one run and, per code byte, the
// number that follows it (thousandths of text space, truncated toward
// zero; a later number for the same code replaces an earlier one).
// leading holds a number that comes before any string.
struct PdfTextCodes {
  std::string codes;
  std::vector<int32_t> adjust;
  int32_t leading = 0;
};
// False for a token that is not an array (nothing decoded).
bool PdfTextDecodeArray(std::string_view token, const PdfCodeGlyphs* glyphs, PdfTextCodes* out);

}  // namespace folvex

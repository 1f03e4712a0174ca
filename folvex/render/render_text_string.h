// The codes of a shown string: literal and hexadecimal string tokens, TJ
// arrays with their adjustments, and the glyph names a font's /Differences
// array gives codes.
#pragma once

#include <array>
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

// Decodes a string token with its delimiters. Hexadecimal: white space and
// other non-digits are skipped, an odd last digit counts as followed by 0.
// Literal: escapes \n \r \t \f, octal \ddd (mod 256), \ before any other
// character gives that character; a backslash before a line end joins the
// lines. When dropControls is set (simple fonts), control bytes 7..13 are
// left out unless names gives them a glyph.
std::string PdfTextDecodeString(std::string_view token, const PdfDifferencesNames* names, bool dropControls);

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
bool PdfTextDecodeArray(std::string_view token, const PdfDifferencesNames* names, bool dropControls,
                        PdfTextCodes* out);

}  // namespace folvex

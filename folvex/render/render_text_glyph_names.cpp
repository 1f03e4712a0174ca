/*
 * Translates between character codes, glyph names and Unicode values. A code indexes the name
 * table picked by its encoding, and the reverse lookup scans that same table. Names reach Unicode
 * by binary search in the glyph list, with the hexadecimal spellings tried only when that search
 * finds nothing.
 */
#include "folvex/render/render_text_glyph_names.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace folvex {
namespace {

#include "folvex/render/render_text_glyph_names.inc"

const char* const* Table(PdfBaseEncoding encoding) {
  switch (encoding) {
    case PdfBaseEncoding::kWinAnsi: return kWinAnsiNames;
    case PdfBaseEncoding::kMacRoman: return kMacRomanNames;
    case PdfBaseEncoding::kSymbol: return kSymbolNames;
    default: return kStandardNames;
  }
}

// uniXXXX (exactly four hex digits) and uXXXX to uXXXXXX.
uint32_t HexForm(std::string_view name) {
  std::string_view digits;
  if (name.size() == 7 && name.starts_with("uni")) digits = name.substr(3);
  else if (name.size() >= 5 && name.size() <= 7 && name.front() == 'u') digits = name.substr(1);
  else return 0;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
  // Parsing stops at the first character that is no hex digit, so uni00G1 fails the end check;
  // u110000 parses fully but lies past the last code point.
  if (ec != std::errc() || end != digits.data() + digits.size() || v > 0x10FFFF) return 0;
  if (v >= 0xD800 && v <= 0xDFFF) return 0;
  return v;
}

}  // namespace

std::string_view PdfEncodingGlyphName(PdfBaseEncoding encoding, uint8_t code) {
  const char* n = Table(encoding)[code];
  return n != nullptr ? std::string_view(n) : std::string_view();
}

uint32_t PdfGlyphNameToUnicode(std::string_view name) {
  // A suffix after a period names a variant of the same character.
  if (const size_t dot = name.find('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  // The binary search needs kGlyphList sorted by name in byte order; an entry out of place could
  // be missed.
  const auto* begin = std::begin(kGlyphList);
  const auto* end = std::end(kGlyphList);
  const auto* it = std::lower_bound(begin, end, name, [](const PdfGlyphNameEntry& e, std::string_view n) {
    return std::string_view(e.name) < n;
  });
  if (it != end && std::string_view(it->name) == name) return it->unicode;
  return HexForm(name);
}

int PdfEncodingCodeOfName(PdfBaseEncoding encoding, std::string_view name) {
  const char* const* table = Table(encoding);
  for (int code = 32; code < 256; ++code) {
    // Codes without a name hold null, which must be skipped before the comparison reads it as a
    // string.
    if (table[code] != nullptr && name == table[code]) return code;
  }
  return -1;
}

}  // namespace folvex

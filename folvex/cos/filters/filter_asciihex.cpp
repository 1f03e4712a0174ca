// ASCIIHex: pairs of hex digits; white space between them is ignored.
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/syntax/lexer.h"

namespace folvex {
namespace {

// A decimal digit counts its value; any other character counts as a letter
// (only its low four bits after taking 0x37 off), so "A"-"F" and "a"-"f" both work.
uint8_t Nibble(uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  return static_cast<uint8_t>((c - 0x37) & 0x0F);
}

}  // namespace

int PdfFilterAsciiHexDecode(std::vector<uint8_t>* out, std::span<const uint8_t> input) {
  if (out == nullptr || input.data() == nullptr || input.empty()) return 0;
  out->clear();
  out->reserve(input.size() / 2 + 1);
  int high = -1;
  for (const uint8_t c : input) {
    if (c == '>') break;
    if ((PdfLexClass(static_cast<char>(c)) & kLexWhite) || c == '\f' || c == '\0') continue;
    if (high < 0) {
      high = Nibble(c);
    } else {
      out->push_back(static_cast<uint8_t>((high << 4) | Nibble(c)));
      high = -1;
    }
  }
  if (high >= 0) out->push_back(static_cast<uint8_t>(high << 4));
  return 1;
}

}  // namespace folvex

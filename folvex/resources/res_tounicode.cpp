// ToUnicode bfchar and bfrange blocks read into code ranges.
#include "folvex/resources/res_tounicode.h"

#include "folvex/cos/status.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/resources/res_font_stream.h"
#include "folvex/resources/res_limits.h"
#include "folvex/resources/res_values.h"

namespace folvex {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// The digits of a hexadecimal string token (white space inside left out);
// false for any other token.
bool HexDigits(std::string_view token, std::string* digits) {
  // The length check comes first: a lone "<" would pass both other tests and make size() - 2 wrap
  // around. "<>" is accepted and gives no digits, hence the value 0.
  if (token.size() < 2 || token.front() != '<' || token.back() != '>') return false;
  digits->clear();
  for (const char c : token.substr(1, token.size() - 2)) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') digits->push_back(c);
  }
  return true;
}

}  // namespace

uint16_t PdfToUnicodeHexValue(std::string_view digits) {
  uint32_t value = 0;
  // Masking at each step drops the leading digits however long the string is: for "1234F", 0x1234
  // becomes 0x1234F and then 0x234F.
  for (const char c : digits) value = ((value << 4) | static_cast<uint32_t>(HexDigit(c))) & 0xFFFF;
  return static_cast<uint16_t>(value);
}

// A small state machine over the tokens: outside a block everything but the two begin words is
// skipped, including the entry counts before them; inside one, each turn of the loop takes a whole
// entry.
void PdfToUnicodeParseRanges(std::string_view text, std::vector<PdfToUnicodeRange>* out) {
  out->clear();
  const char* p = text.data();
  const char* end = text.data() + text.size();
  if (p == nullptr) return;
  enum class Block { kNone, kRange, kChar } block = Block::kNone;
  std::string digits;
  auto add = [&](uint16_t first, uint16_t last, uint16_t unicode) {
    // Leaves out an entry only when all three values are 0, so code 0 with a real destination
    // stays. Entries past the limit are dropped without an error.
    if ((first | last | unicode) == 0 || out->size() >= limits::kMaxToUnicodeRanges) return;
    out->push_back({first, last, unicode});
  };
  while (p < end) {
    const char* start = nullptr;
    size_t length = 0;
    PdfLexNextToken(&p, end, &start, &length);
    if (length == 0) break;
    const std::string_view token(start, length);
    if (block == Block::kNone) {
      if (token == "beginbfrange") block = Block::kRange;
      if (token == "beginbfchar") block = Block::kChar;
      continue;
    }
    if (token == "endbfrange" || token == "endbfchar") {
      block = Block::kNone;
      continue;
    }
    // An entry: its code (or first and last code), then the destination.
    if (!HexDigits(token, &digits)) {
      // After a token that is no code the place within an entry is lost, so the rest of the block
      // is skipped until another begin word.
      block = Block::kNone;
      continue;
    }
    const uint16_t first = PdfToUnicodeHexValue(digits);
    uint16_t last = first;
    if (block == Block::kRange) {
      PdfLexNextToken(&p, end, &start, &length);
      if (!HexDigits(std::string_view(start, length), &digits)) {
        block = Block::kNone;
        continue;
      }
      last = PdfToUnicodeHexValue(digits);
    }
    PdfLexNextToken(&p, end, &start, &length);
    const std::string_view destination(start, length);
    if (HexDigits(destination, &digits)) {
      // A backwards range is dropped only after its destination has been read, so the next entry
      // still starts at its own code.
      if (last >= first) add(first, last, PdfToUnicodeHexValue(digits));
    } else if (block == Block::kRange && !destination.empty() && destination[0] == '[') {
      // One destination per code of the range.
      uint32_t code = first;
      // The code is held in 32 bits so that stepping past 0xFFFF does not wrap to 0 and slip under
      // last. A short array leaves the remaining codes without entries.
      PdfResForEachArrayItem(destination, [&](const PdfDictValue& item) {
        if (code > last || !HexDigits(item.text, &digits)) return false;
        add(static_cast<uint16_t>(code), static_cast<uint16_t>(code), PdfToUnicodeHexValue(digits));
        ++code;
        return true;
      });
    } else {
      block = Block::kNone;
    }
  }
}

int PdfToUnicodeLoadRanges(const PdfStream& stream, PdfDrawDecodes* record, int32_t number,
                           std::vector<PdfToUnicodeRange>* out) {
  if (out == nullptr) return kPdfBadArgument;
  out->clear();
  return PdfFontStreamRead(record, number, stream, [out](int status, std::string_view text) {
    // A decode that failed partway but gave some text is still parsed and reported as kPdfOk; only
    // a failure without text passes its status on, with out already emptied.
    if (status != kPdfOk && text.empty()) return status;
    PdfToUnicodeParseRanges(text, out);
    return kPdfOk;
  });
}

}  // namespace folvex

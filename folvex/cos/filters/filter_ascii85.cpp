// ASCII85 (base-85 groups of five characters for four bytes).
#include <algorithm>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/status.h"

namespace folvex {

// Turns bytes into base-85 text and back. The encoder takes four bytes as one big-endian number
// and writes five digits, "z" for a zero group, and a short last group with one character more
// than it has bytes. Decoding runs through PdfFilterAscii85DecodeImage, which collects digits
// until a group is full and stops at its capacity; the other two decoders only choose that
// capacity and how the status is reported.
void PdfFilterAscii85Encode(std::string* out, std::span<const uint8_t> input) {
  out->clear();
  // Room for the full groups, at most four characters of a short one and "~>": 10 bytes reserve 17
  // and write 10 + 3 + 2 = 15.
  out->reserve(input.size() / 4 * 5 + 7);
  size_t i = 0;
  char digits[5];
  for (; i + 4 <= input.size(); i += 4) {
    uint32_t v = (uint32_t{input[i]} << 24) | (uint32_t{input[i + 1]} << 16) | (uint32_t{input[i + 2]} << 8) |
                 input[i + 3];
    if (v == 0) {
      out->push_back('z');
      continue;
    }
    for (int d = 4; d >= 0; --d) {
      digits[d] = static_cast<char>('!' + v % 85);
      v /= 85;
    }
    out->append(digits, 5);
  }
  const size_t rest = input.size() - i;
  if (rest > 0) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = (v << 8) | (k < rest ? input[i + k] : 0);
    for (int d = 4; d >= 0; --d) {
      digits[d] = static_cast<char>('!' + v % 85);
      v /= 85;
    }
    out->append(digits, rest + 1);
  }
  out->append("~>");
}

int PdfFilterAscii85DecodeImage(std::vector<uint8_t>* out, size_t capacity, std::span<const uint8_t> input) {
  if (out == nullptr) return kPdfBadArgument;
  out->clear();
  uint32_t group[5];
  int n = 0;
  auto put = [&](uint8_t b) {
    if (out->size() >= capacity) return false;
    out->push_back(b);
    return true;
  };
  auto flush = [&](int count) {  // count digits in the group, 2..5
    // The encoder cut the low digits off, so the highest digit is put back to make up for them.
    // The byte 0x4D is written as digits 24, 63; padded with 84 the top byte is 0x4D again, with
    // zeros it would be 0x4C.
    for (int k = count; k < 5; ++k) group[k] = 84;  // pad with "u"
    // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, so the sum needs 64 for the
    // check below to work.
    uint64_t v = 0;
    for (int k = 0; k < 5; ++k) v = v * 85 + group[k];
    if (v > UINT32_MAX) return false;  // "s8W-!" and above do not fit four bytes
    for (int k = 0; k < count - 1; ++k) {
      // Running out of room is not damage: the group counts as good and the bytes that fitted
      // stay.
      if (!put(static_cast<uint8_t>(v >> (24 - 8 * k)))) return true;
    }
    return true;
  };
  for (size_t i = 0; i < input.size(); ++i) {
    if (out->size() >= capacity) return kPdfOk;
    const uint8_t c = input[i];
    if (c >= '!' && c <= 'u') {
      group[n++] = c - '!';
      if (n == 5) {
        if (!flush(5)) return kPdfFilterDamaged;
        n = 0;
      }
    } else if (c == 'z') {
      if (n != 0) return kPdfFilterDamaged;  // "z" inside a group
      for (int k = 0; k < 4; ++k) {
        if (!put(0)) return kPdfOk;
      }
    } else if (c == '~') {
      if (i + 1 >= input.size() || input[i + 1] != '>') return kPdfFilterDamaged;
      break;  // end of data; what follows "~>" is not ours
    } else if (PdfLexClass(static_cast<char>(c)) & kLexWhite || c == '\f' || c == '\0') {
      continue;
    } else {
      return kPdfFilterDamaged;
    }
  }
  if (n == 1) return kPdfFilterDamaged;  // one digit alone carries no byte
  if (n > 1 && !flush(n)) return kPdfFilterDamaged;
  return kPdfOk;
}

int PdfFilterAscii85Decode(std::vector<uint8_t>* out, std::span<const uint8_t> input) {
  // Every character gives at most four bytes (a "z").
  return PdfFilterAscii85DecodeImage(out, input.size() * 4, input);
}

int PdfFilterAscii85DecodeText(std::vector<uint8_t>* out, std::span<const uint8_t> input) {
  if (out == nullptr || input.data() == nullptr) return 0;
  // Capacity is the input's size, and output cut there still counts as decoded: "z" alone gives
  // one zero byte and 1.
  return PdfFilterAscii85DecodeImage(out, input.size(), input) == kPdfOk ? 1 : 0;
}

}  // namespace folvex

/*
 * Decodes "#xx" escapes in names and writes character or byte strings as hexadecimal PDF strings.
 * Both C-style name functions go through PdfUnescapeName and differ in how they bound and
 * terminate the copy. The two encoders share one template that is told how many digits a unit
 * takes.
 */
#include "folvex/cos/syntax/name_hex.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

// Does not check its input: 'A' and 'a' both give 10, but 'G' gives 16, so callers must expect
// values outside 0 to 15.
int HexValue(char c) {
  const int code = static_cast<unsigned char>(c);
  if (code > 96) return code - 87;
  if (code <= 64) return code - 48;
  return code - 55;
}

constexpr char kHexUpper[] = "0123456789ABCDEF";

}  // namespace

// The mask keeps the result within one byte even when a character is no hex digit.
int PdfLexHexPair(char high, char low) { return (16 * HexValue(high) + HexValue(low)) & 0xFF; }

int PdfLexHexDigit(char c) {
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return static_cast<signed char>(c) - 48;
}

std::string PdfUnescapeName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '#' && i + 2 < name.size()) {
      out.push_back(static_cast<char>(PdfLexHexPair(name[i + 1], name[i + 2])));
      i += 2;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

int PdfLexUnescapeName(char* out, size_t outSize, const char* name) {
  if (name == nullptr) return -1;
  const std::string_view view(name);
  // The length before unescaping, which is an upper bound because decoding never lengthens a name.
  if (out == nullptr) return static_cast<int>(view.size());
  const std::string plain = PdfUnescapeName(view);
  // Two bytes are set aside for the NULs: a 4-byte buffer keeps two bytes of "/Longer". Below two
  // bytes nothing is copied, and the subtraction is not evaluated, so it cannot wrap.
  const size_t n = outSize >= 2 ? std::min(plain.size(), outSize - 2) : 0;
  std::memcpy(out, plain.data(), n);
  for (size_t i = n; i < outSize && i < n + 2; ++i) out[i] = '\0';
  return static_cast<int>(n);
}

int PdfLexCopyNameUnescaped(const char* name, char out[32]) {
  if (name == nullptr || out == nullptr) return 0;
  std::string_view view(name);
  // Declared outside the if block because view may point into it until the copy below is done.
  std::string plain;
  if (view.find('#') != std::string_view::npos) {
    plain = PdfUnescapeName(view);
    if (plain.empty()) return 1;
    view = plain;
  }
  const size_t n = std::min(view.size(), limits::kShortNameSize - 1);
  std::memcpy(out, view.data(), n);
  out[n] = '\0';
  return 1;
}

namespace {
template <typename Unit>
int EncodeHex(const Unit* units, size_t count, std::string* out, bool marker, int digits) {
  if (out == nullptr) return kPdfBadArgument;
  out->clear();
  if (units == nullptr || count == 0) return kPdfOk;
  try {
    // The extra 6 covers "<FEFF" and ">".
    out->reserve(count * static_cast<size_t>(digits) + 6);
    out->append(marker ? "<FEFF" : "<");
    for (size_t i = 0; i < count; ++i) {
      const unsigned v = static_cast<unsigned>(units[i]);
      // Takes the highest digit first: 0x00E9 with four digits is shifted by 12, 8, 4 and 0 and
      // gives "00E9".
      for (int d = digits - 1; d >= 0; --d) out->push_back(kHexUpper[(v >> (4 * d)) & 0xF]);
    }
    out->push_back('>');
  } catch (const std::bad_alloc&) {
    out->clear();
    return kPdfNoMemory;
  }
  return kPdfOk;
}
}  // namespace

int PdfStringEncodeHex(const char16_t* chars, size_t count, std::string* out, bool marker) {
  return EncodeHex(chars, count, out, marker, 4);
}

int PdfStringEncodeHexBytes(const uint8_t* bytes, size_t count, std::string* out, bool marker) {
  return EncodeHex(bytes, count, out, marker, 2);
}

}  // namespace folvex

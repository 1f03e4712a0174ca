// Windows-1252 differs from Latin-1 only in 0x80-0x9F; the five codes it
// leaves undefined map to the C1 control of the same value.
#include "folvex/cos/syntax/winansi.h"

#include <cstring>

namespace folvex {
namespace {

constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char16_t PdfWinAnsiUnit(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte);
}

int64_t PdfCMapWinAnsiToUnicode(char16_t* buffer, size_t capacity, const char* text) {
  if (text == nullptr) return -1;
  const size_t length = std::strlen(text);
  if (buffer == nullptr) return static_cast<int64_t>(length);
  if (capacity == 0) return -1;
  const size_t n = length < capacity - 1 ? length : capacity - 1;
  for (size_t i = 0; i < n; ++i) buffer[i] = PdfWinAnsiUnit(static_cast<unsigned char>(text[i]));
  buffer[n] = 0;
  return static_cast<int64_t>(n);
}

}  // namespace folvex

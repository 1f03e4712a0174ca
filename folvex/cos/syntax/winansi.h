// Windows-1252 ("WinAnsi") text to UTF-16, for Info values given as 8-bit
// text by callers of the document layer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex {

// Converts the NUL-terminated text to UTF-16 units. With a null buffer it
// returns the number of units the text needs (the terminator not counted).
// With a buffer it writes at most capacity - 1 units and a terminator, and
// returns the units written. -1 for a null text, or a buffer of capacity 0.
int64_t PdfCMapWinAnsiToUnicode(char16_t* buffer, size_t capacity, const char* text);

// The UTF-16 unit of one Windows-1252 byte.
char16_t PdfWinAnsiUnit(unsigned char byte);

}  // namespace folvex

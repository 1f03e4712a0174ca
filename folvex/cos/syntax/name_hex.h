// Name unescaping ("#xx") and hexadecimal helpers of the lexer family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folvex {

// Copies name with each "#" and the two characters after it replaced by the
// byte they stand for; a "#" without two characters after it stays. Writes at
// most outSize bytes (the copy ends with two NULs when they fit; an out
// buffer of the name's length plus two always suffices). Returns the bytes
// written before the NULs; without out the name's length; -1 without name.
int PdfLexUnescapeName(char* out, size_t outSize, const char* name);
std::string PdfUnescapeName(std::string_view name);

// Unescapes name (when it holds a "#") and keeps at most 31 bytes and a NUL
// in the 32-byte out buffer. 0 when an argument is missing, else 1.
int PdfLexCopyNameUnescaped(const char* name, char out[32]);

int PdfLexHexPair(char high, char low);
int PdfLexHexDigit(char c);

// "<FEFF" (with marker) or "<", then 4 hex digits a character, then ">";
// an empty input gives an empty text. 0, or -108 when memory runs out.
int PdfStringEncodeHex(const char16_t* chars, size_t count, std::string* out, bool marker);
// The same with 2 hex digits a byte.
int PdfStringEncodeHexBytes(const uint8_t* bytes, size_t count, std::string* out, bool marker);

}  // namespace folvex

// Text conversions. Text inside the program is UTF-8; UTF-16LE (language
// files) and CP932 (where a file format asks for Shift-JIS) are converted at
// the edge. Cutting text to a byte limit always happens at a code-point
// boundary, so a character is never split.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vd::platform {

// Index of the code point after the one starting at `i` (i < s.size()). A
// byte that does not start a well-formed sequence counts as one character.
std::size_t Utf8Next(std::string_view s, std::size_t i);

// True when `s` is well-formed UTF-8.
bool Utf8IsValid(std::string_view s);

// The longest prefix of `s` of at most `max_bytes` bytes that ends on a
// code-point boundary.
std::string_view Utf8CutToFit(std::string_view s, std::size_t max_bytes);

// Removes an incomplete multi-byte sequence from the end of `s`; true when
// something was removed.
bool Utf8DropIncompleteTail(std::string& s);

// Replaces every malformed byte with U+FFFD.
std::string Utf8Sanitize(std::string_view s);

// UTF-16LE bytes (no byte-order mark expected; an odd last byte is dropped)
// to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16 (malformed bytes become U+FFFD), and to UTF-16LE bytes.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf8ToUtf16Le(std::string_view text);

// CP932 (Windows Shift-JIS) <-> UTF-8 through iconv. nullopt when the input
// does not convert (malformed, or a character CP932 lacks) or is too large.
std::optional<std::string> Cp932ToUtf8(std::string_view bytes);
std::optional<std::string> Utf8ToCp932(std::string_view text);
// A UTF-8 text in another character set iconv knows ("EUC-JP", "GB2312",
// "BIG5", "ISO-8859-1"); nullopt when a character has no place in it.
std::optional<std::string> Utf8ToCharset(const char* charset, std::string_view text);

// Text in a character set iconv knows ("CP1252", "MACINTOSH",
// "ISO-2022-JP") to UTF-8; nullopt when it does not convert.
std::optional<std::string> CharsetToUtf8(const char* charset, std::string_view bytes);

// ASCII-only case folding, as the program's case-insensitive names use.
char AsciiLower(char c);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// <0, 0, >0 like strcmp, comparing ASCII letters without regard to case.
int CompareIgnoreCase(std::string_view a, std::string_view b);
bool EndsWithIgnoreCase(std::string_view s, std::string_view suffix);

}  // namespace vd::platform

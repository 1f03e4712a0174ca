// Code strings of the Japanese byte encodings and the single-byte encodings
// to UTF-16, by tables built into the library: code page 932 and its Mac,
// Ext and Add variants, JIS with ISO-2022-JP escapes (JIS X 0201, 0208,
// 0212 and the 1978 codes), bytes as code points, code pages 1252 and Mac
// Roman. A double-byte character that Unicode does not have comes out as
// the three units 0, 0x1B and its code, so readers go by the count, never
// by a 0 unit.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace folvex {

enum PdfTextMode : int32_t {
  kPdfText90pv = 0,
  kPdfText83pv = 1,
  kPdfTextCp932 = 2,
  kPdfTextExtRksj = 3,
  kPdfTextAddRksj = 4,
  kPdfTextIso2022Jp = 5,
  kPdfTextBytes = 6,
  kPdfTextWinAnsi = 7,
  kPdfTextMacRoman = 8,
};

// Converts source (up to its first NUL) by mode (above 8: code page 932).
// With an empty output, the count of UTF-16 units the conversion gives;
// otherwise as many units as fit before one 0 unit, and their count.
int32_t PdfTextConvertToUtf16(std::string_view source, std::span<char16_t> output, int32_t mode);

}  // namespace folvex

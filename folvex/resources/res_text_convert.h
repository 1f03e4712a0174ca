// Code strings of the Japanese byte encodings and the single-byte encodings
// to UTF-16. This is a stand-in (the vendor Shift-JIS variants through
// their predefined CMaps, the rest through iconv: code page 932,
// ISO-2022-JP, code pages 1252 and Mac Roman) until the text layer's own
// converter with its vendor tables takes its place; it keeps that
// converter's name and modes.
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

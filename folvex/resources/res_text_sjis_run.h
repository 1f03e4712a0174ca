// Shift-JIS text cut into runs of characters of one drawing class: the
// Mac and Add variants hold characters (vertical forms, composed symbols)
// that are drawn apart from the rest of a string.
#pragma once

#include <cstdint>

namespace folvex {

struct PdfTextRun {
  const char* next = nullptr;  // where the next run begins (an empty string at the end)
  int32_t remaining = 0;       // bytes from next to the end of the text
  int32_t cls = 0;             // the run's class: 0, -1 or -2
};

// Kinds of classification: the UniJIS CMaps (no half-width katakana),
// 83pv, 90pv and Add-RKSJ; any other value is plain Shift-JIS.
inline constexpr int32_t kPdfSjisRunUniJis = 3, kPdfSjisRun83pv = 4, kPdfSjisRun90pv = 5, kPdfSjisRunAddRksj = 6;

// The bytes of the characters of the first run of text (length bytes, or up
// to a NUL before them), and run filled for the next call, which the caller
// makes on run.next with run.remaining until either is spent. Bytes that
// are no character (0x80, 0xA0, 0xFD..0xFF, a lead byte without its trail)
// are passed over and not counted. An empty text gives 0 and class -2.
int32_t PdfTextSplitSjisRun(const char* text, int32_t length, int32_t kind, PdfTextRun* run);

}  // namespace folvex

// Textlift: the OCR text of a page image, or of an area of one, through the
// page engine's OCR. One call at a time per process.
#pragma once

#include <cstdint>

extern "C" {

// The caller's image. Records that carried 32-bit pointers have the
// pointer first, 8 bytes wide, then the fields as they were.
struct TextliftImage {
  const std::uint8_t* pixels;
  std::int32_t bytes_per_row;
  std::int32_t width;
  std::int32_t height;
  std::int32_t resolution;  // dots per inch, both axes
  std::int32_t kind;        // 1 bilevel (1 black), 2 grey (0 black), 3 blue-green-red; else as 1
};
static_assert(sizeof(TextliftImage) == 32);

// 1 when text was produced into `text` (NUL-terminated, lines ending in
// CR LF, in the recognised language's multi-byte code), else 0.
// `mode`: bit 0 Japanese, bit 1 basic single-byte, bit 2 Chinese
// (Traditional with `sub_mode` bit 8), bits 3-16 single-byte classes of the
// group in `sub_mode`'s low byte.
int Image2Text(const TextliftImage* image, std::int32_t mode, std::int32_t sub_mode, char* text,
               std::int32_t capacity);
// The last status: 0, the engine's status, or -1 when the text did not fit.
int GetErrorCode();
}

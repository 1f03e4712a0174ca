// The OCR half of the page engine: set a data folder and a recognition
// language, open, analyse one image into the in-memory "TESK" result, close.
// A TESK result is little-endian:
//   +4   16-bit number of blocks n; block k is 48 bytes at 24 + 48k:
//          +2 16-bit type (1 text), +16 32-bit offset of its first node,
//          +28 8-bit character class
//   node: +0 32-bit type (1 text lines), +4 32-bit offset of its line table,
//         +8 32-bit offset of the next node (0 ends the chain)
//   line table: +6 16-bit lines L, +18 16-bit candidates per character C,
//         from +28 L line records of 16 bytes (+0 16-bit characters),
//         from +52 + 16L the characters of all lines, 24 + 4C bytes each:
//         +0 16-bit code, from +24 C candidates (16-bit code, 16-bit score)
// Character classes: 2 JIS X 0208 (row high, cell low), 3 GB2312 in EUC
// form, 4 Big5, the single-byte classes one byte each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vd::pageengine::ocr {

// Statuses of the OCR calls (0 success).
inline constexpr std::int32_t kOcrOk = 0;
inline constexpr std::int32_t kOcrBadArgument = -2;
inline constexpr std::int32_t kOcrNoLanguage = -3;  // no installed data for the language asked
inline constexpr std::int32_t kOcrNotOpen = -4;
inline constexpr std::int32_t kOcrFailed = -5;      // the picture could not be read
inline constexpr std::int32_t kOcrNoRoom = -6;      // the result does not fit the buffer

// The engine's image record.
struct OcrImage {
  const std::uint8_t* pixels;
  std::int32_t bytes_per_row;
  std::int32_t width;
  std::int32_t height;
  std::int32_t x_resolution;
  std::int32_t y_resolution;
  std::int32_t pixel_code;  // 0x21 1-bit (1 black), 8 grey (0 black), 0x88 blue-green-red
  std::int32_t reserved1;
  std::int32_t reserved2;
};

// The double-byte and single-byte classes a mode and sub-mode ask for (0:
// none): mode bit 0 Japanese, bit 1 the basic single-byte class, bit 2
// Chinese (Traditional with sub-mode bit 8), bits 3-16 single-byte classes
// of the group named by the sub-mode's low byte.
struct TeskClasses {
  int double_byte = 0;
  int single_byte = 0;
};
TeskClasses ClassesFor(std::int32_t mode, std::int32_t sub_mode);

// The Tesseract languages for a mode and sub-mode ("jpn+eng"); empty when a
// language asked for has no stand-in.
std::string LanguagesFor(std::int32_t mode, std::int32_t sub_mode);

// One OCR session (the calls in their order).
class OcrEngine {
 public:
  std::int32_t ChangePath(const std::string& folder);
  std::int32_t ExModeSet(std::int32_t kind, std::int32_t mode, std::int32_t sub_mode);
  std::int32_t ExOpen(std::int32_t a, std::int32_t b, std::int32_t c);
  std::int32_t CreateTesk(const OcrImage& image, std::int32_t reserved, std::span<std::uint8_t> result);
  std::int32_t Close();

 private:
  std::string data_folder_;
  std::string languages_;
  TeskClasses classes_;
  bool open_ = false;
};

}  // namespace vd::pageengine::ocr

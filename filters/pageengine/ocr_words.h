// The engine's OCR: words and their boxes on an 8-bit grey picture (0 black),
// read by Tesseract. This is the one file that talks to Tesseract.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vd::pageengine {

struct OcrWord {
  std::string text;  // UTF-8
  // Pixels of the picture, origin top left; right and bottom exclusive.
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct OcrResult {
  bool ran = false;  // false: the languages could not be loaded, or the picture was refused
  std::vector<OcrWord> words;
};

// Reads the picture in `languages` (Tesseract's "eng", "jpn+eng" form).
OcrResult ReadWords(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t length,
                    std::uint32_t dpi, std::string_view languages);

}  // namespace vd::pageengine

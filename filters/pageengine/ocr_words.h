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

// The picture's text as blocks of lines of characters, each character with
// its best readings, and each word's recognition language.
struct OcrChoice {
  std::string text;  // UTF-8
  float confidence = 0;  // 0..100
};
struct OcrSymbol {
  std::vector<OcrChoice> choices;  // best first; never empty
  bool word_start = false;         // the first character of a word
  bool blank_before = false;       // a word start with a gap before it on the page
  std::string language;            // the word's recognition language ("jpn", "eng", ...)
};
struct OcrLine {
  std::vector<OcrSymbol> symbols;
};
struct OcrBlock {
  std::vector<OcrLine> lines;
};
struct OcrLayout {
  bool ran = false;
  std::vector<OcrBlock> blocks;
};

// Reads the picture in `languages` (Tesseract's "eng", "jpn+eng" form) with
// the trained data of `data_folder` (empty: Tesseract's own installed data).
// At most `max_choices` readings a character.
OcrLayout ReadLayout(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t length,
                     std::uint32_t dpi, std::string_view languages, const std::string& data_folder,
                     int max_choices);

// Whether trained data for every language of `languages` is installed.
bool LanguagesInstalled(std::string_view languages, const std::string& data_folder);

// Reads the picture in `languages` (Tesseract's "eng", "jpn+eng" form).
OcrResult ReadWords(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t length,
                    std::uint32_t dpi, std::string_view languages);

}  // namespace vd::pageengine

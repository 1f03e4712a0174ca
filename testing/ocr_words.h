// OCR texts compared by their words: line ends, tabs and runs of blanks all
// count as one blank.
#pragma once

#include <string>

namespace vd::test {

inline std::string OcrWords(const std::string& text) {
  std::string words, word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\f' || c == '\t') {
      if (!word.empty()) words += (words.empty() ? "" : " ") + word;
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

}  // namespace vd::test

// The OCR languages the dialogs list, by list index: the text each shows and
// the language code stored for it. Index 10 (code 11) exists as a code only;
// no list shows it.
#pragma once

#include <array>
#include <cstddef>

namespace vorta3 {

inline constexpr std::size_t kOcrLanguagesListed = 10;
inline constexpr std::array<int, kOcrLanguagesListed> kOcrLanguageTexts{238, 239, 240, 241, 242,
                                                                         243, 244, 753, 754, 603};
inline constexpr std::array<int, kOcrLanguagesListed + 1> kOcrLanguageCodes{1, 2, 3, 8, 16, 32, 64, 4, 260, 128, 11};

// The code of a list index; 3 for an index without one.
constexpr int OcrLanguageCode(int index) {
  return index >= 0 && index < static_cast<int>(kOcrLanguageCodes.size())
             ? kOcrLanguageCodes[static_cast<std::size_t>(index)]
             : 3;
}

// The list index of a code; 2 for a code no index has.
constexpr int OcrLanguageIndex(int code) {
  for (std::size_t i = 0; i < kOcrLanguageCodes.size(); ++i)
    if (kOcrLanguageCodes[i] == code) return static_cast<int>(i);
  return 2;
}

}  // namespace vorta3

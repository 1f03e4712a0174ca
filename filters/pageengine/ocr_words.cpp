#include "filters/pageengine/ocr_words.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <tesseract/ltrresultiterator.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "filters/pageengine/engine_limits.h"

namespace vd::pageengine {

namespace {

// The picture checked and handed to an engine set up for `languages`; false
// when the picture is refused or the languages cannot be loaded.
bool Prepare(tesseract::TessBaseAPI& api, std::span<const std::uint8_t> grey, std::uint32_t width,
             std::uint32_t length, std::uint32_t dpi, std::string_view languages, const std::string& data_folder) {
  if (languages.empty() || width == 0 || length == 0 || width > INT_MAX || length > INT_MAX ||
      grey.size() < static_cast<std::size_t>(width) * length) {
    return false;
  }
  // The data of the installed languages; nothing is downloaded or searched
  // for beyond the given folder or Tesseract's own.
  if (api.Init(data_folder.empty() ? nullptr : data_folder.c_str(), std::string(languages).c_str(),
               tesseract::OEM_DEFAULT) != 0) {
    return false;
  }
  api.SetPageSegMode(tesseract::PSM_AUTO);
  api.SetImage(grey.data(), static_cast<int>(width), static_cast<int>(length), 1, static_cast<int>(width));
  api.SetSourceResolution(dpi == 0 || dpi > INT_MAX ? 300 : static_cast<int>(dpi));
  return api.Recognize(nullptr) == 0;
}

std::filesystem::path DataFolder(const std::string& data_folder) {
  if (!data_folder.empty()) return data_folder;
  if (const char* prefix = std::getenv("TESSDATA_PREFIX")) return prefix;
  return "/usr/share/tesseract-ocr/5/tessdata";
}

}  // namespace

bool LanguagesInstalled(std::string_view languages, const std::string& data_folder) {
  if (languages.empty()) return false;
  const auto folder = DataFolder(data_folder);
  std::size_t start = 0;
  while (start <= languages.size()) {
    const std::size_t plus = std::min(languages.find('+', start), languages.size());
    const std::string one(languages.substr(start, plus - start));
    if (one.empty() || !std::filesystem::exists(folder / (one + ".traineddata"))) return false;
    start = plus + 1;
  }
  return true;
}

OcrLayout ReadLayout(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t length,
                     std::uint32_t dpi, std::string_view languages, const std::string& data_folder,
                     int max_choices) {
  OcrLayout layout;
  tesseract::TessBaseAPI api;
  if (!Prepare(api, grey, width, length, dpi, languages, data_folder)) {
    api.End();
    return layout;
  }
  layout.ran = true;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  std::size_t symbols = 0;
  if (it && !it->Empty(tesseract::RIL_SYMBOL)) {
    do {
      if (it->IsAtBeginningOf(tesseract::RIL_BLOCK) || layout.blocks.empty()) layout.blocks.emplace_back();
      OcrBlock& block = layout.blocks.back();
      if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) || block.lines.empty()) block.lines.emplace_back();
      OcrSymbol symbol;
      symbol.word_start = it->IsAtBeginningOf(tesseract::RIL_WORD);
      symbol.blank_before = symbol.word_start && it->BlanksBeforeWord() > 0;
      if (const char* language = it->WordRecognitionLanguage()) symbol.language = language;
      tesseract::ChoiceIterator choice(*it);
      do {
        const char* text = choice.GetUTF8Text();
        if (text && *text) symbol.choices.push_back({text, choice.Confidence()});
      } while (static_cast<int>(symbol.choices.size()) < max_choices && choice.Next());
      if (symbol.choices.empty()) {
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!text || text[0] == '\0') continue;
        symbol.choices.push_back({text.get(), it->Confidence(tesseract::RIL_SYMBOL)});
      }
      block.lines.back().symbols.push_back(std::move(symbol));
    } while (++symbols < kMaxWordsPerPage * 8 && it->Next(tesseract::RIL_SYMBOL));
  }
  it.reset();
  api.End();
  return layout;
}

OcrResult ReadWords(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t length,
                    std::uint32_t dpi, std::string_view languages) {
  OcrResult result;
  tesseract::TessBaseAPI api;
  if (!Prepare(api, grey, width, length, dpi, languages, {})) {
    api.End();
    return result;
  }
  result.ran = true;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (it) {
    do {
      if (it->Empty(tesseract::RIL_WORD)) continue;
      std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
      if (!text || text[0] == '\0') continue;
      OcrWord word;
      word.text = text.get();
      if (word.text.size() > kMaxWordBytes) continue;
      if (!it->BoundingBox(tesseract::RIL_WORD, &word.left, &word.top, &word.right, &word.bottom)) continue;
      if (word.right <= word.left || word.bottom <= word.top) continue;
      result.words.push_back(std::move(word));
    } while (result.words.size() < kMaxWordsPerPage && it->Next(tesseract::RIL_WORD));
  }
  it.reset();
  api.End();
  return result;
}

}  // namespace vd::pageengine

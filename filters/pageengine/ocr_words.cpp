#include "filters/pageengine/ocr_words.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <climits>
#include <memory>

#include "filters/pageengine/engine_limits.h"

namespace vd::pageengine {

OcrResult ReadWords(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t length,
                    std::uint32_t dpi, std::string_view languages) {
  OcrResult result;
  if (languages.empty() || width == 0 || length == 0 || width > INT_MAX || length > INT_MAX ||
      grey.size() < static_cast<std::size_t>(width) * length) {
    return result;
  }
  tesseract::TessBaseAPI api;
  // The data of the installed languages; nothing is downloaded or searched
  // for beyond Tesseract's own data folder.
  if (api.Init(nullptr, std::string(languages).c_str(), tesseract::OEM_DEFAULT) != 0) return result;
  api.SetPageSegMode(tesseract::PSM_AUTO);
  api.SetImage(grey.data(), static_cast<int>(width), static_cast<int>(length), 1, static_cast<int>(width));
  api.SetSourceResolution(dpi == 0 || dpi > INT_MAX ? 300 : static_cast<int>(dpi));
  if (api.Recognize(nullptr) != 0) {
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

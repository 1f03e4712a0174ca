#include "filters/pageengine/ocr_words.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <tesseract/ltrresultiterator.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "filters/pageengine/engine_limits.h"

namespace vd::pageengine {

namespace {

// Engines kept per data folder and language set: loading a language's data
// takes longer than reading a page, so one engine reads every page in those
// languages. Readings are one at a time; at most a few sets are kept.
class EngineCache {
 public:
  ~EngineCache() { EndAll(); }

  // Ends every engine, giving its dictionaries back to Tesseract's cache.
  void EndAll() {
    std::lock_guard lock(mutex_);
    for (auto& [key, api] : engines_) api->End();
    engines_.clear();
  }

  // Runs `read(api)` on the engine for the set, set up with the picture and
  // recognised; false when the set cannot be loaded or the picture is refused.
  template <typename Read>
  bool With(const std::string& data_folder, std::string_view languages, std::span<const std::uint8_t> grey,
            std::uint32_t width, std::uint32_t length, std::uint32_t dpi, Read read) {
    if (languages.empty() || width == 0 || length == 0 || width > INT_MAX || length > INT_MAX ||
        grey.size() < static_cast<std::size_t>(width) * length) {
      return false;
    }
    std::lock_guard lock(mutex_);
    tesseract::TessBaseAPI* api = Engine(data_folder, languages);
    if (!api) return false;
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api->SetImage(grey.data(), static_cast<int>(width), static_cast<int>(length), 1, static_cast<int>(width));
    api->SetSourceResolution(dpi == 0 || dpi > INT_MAX ? 300 : static_cast<int>(dpi));
    const bool ok = api->Recognize(nullptr) == 0;
    if (ok) read(*api);
    api->Clear();  // the picture is the caller's and goes away after this
    return ok;
  }

 private:
  static constexpr std::size_t kMaxEngines = 4;

  tesseract::TessBaseAPI* Engine(const std::string& data_folder, std::string_view languages) {
    const std::string key = data_folder + '\n' + std::string(languages);
    if (auto found = engines_.find(key); found != engines_.end()) return found->second.get();
    if (engines_.size() >= kMaxEngines) {
      engines_.begin()->second->End();
      engines_.erase(engines_.begin());
    }
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // The data of the installed languages; nothing is downloaded or searched
    // for beyond the given folder or Tesseract's own.
    if (api->Init(data_folder.empty() ? nullptr : data_folder.c_str(), std::string(languages).c_str(),
                  tesseract::OEM_DEFAULT) != 0) {
      api->End();
      return nullptr;
    }
    EndBeforeTesseractsCache();
    return engines_.emplace(key, std::move(api)).first->second.get();
  }

  // Tesseract's process-wide dictionary cache is made by the first Init,
  // after this cache, so at exit it would go first and the engines' loaded
  // dictionaries would be left to it, lost. Statics go in the reverse order
  // of their making: one made now, after that cache, ends the engines
  // before it goes. (Called with the mutex held; the end runs without it.)
  void EndBeforeTesseractsCache() {
    struct Ender {
      EngineCache* cache;
      ~Ender() { cache->EndAll(); }
    };
    static const Ender ender{this};
  }

  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>> engines_;
};

EngineCache& Engines() {
  static EngineCache cache;
  return cache;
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
  layout.ran = Engines().With(data_folder, languages, grey, width, length, dpi, [&](tesseract::TessBaseAPI& api) {
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    std::size_t symbols = 0;
    if (!it || it->Empty(tesseract::RIL_SYMBOL)) return;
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
  });
  return layout;
}

OcrResult ReadWords(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t length,
                    std::uint32_t dpi, std::string_view languages) {
  OcrResult result;
  result.ran = Engines().With({}, languages, grey, width, length, dpi, [&](tesseract::TessBaseAPI& api) {
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return;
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
  });
  return result;
}

}  // namespace vd::pageengine

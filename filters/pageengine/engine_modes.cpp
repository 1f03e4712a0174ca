#include "filters/pageengine/engine_modes.h"

#include <array>
#include <utility>

namespace vd::pageengine {

CompressionPreset PresetForMode(std::int32_t mode1) {
  switch (mode1) {
    case 2: return {85, 0};     // high quality: full resolution
    case 3: return {50, 150};   // smallest files
    default: return {70, 200};  // standard (0 and anything unknown)
  }
}

namespace {

// Language codes of the host's OCR language list, in its order, and the
// Tesseract data each reads with. Japanese pages commonly carry Latin
// words, so the Japanese entries read English as a second language.
constexpr std::array<std::pair<std::int32_t, const char*>, 11> kLanguages{{
    {1, "jpn+eng"},
    {2, "eng"},
    {3, "eng+jpn"},
    {8, "fra"},
    {16, "deu"},
    {32, "ita"},
    {64, "spa"},
    {4, "chi_sim"},
    {260, "chi_tra"},
    {128, "kor"},
    {11, "por"},
}};

}  // namespace

std::string TesseractLanguages(std::int32_t mode2) {
  if ((static_cast<std::uint32_t>(mode2) & kNoTextLayerBit) != 0) return {};
  for (const auto& [code, languages] : kLanguages) {
    if (code == mode2) return languages;
  }
  return {};
}

std::int32_t ExtendedLanguageCode(std::int32_t base, std::int32_t variant) {
  if (base == 4 && variant == 256) return 260;
  if (base == 8 && variant == 3) return 11;
  return -1;
}

}  // namespace vd::pageengine

// What the engine's two mode parameters mean.
//
// Mode parameter 1 chooses how grey and colour pages are compressed (the
// host passes 0 for its "standard" choice, 3 for its third, 2 for "high"):
// a JPEG quality and a highest resolution above which those pages are
// down-sampled. Bilevel pages are always kept whole, coded CCITT Group 4.
//
// Mode parameter 2 names the language of the OCR text layer by the host's
// language code; bit 31 set means no text layer. The extended mode call
// names two codes by a base code and a variant ((4, 256) and (8, 3)).
#pragma once

#include <cstdint>
#include <string>

namespace vd::pageengine {

struct CompressionPreset {
  int jpeg_quality = 75;
  std::uint32_t max_dpi = 0;  // 0: never down-sampled
};

CompressionPreset PresetForMode(std::int32_t mode1);

// The Tesseract language list for a language code ("eng", "jpn+eng", ...);
// empty for an unknown code or a code with bit 31 set (no text layer).
std::string TesseractLanguages(std::int32_t mode2);

// The language code named by the extended mode call; -1 for a pair that
// names none.
std::int32_t ExtendedLanguageCode(std::int32_t base, std::int32_t variant);

inline constexpr std::uint32_t kNoTextLayerBit = 0x80000000u;

}  // namespace vd::pageengine

// Bounds on what a caller's image and area can make Qnum do.
#pragma once

#include <cstddef>

namespace qnum {

// Boxes are written as signed 16-bit values.
inline constexpr int kMaxImageSide = 32767;
// Ink runs and components one analysis may hold; past them the segmenter
// reports the area as too dense or too full.
inline constexpr std::size_t kMaxRuns = std::size_t{1} << 22;
inline constexpr std::size_t kMaxComponents = std::size_t{1} << 18;
// Bytes of work buffer a line and a character take.
inline constexpr std::size_t kWorkPerLine = 64;
inline constexpr std::size_t kWorkPerChar = 32;
// Times in a row the segmenter may answer "nothing now, ask again"
// before the extraction counts it as failed.
inline constexpr int kMaxAskAgain = 1000;
// Dictionaries: how many may be initialised, entries and templates per file.
inline constexpr int kMaxDictionaries = 64;
inline constexpr std::size_t kMaxDictionaryEntries = 4096;
inline constexpr std::size_t kMaxTemplatesPerEntry = 256;
inline constexpr std::size_t kMaxDictionaryBytes = std::size_t{64} << 20;

}  // namespace qnum

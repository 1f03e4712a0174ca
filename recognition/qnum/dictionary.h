// Recognition dictionaries: for each character code, the shapes of its
// glyph in several fonts. Files of our own format, generated at build time:
//   "QNUMDIC" NUL, u32 version 1, u32 grid size, u32 entry count, then per
//   entry u16 code, u16 shape count, per shape u16 aspect and grid x grid
//   ink bytes; little-endian, nothing after the last entry.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "recognition/qnum/glyph_shape.h"

namespace qnum {

struct DictionaryEntry {
  std::uint16_t code = 0;
  std::vector<GlyphShape> shapes;
};

struct Dictionary {
  std::vector<DictionaryEntry> entries;
};

std::vector<std::uint8_t> EncodeDictionary(const Dictionary& dictionary);
// 0, or the recogniser's read status (41102 truncated, 41103 not a
// dictionary, 41104 another version or grid, 41107 a damaged entry).
int DecodeDictionary(std::span<const std::uint8_t> bytes, Dictionary& out);

}  // namespace qnum

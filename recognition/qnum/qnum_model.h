// The segmenter's lines and characters as Qnum reads and edits them. Values
// are 16-bit in the result records; they are kept as int here and clamped
// when written.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "recognition/qnum/qnum.h"

namespace qnum {

inline constexpr int kCandidates = 8;

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
};

struct Candidates {
  std::array<std::uint16_t, kCandidates> codes{};
  std::array<std::uint16_t, kCandidates> scores{};
  std::uint16_t BestCode() const { return codes[0]; }
  std::uint16_t BestScore() const { return scores[0]; }
};

struct Character {
  Box box;
  Candidates cand;
  // Set by the segmenter on the first piece of a stretch it can cut two
  // ways: the first reading's pieces, then the second reading's follow.
  int groupFirst = 0;
  int groupSecond = 0;
  // The segmenter's flag for a piece that sits low and small, like a
  // stroke broken off the character before it.
  bool lowPiece = false;
  int spacesBefore = 0;
  int mark = 0;  // 1 first reading taken at once, 2 first won, 3 second won
};

struct Line {
  int kind = 0;        // 0 ordinary; 1 and 2 marked by the layout analysis
  int position = 0;    // top (horizontal) or right edge (vertical)
  int thickness = 0;   // extent across the writing direction
  int start = 0;       // along the line
  int end = 0;
  int m1 = 0;          // character size
  int m2 = 0;          // character pitch
  int size = 0;        // largest character extent across the line
  bool segmenterMarked = false;
  std::vector<Character> chars;
  // Layout analysis values.
  int blankAfter = 0;
  int fontSize = 0;
  int pitch = 0;
  int indent = 0;
  int spacing = 0;
};

// One analysed area: the image (or the filtered copy), the area and the
// direction as the segmenter keeps them.
struct Page {
  QnumImage image{};
  QnumArea area{};
  bool vertical = false;
  int leastLineSize = 1;
  std::vector<Line> lines;
};

// Code classes of JIS X 0208 codes (row byte high).
inline bool IsHiragana(int c) { return c >= 0x2421 && c <= 0x2473; }
inline bool IsKatakana(int c) { return c >= 0x2521 && c <= 0x2576; }
inline bool IsKana(int c) { return IsHiragana(c) || IsKatakana(c); }
inline bool IsKanji(int c) { return c >= 0x3021; }
inline bool IsUpper(int c) { return c >= 0x2341 && c <= 0x235A; }
inline bool IsLower(int c) { return c >= 0x2361 && c <= 0x237A; }
inline bool IsDigit(int c) { return c >= 0x2330 && c <= 0x2339; }
inline bool IsRow3Sign(int c) { return c >= 0x2321 && c <= 0x232F; }
inline bool IsGreekCyrillic(int c) { return c >= 0x2621 && c <= 0x2771; }
inline bool IsLetterOrDigit(int c) {
  return IsUpper(c) || IsLower(c) || IsDigit(c) || IsRow3Sign(c) || IsGreekCyrillic(c);
}
inline bool IsOpeningBracket(int c) { return c >= 0x214A && c <= 0x215A && c % 2 == 0; }
inline bool IsClosingBracket(int c) { return c >= 0x214B && c <= 0x215B && c % 2 == 1; }

inline constexpr std::uint16_t kIdeographicSpace = 0x2121;
inline constexpr std::uint16_t kComma = 0x2124;
inline constexpr std::uint16_t kMinus = 0x215D;
inline constexpr std::uint16_t kDigitOne = 0x2331;
inline constexpr int kGoodScore = 7000;
inline constexpr int kTopScore = 10000;

}  // namespace qnum

/*
 * Reads a picture with Tesseract and packs the text into one byte record in the caller's buffer.
 * ExModeSet turns mode bits into languages and character classes, ExOpen then allows reading, and
 * CreateTesk makes a grey copy, has ReadLayout read it and writes the result. That record is a
 * header, one fixed entry per block, then each block's node, table and characters, linked by
 * offsets from the start of the buffer. The classes chosen by the mode decide how every character
 * is coded.
 */
#include "filters/pageengine/ocr_tesk.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "filters/pageengine/ocr_words.h"
#include "platform/text_codec.h"

namespace vd::pageengine::ocr {

namespace {

// Also sets the size of a character in the result: 24 + 4 x 3 = 36 bytes. A reader of the record
// depends on it.
constexpr int kCandidates = 3;  // readings kept per character
constexpr std::size_t kHeaderBytes = 24;
constexpr std::size_t kBlockBytes = 48;
constexpr std::size_t kNodeBytes = 12;

// One class of the single-byte group a sub-mode names, from the mode's bits.
int GroupClass(std::uint32_t bits, std::initializer_list<int> classes, int several, int none) {
  // The first class belongs to bit 3, the next to bit 4, and so on. With sub-mode 1, bits 0x10
  // give 0x22, while 0x18 sets two bits and gives the group's shared class 0x20.
  int found = 0, count = 0, bit = 3;
  for (int c : classes) {
    if (bits & (1u << bit)) {
      found = c;
      ++count;
    }
    ++bit;
  }
  return count == 0 ? none : count == 1 ? found : several;
}

// Little-endian, and without a bounds check: CreateTesk compares the end of what it will write
// with the buffer size first.
void Put16(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}

// The full-width JIS X 0208 code of a printable ASCII character: digits and
// letters by row 3, the symbols by row 1.
std::uint32_t FullWidthJis(unsigned char c) {
  static constexpr std::pair<unsigned char, std::uint16_t> kSymbols[] = {
      {' ', 0x2121}, {',', 0x2124}, {'.', 0x2125}, {':', 0x2127}, {';', 0x2128}, {'?', 0x2129},
      {'!', 0x212A}, {'^', 0x2130}, {'~', 0x2131}, {'_', 0x2132}, {'/', 0x213F}, {'|', 0x2143},
      {'`', 0x2146}, {'\'', 0x2147}, {'"', 0x2149}, {'(', 0x214A}, {')', 0x214B}, {'[', 0x214E},
      {']', 0x214F}, {'{', 0x2150}, {'}', 0x2151}, {'+', 0x215C}, {'-', 0x215D}, {'=', 0x2161},
      {'<', 0x2163}, {'>', 0x2164}, {'\\', 0x216F}, {'$', 0x2170}, {'%', 0x2173}, {'#', 0x2174},
      {'&', 0x2175}, {'*', 0x2176}, {'@', 0x2177},
  };
  // Row 3 keeps the ASCII value as its low byte, so "A" (0x41) becomes 0x2341.
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 0x2300 + c;
  for (auto [ascii, jis] : kSymbols) {
    if (ascii == c) return jis;
  }
  // Reached by control characters alone, since the table and the ranges above cover all printable
  // ASCII.
  return 0x2129;  // "?"
}

// A character's code in the block's class.
std::uint32_t CodeIn(int klass, const std::string& utf8) {
  const bool ascii = utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x80;
  const unsigned char a = ascii ? static_cast<unsigned char>(utf8[0]) : 0;
  // Accepts a conversion of exactly two bytes; a failed one or a three-byte code ends as the
  // class's question mark.
  auto two = [](const std::optional<std::string>& bytes) -> std::optional<std::uint32_t> {
    if (!bytes || bytes->size() != 2) return std::nullopt;
    return (static_cast<unsigned char>((*bytes)[0]) << 8) | static_cast<unsigned char>((*bytes)[1]);
  };
  switch (klass) {
    case 2: {
      if (ascii) return FullWidthJis(a);
      auto euc = two(platform::Utf8ToCharset("EUC-JP", utf8));
      // EUC-JP is the JIS code with both high bits set, so clearing them gives JIS: 0xA4A2 becomes
      // 0x2422.
      return euc ? (*euc & 0x7F7F) : 0x2129;
    }
    case 3: {
      // Full-width forms sit in row 3 here too, with the high bits set: "A" becomes 0xA3C1.
      if (ascii) return a == ' ' ? 0xA1A1 : 0xA380 + a;
      auto gb = two(platform::Utf8ToCharset("GB2312", utf8));
      return gb ? *gb : '?';
    }
    case 4: {
      if (ascii) return a;
      auto big5 = two(platform::Utf8ToCharset("BIG5", utf8));
      return big5 ? *big5 : '?';
    }
    default: {
      if (ascii) return a;
      auto latin = platform::Utf8ToCharset("ISO-8859-1", utf8);
      return latin && latin->size() == 1 ? static_cast<unsigned char>((*latin)[0]) : '?';
    }
  }
}

// The class a block is written in: the double-byte class when a word of it
// was read in that language, else the single-byte class.
int BlockClass(const OcrBlock& block, const TeskClasses& classes) {
  // A single symbol read in the double-byte language is enough, because a block has one class and
  // the single-byte one has no code for that symbol. A purely English block on a page read as
  // "jpn+eng" gets class 1.
  static constexpr std::pair<int, const char*> kLanguages[] = {{2, "jpn"}, {3, "chi_sim"}, {4, "chi_tra"}};
  for (const auto& line : block.lines) {
    for (const auto& symbol : line.symbols) {
      for (auto [klass, language] : kLanguages) {
        if (classes.double_byte == klass && symbol.language == language) return klass;
      }
    }
  }
  return classes.single_byte != 0 ? classes.single_byte : classes.double_byte;
}

// Grey (0 black) from the image record's pixels.
std::vector<std::uint8_t> GreyOf(const OcrImage& image) {
  const auto width = static_cast<std::size_t>(image.width);
  std::vector<std::uint8_t> grey(width * static_cast<std::size_t>(image.height));
  for (std::int32_t y = 0; y < image.height; ++y) {
    // Rows are stepped by bytes_per_row, so padding at their ends is skipped.
    const std::uint8_t* row = image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.bytes_per_row);
    std::uint8_t* out = grey.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x) {
      if (image.pixel_code == 8) {
        out[x] = row[x];
      } else if (image.pixel_code == 0x88) {
        const std::uint8_t* p = row + 3 * x;
        // Bytes come blue, green, red. The weights add up to 1000 and 500 rounds to nearest: white
        // stays 255, pure red becomes 76.
        out[x] = static_cast<std::uint8_t>((114 * p[0] + 587 * p[1] + 299 * p[2] + 500) / 1000);
      } else {  // 1 bit a pixel, 1 black, the first pixel in the high bit
        out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
      }
    }
  }
  return grey;
}

}  // namespace

TeskClasses ClassesFor(std::int32_t mode, std::int32_t sub_mode) {
  const auto m = static_cast<std::uint32_t>(mode);
  const auto s = static_cast<std::uint32_t>(sub_mode);
  TeskClasses classes;
  // Bit 0 wins over bit 2, so a mode with both set is class 2.
  if (m & 1) {
    classes.double_byte = 2;
  } else if (m & 4) {
    classes.double_byte = (s & 0x100) ? 4 : 3;
  }
  int single = static_cast<int>((m >> 1) & 1);
  switch (s & 0xFF) {
    case 0:
      // Bits 3 to 16 name the Latin group. A lone bit 5 gives 0x13 and bit 15 gives 0x1D, the last
      // class LanguagesFor accepts; bit 16 or several bits give 0x10.
      if (m & 0x1FFF8) {
        const std::uint32_t bits = m & 0x1FFF8;
        if (std::popcount(bits) > 1) {
          single = 0x10;
        } else {
          const int bit = std::countr_zero(bits);
          single = bit == 16 ? 0x10 : 0x11 + (bit - 3);
        }
      }
      break;
    case 1: single = GroupClass(m, {0x25, 0x22, 0x23, 0x24, 0x26}, 0x20, single); break;
    case 2: single = GroupClass(m, {0x41, 0x42, 0x43}, 0x40, single); break;
    case 3: single = (m & 8) ? 0x51 : single; break;
    case 4: single = (m & 8) ? 0x70 : single; break;
    default: break;
  }
  // Beside a double-byte class just the basic class 1 survives. Mode 0x9 finds classes 2 and 0x11
  // and keeps 2 alone, whereas mode 0x3 keeps both 2 and 1.
  if (single == 1 || (single != 0 && classes.double_byte == 0)) classes.single_byte = single;
  return classes;
}

std::string LanguagesFor(std::int32_t mode, std::int32_t sub_mode) {
  const TeskClasses classes = ClassesFor(mode, sub_mode);
  std::string languages;
  if (classes.double_byte == 2) languages = "jpn";
  if (classes.double_byte == 3) languages = "chi_sim";
  if (classes.double_byte == 4) languages = "chi_tra";
  // The basic class and the Latin group read with the English data; the
  // other single-byte groups have no stand-in here.
  const int s = classes.single_byte;
  // The double-byte language stays first: mode 0x3 gives "jpn+eng". Any other group returns an
  // empty list, which ExModeSet reports as a missing language.
  if (s == 1 || (s >= 0x10 && s <= 0x1D)) {
    languages += languages.empty() ? "eng" : "+eng";
  } else if (s != 0) {
    return {};
  }
  return languages;
}

// Nothing is tested here; ExModeSet checks the folder, so this call comes before it.
std::int32_t OcrEngine::ChangePath(const std::string& folder) {
  data_folder_ = folder;
  return kOcrOk;
}

std::int32_t OcrEngine::ExModeSet(std::int32_t kind, std::int32_t mode, std::int32_t sub_mode) {
  if (kind != 2) return kOcrBadArgument;
  std::string languages = LanguagesFor(mode, sub_mode);
  // The folder given holds our own data when it has any; otherwise the
  // installed languages are read. A language that is not there fails here
  // instead of being read as another.
  std::string folder = LanguagesInstalled(languages, data_folder_) ? data_folder_ : std::string();
  if (languages.empty() || !LanguagesInstalled(languages, folder)) return kOcrNoLanguage;
  // Stored together after the last check, so a refused mode leaves the earlier languages, folder
  // and classes in force.
  languages_ = languages;
  data_folder_ = folder;
  classes_ = ClassesFor(mode, sub_mode);
  return kOcrOk;
}

std::int32_t OcrEngine::ExOpen(std::int32_t, std::int32_t, std::int32_t) {
  // A successful ExModeSet must have come first. Close keeps its settings, so a session can be
  // opened again without it.
  if (languages_.empty()) return kOcrNotOpen;
  open_ = true;
  return kOcrOk;
}

std::int32_t OcrEngine::Close() {
  open_ = false;
  return kOcrOk;
}

std::int32_t OcrEngine::CreateTesk(const OcrImage& image, std::int32_t, std::span<std::uint8_t> result) {
  if (!open_) return kOcrNotOpen;
  // Shortest row the pixel format allows: a width of 1001 needs 1001, 3003 or 126 bytes. A smaller
  // bytes_per_row would make GreyOf read past the picture. Done in 64 bits because three times the
  // width may not fit in 32.
  const std::int64_t min_row = image.pixel_code == 8      ? image.width
                               : image.pixel_code == 0x88 ? 3ll * image.width
                                                          : (image.width + 7ll) / 8;
  if (!image.pixels || image.width <= 0 || image.height <= 0 || image.bytes_per_row < min_row ||
      static_cast<std::int64_t>(image.width) * image.height > 300'000'000ll || result.size() < kHeaderBytes) {
    return kOcrBadArgument;
  }
  const std::vector<std::uint8_t> grey = GreyOf(image);
  // A negative resolution is passed on as 0.
  const OcrLayout layout = ReadLayout(grey, static_cast<std::uint32_t>(image.width),
                                      static_cast<std::uint32_t>(image.height),
                                      static_cast<std::uint32_t>(std::max(image.x_resolution, 0)), languages_,
                                      data_folder_, kCandidates);
  if (!layout.ran) return kOcrFailed;

  // Fields not written below therefore read as zero. Earlier errors leave the buffer untouched,
  // but kOcrNoRoom can leave it partly filled, so its content counts only with kOcrOk.
  std::fill(result.begin(), result.end(), 0);
  // The count is stored in 16 bits; blocks past 65,535 are left out.
  const std::size_t blocks = std::min<std::size_t>(layout.blocks.size(), 0xFFFF);
  // First free byte after the block entries; with two blocks, 24 + 96 = 120.
  std::size_t at = kHeaderBytes + kBlockBytes * blocks;
  if (at > result.size()) return kOcrNoRoom;
  Put16(result, 4, static_cast<std::uint32_t>(blocks));
  const std::size_t char_bytes = 24 + 4 * kCandidates;
  for (std::size_t k = 0; k < blocks; ++k) {
    const OcrBlock& block = layout.blocks[k];
    const int klass = BlockClass(block, classes_);
    // Each line's characters, with a blank between words; each character
    // with its readings and their scores (0..10000).
    struct Character {
      std::uint32_t code;
      std::vector<std::pair<std::uint32_t, std::uint32_t>> readings;
    };
    std::vector<std::vector<Character>> codes;
    for (const auto& line : block.lines) {
      codes.emplace_back();
      for (const auto& symbol : line.symbols) {
        // Words are parted by a blank where the page has a gap between them
        // (words of ideographic script often stand together).
        if (symbol.blank_before && !codes.back().empty()) {
          const std::uint32_t blank = CodeIn(klass, " ");
          codes.back().push_back({blank, {{blank, 10000}}});
        }
        // front() needs at least one choice for every symbol that ReadLayout returns.
        Character character{CodeIn(klass, symbol.choices.front().text), {}};
        for (const auto& choice : symbol.choices) {
          // A confidence of 87.5 is stored as 8750; the clamp keeps the score within its 16 bits.
          const float score = std::clamp(choice.confidence, 0.0f, 100.0f) * 100.0f;
          character.readings.emplace_back(CodeIn(klass, choice.text), static_cast<std::uint32_t>(score));
        }
        codes.back().push_back(std::move(character));
      }
      // Both counts are stored in 16 bits, so a larger one is refused rather than cut.
      if (codes.back().size() > 0xFFFF || codes.size() > 0xFFFF) return kOcrNoRoom;
    }
    std::size_t characters = 0;
    for (const auto& line : codes) characters += line.size();
    const std::size_t node = at;
    const std::size_t table = node + kNodeBytes;
    // The whole block is measured before any of it is written. A lone block with one line of five
    // characters has its node at 72 and its table at 84, and ends at 84 + 52 + 16 + 180 = 332.
    const std::size_t end = table + 52 + 16 * codes.size() + characters * char_bytes;
    if (end > result.size() || end > 0xFFFFFFFFu) return kOcrNoRoom;
    const std::size_t record = kHeaderBytes + kBlockBytes * k;
    Put16(result, record + 2, 1);
    Put32(result, record + 16, static_cast<std::uint32_t>(node));
    result[record + 28] = static_cast<std::uint8_t>(klass);
    Put32(result, node, 1);
    Put32(result, node + 4, static_cast<std::uint32_t>(table));
    Put16(result, table + 6, static_cast<std::uint32_t>(codes.size()));
    Put16(result, table + 18, kCandidates);
    // Characters of all lines follow one another after the line entries. No line stores an offset,
    // so a reader finds its first character by adding up the counts of the lines before it.
    std::size_t c = table + 52 + 16 * codes.size();
    for (std::size_t l = 0; l < codes.size(); ++l) {
      Put16(result, table + 28 + 16 * l, static_cast<std::uint32_t>(codes[l].size()));
      for (const Character& character : codes[l]) {
        Put16(result, c, character.code);
        for (std::size_t r = 0; r < character.readings.size() && r < kCandidates; ++r) {
          // The best reading is thus stored twice, at the start and in the first slot. Slots
          // without a reading stay zero.
          Put16(result, c + 24 + 4 * r, character.readings[r].first);
          Put16(result, c + 26 + 4 * r, character.readings[r].second);
        }
        c += char_bytes;
      }
    }
    // The next block's node starts where this one ends.
    at = end;
  }
  return kOcrOk;
}

}  // namespace vd::pageengine::ocr

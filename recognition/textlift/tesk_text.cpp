/*
 * Turns a recognition result buffer into NUL-terminated text. TeskToText walks the block records,
 * follows each accepted block's chain of nodes and writes their characters line by line, passing
 * double-byte codes through one of the Convert functions. TeskReader answers zero for reads
 * outside the buffer and remembers that it happened, which the loops check, while TextOut refuses
 * whatever no longer fits.
 */
#include "recognition/textlift/tesk_text.h"

#include <unordered_set>
#include <utility>

#include "filters/pageengine/ocr_tesk.h"

namespace vd::textlift {

namespace {

// Reads of the result buffer; a read outside it gives nothing and marks
// the walk as run out, so a damaged result ends the text early.
class TeskReader {
 public:
  explicit TeskReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t U8(std::size_t at) { return Fits(at, 1) ? bytes_[at] : 0; }
  std::uint32_t U16(std::size_t at) { return Fits(at, 2) ? bytes_[at] | (bytes_[at + 1] << 8) : 0; }
  // Little-endian: the bytes 78 56 34 12 read as 0x12345678.
  std::uint32_t U32(std::size_t at) { return Fits(at, 4) ? U16(at) | (U16(at + 2) << 16) : 0; }
  bool ok() const { return ok_; }

 private:
  bool Fits(std::size_t at, std::size_t n) {
    // Subtracting after the first test, instead of adding n to at, keeps a huge offset from
    // wrapping round. Once cleared, ok_ stays false.
    if (at <= bytes_.size() && n <= bytes_.size() - at) return true;
    ok_ = false;
    return false;
  }
  std::span<const std::uint8_t> bytes_;
  bool ok_ = true;
};

// The caller's buffer, each piece written only when it fits with room for
// the final NUL still to come.
class TextOut {
 public:
  explicit TextOut(std::span<char> out) : out_(out) {}
  bool Put(std::initializer_list<char> bytes) {
    // A piece goes in whole or not at all, so a two-byte code is never split. As used_ cannot pass
    // the size, the subtraction does not wrap.
    if (bytes.size() > out_.size() - used_) return false;
    for (char b : bytes) out_[used_++] = b;
    return true;
  }
  // Values above 0xFF go out high byte first: 0x889F becomes 88 9F.
  bool Code(std::uint32_t value) {
    return value > 0xFF ? Put({static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)})
                        : Put({static_cast<char>(value)});
  }
  bool LineEnd() { return Put({'\r', '\n'}); }
  std::size_t used() const { return used_; }

 private:
  std::span<char> out_;
  std::size_t used_ = 0;
};

// These pairs win over the Shift-JIS conversion. 0x216F, the yen sign, becomes 0x5C, the place the
// yen has in JIS X 0201.
constexpr std::pair<std::uint16_t, char> kJisSymbols[] = {
    {0x2121, 0x20}, {0x2124, 0x2C}, {0x2125, 0x2E}, {0x2127, 0x3A}, {0x2128, 0x3B}, {0x2129, 0x3F},
    {0x212A, 0x21}, {0x2130, 0x5E}, {0x2131, 0x7E}, {0x2132, 0x5F}, {0x213F, 0x2F}, {0x2143, 0x7C},
    {0x2146, 0x60}, {0x2147, 0x27}, {0x2149, 0x22}, {0x214A, 0x28}, {0x214B, 0x29}, {0x214E, 0x5B},
    {0x214F, 0x5D}, {0x2150, 0x7B}, {0x2151, 0x7D}, {0x215C, 0x2B}, {0x215D, 0x2D}, {0x2161, 0x3D},
    {0x2163, 0x3C}, {0x2164, 0x3E}, {0x216F, 0x5C}, {0x2170, 0x24}, {0x2173, 0x25}, {0x2174, 0x23},
    {0x2175, 0x26}, {0x2176, 0x2A}, {0x2177, 0x40},
};

// Several codes may share one result: 0xA141 and 0xA14D both give a comma. Digits and letters are
// handled by ranges in ConvertBig5.
constexpr std::pair<std::uint16_t, char> kBig5Symbols[] = {
    {0xA140, 0x20}, {0xA141, 0x2C}, {0xA144, 0x2E}, {0xA146, 0x3B}, {0xA147, 0x3A}, {0xA148, 0x3F},
    {0xA149, 0x21}, {0xA14D, 0x2C}, {0xA14F, 0x2E}, {0xA151, 0x3B}, {0xA152, 0x3A}, {0xA153, 0x3F},
    {0xA154, 0x21}, {0xA15D, 0x28}, {0xA15E, 0x29}, {0xA17E, 0x28}, {0xA17F, 0x29}, {0xA1A0, 0x7B},
    {0xA1A1, 0x7D}, {0xA1A2, 0x5B}, {0xA1A3, 0x5D}, {0xA1AD, 0x23}, {0xA1AE, 0x26}, {0xA1AF, 0x2A},
    {0xA1CC, 0x23}, {0xA1CD, 0x26}, {0xA1CE, 0x2A}, {0xA1CF, 0x2B}, {0xA1D0, 0x2D}, {0xA1D5, 0x3C},
    {0xA1D6, 0x3E}, {0xA1D7, 0x3D}, {0xA1DE, 0x2B}, {0xA1DF, 0x2D}, {0xA1E0, 0x3C}, {0xA1E1, 0x3E},
    {0xA1E2, 0x3D}, {0xA1FE, 0x2F}, {0xA240, 0x5C}, {0xA241, 0x2F}, {0xA242, 0x5C}, {0xA243, 0x24},
    {0xA248, 0x25}, {0xA249, 0x40}, {0xA24C, 0x24}, {0xA24D, 0x25}, {0xA24E, 0x40},
};

}  // namespace

std::uint32_t ConvertJis(std::uint32_t code) {
  const std::uint32_t high = code >> 8, low = code & 0xFF;
  if (high == 0x23 && ((low >= 0x30 && low <= 0x39) || (low >= 0x41 && low <= 0x5A) || (low >= 0x61 && low <= 0x7A))) {
    return low;  // full-width digits and letters
  }
  for (auto [jis, ascii] : kJisSymbols) {
    if (jis == code) return static_cast<unsigned char>(ascii);
  }
  // Codes outside the 94 by 94 grid are returned unchanged, since the arithmetic below holds only
  // inside it.
  if (high < 0x21 || high > 0x7E || low < 0x21 || low > 0x7E) return code;
  // JIS X 0208 to Shift-JIS.
  std::uint32_t trail = low + ((high & 1) ? 0x1F : 0x7D);
  // Shift-JIS does not use 0x7F as a trail byte, so values from there on move up by one. For
  // 0x3021 the trail is 0x9E, then 0x9F, and the lead is 0x88, giving 0x889F.
  if (trail >= 0x7F) ++trail;
  std::uint32_t lead = ((high - 0x21) >> 1) + 0x81;
  // Skips 0xA0 to 0xDF, where Shift-JIS has its single-byte katakana.
  if (lead > 0x9F) lead += 0x40;
  return (lead << 8) | trail;
}

std::uint32_t ConvertGb2312(std::uint32_t code) {
  // Row 0xA3 mirrors ASCII, so 0xA3C1 becomes 0x41. 0xA3A4 is left out because GB2312 has the yuan
  // sign there; the dollar is at 0xA1E7 and handled below.
  if (code >= 0xA3A1 && code <= 0xA3FE && code != 0xA3A4) return code - 0xA380;
  if (code == 0xA1A1) return 0x20;
  if (code == 0xA1AB) return 0x7E;
  if (code == 0xA1E7) return 0x24;
  return code;
}

std::uint32_t ConvertBig5(std::uint32_t code) {
  if (code >= 0xA3B9) return code;
  const std::uint32_t lead = code >> 8, trail = code & 0xFF;
  if (lead == 0xA1 || lead == 0xA2) {
    if (lead == 0xA2 && trail >= 0xAF && trail <= 0xB8) return 0x30 + (trail - 0xAF);
    if (lead == 0xA2 && trail >= 0xCF && trail <= 0xE8) return 0x41 + (trail - 0xCF);
    // Lower case is split over two lead bytes: this range ends at 0xA2FE with v, and w to z follow
    // from 0xA340.
    if (lead == 0xA2 && trail >= 0xE9 && trail <= 0xFE) return 0x61 + (trail - 0xE9);
    for (auto [big5, ascii] : kBig5Symbols) {
      if (big5 == code) return static_cast<unsigned char>(ascii);
    }
    return code;
  }
  if (lead == 0xA3 && trail >= 0x40 && trail <= 0x43) return 0x77 + (trail - 0x40);
  if (lead == 0xA3 && trail >= 0xB0 && trail <= 0xB8) return 0x30 + (trail - 0xB0);
  return code;
}

std::int32_t TeskToText(std::span<const std::uint8_t> tesk, std::int32_t mode, std::int32_t sub_mode,
                        std::span<char> out, std::size_t* written) {
  const auto classes = pageengine::ocr::ClassesFor(mode, sub_mode);
  const int d = classes.double_byte, s = classes.single_byte;
  TeskReader in(tesk);
  TextOut text(out);
  *written = 0;
  const std::uint32_t blocks = in.U16(4);
  for (std::uint32_t k = 0; k < blocks && in.ok(); ++k) {
    // Block records start at offset 24 and take 48 bytes each, so block 2 is at 120.
    const std::size_t record = 24 + 48 * std::size_t{k};
    const std::uint32_t type = in.U16(record + 2);
    const int klass = static_cast<int>(in.U8(record + 28));
    std::size_t node = in.U32(record + 16);
    if ((type != 1 && type != 2 && type != 3 && type != 11) || node == 0) continue;
    // A chain that comes back to a node it passed is cut there.
    std::unordered_set<std::size_t> seen;
    while (node != 0 && in.ok() && seen.insert(node).second) {
      const std::uint32_t node_type = in.U32(node);
      const std::size_t table = in.U32(node + 4);
      const std::size_t next = in.U32(node + 8);
      if (node_type == 1) {
        const std::size_t lines = in.U16(table + 6);
        const std::size_t candidates = in.U16(table + 18);
        // The characters of all lines follow the line records in one sequence: with 3 lines they
        // start at table + 100. Each takes 24 bytes plus 4 per candidate, so 5 candidates give a
        // step of 44.
        std::size_t character = table + 52 + 16 * lines;
        for (std::size_t l = 0; l < lines && in.ok(); ++l) {
          const std::uint32_t count = in.U16(table + 28 + 16 * l);
          const bool write = klass == d || klass == s;
          for (std::uint32_t i = 0; i < count && in.ok(); ++i, character += 24 + 4 * candidates) {
            if (!write) continue;
            const std::uint32_t code = in.U16(character);
            bool fits = true;
            // In a single-byte block, codes above 0x7F are dropped without an error if a
            // double-byte class exists; without one, the low byte is written as it is.
            if (d != 0 && klass == d) {
              fits = text.Code(d == 2 ? ConvertJis(code) : d == 3 ? ConvertGb2312(code) : ConvertBig5(code));
            } else if (d == 0 || code <= 0x7F) {
              fits = text.Put({static_cast<char>(code & 0xFF)});
            }
            // Text already in the buffer stays there, but written is still 0, so the caller can
            // tell it is not a finished result.
            if (!fits) return kTextDoesNotFit;
          }
          // A line without characters still gets its CR LF, which keeps the line count of the
          // source.
          if (write && !text.LineEnd()) return kTextDoesNotFit;
        }
        // One more CR LF closes each node of type 1, even when its block's class is not written.
        if (!text.LineEnd()) return kTextDoesNotFit;
      }
      node = next;
    }
  }
  // The NUL needs room too: 10 bytes of text require a buffer of 11. A walk that ran out of the
  // result buffer also arrives here and returns 0.
  if (!text.Put({'\0'})) return kTextDoesNotFit;
  *written = text.used();
  return 0;
}

}  // namespace vd::textlift

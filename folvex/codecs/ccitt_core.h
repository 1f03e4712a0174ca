// What the fax decoders share: the T.4 code tables as lookups, a bounded
// MSB-first bit reader, run reading, the two-dimensional line decoder of
// T.4/T.6 over changing elements, and rendering of a line into bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace folvex::ccitt {

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> data) : data_(data), total_(data.size() * 8) {}
  // The next n (≤ 24) bits; bits past the end read as 0 (callers check Has).
  uint32_t Peek(int n) const {
    uint32_t v = 0;
    const size_t byte = pos_ >> 3;
    if (byte + 4 <= data_.size()) {
      std::memcpy(&v, data_.data() + byte, 4);
      v = __builtin_bswap32(v);
    } else {
      for (size_t i = 0; i < 4; ++i) v = v << 8 | (byte + i < data_.size() ? data_[byte + i] : 0);
    }
    return (v << (pos_ & 7)) >> (32 - n);
  }
  bool Has(int n) const { return pos_ + static_cast<size_t>(n) <= total_; }
  void Skip(int n) { pos_ += static_cast<size_t>(n); }
  void AlignByte() { pos_ = (pos_ + 7) & ~size_t{7}; }
  bool AtEnd() const { return pos_ >= total_; }
  bool AtByte() const { return (pos_ & 7) == 0; }
  size_t Left() const { return pos_ >= total_ ? 0 : total_ - pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t total_;
  size_t pos_ = 0;
};

inline constexpr int kRunNoCode = -1;
inline constexpr int kRunEol = -2;

// Reads one run of the colour (0 white, 1 black): make-up codes followed by a
// terminating code. Runs beyond `limit` stop early as no-code.
int ReadRun(BitReader& r, int colour, int32_t limit);

// True (and consumed) when the next bits are an EOL, after any fill zeros;
// otherwise nothing is consumed.
bool SkipEol(BitReader& r);
// For byte-aligned rows: an EOL whose fill makes it end on a byte boundary,
// or else the next byte boundary and an EOL there if one follows.
bool SkipAlignedEol(BitReader& r);

// A coded line as its changing elements: positions where the colour changes,
// starting white; followed by three copies of the width as sentinels.
struct Line {
  std::vector<int32_t> changes;
  void StartWhite(int32_t width) {
    changes.assign({width, width, width});
  }
};

enum class LineResult { Ok, BadCode, PastWidth, Eol };

// One-dimensional (Modified Huffman) row.
LineResult DecodeLine1D(BitReader& r, int32_t width, Line& out);
// Two-dimensional row against the reference line; `allowEol` lets an EOL in
// the middle of the row be skipped (Group 3).
LineResult DecodeLine2D(BitReader& r, int32_t width, const Line& ref, Line& out, bool allowEol);
// Writes the line as bits (black 1) into a cleared row.
void RenderLine(const Line& line, int32_t width, uint8_t* row);

}  // namespace folvex::ccitt

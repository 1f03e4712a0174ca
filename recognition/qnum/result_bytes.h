// Little-endian fields of the result records, and a cursor over the room a
// result block has left.
#pragma once

#include <algorithm>
#include <cstdint>

#include "recognition/qnum/qnum_model.h"

namespace qnum {

inline void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Signed 16-bit fields; values outside the range are held at its ends.
inline void Put16s(std::uint8_t* p, int v) {
  Put16(p, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768, 32767))));
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, static_cast<std::uint16_t>(v));
  Put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}
inline void PutBox(std::uint8_t* p, const Box& b) {
  Put16s(p, b.x);
  Put16s(p + 2, b.y);
  Put16s(p + 4, b.width);
  Put16s(p + 6, b.height);
}
// Eight codes, then eight scores.
inline void PutCandidates(std::uint8_t* p, const Candidates& c) {
  for (int k = 0; k < kCandidates; ++k) Put16(p + 2 * k, c.codes[k]);
  for (int k = 0; k < kCandidates; ++k) Put16(p + 16 + 2 * k, c.scores[k]);
}

// Hands out the result block's room from buffer + used; Commit adds what
// was taken to used.
class ResultCursor {
 public:
  explicit ResultCursor(QnumResult& r) : r_(r) {}
  bool Fits(std::size_t n) const { return Room() >= n; }
  std::size_t Room() const {
    return static_cast<std::size_t>(r_.size) - static_cast<std::size_t>(r_.used) - taken_;
  }
  std::uint8_t* Take(std::size_t n) {
    std::uint8_t* p = r_.buffer + r_.used + taken_;
    taken_ += n;
    return p;
  }
  std::uint8_t* At(std::size_t offset) const { return r_.buffer + r_.used + offset; }
  std::size_t Taken() const { return taken_; }
  void Commit() {
    r_.used += static_cast<std::int32_t>(taken_);
    taken_ = 0;
  }

 private:
  QnumResult& r_;
  std::size_t taken_ = 0;
};

}  // namespace qnum

#include "filters/zelfpack/g4_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "filters/zelfpack/g4_codes.h"
#include "filters/zelfpack/writer_limits.h"

namespace vd::zelfpack {
namespace {

constexpr int kNoMemory = -4500;
// End markers after a line's changes: enough that the next change of either
// colour past the last one is always the width.
constexpr std::size_t kEndMarkers = 4;

std::uint64_t LoadBigEndian64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}

}  // namespace

G4Encoder::G4Encoder(std::uint32_t width) : width_(width) {
  if (width == 0 || width > kMaxLineWidth) return;
  try {
    // A line changes colour at most once per pixel: the lists never grow.
    reference_.assign(width + kEndMarkers, 0);
    current_.assign(width + kEndMarkers, 0);
    // The first line is coded against an all-white line.
    std::fill_n(reference_.begin(), kEndMarkers, width);
    ready_ = true;
  } catch (const std::bad_alloc&) {
    reference_.clear();
    current_.clear();
  }
}

// Positions where the colour changes, starting in white, then the end
// markers. 64 pixels at a time: a word all of the running colour is stepped
// over without looking at its bits.
void G4Encoder::FindChanges(std::span<const std::uint8_t> line, std::vector<std::uint32_t>& changes) const {
  std::uint32_t* out = changes.data();
  const std::size_t bytes = (static_cast<std::size_t>(width_) + 7) / 8;
  std::uint64_t colour_mask = 0;  // all ones while the running colour is black
  std::uint8_t tail[8];
  for (std::size_t pos = 0; pos < width_; pos += 64) {
    const std::size_t byte = pos / 8;
    std::uint64_t word;
    if (byte + 8 <= bytes) {
      word = LoadBigEndian64(line.data() + byte);
    } else {
      std::memset(tail, 0, sizeof tail);
      std::memcpy(tail, line.data() + byte, bytes - byte);
      word = LoadBigEndian64(tail);
    }
    std::uint64_t diff = word ^ colour_mask;
    while (diff != 0) {
      const int first = __builtin_clzll(diff);
      const std::size_t at = pos + static_cast<std::size_t>(first);
      if (at >= width_) break;
      *out++ = static_cast<std::uint32_t>(at);
      colour_mask = ~colour_mask;
      diff = first == 63 ? 0 : ((word ^ colour_mask) & (~std::uint64_t{0} >> (first + 1)));
    }
  }
  std::fill_n(out, kEndMarkers, width_);
}

// Code bits gather in a 64-bit accumulator and leave it 32 at a time for a
// small staging buffer, which goes to the output in blocks.
[[gnu::always_inline]] inline void G4Encoder::PutBits(std::uint32_t code, int length) {
  bits_ = (bits_ << length) | code;
  bit_count_ += length;
  if (bit_count_ >= 32) {
    bit_count_ -= 32;
    const auto word = static_cast<std::uint32_t>(bits_ >> bit_count_);
    const std::uint32_t big = __builtin_bswap32(word);
    std::memcpy(stage_.data() + staged_, &big, 4);
    staged_ += 4;
    if (staged_ > stage_.size() - 4) FlushStage();
  }
}

void G4Encoder::FlushStage() {
  sink_->insert(sink_->end(), stage_.data(), stage_.data() + staged_);
  staged_ = 0;
}

[[gnu::always_inline]] inline void G4Encoder::PutRun(std::uint32_t run, int colour) {
  const auto& terminating = colour == 0 ? g4codes::kWhiteTerminating : g4codes::kBlackTerminating;
  const auto& make_up = colour == 0 ? g4codes::kWhiteMakeUp : g4codes::kBlackMakeUp;
  auto put = [&](const g4codes::Code& c) { PutBits(c.bits, c.length); };
  auto put_make_up = [&](std::uint32_t units) {  // units of 64 pixels, 1..40
    if (units < make_up.size()) {
      put(make_up[units]);
    } else {
      put(g4codes::kExtendedMakeUp[units - 28]);
    }
  };
  while (run > 2560) {
    put_make_up(40);
    run -= 2560;
  }
  if (run > 63) {
    put_make_up(run / 64);
    run %= 64;
  }
  put(terminating[run]);
}

// Whole 16-bit words go out at the end of a line; the bits of a partly
// filled word wait for the next line.
void G4Encoder::Drain(std::vector<std::uint8_t>& out) {
  sink_ = &out;
  while (bit_count_ >= 16) {
    bit_count_ -= 16;
    const auto word = static_cast<std::uint16_t>(bits_ >> bit_count_);
    stage_[staged_++] = static_cast<std::uint8_t>(word >> 8);
    stage_[staged_++] = static_cast<std::uint8_t>(word);
  }
  bits_ &= (std::uint64_t{1} << bit_count_) - 1;
  FlushStage();
}

int G4Encoder::EncodeLine(std::span<const std::uint8_t> line, std::vector<std::uint8_t>& out) {
  if (!ready_ || line.size() < (static_cast<std::size_t>(width_) + 7) / 8) return kNoMemory;
  FindChanges(line, current_);
  sink_ = &out;

  const auto& ref = reference_;
  const auto& cur = current_;
  const std::int64_t width = width_;
  std::int64_t a0 = -1;
  int colour = 0;
  std::size_t ci = 0;  // cur[ci] is the first change right of a0
  std::size_t ri = 0;
  while (a0 < width) {
    // b1: first change on the reference line right of a0 into the colour
    // opposite to a0's; a change at an even index turns black.
    while (ri > 0 && static_cast<std::int64_t>(ref[ri - 1]) > a0) --ri;
    while (static_cast<std::int64_t>(ref[ri]) <= a0) ++ri;
    if ((ri & 1) != static_cast<std::size_t>(colour)) ++ri;
    const std::int64_t b1 = ref[ri];
    const std::int64_t b2 = ref[ri + 1];
    const std::int64_t a1 = cur[ci];
    if (b2 < a1) {
      PutBits(g4codes::kPass.bits, g4codes::kPass.length);
      a0 = b2;
    } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
      const auto& v = g4codes::kVertical[static_cast<std::size_t>(a1 - b1 + 3)];
      PutBits(v.bits, v.length);
      a0 = a1;
      ++ci;
      colour ^= 1;
    } else {
      const std::int64_t a2 = cur[ci + 1];
      PutBits(g4codes::kHorizontal.bits, g4codes::kHorizontal.length);
      PutRun(static_cast<std::uint32_t>(a1 - std::max<std::int64_t>(a0, 0)), colour);
      PutRun(static_cast<std::uint32_t>(a2 - a1), colour ^ 1);
      a0 = a2;
      ci += 2;
    }
  }
  Drain(out);
  reference_.swap(current_);
  return 0;
}

void G4Encoder::Finish(std::vector<std::uint8_t>& out) {
  sink_ = &out;
  PutBits(g4codes::kEol.bits, g4codes::kEol.length);
  PutBits(g4codes::kEol.bits, g4codes::kEol.length);
  Drain(out);
  if (bit_count_ > 0) PutBits(0, 16 - bit_count_);
  Drain(out);
}

}  // namespace vd::zelfpack

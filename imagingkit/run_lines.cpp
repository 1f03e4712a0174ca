#include "imagingkit/run_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vd::pixkit {

namespace {

uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// 64 pixels from byte `at` on, the first pixel in the top bit; bytes past
// `bytes` read as 0.
uint64_t LoadPixels(const uint8_t* line, size_t at, size_t bytes) {
  uint64_t v;
  if (bytes - at >= 8) {
    std::memcpy(&v, line + at, 8);
    return __builtin_bswap64(v);
  }
  uint8_t b[8] = {};
  std::memcpy(b, line + at, bytes - at);
  std::memcpy(&v, b, 8);
  return __builtin_bswap64(v);
}

// Sets pixels [from, to) of a zero-filled line to 1.
void SetPixels(uint8_t* line, uint32_t from, uint32_t to) {
  if (from >= to) return;
  const uint32_t first = from >> 3;
  const uint32_t last = (to - 1) >> 3;
  const auto head = static_cast<uint8_t>(0xFFu >> (from & 7));
  const auto tail = static_cast<uint8_t>(0xFF00u >> (((to - 1) & 7) + 1));
  if (first == last) {
    line[first] |= static_cast<uint8_t>(head & tail);
    return;
  }
  line[first] |= head;
  std::memset(line + first + 1, 0xFF, last - first - 1);
  line[last] |= tail;
}

}  // namespace

// A line is read 64 pixels at a time: a word all of the running colour is
// stepped over at once, and each change inside a word costs one count of
// leading zeros.
size_t EncodeRunLine(std::span<const uint8_t> packed, int32_t width, std::span<uint32_t> out) {
  if (width <= 0) {
    out[0] = 0;
    return 1;
  }
  const auto pixels = static_cast<uint32_t>(width);
  const size_t bytes = std::min(packed.size(), (size_t{pixels} + 7) / 8);
  uint32_t* run = out.data() + 1;
  uint64_t colour = 0;  // all ones while the running colour is 1
  uint32_t run_start = 0;
  for (uint32_t pos = 0; pos < pixels; pos += 64) {
    const uint64_t word = pos / 8 < bytes ? LoadPixels(packed.data(), pos / 8, bytes) : 0;
    uint64_t diff = word ^ colour;
    while (diff != 0) {
      const int first = std::countl_zero(diff);
      const uint32_t at = pos + static_cast<uint32_t>(first);
      if (at >= pixels) break;
      *run++ = at - run_start;
      run_start = at;
      colour = ~colour;
      diff = first == 63 ? 0 : (word ^ colour) & (~uint64_t{0} >> (first + 1));
    }
  }
  *run++ = pixels - run_start;
  const auto words = static_cast<size_t>(run - out.data());
  out[0] = static_cast<uint32_t>(words - 1);
  return words;
}

pix_status DecodeRunLine(std::span<const uint8_t> in, int32_t width, std::span<uint8_t> packed,
                         size_t& used) {
  used = 0;
  if (in.size() < 4) return PIX_OK;
  const uint32_t n = Get32(in.data());
  // A line of w pixels has at most w runs, plus the empty first run.
  if (n > static_cast<uint32_t>(width) + 1) return PIX_ERR_PARAM;
  const size_t need = 4 + size_t{n} * 4;
  if (in.size() < need) return PIX_OK;
  std::fill(packed.begin(), packed.end(), uint8_t{0});
  uint64_t x = 0;
  bool colour = false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t run = Get32(in.data() + 4 + size_t{i} * 4);
    if (x + run > static_cast<uint64_t>(width)) return PIX_ERR_PARAM;
    if (colour) SetPixels(packed.data(), static_cast<uint32_t>(x), static_cast<uint32_t>(x + run));
    x += run;
    colour = !colour;
  }
  if (x != static_cast<uint64_t>(width)) return PIX_ERR_PARAM;
  used = need;
  return PIX_OK;
}

}  // namespace vd::pixkit

#include "imagingkit/run_lines.h"

#include <algorithm>
#include <cstring>

namespace vd::pixkit {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool Bit(std::span<const uint8_t> packed, int32_t x) {
  return (packed[static_cast<size_t>(x) >> 3] >> (7 - (x & 7))) & 1;
}

}  // namespace

void EncodeRunLine(std::span<const uint8_t> packed, int32_t width, std::vector<uint8_t>& out) {
  std::vector<uint32_t> runs;
  bool colour = false;  // runs start with 0 bits
  int32_t x = 0;
  while (x < width) {
    int32_t end = x;
    while (end < width && Bit(packed, end) == colour) ++end;
    runs.push_back(static_cast<uint32_t>(end - x));
    x = end;
    colour = !colour;
  }
  Put32(out, static_cast<uint32_t>(runs.size()));
  for (const uint32_t r : runs) Put32(out, r);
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
  int64_t x = 0;
  bool colour = false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t run = Get32(in.data() + 4 + size_t{i} * 4);
    if (x + run > width) return PIX_ERR_PARAM;
    if (colour)
      for (int64_t p = x; p < x + run; ++p)
        packed[static_cast<size_t>(p >> 3)] |= static_cast<uint8_t>(0x80u >> (p & 7));
    x += run;
    colour = !colour;
  }
  if (x != width) return PIX_ERR_PARAM;
  used = need;
  return PIX_OK;
}

}  // namespace vd::pixkit

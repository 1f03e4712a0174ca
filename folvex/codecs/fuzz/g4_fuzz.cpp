// Fuzz target: the first four bytes give width and rows (1 to 4096 and 1 to
// 256), the rest is Group 4 (and, for variety, Group 3 mixed) data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "folvex/codecs/ccitt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const int32_t width = 1 + ((data[0] | data[1] << 8) & 4095);
  const int32_t rows = 1 + data[2];
  const bool mixed = data[3] & 1;
  folvex::CcittOptions o;
  o.encodedByteAlign = data[3] & 2;
  std::vector<uint8_t> out(size_t((width + 7) / 8) * size_t(rows));
  const uint8_t* coded = data + 4;
  const auto n = static_cast<int64_t>(size - 4);
  if (mixed)
    folvex::PdfCcittDecodeG32D(coded, width, rows, n, out.data(), int64_t(out.size()), 2, o);
  else
    folvex::PdfCcittDecodeG4(coded, width, rows, n, out.data(), int64_t(out.size()), o);
  return 0;
}

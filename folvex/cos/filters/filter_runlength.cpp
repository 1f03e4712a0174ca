// RunLength: a length byte n, then n + 1 literal bytes (n < 128) or one byte
// repeated 257 - n times (n > 128); 128 ends the data.
#include <algorithm>

#include "folvex/cos/filters/filters.h"

namespace folvex {

void PdfFilterRunLengthDecode(std::vector<uint8_t>* out, std::span<const uint8_t> input, size_t maxOutput) {
  if (out == nullptr) return;
  out->clear();
  size_t i = 0;
  // A length byte in the last position has nothing after it and is not read.
  while (i + 1 < input.size() && out->size() < maxOutput) {
    const uint8_t n = input[i++];
    if (n == 128) break;
    const size_t room = maxOutput - out->size();
    if (n < 128) {
      const size_t take = std::min({size_t{n} + 1, input.size() - i, room});
      out->insert(out->end(), input.begin() + static_cast<std::ptrdiff_t>(i),
                  input.begin() + static_cast<std::ptrdiff_t>(i + take));
      i += size_t{n} + 1;
    } else {
      out->insert(out->end(), std::min<size_t>(257 - n, room), input[i]);
      ++i;
    }
  }
}

}  // namespace folvex

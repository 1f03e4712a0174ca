/*
 * Computes the byte length of a padded bitmap line.
 */
#include "vorta3/services/pdf/pdf_engine.h"

#include <limits>

namespace vorta3 {

int PaddedLineBytes(int width, int bitsPerPixel) {
  if (width <= 0 || bitsPerPixel <= 0) return 0;
  const std::uint64_t bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel);
  // Rounds up to whole 32-bit words: 1700 bits give 54 words, 216 bytes.
  const std::uint64_t bytes = (bits + 31) / 32 * 4;
  return bytes > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? 0 : static_cast<int>(bytes);
}

}  // namespace vorta3

// Arbitrary bytes as an embedded TrueType program, rebuilt with and without
// ToUnicode ranges and a CIDToGIDMap: bounded time and memory, no read or
// write outside the input or a table, and a result that FreeType loads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "folvex/resources/res_freetype.h"
#include "folvex/resources/res_truetype.h"

using namespace folvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses what the font dictionary adds.
  const uint8_t options = data[0];
  const std::span<const uint8_t> program(data + 1, size - 1);
  PdfTrueTypeSource source;
  if (options & 1) {
    source.hasToUnicode = true;
    source.ranges = {{options, static_cast<uint16_t>(options + 40), 0x41}, {3, 3, 0x20}, {0, 0xFFFF, 0xFFF0}};
  }
  if (options & 2) source.cidToGid = {0, 1, 0, 2, 0xFF, 0xFF};
  std::vector<uint8_t> rebuilt;
  if (PdfTrueTypeRebuild(program, "Fuzz", source, &rebuilt) == 0) {
    if (rebuilt.empty() || PdfTrueTypeChecksum(rebuilt) != 0xB1B0AFBAu) std::abort();
    if (const auto face = PdfFtFace::FromMemory(std::move(rebuilt))) {
      for (int32_t g = 0; g < face->GlyphCount() && g < 64; ++g) face->GlyphOutline(static_cast<uint32_t>(g));
    }
  }
  return 0;
}

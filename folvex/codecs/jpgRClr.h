// Row writers of the decoder's colour output, exposed for the tests that hold
// the vector forms to the table form.
#pragma once

#include <cstdint>

#include "folvex/codecs/jpgShare.h"

namespace folvex::jpg {

// YCbCr rows to blue, green, red (14-bit JFIF factors, table form).
void WriteRowYcc(const uint8_t* const* rows, int width, uint8_t* out);
// The same with SSE2; only call when the processor has it.
void WriteRowYccSse2(const uint8_t* const* rows, int width, uint8_t* out);
// The writer of a three-component YCbCr frame for a processor feature word.
RowWriter ChooseYccWriter(uint32_t cpuWord);

}  // namespace folvex::jpg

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
// The same with AVX2 (16 pixels at a time).
void WriteRowYccAvx2(const uint8_t* const* rows, int width, uint8_t* out);
// Cb and Cr rows at half the horizontal resolution (4:2:2 and 4:2:0 frames).
void WriteRowYccH2(const uint8_t* const* rows, int width, uint8_t* out);
void WriteRowYccH2Avx2(const uint8_t* const* rows, int width, uint8_t* out);
// Pixels from..width of a half-resolution row, in the table form.
void WriteRowYccH2Tail(const uint8_t* const* rows, int from, int width, uint8_t* out);
// The writers of a three-component YCbCr frame for a processor feature word.
RowWriter ChooseYccWriter(uint32_t cpuWord);
RowWriter ChooseYccH2Writer(uint32_t cpuWord);

}  // namespace folvex::jpg

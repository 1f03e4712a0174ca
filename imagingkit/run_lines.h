// The kit's run-length form of 1-bit lines, passed from "RAS2RUN" to
// "RUN2G4": per line a 32-bit count n, then n 32-bit run lengths in host
// order, alternating between runs of 0 bits and runs of 1 bits and starting
// with 0 bits (a line that starts with 1 bits starts with a run of 0). The
// runs of a line add up to the page width.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imagingkit/pixkit.h"

namespace vd::pixkit {

// The most words one line of `width` pixels takes: its count, and a run per
// pixel plus the empty first run.
inline size_t MaxRunLineWords(int32_t width) { return width > 0 ? static_cast<size_t>(width) + 2 : 1; }

// Writes the count and the runs of one packed 1-bit line of `width` pixels
// into `out` (at least MaxRunLineWords(width) words) and returns the number
// of words written. Bits past the width and past the end of `packed` are
// not looked at.
size_t EncodeRunLine(std::span<const uint8_t> packed, int32_t width, std::span<uint32_t> out);

// Decodes one run line from the front of `in` into `packed` ((width + 7) / 8
// bytes, every byte written; padding bits past the width are 0). Sets `used`
// to the bytes taken; 0 with PIX_OK means the line is not complete yet and
// `packed` is untouched. PIX_ERR_PARAM for runs that do not fit.
pix_status DecodeRunLine(std::span<const uint8_t> in, int32_t width, std::span<uint8_t> packed,
                         size_t& used);

}  // namespace vd::pixkit

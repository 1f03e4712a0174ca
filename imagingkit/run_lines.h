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

// Appends the count and the runs of one packed 1-bit line of `width` pixels
// (bits past the width and past the end of `packed` are not looked at). The
// words go into `out` as they will travel, so a caller that keeps `out`
// between lines allocates nothing per line.
void EncodeRunLine(std::span<const uint8_t> packed, int32_t width, std::vector<uint32_t>& out);

// Decodes one run line from the front of `in` into `packed` ((width + 7) / 8
// bytes, every byte written; padding bits past the width are 0). Sets `used`
// to the bytes taken; 0 with PIX_OK means the line is not complete yet and
// `packed` is untouched. PIX_ERR_PARAM for runs that do not fit.
pix_status DecodeRunLine(std::span<const uint8_t> in, int32_t width, std::span<uint8_t> packed,
                         size_t& used);

}  // namespace vd::pixkit

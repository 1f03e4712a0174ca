// The image data of a page as the engine puts it into the file: bilevel
// lines coded CCITT Group 4, grey and colour pages coded as baseline JPEG
// (down-sampled first when the compression preset asks for it), and the
// grey picture the OCR reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vd::pageengine {

// A page held by the caller: `length` lines of `bytes_per_line` bytes.
// Bilevel lines hold 1 for black (first pixel in the high bit), grey lines
// 0 for black, colour lines blue-green-red.
struct RawPage {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t length = 0;
  std::size_t bytes_per_line = 0;
  int kind = 0;  // 1 bilevel, 2 grey, 3 colour
};

// Bytes a line of the kind needs; 0 for an unknown kind.
std::size_t LineBytesFor(int kind, std::uint32_t width);

// Group 4 (K = -1) coding of a bilevel page. False when the coder refuses.
bool EncodeG4(const RawPage& page, std::vector<std::uint8_t>& out);

// Box-filter down-sampling of a grey or colour page to `to_dpi`; the page
// is left as it is when it is at or below that resolution already.
// `out` receives the new lines (tightly packed) and `page` then views them.
void Downsample(RawPage& page, std::uint32_t from_dpi, std::uint32_t to_dpi, std::vector<std::uint8_t>& out);

// Baseline JPEG of a grey or colour page, with the resolution in its JFIF
// density.
bool EncodePageJpeg(const RawPage& page, std::uint32_t dpi, int quality, std::vector<std::uint8_t>& out);

// 8-bit grey (0 black) for the OCR, one byte per pixel, width bytes a line.
std::vector<std::uint8_t> GreyForOcr(const RawPage& page);

// Decodes a JPEG stream to 8-bit grey (for the OCR, and to check the
// stream); false on any decoder error or warning: a stream cut short or
// with corrupt data is damaged.
// With `out` null the stream is only checked: entropy-decoded whole, a line
// of 1/8 scale at a time, so even a stream that claims a huge frame costs
// one short line of memory. `width` and `length` are the frame's.
bool DecodeJpegGrey(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>* out,
                    std::uint32_t& width, std::uint32_t& length);

}  // namespace vd::pageengine

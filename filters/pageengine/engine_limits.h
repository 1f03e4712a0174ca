// Bounds on what the page engine accepts from its callers and from JPEG
// streams handed to it: every page size, stream length and OCR result it
// works through is checked against one of these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/common/page_limits.h"

namespace vd::pageengine {

// Widest and longest page (pixels). Lines and page lengths are 32-bit in
// this engine, so long-paper scans at 600 dpi are kept whole; the product
// is bounded by kMaxPageBytes.
inline constexpr std::uint32_t kMaxPageWidth = 1'000'000;
inline constexpr std::uint32_t kMaxPageLength = 10'000'000;

// One page's buffer is bounded as in every page writer.
using filters::kMaxPageBytes;

// JPEG keeps its frame size in 16 bits.
inline constexpr std::uint32_t kMaxJpegSide = 65'535;

// Largest JPEG stream taken as one page.
inline constexpr std::size_t kMaxJpegStreamBytes = 512u * 1024 * 1024;

// Largest picture the OCR reads (pixels; A3 at 600 dpi is about 70
// million). Larger pages are written without a text layer, so a page can
// never make the engine hold a grey copy of many gigabytes.
inline constexpr std::uint64_t kMaxOcrPixels = 300'000'000;

// Pages in one file (each costs a few objects).
inline constexpr std::size_t kMaxPages = 1'000'000;

// Words placed in one page's text layer, and bytes of one word.
inline constexpr std::size_t kMaxWordsPerPage = 100'000;
inline constexpr std::size_t kMaxWordBytes = 1'024;

// Creator texts are cut to this many bytes.
inline constexpr std::size_t kMaxCreatorBytes = 127;

// PDF page sides are kept within the 14,400 units readers accept; a page
// larger than that in points gets a user unit instead.
inline constexpr double kMaxPageSidePoints = 14'400.0;

}  // namespace vd::pageengine

// Limits on what a scanner device or a scanner script may hand us. A backend
// or a script is outside input: every count, size and loop below is bounded by
// one of these names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vd::scanner {

// Blocks of image data that the SANE reader thread may queue ahead of the
// pipeline; when the queue is full the reader waits, so memory stays bounded
// however slow the pipeline is.
inline constexpr std::size_t kSaneQueueBlocks = 16;
// Bytes asked of sane_read per call (one queued block).
inline constexpr std::size_t kSaneReadBlockBytes = 64 * 1024;

// How long a cancel waits for a backend's first data before cancelling
// anyway (see SaneFrameReader::Abort).
inline constexpr int kSaneCancelWaitMs = 5000;

// Largest raster a device may announce: lines and bytes per line of one page.
inline constexpr std::int64_t kMaxPageLines = 200'000;
inline constexpr std::int64_t kMaxBytesPerLine = 1 << 20;
inline constexpr std::int64_t kMaxPixelsPerLine = 1 << 19;
// A backend that does not know the page length (hand scanners report -1)
// delivers lines until end of frame; this many at most.
inline constexpr std::int64_t kMaxUnknownLengthLines = 65'536;

// Option descriptors a backend may list, and choices per option.
inline constexpr int kMaxSaneOptions = 1024;
inline constexpr int kMaxChoices = 4096;
// Longest option text we read or write (SANE strings carry their own size).
inline constexpr std::size_t kMaxOptionText = 4096;

// SimScanner scripts: size of the script text, sheets a script may describe,
// barcodes and texts per side, and the raster of a simulated page.
inline constexpr std::size_t kMaxScriptBytes = 1 << 20;
inline constexpr int kMaxScriptSheets = 100'000;
inline constexpr int kMaxScriptResults = 64;
inline constexpr std::size_t kMaxScriptText = 256;
inline constexpr int kMaxSimResolution = 1200;
inline constexpr int kMinSimResolution = 50;
inline constexpr std::int64_t kMaxSimPageMillimetres = 1000;

}  // namespace vd::scanner

// Limits on what the data logs accept from files and from scanned pages.
#pragma once

#include <cstddef>

namespace vorta3::datalog {

// An appended record keeps at most this many bytes of its text; a revised
// record one byte more (the appending writer reserved one for its own use).
inline constexpr std::size_t kMaxAppendedTextBytes = 4095;
inline constexpr std::size_t kMaxRevisedTextBytes = 4096;

// Buffer a page's newest text is read into when it is copied to another page.
inline constexpr std::size_t kCopiedTextBufferBytes = 4096;

// The date and the time of a record are each made in a 64-byte buffer.
inline constexpr std::size_t kMaxDateOrTimeBytes = 63;

// A first field is taken for a date-time only within these lengths; longer
// or shorter quoted text at a line start is page text, not a record start.
inline constexpr std::size_t kMinDateTimeFieldBytes = 8;
inline constexpr std::size_t kMaxDateTimeFieldBytes = 2 * kMaxDateOrTimeBytes + 1;

// A log larger than this is refused as "no memory" rather than read whole.
inline constexpr std::size_t kMaxLogFileBytes = std::size_t{512} << 20;

// Result blocks handed over by the barcode collector.
inline constexpr std::size_t kMaxResultBlockEntries = 4096;
inline constexpr std::size_t kMaxResultBlockBytes = std::size_t{16} << 20;

}  // namespace vorta3::datalog

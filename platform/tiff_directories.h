// The one walk along a classic TIFF file's chain of image directories, for
// the suite's readers that do not go through libtiff (page counter, page
// rewriter, page appender). It holds each chain to what all of them need:
// every directory and its next field lie inside the file, no directory is
// reached twice, and at most kMaxTiffDirectories are followed. What a
// directory's entries mean is left to the caller.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>

#include "platform/byte_reader.h"
#include "platform/file_io.h"
#include "platform/tiff_format.h"

namespace vd::platform {

// Bytes read at a directory in one go: its count, 40 entries and next field.
inline constexpr std::size_t kTiffDirectoryWindow = 2 + 12 * 40 + 4;

enum class TiffChainStatus {
  kOk,        // the chain ended with a next field of 0
  kNotTiff,   // no classic header: "II" or "MM", then 42
  kBigTiff,   // magic 43: 64-bit offsets, which these readers do not take
  kDamaged,   // a directory outside the file or cut short, a loop, or a failed read
  kTooLong,   // more than kMaxTiffDirectories directories
  kStopped,   // the caller's visit asked to stop
};

struct TiffHeader {
  bool little_endian = true;
  std::uint32_t first = 0;  // offset of the first directory, held at byte 4
};

struct TiffDirectory {
  std::uint32_t offset = 0;   // where the directory starts (its entry count)
  std::uint16_t entries = 0;  // 12-byte entries that follow the count
  std::uint64_t from = 0;     // the field that holds `offset`
  std::uint64_t link = 0;     // the directory's own next-directory field
  std::uint32_t next = 0;     // what that field holds; 0 for the last
};

// Bytes to walk that are already in memory.
class TiffMemory {
 public:
  explicit TiffMemory(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const { return bytes_.size(); }
  // `at` + `n` lie inside size(); the walk checks that first.
  std::span<const std::uint8_t> Window(std::uint64_t at, std::size_t n) {
    return bytes_.subspan(static_cast<std::size_t>(at), n);
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// An open file of `size` bytes, read one directory at a time: a directory of
// the usual size costs one read.
class TiffFileWindow {
 public:
  TiffFileWindow(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const { return size_; }
  std::span<const std::uint8_t> Window(std::uint64_t at, std::size_t n) {
    const auto out = std::span(buffer_).first(std::min(n, kTiffDirectoryWindow));
    return ReadAllAt(fd_, at, out) ? out : std::span<const std::uint8_t>();
  }

 private:
  int fd_;
  std::uint64_t size_;
  std::array<std::uint8_t, kTiffDirectoryWindow> buffer_{};
};

// Reads the 8-byte header.
template <typename Source>
TiffChainStatus ReadTiffHeader(Source& source, TiffHeader& header) {
  if (source.size() < 8) return TiffChainStatus::kNotTiff;
  const auto head = source.Window(0, 8);
  if (head.size() < 8) return TiffChainStatus::kDamaged;
  if (head[0] == 'I' && head[1] == 'I') header.little_endian = true;
  else if (head[0] == 'M' && head[1] == 'M') header.little_endian = false;
  else return TiffChainStatus::kNotTiff;
  const ByteReader in(head, header.little_endian);
  const std::uint16_t magic = *in.U16(2);
  if (magic == 43) return TiffChainStatus::kBigTiff;
  if (magic != 42) return TiffChainStatus::kNotTiff;
  header.first = *in.U32(4);
  return TiffChainStatus::kOk;
}

// Walks the chain whose first directory is `first`, named by the field at
// `from` (4 for a file's own chain; a SubIFDs value for a sub-chain), and
// calls `visit(const TiffDirectory&)` for each directory in order; a visit
// that returns false stops the walk. The next field is read before the
// visit, so a visit may rewrite the bytes it walks.
template <typename Source, typename Visit>
TiffChainStatus WalkTiffChain(Source& source, bool little_endian, std::uint64_t from, std::uint32_t first,
                              Visit&& visit) {
  const std::uint64_t size = source.size();
  std::unordered_set<std::uint32_t> seen;
  TiffDirectory dir;
  dir.from = from;
  dir.next = first;
  for (std::size_t walked = 0; dir.next != 0; ++walked) {
    if (walked == kMaxTiffDirectories) return TiffChainStatus::kTooLong;
    const std::uint32_t at = dir.next;
    if (at > size || size - at < 2 || !seen.insert(at).second) return TiffChainStatus::kDamaged;
    const auto window = source.Window(at, static_cast<std::size_t>(std::min<std::uint64_t>(size - at, kTiffDirectoryWindow)));
    if (window.size() < 2) return TiffChainStatus::kDamaged;
    const ByteReader in(window, little_endian);
    const std::uint16_t entries = *in.U16(0);
    const std::uint64_t tail = 2 + 12 * std::uint64_t{entries};  // where the next field lies
    if (size - at < tail + 4) return TiffChainStatus::kDamaged;
    std::optional<std::uint32_t> next = in.U32(tail);
    if (!next) {
      const auto field = source.Window(at + tail, 4);
      if (field.size() < 4) return TiffChainStatus::kDamaged;
      next = ByteReader(field, little_endian).U32(0);
    }
    if (walked > 0) dir.from = dir.link;
    dir.offset = at;
    dir.entries = entries;
    dir.link = at + tail;
    dir.next = *next;
    if (!visit(static_cast<const TiffDirectory&>(dir))) return TiffChainStatus::kStopped;
  }
  return TiffChainStatus::kOk;
}

// The header, then the file's own chain. `header` receives the byte order
// and first offset.
template <typename Source, typename Visit>
TiffChainStatus WalkTiffFile(Source& source, TiffHeader& header, Visit&& visit) {
  if (const TiffChainStatus s = ReadTiffHeader(source, header); s != TiffChainStatus::kOk) return s;
  return WalkTiffChain(source, header.little_endian, 4, header.first, visit);
}

}  // namespace vd::platform

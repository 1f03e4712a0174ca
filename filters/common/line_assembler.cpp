/*
 * Cuts a byte stream that comes in blocks of any size into whole lines for a sink. Start sets the
 * line length, Put keeps an unfinished tail in line_ until the next block, and Finish pads the
 * last tail with white.
 */
#include "filters/common/line_assembler.h"

#include <algorithm>
#include <cstring>

namespace vd::filters {

void LineAssembler::Start(std::size_t line_bytes, std::uint8_t white) {
  filled_ = 0;
  white_ = white;
  line_.assign(line_bytes, 0);
}

void LineAssembler::Release() {
  line_.clear();
  line_.shrink_to_fit();
  filled_ = 0;
}

// With lines of 10 bytes, 4 of them waiting and a block of 27, 6 bytes complete the first line, 20
// go out as two lines in one call and 1 is kept.
int LineAssembler::Put(const std::uint8_t* data, std::size_t size, const Sink& sink) {
  if (line_.empty()) return -1;
  const std::size_t line = line_.size();
  const std::size_t room = line - filled_;
  if (size < room) {
    if (size > 0) std::memcpy(line_.data() + filled_, data, size);
    filled_ += size;
    return 0;
  }
  std::memcpy(line_.data() + filled_, data, room);
  std::size_t at = room;
  filled_ = 0;
  if (const int rc = sink(line_.data(), 1); rc != 0) return rc;
  // Whole lines straight from the block, in runs a count can hold.
  while ((size - at) / line > 0) {
    const std::size_t whole = std::min<std::size_t>((size - at) / line, UINT32_MAX);
    if (const int rc = sink(data + at, static_cast<std::uint32_t>(whole)); rc != 0) return rc;
    at += whole * line;
  }
  filled_ = size - at;
  if (filled_ > 0) std::memcpy(line_.data(), data + at, filled_);
  return 0;
}

int LineAssembler::Finish(const Sink& sink) {
  if (filled_ == 0 || line_.empty()) return 0;
  std::fill(line_.begin() + static_cast<std::ptrdiff_t>(filled_), line_.end(), white_);
  // Cleared before the sink runs, so a second Finish sends nothing, even after a failure.
  filled_ = 0;
  return sink(line_.data(), 1);
}

}  // namespace vd::filters

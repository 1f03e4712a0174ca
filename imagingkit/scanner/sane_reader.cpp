#include "imagingkit/scanner/sane_reader.h"

#include <algorithm>

#include "imagingkit/scanner/scanner_limits.h"

namespace vd::scanner {

SaneFrameReader::SaneFrameReader(SaneHandle& handle, std::int64_t bytes_per_line)
    : SaneFrameReader(
          [&handle](SANE_Byte* buffer, SANE_Int max, SANE_Int& got) {
            return handle.Read(buffer, max, got);
          },
          [&handle] { handle.Cancel(); }, bytes_per_line) {}

SaneFrameReader::SaneFrameReader(ReadFn read, CancelFn cancel, std::int64_t bytes_per_line)
    : read_(std::move(read)),
      cancel_(std::move(cancel)),
      bytes_per_line_(std::max<std::int64_t>(bytes_per_line, 1)),
      queue_(kSaneQueueBlocks) {
  thread_ = std::thread([this] { Run(); });
}

SaneFrameReader::~SaneFrameReader() {
  if (!ended_) Abort();
  queue_.Close();
  if (thread_.joinable()) thread_.join();
}

void SaneFrameReader::Run() {
  for (;;) {
    Block block;
    block.bytes.resize(kSaneReadBlockBytes);
    SANE_Int got = 0;
    block.status = read_(block.bytes.data(), static_cast<SANE_Int>(block.bytes.size()), got);
    block.bytes.resize(static_cast<std::size_t>(std::clamp<SANE_Int>(got, 0, kSaneReadBlockBytes)));
    const bool last = block.status != SANE_STATUS_GOOD;
    if (!queue_.Push(std::move(block)) || last) return;
  }
}

void SaneFrameReader::Take(Block block) {
  got_block_ = true;
  pending_.insert(pending_.end(), block.bytes.begin(), block.bytes.end());
  if (block.status != SANE_STATUS_GOOD) {
    ended_ = true;
    end_status_ = block.status;
  }
}

void SaneFrameReader::Abort() {
  if (aborted_ || ended_) {
    aborted_ = true;
    return;
  }
  aborted_ = true;
  // Backends that read in a thread of their own end it with an asynchronous
  // cancel; landing that while their thread still sets up (allocates) can
  // leave the allocator locked for good. Their thread has set up once the
  // first data arrived, so wait for that before cancelling.
  // A device that sends nothing at all is cancelled after a while regardless.
  if (!got_block_) {
    if (auto first = queue_.PopFor(std::chrono::milliseconds(kSaneCancelWaitMs))) {
      Take(std::move(*first));
    }
  }
  // sane_cancel makes a blocked sane_read return; closing the queue releases
  // a helper thread that waits for room.
  cancel_();
  queue_.Close();
  pending_.clear();
  ended_ = true;
  end_status_ = SANE_STATUS_CANCELLED;
}

SANE_Status SaneFrameReader::NextLines(int max_lines, std::vector<std::uint8_t>& out,
                                       int& lines) {
  lines = 0;
  out.clear();
  if (max_lines <= 0) return SANE_STATUS_INVAL;
  const std::size_t line_bytes = static_cast<std::size_t>(bytes_per_line_);
  const std::size_t want = line_bytes * static_cast<std::size_t>(max_lines);
  while (pending_.size() < line_bytes && !ended_) {
    auto block = queue_.Pop();
    if (!block) {
      ended_ = true;
      end_status_ = aborted_ ? SANE_STATUS_CANCELLED : SANE_STATUS_IO_ERROR;
      break;
    }
    Take(std::move(*block));
  }
  const std::size_t whole = std::min(pending_.size() / line_bytes * line_bytes, want);
  if (whole == 0) return ended_ ? end_status_ : SANE_STATUS_IO_ERROR;
  out.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
  lines = static_cast<int>(whole / line_bytes);
  lines_read_ += lines;
  return SANE_STATUS_GOOD;
}

}  // namespace vd::scanner

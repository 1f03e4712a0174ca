// Reads one SANE frame on a helper thread. sane_read blocks; the pipeline runs
// on the user-interface thread and must keep pumping messages, so a helper
// thread calls sane_read and hands blocks over through a bounded queue. The
// pipeline takes whole lines with NextLines and never waits inside the
// backend.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "imagingkit/scanner/bounded_queue.h"
#include "imagingkit/scanner/sane_session.h"

namespace vd::scanner {

class SaneFrameReader {
 public:
  // What the helper thread calls: one sane_read, and sane_cancel. A seam so
  // that the line assembly can be tested without a backend.
  using ReadFn = std::function<SANE_Status(SANE_Byte* buffer, SANE_Int max, SANE_Int& got)>;
  using CancelFn = std::function<void()>;

  // Starts reading a frame of `bytes_per_line` (> 0) from a started device.
  // `handle` must outlive the reader.
  SaneFrameReader(SaneHandle& handle, std::int64_t bytes_per_line);
  SaneFrameReader(ReadFn read, CancelFn cancel, std::int64_t bytes_per_line);
  ~SaneFrameReader();  // ends the helper thread (cancelling the scan when unfinished)
  SaneFrameReader(const SaneFrameReader&) = delete;
  SaneFrameReader& operator=(const SaneFrameReader&) = delete;

  // Copies up to `max_lines` whole lines into `out` (resized to lines x bytes
  // per line). Returns SANE_STATUS_GOOD with at least one line,
  // SANE_STATUS_EOF at the end of the frame (a partial last line is dropped),
  // or the backend's error status (lines before it were handed out first).
  SANE_Status NextLines(int max_lines, std::vector<std::uint8_t>& out, int& lines);

  // Lines handed out so far.
  std::int64_t LinesRead() const { return lines_read_; }

  // Cancels the scan: the helper thread's sane_read returns and the thread
  // ends; what was queued is dropped.
  void Abort();

 private:
  struct Block {
    std::vector<std::uint8_t> bytes;
    SANE_Status status = SANE_STATUS_GOOD;  // not GOOD: the frame ended with it
  };
  void Run();
  void Take(Block block);

  ReadFn read_;
  CancelFn cancel_;
  const std::int64_t bytes_per_line_;
  BoundedQueue<Block> queue_;
  std::vector<std::uint8_t> pending_;  // bytes of a line not yet complete
  SANE_Status end_status_ = SANE_STATUS_GOOD;
  bool ended_ = false;
  bool aborted_ = false;
  bool got_block_ = false;
  std::int64_t lines_read_ = 0;
  std::thread thread_;
};

}  // namespace vd::scanner

// Whole lines from the kit's data blocks: a block may end inside a line,
// whose first part then waits here until the next block completes it. Whole
// lines go to the writer's sink as they come (one call for the waiting
// line, one for the run of whole lines inside a block); the sink's first
// nonzero result stops the block and is returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vd::filters {

class LineAssembler {
 public:
  // Takes `count` whole lines; 0 or the writer's error.
  using Sink = std::function<int(const std::uint8_t* lines, std::uint32_t count)>;

  // A page of `line_bytes`-byte lines (0: a page the writer cannot take;
  // Ready() then stays false). May throw std::bad_alloc.
  void Start(std::size_t line_bytes, std::uint8_t white);
  bool Ready() const { return !line_.empty(); }
  // Frees the line; Ready() is false until the next Start.
  void Release();

  // One block; only when Ready().
  int Put(const std::uint8_t* data, std::size_t size, const Sink& sink);
  // At the page end: a line that arrived in part is completed with white
  // and handed on; 0 when none waited.
  int Finish(const Sink& sink);

 private:
  std::vector<std::uint8_t> line_;
  std::size_t filled_ = 0;
  std::uint8_t white_ = 0;
};

}  // namespace vd::filters

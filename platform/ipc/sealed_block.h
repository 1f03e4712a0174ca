// A block of memory handed to another process: an anonymous memfd, filled,
// then sealed against every change, so the receiver reads exactly what was
// sent and the sender can neither shrink it under a reader nor change it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/unique_fd.h"

namespace vd::platform::ipc {

// A sealed memfd holding `bytes`; an invalid fd when it cannot be made.
UniqueFd MakeSealedBlock(std::span<const uint8_t> bytes);
// A sealed memfd of `size` bytes that `fill` writes in place (they start as
// zeros), so a large block is made without a copy; an invalid fd when it
// cannot be made or `fill` answers false.
UniqueFd MakeSealedBlock(std::size_t size, const std::function<bool(std::span<uint8_t>)>& fill);

// A read-only view of a block received from a peer. Refuses a descriptor
// that is not a sealed memfd of exactly `expected` bytes.
class MappedBlock {
 public:
  static std::optional<MappedBlock> Map(int fd, std::size_t expected);
  MappedBlock(MappedBlock&& other) noexcept;
  MappedBlock& operator=(MappedBlock&& other) noexcept;
  MappedBlock(const MappedBlock&) = delete;
  MappedBlock& operator=(const MappedBlock&) = delete;
  ~MappedBlock();

  std::span<const uint8_t> bytes() const { return {data_, size_}; }

 private:
  MappedBlock(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  const uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace vd::platform::ipc

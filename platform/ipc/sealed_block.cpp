/*
 * Builds memory blocks in anonymous files, seals them for passing to another process, and maps
 * received ones read-only. The span overload goes through the fill overload, so both keep one
 * order: size, map, fill, unmap, seal. Map checks the seals before the size, because the measured
 * size is sure to hold for the mapping only once shrinking is barred.
 */
#include "platform/ipc/sealed_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/ipc/ipc_limits.h"

namespace vd::platform::ipc {
namespace {

constexpr int kAllSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

}  // namespace

UniqueFd MakeSealedBlock(std::span<const uint8_t> bytes) {
  return MakeSealedBlock(bytes.size(), [bytes](std::span<uint8_t> block) {
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return true;
  });
}

UniqueFd MakeSealedBlock(std::size_t size, const std::function<bool(std::span<uint8_t>)>& fill) {
  if (size > kMaxSealedBlockBytes) return {};
  UniqueFd fd(::memfd_create("vtapi-block", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd || ::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0) return {};
  // mmap rejects a length of zero, so an empty block is sealed without `fill` being called. Map
  // refuses an expected size of 0.
  if (size > 0) {
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    if (data == MAP_FAILED) return {};
    const bool filled = fill({static_cast<uint8_t*>(data), size});
    // The write seal is refused while a writable mapping exists.
    ::munmap(data, size);
    if (!filled) return {};
  }
  if (::fcntl(fd.Get(), F_ADD_SEALS, kAllSeals) != 0) return {};
  return fd;
}

std::optional<MappedBlock> MappedBlock::Map(int fd, std::size_t expected) {
  if (expected == 0 || expected > kMaxSealedBlockBytes) return std::nullopt;
  // A block the sender could still shrink would fault a reader (SIGBUS).
  const int seals = ::fcntl(fd, F_GET_SEALS);
  // Comparing with both bits, not with zero, refuses a block that carries just one of the two
  // seals.
  if (seals < 0 || (seals & (F_SEAL_SHRINK | F_SEAL_WRITE)) != (F_SEAL_SHRINK | F_SEAL_WRITE)) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) != expected)
    return std::nullopt;
  // The mapping stays valid after the descriptor is closed, and closing it is left to the caller.
  void* data = ::mmap(nullptr, expected, PROT_READ, MAP_PRIVATE, fd, 0);
  if (data == MAP_FAILED) return std::nullopt;
  return MappedBlock(static_cast<const uint8_t*>(data), expected);
}

MappedBlock::MappedBlock(MappedBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedBlock& MappedBlock::operator=(MappedBlock&& other) noexcept {
  // Without this test a self-move would unmap the block it is meant to keep.
  if (this != &other) {
    if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedBlock::~MappedBlock() {
  if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
}

}  // namespace vd::platform::ipc

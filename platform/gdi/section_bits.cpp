/*
 * Maps part of an open regular file as shared, writable memory and returns it as a shared pointer
 * whose deleter unmaps it.
 */
#include "platform/gdi/section_bits.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vd::gdi {

std::shared_ptr<uint8_t> MapSectionBits(int fd, uint64_t offset, size_t bytes) {
  struct stat st {};
  if (fd < 0 || bytes == 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return nullptr;
  const auto size = static_cast<uint64_t>(st.st_size);
  // Subtracting from size cannot wrap, as offset + bytes could.
  if (offset > size || bytes > size - offset) return nullptr;
  // The mapping starts at the page holding `offset`.
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return nullptr;
  // With 4096-byte pages, offset 5000 and 100 bytes give start 4096, length 1004 and a pointer 904
  // bytes into the mapping.
  const uint64_t start = offset - offset % static_cast<uint64_t>(page);
  const size_t length = static_cast<size_t>(offset - start) + bytes;
  void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(start));
  if (base == MAP_FAILED) return nullptr;
  auto* bits = static_cast<uint8_t*>(base) + (offset - start);
  return std::shared_ptr<uint8_t>(bits, [base, length](uint8_t*) { ::munmap(base, length); });
}

}  // namespace vd::gdi

// The bits of a DIB section that lies on a file: the caller's file (or
// memfd) mapped shared, so what is drawn into the bitmap is in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vd::gdi {

// The `bytes` bytes of the file open as `fd` from `offset` on, mapped for
// reading and writing; unmapped when the last holder lets go. Null when the
// descriptor is no regular file open for reading and writing, or the file
// is shorter than offset + bytes (a bitmap there would fault when drawn on).
std::shared_ptr<uint8_t> MapSectionBits(int fd, uint64_t offset, size_t bytes);

}  // namespace vd::gdi

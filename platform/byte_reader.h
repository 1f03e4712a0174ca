// The one bounded reader of bytes held elsewhere (file images, result
// blocks): numbers in either byte order, slices and NUL-terminated texts,
// at an absolute offset or from a cursor. A read that would pass the end
// gives nothing instead of reading past it.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

namespace vd::platform {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes, bool little_endian = true)
      : bytes_(bytes), little_(little_endian) {}

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  bool little_endian() const { return little_; }
  std::size_t position() const { return at_; }

  std::optional<std::span<const std::uint8_t>> Slice(std::uint64_t at, std::uint64_t size) const {
    if (at > bytes_.size() || bytes_.size() - at < size) return std::nullopt;
    return bytes_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(size));
  }
  std::optional<std::uint16_t> U16(std::uint64_t at) const {
    const auto b = Slice(at, 2);
    if (!b) return std::nullopt;
    return static_cast<std::uint16_t>(little_ ? (*b)[0] | (*b)[1] << 8 : (*b)[0] << 8 | (*b)[1]);
  }
  std::optional<std::uint32_t> U32(std::uint64_t at) const {
    const auto b = Slice(at, 4);
    if (!b) return std::nullopt;
    const std::uint32_t v0 = (*b)[0], v1 = (*b)[1], v2 = (*b)[2], v3 = (*b)[3];
    return little_ ? (v0 | v1 << 8 | v2 << 16 | v3 << 24) : (v0 << 24 | v1 << 16 | v2 << 8 | v3);
  }

  // From the cursor, which moves past what was read.
  std::optional<std::uint32_t> NextU32() {
    const auto v = U32(at_);
    if (v) at_ += 4;
    return v;
  }
  // A NUL-terminated text; the cursor moves past its NUL.
  std::optional<std::string> NextText() {
    const auto rest = bytes_.subspan(at_);
    const void* nul = std::memchr(rest.data(), 0, rest.size());
    if (nul == nullptr) return std::nullopt;
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - rest.data());
    at_ += length + 1;
    return std::string(reinterpret_cast<const char*>(rest.data()), length);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool little_;
  std::size_t at_ = 0;
};

}  // namespace vd::platform

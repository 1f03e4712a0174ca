// Bytes as lower-case hexadecimal digits, two a byte, for comparing keys,
// digests and cipher output with published values.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vd::test {

inline std::string HexText(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

}  // namespace vd::test

/*
 * Converts bytes to hexadecimal text with a trailing checksum, and back. Bytes 01 FF become
 * "01FF00", because their sum 0x100 keeps only its low byte; no bytes at all give "00". Decoding
 * also takes lower-case digits.
 */
#include "vorta3/settings/jobfile/profile_struct.h"

namespace vorta3::jobfile {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EncodeProfileStruct(std::span<const std::uint8_t> data) {
  std::string text;
  text.reserve(data.size() * 2 + 2);
  unsigned sum = 0;
  const auto put = [&](std::uint8_t b) {
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  };
  for (std::uint8_t b : data) {
    put(b);
    sum += b;
  }
  put(static_cast<std::uint8_t>(sum & 0xFF));
  return text;
}

std::optional<std::vector<std::uint8_t>> DecodeProfileStruct(std::string_view text, std::size_t size) {
  // The first test keeps size * 2 + 2 from wrapping round to a small number. The exact length also
  // makes the text even, so text[i + 1] below stays in range.
  if (size > (text.max_size() - 2) / 2 || text.size() != size * 2 + 2) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size + 1);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum += bytes[i];
  if ((sum & 0xFF) != bytes[size]) return std::nullopt;
  // The checksum was decoded as the last byte and is not part of the value.
  bytes.pop_back();
  return bytes;
}

}  // namespace vorta3::jobfile

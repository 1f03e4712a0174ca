// The private-profile encoding of a binary value: every byte as two upper-case
// hexadecimal digits, then two more holding the sum of the bytes modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorta3::jobfile {

std::string EncodeProfileStruct(std::span<const std::uint8_t> data);

// The bytes, when `text` holds exactly `size` of them with a matching sum;
// nullopt otherwise.
std::optional<std::vector<std::uint8_t>> DecodeProfileStruct(std::string_view text, std::size_t size);

}  // namespace vorta3::jobfile

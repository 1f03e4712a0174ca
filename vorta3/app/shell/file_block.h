// The list of file names a second copy hands to the running one: each name
// followed by one NUL byte, and an empty name after the last.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorta3 {

enum class FileBlockError {
  kNone,
  kUnterminated,  // a name, or the list, runs to the end without its NUL
  kTooMany,       // more names than kMaxHandOffNames
};

// Names holding a NUL byte cannot travel and are left out.
std::vector<uint8_t> EncodeFileBlock(std::span<const std::string> names);

// The first name is always taken; reading stops at the empty name that closes
// the list and never goes past the block.
FileBlockError DecodeFileBlock(std::span<const uint8_t> block, std::vector<std::string>& names);

}  // namespace vorta3

/*
 * Packs file names into one byte block and unpacks it again, bounded by the block's size and a
 * limit on names. An empty list becomes a single NUL, which decodes to one empty name rather than
 * none, so a sender with no files should send no block.
 */
#include "vorta3/app/shell/file_block.h"

#include <algorithm>

#include "vorta3/app/shell/shell_limits.h"

namespace vorta3 {

std::vector<uint8_t> EncodeFileBlock(std::span<const std::string> names) {
  std::vector<uint8_t> block;
  for (const std::string& name : names) {
    // An empty name would read as the end of the list and cut off those after it.
    if (name.empty() || name.find('\0') != std::string::npos) continue;
    block.insert(block.end(), name.begin(), name.end());
    block.push_back(0);
  }
  block.push_back(0);
  return block;
}

FileBlockError DecodeFileBlock(std::span<const uint8_t> block, std::vector<std::string>& names) {
  names.clear();
  std::size_t at = 0;
  do {
    const auto end = std::find(block.begin() + static_cast<std::ptrdiff_t>(at), block.end(), uint8_t{0});
    if (end == block.end()) return FileBlockError::kUnterminated;
    if (names.size() == kMaxHandOffNames) return FileBlockError::kTooMany;
    names.emplace_back(block.begin() + static_cast<std::ptrdiff_t>(at), end);
    at = static_cast<std::size_t>(end - block.begin()) + 1;
    // The block is used up here, so block[at] below must not be read. This is a proper end only if
    // the name just taken is the empty one: "a", NUL, "b", NUL ends on "b" and is refused.
    if (at == block.size()) return names.back().empty() ? FileBlockError::kNone : FileBlockError::kUnterminated;
  } while (block[at] != 0);
  return FileBlockError::kNone;
}

}  // namespace vorta3

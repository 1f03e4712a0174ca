/*
 * Builds and reads the blocks of page results, checking the counts and offsets in a block before
 * relying on them. MakeResultBlock puts a size header before the bytes, ResultBlockBytes turns
 * such a handle back into a view, and the two readers walk that view entry by entry. The view owns
 * nothing, so the handle must outlive it.
 */
#include "vorta3/settings/datalog/result_block.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_reader.h"
#include "vorta3/settings/datalog/datalog_limits.h"

namespace vorta3::datalog {
namespace {

using BlockReader = vd::platform::ByteReader;

// The entry count, bounded by what the block and the limit can hold.
std::size_t Count(BlockReader& reader, std::size_t blockBytes, std::size_t entryBytes) {
  const auto n = reader.NextU32();
  // The count is a signed number: 0 or less means no entries.
  if (!n || *n > 0x7FFFFFFFu) return 0;
  // An upper bound only: a 36-byte barcode block has room for at most 2 entries of 13 bytes,
  // whatever its count says.
  const std::size_t fits = blockBytes / entryBytes;
  return std::min({std::size_t{*n}, fits, kMaxResultBlockEntries});
}

}  // namespace

std::span<const uint8_t> ResultBlockBytes(const void* handle) {
  if (handle == nullptr) return {};
  const auto* base = static_cast<const uint8_t*>(handle);
  uint64_t size = 0;
  for (int i = 7; i >= 0; --i) size = size << 8 | base[i];
  if (size > kMaxResultBlockBytes) return {};
  return {base + kResultBlockHeaderBytes, static_cast<std::size_t>(size)};
}

ResultBlock MakeResultBlock(std::span<const uint8_t> bytes) {
  ResultBlock block(std::malloc(kResultBlockHeaderBytes + bytes.size()));
  if (!block) return block;
  auto* base = static_cast<uint8_t*>(block.get());
  uint64_t size = bytes.size();
  for (std::size_t i = 0; i < kResultBlockHeaderBytes; ++i, size >>= 8) {
    base[i] = static_cast<uint8_t>(size & 0xFF);
  }
  // data() may be null for an empty span, and memcpy must not be given a null pointer even for
  // zero bytes.
  if (!bytes.empty()) std::memcpy(base + kResultBlockHeaderBytes, bytes.data(), bytes.size());
  return block;
}

std::vector<BarcodeResult> ReadBarcodeBlock(std::span<const uint8_t> block) {
  std::vector<BarcodeResult> out;
  BlockReader reader(block);
  // 13 is the smallest entry: x, y and offset at 4 bytes each, plus the NUL of an empty text.
  const std::size_t n = Count(reader, block.size(), 13);
  for (std::size_t k = 0; k < n; ++k) {
    const auto x = reader.NextU32();
    const auto y = reader.NextU32();
    const auto offset = reader.NextU32();
    // The offset is read last, so its presence means x and y were there too. It must equal the
    // current position, which is 16 for the first entry.
    if (!offset || *offset != reader.position()) break;
    auto text = reader.NextText();
    if (!text) break;
    out.push_back({static_cast<int32_t>(*x), static_cast<int32_t>(*y), std::move(*text)});
  }
  return out;
}

std::vector<std::string> ReadImprinterBlock(std::span<const uint8_t> block) {
  std::vector<std::string> out;
  BlockReader reader(block);
  // The smallest entry is 5 bytes, a 4-byte offset and a lone NUL.
  const std::size_t n = Count(reader, block.size(), 5);
  for (std::size_t k = 0; k < n; ++k) {
    const auto offset = reader.NextU32();
    if (!offset || *offset != reader.position()) break;
    auto text = reader.NextText();
    if (!text) break;
    out.push_back(std::move(*text));
  }
  return out;
}

}  // namespace vorta3::datalog

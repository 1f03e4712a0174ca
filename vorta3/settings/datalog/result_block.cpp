#include "vorta3/settings/datalog/result_block.h"

#include <algorithm>
#include <cstring>

#include "vorta3/settings/datalog/datalog_limits.h"

namespace vorta3::datalog {
namespace {

// Reads through a block without ever stepping past its end.
class BlockReader {
 public:
  explicit BlockReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const { return at_; }

  std::optional<uint32_t> U32() {
    if (bytes_.size() - at_ < 4) return std::nullopt;
    const uint32_t v = uint32_t{bytes_[at_]} | uint32_t{bytes_[at_ + 1]} << 8 |
                       uint32_t{bytes_[at_ + 2]} << 16 | uint32_t{bytes_[at_ + 3]} << 24;
    at_ += 4;
    return v;
  }

  // A NUL-terminated text that starts here and the position behind its NUL.
  std::optional<std::string> Text() {
    const auto rest = bytes_.subspan(at_);
    const void* nul = std::memchr(rest.data(), 0, rest.size());
    if (nul == nullptr) return std::nullopt;
    const auto length = static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - rest.data());
    std::string text(reinterpret_cast<const char*>(rest.data()), length);
    at_ += length + 1;
    return text;
  }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The entry count, bounded by what the block and the limit can hold.
std::size_t Count(BlockReader& reader, std::size_t blockBytes, std::size_t entryBytes) {
  const auto n = reader.U32();
  // The count is a signed number: 0 or less means no entries.
  if (!n || *n > 0x7FFFFFFFu) return 0;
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
  if (!bytes.empty()) std::memcpy(base + kResultBlockHeaderBytes, bytes.data(), bytes.size());
  return block;
}

std::vector<BarcodeResult> ReadBarcodeBlock(std::span<const uint8_t> block) {
  std::vector<BarcodeResult> out;
  BlockReader reader(block);
  const std::size_t n = Count(reader, block.size(), 13);
  for (std::size_t k = 0; k < n; ++k) {
    const auto x = reader.U32();
    const auto y = reader.U32();
    const auto offset = reader.U32();
    if (!offset || *offset != reader.position()) break;
    auto text = reader.Text();
    if (!text) break;
    out.push_back({static_cast<int32_t>(*x), static_cast<int32_t>(*y), std::move(*text)});
  }
  return out;
}

std::vector<std::string> ReadImprinterBlock(std::span<const uint8_t> block) {
  std::vector<std::string> out;
  BlockReader reader(block);
  const std::size_t n = Count(reader, block.size(), 5);
  for (std::size_t k = 0; k < n; ++k) {
    const auto offset = reader.U32();
    if (!offset || *offset != reader.position()) break;
    auto text = reader.Text();
    if (!text) break;
    out.push_back(std::move(*text));
  }
  return out;
}

}  // namespace vorta3::datalog

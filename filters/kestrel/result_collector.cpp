#include "filters/kestrel/result_collector.h"

#include <cstring>
#include <new>

#include "filters/kestrel/kestrel_limits.h"

namespace kestrel {
namespace {

constexpr std::size_t kSizeHeader = 8;

// Bytes a UTF-8 sequence has, from its lead byte; 1 for anything else.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// A text as the collector keeps it: up to its first NUL, what fits the
// result buffer, and never ending inside a UTF-8 character (the kit may have
// cut one already when it copied the tag).
std::string_view Bounded(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  if (text.size() >= kResultTextBuffer) text = text.substr(0, kResultTextBuffer - 1);
  std::size_t lead = text.size();
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead > 0 && lead + SequenceLength(static_cast<unsigned char>(text[lead - 1])) - 1 > text.size()) {
    text = text.substr(0, lead - 1);
  }
  return text;
}

// Fills a block in place; the handle's size header is written first.
class BlockWriter {
 public:
  explicit BlockWriter(std::size_t size)
      : handle_(std::calloc(1, kSizeHeader + size)), size_(size) {
    if (!handle_) return;
    auto* base = static_cast<uint8_t*>(handle_.get());
    uint64_t n = size;
    for (std::size_t i = 0; i < kSizeHeader; ++i, n >>= 8) base[i] = static_cast<uint8_t>(n);
    block_ = base + kSizeHeader;
  }
  bool ok() const { return handle_ != nullptr; }
  std::size_t position() const { return at_; }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) block_[at_++] = static_cast<uint8_t>(v >> (8 * i));
  }
  void Text(const std::string& text) {
    std::memcpy(block_ + at_, text.data(), text.size());
    at_ += text.size() + 1;  // the NUL is already there
  }
  BlockHandle Finish() {
    U32(0);
    return at_ == size_ ? std::move(handle_) : nullptr;
  }

 private:
  BlockHandle handle_;
  std::size_t size_;
  uint8_t* block_ = nullptr;
  std::size_t at_ = 0;
};

}  // namespace

bool ResultCollector::AddBarcode(int32_t x, int32_t y, std::string_view text) {
  if (barcodes_.size() >= kMaxBarcodesPerPage) return true;
  try {
    barcodes_.push_back({x, y, std::string(Bounded(text))});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool ResultCollector::AddText(std::string_view text) {
  if (texts_.size() >= kMaxTextsPerPage) return true;
  const std::string_view kept = Bounded(text);
  if (kept.empty()) return true;
  try {
    texts_.emplace_back(kept);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

BlockHandle ResultCollector::TakeBarcodeBlock() {
  std::size_t size = 8;
  for (const Barcode& b : barcodes_) size += 12 + b.text.size() + 1;
  BlockWriter w(size);
  if (!w.ok()) return nullptr;
  w.U32(static_cast<uint32_t>(barcodes_.size()));
  for (const Barcode& b : barcodes_) {
    w.U32(static_cast<uint32_t>(b.x));
    w.U32(static_cast<uint32_t>(b.y));
    w.U32(static_cast<uint32_t>(w.position() + 4));
    w.Text(b.text);
  }
  BlockHandle block = w.Finish();
  if (block) barcodes_.clear();
  return block;
}

BlockHandle ResultCollector::TakeTextBlock() {
  std::size_t size = 8;
  for (const std::string& t : texts_) size += 4 + t.size() + 1;
  BlockWriter w(size);
  if (!w.ok()) return nullptr;
  w.U32(static_cast<uint32_t>(texts_.size()));
  for (const std::string& t : texts_) {
    w.U32(static_cast<uint32_t>(w.position() + 4));
    w.Text(t);
  }
  BlockHandle block = w.Finish();
  if (block) texts_.clear();
  return block;
}

void ResultCollector::Clear() {
  barcodes_.clear();
  texts_.clear();
}

}  // namespace kestrel

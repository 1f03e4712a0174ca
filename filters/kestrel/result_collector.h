// The page's barcodes and imprinter texts as they arrive, and the two result
// blocks they become at the page end.
//
// A block is handed over as one handle: a malloc'd region that begins with
// the block's byte count (8 bytes, little-endian) followed by the block; the
// receiver owns it and frees it with free(). Block layout, little-endian,
// without alignment between entries:
//   barcodes: N (4); per code x (4), y (4), offset of its text from the block
//             start (4), the text and its NUL; then four zero bytes.
//   texts:    N (4); per text the offset of the text (4), the text and its
//             NUL; then four zero bytes.
// Offsets stand where addresses stood in an older layout, so a block means
// the same wherever it is held.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using BlockHandle = std::unique_ptr<void, FreeDeleter>;

class ResultCollector {
 public:
  // Both return false only when no memory is left; a full list or an empty
  // text is dropped and gives true.
  bool AddBarcode(int32_t x, int32_t y, std::string_view text);
  bool AddText(std::string_view text);

  std::size_t BarcodeCount() const { return barcodes_.size(); }
  std::size_t TextCount() const { return texts_.size(); }

  // Builds the block and empties the list; null when no memory is left (the
  // list then stays). Not to be called with an empty list.
  BlockHandle TakeBarcodeBlock();
  BlockHandle TakeTextBlock();

  void Clear();

 private:
  struct Barcode {
    int32_t x;
    int32_t y;
    std::string text;
  };
  std::vector<Barcode> barcodes_;
  std::vector<std::string> texts_;
};

}  // namespace kestrel

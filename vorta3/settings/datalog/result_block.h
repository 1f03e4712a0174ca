// The result blocks the barcode collector hands to the program after each
// page, one for the barcodes and one for the imprinter texts.
//
// A block travels as one handle: a malloc'd region that begins with its byte
// count (8 bytes, little-endian) followed by the block; whoever holds the
// handle frees it with free(). The block itself, little-endian and without
// alignment between entries:
//   barcodes:  N (4), then per code x (4), y (4), offset of its text from the
//              block start (4), the text and its NUL; then four zero bytes.
//   texts:     N (4), then per text the offset of the text (4), the text and
//              its NUL; then four zero bytes.
// Offsets take the place of the addresses an older layout kept, so a block
// means the same wherever it is held.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorta3::datalog {

inline constexpr std::size_t kResultBlockHeaderBytes = 8;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// Owner of a handed-over block handle.
using ResultBlock = std::unique_ptr<void, FreeDeleter>;

// The block bytes behind a handle; empty for a null handle.
std::span<const uint8_t> ResultBlockBytes(const void* handle);

// Makes a handle holding `bytes` (for the collector and for tests); null when
// no memory is left.
ResultBlock MakeResultBlock(std::span<const uint8_t> bytes);

struct BarcodeResult {
  int32_t x = 0;
  int32_t y = 0;
  std::string text;
};

// The entries of a block. A block that does not hold what its count says
// (an entry running past the end, a text without its NUL, an offset that
// does not point at its text) gives the entries read before the fault.
std::vector<BarcodeResult> ReadBarcodeBlock(std::span<const uint8_t> block);
std::vector<std::string> ReadImprinterBlock(std::span<const uint8_t> block);

}  // namespace vorta3::datalog

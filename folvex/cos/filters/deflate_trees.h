// The block writer under the Flate compressor (RFC 1951): it collects the
// symbols of one block, builds length-limited Huffman codes for them, and
// writes the block stored, with the fixed codes or with its own codes,
// whichever is shortest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace folvex {

// One symbol as the matcher emits it: distance 0 for a literal byte.
struct PdfDeflateSymbol {
  uint16_t distance = 0;
  uint16_t value = 0;  // the literal byte, or the match length (3 to 258)
  bool operator==(const PdfDeflateSymbol&) const = default;
};

class PdfDeflateBlockWriter {
 public:
  static constexpr int kLiteralCodes = 286;
  static constexpr int kDistanceCodes = 30;
  static constexpr int kBitLengthCodes = 19;

  explicit PdfDeflateBlockWriter(uint32_t symbolCapacity);

  // Records a symbol; true when the block is full and must be flushed.
  bool TallyLiteral(uint8_t byte) {
    distances_[count_] = 0;
    lengthOrLiteral_[count_] = byte;
    ++literalFreq_[byte];
    return ++count_ == capacity_ - 1;
  }
  bool TallyMatch(uint32_t distance, uint32_t length);
  uint32_t symbolCount() const { return count_; }

  // Writes the block (stored needs its bytes: null when they are no longer in
  // the window) into out, then starts a new block. A last block ends with the
  // bits flushed to a byte boundary.
  void FlushBlock(const uint8_t* bytes, uint64_t storedLength, bool last, std::vector<uint8_t>* out);
  // An empty block with the fixed codes (partial flush).
  void Align(std::vector<uint8_t>* out);
  // An empty, non-final stored block: brings the output to a byte boundary.
  void EmptyStoredBlock(std::vector<uint8_t>* out);

 private:
  struct Code {
    uint16_t code = 0;  // bit-reversed, ready to send
    uint8_t length = 0;
  };

  class BitOut;

  // Room for the bytes a block may take, written straight through BitOut
  // and then emitted to the output at once.
  uint8_t* Room(size_t bytes);
  void Emit(const BitOut& bits, std::vector<uint8_t>* out) const;
  void StoredBlock(const uint8_t* bytes, uint64_t length, bool last, std::vector<uint8_t>* out);
  void DynamicBlock(const std::vector<uint8_t>& litLen, int litUsed, const std::vector<uint8_t>& distLen,
                    int distUsed, const std::vector<uint8_t>& blLen, int blUsed, bool last, BitOut& bits);
  void CompressSymbols(const Code* lit, const Code* dist, BitOut& bits);
  void ResetBlock();

  std::vector<uint8_t> lengthOrLiteral_;
  std::vector<uint16_t> distances_;
  uint32_t capacity_;
  uint32_t count_ = 0;
  std::array<uint32_t, kLiteralCodes + 2> literalFreq_{};
  std::array<uint32_t, kDistanceCodes> distanceFreq_{};
  std::vector<uint8_t> scratch_;
  uint64_t bitBuffer_ = 0;
  int bitCount_ = 0;
};

// Huffman code lengths for freq, none longer than maxBits (exposed for tests).
// Symbols with frequency 0 get length 0; at least two symbols get a code.
std::vector<uint8_t> PdfDeflateCodeLengths(const std::vector<uint32_t>& freq, int maxBits);

}  // namespace folvex

/*
 * Turns the literals and matches of one Deflate block into bits. The Tally methods fill two
 * parallel arrays and count how often each code occurs; FlushBlock derives Huffman lengths from
 * those counts, prices the stored, fixed and dynamic forms, and writes the cheapest through BitOut
 * into scratch_, which Emit appends to the output. Up to 7 bits that do not fill a byte stay in
 * bitBuffer_ and bitCount_ for the next write. One writer must therefore produce all blocks of a
 * stream, in order, and only a last or stored block pads to a byte boundary.
 */
#include "folvex/cos/filters/deflate_trees.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <queue>

namespace folvex {
namespace {

constexpr int kMaxBits = 15;
constexpr int kMaxBitLengthBits = 7;
constexpr int kEndBlock = 256;
constexpr int kRep3To6 = 16;
constexpr int kRepZero3To10 = 17;
constexpr int kRepZero11To138 = 18;

constexpr int kBlockStored = 0;
constexpr int kBlockFixed = 1;
constexpr int kBlockDynamic = 2;

// Indexed by length code, where code 0 is symbol 257. Base plus the value of the extra bits gives
// the match length: code 12 has base 19 and 2 extra bits, so it covers 19 to 22.
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<uint16_t, 30> kDistBase = {1,   2,   3,    4,    5,    7,    9,    13,    17,    25,
                                                33,  49,  65,   97,   129,  193,  257,  385,   513,   769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// Lengths of the code-length code are sent in this order, with the least likely ones at the end,
// so that trailing zeros can be cut from the header.
constexpr std::array<uint8_t, 19> kBitLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Indexed by match length minus 3, the form TallyMatch stores. Length 20 is index 17, which falls
// in the 16 to 19 range filled for code 12.
constexpr std::array<uint8_t, 256> MakeLengthCode() {
  std::array<uint8_t, 256> t{};
  for (int code = 0; code < 29; ++code) {
    const int first = kLengthBase[static_cast<size_t>(code)] - 3;
    const int n = 1 << kLengthExtra[static_cast<size_t>(code)];
    for (int k = 0; k < n && first + k < 256; ++k) t[static_cast<size_t>(first + k)] = static_cast<uint8_t>(code);
  }
  t[255] = 28;  // length 258 has a code of its own
  return t;
}
constexpr std::array<uint8_t, 256> kLengthCode = MakeLengthCode();

// Distance codes by table: distances 1..256 directly, longer ones by their
// value / 128 (every code from 16 on spans a multiple of 128).
constexpr std::array<uint8_t, 512> MakeDistanceCode() {
  std::array<uint8_t, 512> t{};
  for (int code = 0; code < 30; ++code) {
    const uint32_t first = kDistBase[static_cast<size_t>(code)];
    const uint32_t last = first + (1u << kDistExtra[static_cast<size_t>(code)]) - 1;
    // Distance 300 lands in slot 256 + (299 >> 7) = 258, which code 16 (257 to 384) fills. The
    // largest distance, 32768, uses the last slot, 511.
    for (uint32_t d = first; d <= last; ++d) {
      if (d <= 256) t[d - 1] = static_cast<uint8_t>(code);
      else t[256 + ((d - 1) >> 7)] = static_cast<uint8_t>(code);
    }
  }
  return t;
}
constexpr std::array<uint8_t, 512> kDistanceCode = MakeDistanceCode();

// The code whose range holds the distance (1 to 32768).
int DistanceCode(uint32_t distance) {
  return distance <= 256 ? kDistanceCode[distance - 1] : kDistanceCode[256 + ((distance - 1) >> 7)];
}

// Deflate packs Huffman codes from their top bit, while BitOut sends the lowest bit first, so
// codes are mirrored once here. For example, 110 with length 3 becomes 011.
uint16_t Reverse(uint32_t code, int length) {
  uint32_t r = 0;
  for (int i = 0; i < length; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return static_cast<uint16_t>(r);
}

// Canonical codes from lengths (RFC 1951, 3.2.2), bit-reversed for sending.
std::vector<std::pair<uint16_t, uint8_t>> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  std::array<uint32_t, kMaxBits + 1> count{};
  for (const uint8_t l : lengths) ++count[l];
  // Symbols without a code must not count, or they would shift the first code of every length.
  count[0] = 0;
  std::array<uint32_t, kMaxBits + 2> next{};
  uint32_t code = 0;
  for (int bits = 1; bits <= kMaxBits; ++bits) {
    // First code of each length. Lengths {2, 1, 3, 3} give first codes 0, 2 and 6 for 1, 2 and 3
    // bits, so the symbols get 10, 0, 110 and 111 before reversal.
    code = (code + count[static_cast<size_t>(bits - 1)]) << 1;
    next[static_cast<size_t>(bits)] = code;
  }
  std::vector<std::pair<uint16_t, uint8_t>> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s) {
    const uint8_t l = lengths[s];
    if (l != 0) codes[s] = {Reverse(next[l]++, l), l};
  }
  return codes;
}

// Visits the run-length form of a code-length list (symbols 16, 17, 18), as
// (symbol, repeat extra value) pairs.
template <typename Emit>
void ScanLengths(const std::vector<uint8_t>& lengths, int used, Emit emit) {
  // A nonzero run opens with the length itself and then repeats it, hence limits of 7 and 4 for a
  // fresh run. Eight 5s come out as 5, then symbol 16 with extra 3 (six repeats), then a single 5.
  int prev = -1;
  int next = used > 0 ? lengths[0] : 0;
  int count = 0;
  int maxCount = next == 0 ? 138 : 7;
  int minCount = next == 0 ? 3 : 4;
  for (int n = 0; n < used; ++n) {
    const int cur = next;
    // The -1 after the last entry differs from any length, so the final run is always closed and
    // emitted.
    next = n + 1 < used ? lengths[static_cast<size_t>(n + 1)] : -1;
    if (++count < maxCount && cur == next) continue;
    if (count < minCount) {
      for (int k = 0; k < count; ++k) emit(cur, 0);
    } else if (cur != 0) {
      // When a long run was cut at its maximum, the previous symbol already stands for this length
      // and the repeat can follow directly.
      if (cur != prev) {
        emit(cur, 0);
        --count;
      }
      emit(kRep3To6, count - 3);
    } else if (count <= 10) {
      emit(kRepZero3To10, count - 3);
    } else {
      emit(kRepZero11To138, count - 11);
    }
    count = 0;
    prev = cur;
    if (next == 0) {
      maxCount = 138;
      minCount = 3;
    } else if (cur == next) {
      maxCount = 6;
      minCount = 3;
    } else {
      maxCount = 7;
      minCount = 4;
    }
  }
}

// Any symbol other than 16 and 17 yields 7, so callers check for a repeat symbol first.
int RepeatExtraBits(int symbol) { return symbol == kRep3To6 ? 2 : symbol == kRepZero3To10 ? 3 : 7; }

// Index one past the last symbol with a code.
int UsedCodes(const std::vector<uint8_t>& lengths, int minimum) {
  // The minimum keeps the count in the range the header can express, since it is sent as an offset
  // from that minimum.
  int n = static_cast<int>(lengths.size());
  while (n > minimum && lengths[static_cast<size_t>(n - 1)] == 0) --n;
  return n;
}

// Symbols 286 and 287 are never sent but must be listed: they take up 8-bit codes, and without
// them the 9-bit codes would start at 396 instead of 400.
std::vector<uint8_t> FixedLiteralLengths() {
  std::vector<uint8_t> l(288);
  for (int i = 0; i < 288; ++i) l[static_cast<size_t>(i)] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  return l;
}

}  // namespace

// Builds a Huffman tree and reads off leaf depths; only if the deepest exceeds maxBits are the
// lengths redistributed. Frequencies {1, 1, 2, 4} give lengths {3, 3, 2, 1}. The alphabet must fit
// into maxBits, that is, have at most 2^maxBits used symbols.
std::vector<uint8_t> PdfDeflateCodeLengths(const std::vector<uint32_t>& freqIn, int maxBits) {
  std::vector<uint32_t> freq = freqIn;
  std::vector<uint8_t> lengths(freq.size(), 0);
  std::vector<int> symbols;
  for (size_t s = 0; s < freq.size(); ++s) {
    if (freq[s] != 0) symbols.push_back(static_cast<int>(s));
  }
  // At least two codes, so that every used symbol sends at least one bit.
  for (size_t s = 0; symbols.size() < 2 && s < freq.size(); ++s) {
    if (freq[s] == 0) {
      freq[s] = 1;
      symbols.push_back(static_cast<int>(s));
    }
  }
  // Only reached with an alphabet of fewer than two symbols; all lengths stay 0.
  if (symbols.size() < 2) return lengths;

  // Plain Huffman: merge the two lightest nodes (ties: the shallower first).
  struct Node {
    uint64_t weight;
    int depth;
    int id;
  };
  // priority_queue keeps the greatest element on top, so the comparison is inverted to bring up
  // the lightest. The id settles remaining ties and makes the result repeatable.
  auto heavier = [](const Node& a, const Node& b) {
    return a.weight != b.weight ? a.weight > b.weight : (a.depth != b.depth ? a.depth > b.depth : a.id > b.id);
  };
  std::priority_queue<Node, std::vector<Node>, decltype(heavier)> heap(heavier);
  // Leaves use their symbol as id and merged nodes follow from freq.size() on. At most size - 1
  // merges happen, so twice the size is enough.
  std::vector<int> parent(freq.size() * 2, -1);
  int nextId = static_cast<int>(freq.size());
  for (const int s : symbols) heap.push({freq[static_cast<size_t>(s)], 0, s});
  while (heap.size() > 1) {
    const Node a = heap.top();
    heap.pop();
    const Node b = heap.top();
    heap.pop();
    const int id = nextId++;
    parent[static_cast<size_t>(a.id)] = id;
    parent[static_cast<size_t>(b.id)] = id;
    heap.push({a.weight + b.weight, std::max(a.depth, b.depth) + 1, id});
  }
  std::vector<int> depthOf(static_cast<size_t>(nextId), 0);
  // A parent always has a higher id than its children, so walking down from just below the root
  // finds each parent's depth already set. Unused symbols have no parent and stay at 0.
  for (int id = nextId - 2; id >= 0; --id) {
    if (parent[static_cast<size_t>(id)] >= 0) depthOf[static_cast<size_t>(id)] = depthOf[static_cast<size_t>(parent[static_cast<size_t>(id)])] + 1;
  }
  int deepest = 0;
  for (const int s : symbols) deepest = std::max(deepest, depthOf[static_cast<size_t>(s)]);
  if (deepest <= maxBits) {
    for (const int s : symbols) lengths[static_cast<size_t>(s)] = static_cast<uint8_t>(depthOf[static_cast<size_t>(s)]);
    return lengths;
  }

  // Too deep: move leaves up level by level while keeping the code complete,
  // then give the shortest lengths to the most frequent symbols.
  std::vector<int> count(static_cast<size_t>(deepest) + 1, 0);
  for (const int s : symbols) ++count[static_cast<size_t>(depthOf[static_cast<size_t>(s)])];
  for (int i = deepest; i > maxBits; --i) {
    while (count[static_cast<size_t>(i)] > 0) {
      // Of two leaves at level i, one replaces their parent at i - 1 and the other joins a leaf
      // from level j, both then at j + 1. Symbol count and code space stay the same. With a limit
      // of 4, counts 1, 1, 1, 1, 2 for lengths 1 to 5 become 1, 1, 0, 4.
      int j = i - 2;
      while (j > 0 && count[static_cast<size_t>(j)] == 0) --j;
      count[static_cast<size_t>(i)] -= 2;
      count[static_cast<size_t>(i - 1)] += 1;
      count[static_cast<size_t>(j + 1)] += 2;
      count[static_cast<size_t>(j)] -= 1;
    }
  }
  std::stable_sort(symbols.begin(), symbols.end(), [&](int a, int b) { return freq[static_cast<size_t>(a)] > freq[static_cast<size_t>(b)]; });
  size_t k = 0;
  for (int len = 1; len <= maxBits; ++len) {
    for (int c = 0; c < count[static_cast<size_t>(len)]; ++c) lengths[static_cast<size_t>(symbols[k++])] = static_cast<uint8_t>(len);
  }
  return lengths;
}

// A block counts as full at symbolCapacity - 1 symbols, so the capacity has to be at least 2.
PdfDeflateBlockWriter::PdfDeflateBlockWriter(uint32_t symbolCapacity)
    : lengthOrLiteral_(symbolCapacity), distances_(symbolCapacity), capacity_(symbolCapacity) {
  ResetBlock();
}

void PdfDeflateBlockWriter::ResetBlock() {
  literalFreq_.fill(0);
  distanceFreq_.fill(0);
  // Each block sends exactly one end-of-block symbol, so it needs a code and a share in the cost.
  // The waiting bits are left alone here because they belong to the stream, not the block.
  literalFreq_[kEndBlock] = 1;
  count_ = 0;
}

// Takes lengths 3 to 258 and distances 1 to 32768. Length minus 3 fits a byte (258 becomes 255),
// and distance 0 is reserved to mark a literal.
bool PdfDeflateBlockWriter::TallyMatch(uint32_t distance, uint32_t length) {
  const uint8_t lc = static_cast<uint8_t>(length - 3);
  distances_[count_] = static_cast<uint16_t>(distance);
  lengthOrLiteral_[count_] = lc;
  ++literalFreq_[kLengthCode[lc] + kEndBlock + 1u];
  ++distanceFreq_[static_cast<size_t>(DistanceCode(distance))];
  // Once this returns true the caller has to flush before the next tally, as nothing here checks
  // the array bounds.
  return ++count_ == capacity_ - 1;
}

// Bits go out first bit in the lowest byte: every write stores the whole
// buffer word and moves on by the bytes completed, so no write branches.
// Fewer than 8 bits wait between writes; the room the caller made (Room)
// has 8 bytes to spare for the word stored past the end.
class PdfDeflateBlockWriter::BitOut {
 public:
  // Works on copies of the writer's bit state, which the destructor stores back. Two of these must
  // not be alive for the same writer at once, or one would overwrite the other's bits.
  BitOut(PdfDeflateBlockWriter& w, uint8_t* at) : w_(w), start_(at), p_(at), buf_(w.bitBuffer_), count_(w.bitCount_) {}
  BitOut(const BitOut&) = delete;
  BitOut& operator=(const BitOut&) = delete;
  ~BitOut() {
    w_.bitBuffer_ = buf_;
    w_.bitCount_ = count_;
  }

  // Up to 32 bits at a time.
  void Put(uint32_t value, int length) {
    // At most 7 bits wait, so 32 more always fit the 64-bit word. The value must have no bits set
    // above length, since they would mix into the next write.
    buf_ |= static_cast<uint64_t>(value) << count_;
    count_ += length;
    // Bytes are picked out by shifts so that the output order does not depend on the machine's
    // byte order.
    const uint8_t bytes[8] = {static_cast<uint8_t>(buf_),       static_cast<uint8_t>(buf_ >> 8),
                              static_cast<uint8_t>(buf_ >> 16), static_cast<uint8_t>(buf_ >> 24),
                              static_cast<uint8_t>(buf_ >> 32), static_cast<uint8_t>(buf_ >> 40),
                              static_cast<uint8_t>(buf_ >> 48), static_cast<uint8_t>(buf_ >> 56)};
    std::memcpy(p_, bytes, 8);
    p_ += count_ >> 3;
    // Drops exactly the whole bytes p_ moved over. With 5 bits waiting and 14 added, count_ is 19:
    // p_ advances 2, the shift is 16, and 3 bits remain.
    buf_ >>= count_ & ~7;
    count_ &= 7;
  }
  // To a byte boundary.
  void WindUp() {
    // The waiting bits lie beyond p_ and would not be counted by written(); the unused high bits
    // of this byte are 0.
    if (count_ > 0) *p_++ = static_cast<uint8_t>(buf_);
    buf_ = 0;
    count_ = 0;
  }
  size_t written() const { return static_cast<size_t>(p_ - start_); }

 private:
  PdfDeflateBlockWriter& w_;
  uint8_t* start_;
  uint8_t* p_;
  uint64_t buf_;
  int count_;
};

uint8_t* PdfDeflateBlockWriter::Room(size_t bytes) {
  // Growing may move the storage, so a pointer from an earlier call is no longer valid afterwards.
  if (scratch_.size() < bytes) scratch_.resize(bytes);
  return scratch_.data();
}

void PdfDeflateBlockWriter::Emit(const BitOut& bits, std::vector<uint8_t>* out) const {
  out->insert(out->end(), scratch_.data(), scratch_.data() + bits.written());
}

void PdfDeflateBlockWriter::StoredBlock(const uint8_t* bytes, uint64_t length, bool last, std::vector<uint8_t>* out) {
  // A stored block holds at most 65535 bytes; longer data takes several.
  uint64_t done = 0;
  // Runs at least once, so a length of 0 still writes a header. 70000 bytes become blocks of 65535
  // and 4465, and only the second may carry the final flag.
  do {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length - done, 65535));
    const bool final = last && done + n == length;
    {
      BitOut bits(*this, Room(16));
      bits.Put((kBlockStored << 1) | (final ? 1 : 0), 3);
      bits.WindUp();
      // The length and its complement, 16 bits each: n = 5 goes out as 05 00 FA FF.
      bits.Put(n | (~n & 0xFFFF) << 16, 32);
      Emit(bits, out);
    }
    // Copied past BitOut straight into the output, which works because WindUp left no bits waiting
    // and Emit has already appended the header.
    if (n != 0) out->insert(out->end(), bytes + done, bytes + done + n);
    done += n;
  } while (done < length);
}

// Each symbol goes out as at most two writes: the length code with its extra
// bits, then the distance code with its extra bits.
void PdfDeflateBlockWriter::CompressSymbols(const Code* lit, const Code* dist, BitOut& bits) {
  std::array<uint32_t, 256> lengthBits;
  std::array<uint8_t, 256> lengthBitCount;
  // Code and extra bits are joined once for each of the 256 lengths. For length 20 the extra value
  // 20 - 19 = 1 sits above the Huffman code, so the code leaves first. Lengths absent from the
  // block get unused entries.
  for (int lc = 0; lc < 256; ++lc) {
    const int code = kLengthCode[static_cast<size_t>(lc)];
    const Code& c = lit[code + kEndBlock + 1];
    const uint32_t extra = static_cast<uint32_t>(lc) + 3u - kLengthBase[static_cast<size_t>(code)];
    lengthBits[static_cast<size_t>(lc)] = c.code | extra << c.length;
    lengthBitCount[static_cast<size_t>(lc)] = static_cast<uint8_t>(c.length + kLengthExtra[static_cast<size_t>(code)]);
  }
  for (uint32_t i = 0; i < count_; ++i) {
    const uint32_t d = distances_[i];
    const uint8_t lc = lengthOrLiteral_[i];
    if (d == 0) {
      bits.Put(lit[lc].code, lit[lc].length);
      continue;
    }
    bits.Put(lengthBits[lc], lengthBitCount[lc]);
    const int dcode = DistanceCode(d);
    const Code& c = dist[dcode];
    // Distance 300 has code 16 and sends 300 - 257 = 43 in 7 extra bits. Code and extra bits take
    // at most 15 + 13 = 28 bits, within the limit of Put.
    bits.Put(c.code | (d - kDistBase[static_cast<size_t>(dcode)]) << c.length,
             c.length + kDistExtra[static_cast<size_t>(dcode)]);
  }
  bits.Put(lit[kEndBlock].code, lit[kEndBlock].length);
}

void PdfDeflateBlockWriter::FlushBlock(const uint8_t* bytes, uint64_t storedLength, bool last,
                                       std::vector<uint8_t>* out) {
  // Dynamic codes for this block.
  std::vector<uint32_t> litFreq(literalFreq_.begin(), literalFreq_.begin() + kLiteralCodes);
  std::vector<uint32_t> distFreq(distanceFreq_.begin(), distanceFreq_.end());
  const std::vector<uint8_t> litLen = PdfDeflateCodeLengths(litFreq, kMaxBits);
  // A block without matches still gets one-bit codes for distance symbols 0 and 1, which adds to
  // the header but not to the symbol cost below.
  const std::vector<uint8_t> distLen = PdfDeflateCodeLengths(distFreq, kMaxBits);
  const int litUsed = UsedCodes(litLen, 257);
  const int distUsed = UsedCodes(distLen, 1);

  std::vector<uint32_t> blFreq(kBitLengthCodes, 0);
  auto countBl = [&](int symbol, int) { ++blFreq[static_cast<size_t>(symbol)]; };
  ScanLengths(litLen, litUsed, countBl);
  ScanLengths(distLen, distUsed, countBl);
  const std::vector<uint8_t> blLen = PdfDeflateCodeLengths(blFreq, kMaxBitLengthBits);
  // Trailing zeros are judged in sending order, not by symbol number. At least 4 lengths are
  // always sent, because the header stores the count minus 4.
  int blUsed = kBitLengthCodes;
  while (blUsed > 4 && blLen[kBitLengthOrder[static_cast<size_t>(blUsed - 1)]] == 0) --blUsed;

  // Costs in bits: symbols with their extra bits, under each code set.
  const std::vector<uint8_t> fixedLit = FixedLiteralLengths();
  uint64_t dynamicBits = 0;
  uint64_t fixedBits = 0;
  for (int s = 0; s < kLiteralCodes; ++s) {
    const uint64_t f = literalFreq_[static_cast<size_t>(s)];
    const uint64_t extra = s > kEndBlock ? kLengthExtra[static_cast<size_t>(s - kEndBlock - 1)] : 0;
    dynamicBits += f * (litLen[static_cast<size_t>(s)] + extra);
    fixedBits += f * (fixedLit[static_cast<size_t>(s)] + extra);
  }
  for (int s = 0; s < kDistanceCodes; ++s) {
    const uint64_t f = distanceFreq_[static_cast<size_t>(s)];
    dynamicBits += f * (distLen[static_cast<size_t>(s)] + kDistExtra[static_cast<size_t>(s)]);
    fixedBits += f * (5 + kDistExtra[static_cast<size_t>(s)]);
  }
  // The three counts of the dynamic header, then 3 bits for each code-length code length. The 3
  // bits of block type and final flag are added below for both forms.
  dynamicBits += 5 + 5 + 4 + 3 * static_cast<uint64_t>(blUsed);
  for (int s = 0; s < kBitLengthCodes; ++s) {
    const uint64_t extra = s >= kRep3To6 ? static_cast<uint64_t>(RepeatExtraBits(s)) : 0;
    dynamicBits += blFreq[static_cast<size_t>(s)] * (blLen[static_cast<size_t>(s)] + extra);
  }

  // The choice as zlib makes it: whole bytes, header bits included.
  uint64_t optBytes = (dynamicBits + 3 + 7) >> 3;
  const uint64_t fixedBytes = (fixedBits + 3 + 7) >> 3;
  // A tie goes to the fixed codes. Taking over the value also lets the later equality test tell
  // which of the two won.
  if (fixedBytes <= optBytes) optBytes = fixedBytes;

  // The 4 bytes are the length and its complement. Stored wins ties too, but is only possible
  // while the caller still has the bytes.
  if (bytes != nullptr && storedLength + 4 <= optBytes) {
    StoredBlock(bytes, storedLength, last, out);
  } else {
    // Worst case: header and code lengths, 48 bits a symbol, end of block,
    // the bits left from the last block, the final byte.
    BitOut bits(*this, Room(size_t{count_} * 6 + 1024));
    if (fixedBytes == optBytes) {
      std::vector<Code> lit(288);
      std::vector<Code> dist(kDistanceCodes);
      const auto litCodes = CanonicalCodes(fixedLit);
      for (size_t s = 0; s < 288; ++s) lit[s] = {litCodes[s].first, litCodes[s].second};
      for (int s = 0; s < kDistanceCodes; ++s) dist[static_cast<size_t>(s)] = {Reverse(static_cast<uint32_t>(s), 5), 5};
      bits.Put((kBlockFixed << 1) | (last ? 1 : 0), 3);
      CompressSymbols(lit.data(), dist.data(), bits);
    } else {
      DynamicBlock(litLen, litUsed, distLen, distUsed, blLen, blUsed, last, bits);
    }
    // Other blocks leave their unfinished byte in the writer, and the next block continues in it.
    if (last) bits.WindUp();
    Emit(bits, out);
  }
  ResetBlock();
}

void PdfDeflateBlockWriter::DynamicBlock(const std::vector<uint8_t>& litLen, int litUsed,
                                       const std::vector<uint8_t>& distLen, int distUsed,
                                       const std::vector<uint8_t>& blLen, int blUsed, bool last, BitOut& bits) {
  // The reader needs the parts in this order: counts, code-length code, the two length lists, then
  // the symbols. litUsed runs from 257 to 286, so 0 to 29 goes out in 5 bits.
  bits.Put((kBlockDynamic << 1) | (last ? 1 : 0), 3);
  bits.Put(static_cast<uint32_t>(litUsed - 257), 5);
  bits.Put(static_cast<uint32_t>(distUsed - 1), 5);
  bits.Put(static_cast<uint32_t>(blUsed - 4), 4);
  // Three bits hold at most 7, which is why these lengths were built with kMaxBitLengthBits.
  for (int i = 0; i < blUsed; ++i) bits.Put(blLen[kBitLengthOrder[static_cast<size_t>(i)]], 3);
  const auto blCodes = CanonicalCodes(blLen);
  auto sendBl = [&](int symbol, int extra) {
    bits.Put(blCodes[static_cast<size_t>(symbol)].first, blCodes[static_cast<size_t>(symbol)].second);
    if (symbol >= kRep3To6) bits.Put(static_cast<uint32_t>(extra), RepeatExtraBits(symbol));
  };
  // The same two scans as the counting pass in FlushBlock; any difference could produce a symbol
  // that has no code in blLen.
  ScanLengths(litLen, litUsed, sendBl);
  ScanLengths(distLen, distUsed, sendBl);
  std::vector<Code> lit(kLiteralCodes);
  std::vector<Code> dist(kDistanceCodes);
  const auto litCodes = CanonicalCodes(litLen);
  const auto distCodes = CanonicalCodes(distLen);
  for (int s = 0; s < kLiteralCodes; ++s) lit[static_cast<size_t>(s)] = {litCodes[static_cast<size_t>(s)].first, litCodes[static_cast<size_t>(s)].second};
  for (int s = 0; s < kDistanceCodes; ++s) dist[static_cast<size_t>(s)] = {distCodes[static_cast<size_t>(s)].first, distCodes[static_cast<size_t>(s)].second};
  CompressSymbols(lit.data(), dist.data(), bits);
}

// Adds 10 bits, so part of a byte may stay waiting. Tallied symbols are not written, so a pending
// block has to be flushed first to keep its place in the stream.
void PdfDeflateBlockWriter::Align(std::vector<uint8_t>* out) {
  BitOut bits(*this, Room(16));
  bits.Put(kBlockFixed << 1, 3);
  bits.Put(0, 7);  // the end-of-block code of the fixed set is seven 0 bits
  Emit(bits, out);
}

// Writes the 3 header bits, pads to a byte, and ends with 00 00 FF FF.
void PdfDeflateBlockWriter::EmptyStoredBlock(std::vector<uint8_t>* out) { StoredBlock(nullptr, 0, false, out); }

}  // namespace folvex

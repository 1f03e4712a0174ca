// What the parts of the TarnJPEG4 decoder share: the handle record, the byte
// source with its bit reader, and the constant tables.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "folvex/codecs/tarn_jpeg.h"

namespace folvex::jpg {

inline constexpr uint32_t kHandleSignature = 0x4A504547;

// Flag word bits.
inline constexpr uint32_t kFlagRawOutput = 0x80000000;
inline constexpr uint32_t kFlagBrowsed = 0x40000000;
inline constexpr uint32_t kFlagKeepProgressive = 0x01000000;
inline constexpr uint32_t kFlagJfif = 0x00800000;
inline constexpr uint32_t kFlagAdobe = 0x00400000;
inline constexpr uint32_t kFlagYcc = 0x00200000;

inline constexpr uint16_t kMarkerEoi = 0xFFD9;

// Natural position of each zigzag index.
extern const std::array<uint8_t, 64> kZigzag;

// Huffman table: the code list as max-code per length plus a 9-bit lookup;
// AC tables also get a lookup that decodes run, size and magnitude at once.
inline constexpr int kLookBits = 11;
struct HuffTable {
  bool defined = false;
  std::array<uint8_t, 17> counts{};
  std::array<uint8_t, 256> values{};
  std::array<int32_t, 18> maxCode{};  // largest code of each length, -1 when none
  std::array<int32_t, 17> valueOffset{};
  std::array<uint16_t, 1 << kLookBits> look{};  // length << 8 | symbol; 0 = longer code
  struct Fast {
    int16_t value;
    uint8_t run;     // zigzag steps to the coefficient (R + 1)
    uint8_t length;  // bits consumed; 0 = not decodable here
  };
  std::array<Fast, 1 << kLookBits> fastAc{};
};

// Bit reader over the caller's bytes. It never steps over a marker: at a
// marker, and at the end of the data, it delivers 1 bits, so a code that
// needs them is undefined and the block reports it.
struct BitReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  uint64_t buf = 0;   // valid bits at the top
  int bits = 0;
  int endState = 0;   // 0 reading, 1 end of data
  bool atMarker = false;

  __attribute__((always_inline)) void Fill() {
    // Eight bytes at once while none of them is 0xFF (no stuffing, no marker).
    if (!atMarker && bits <= 56 && pos <= size && size - pos >= 8) [[likely]] {
      uint64_t w;
      std::memcpy(&w, data + pos, 8);
      const uint64_t inverted = ~w;
      if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) == 0) {
        w = __builtin_bswap64(w);
        const int n = (64 - bits) >> 3;
        buf |= (w >> (64 - 8 * n)) << (64 - bits - 8 * n);
        bits += 8 * n;
        pos += static_cast<size_t>(n);
        return;
      }
    }
    FillBytes();
  }
  // Byte by byte: stuffing, markers and the end of the data.
  void FillBytes() {
    while (bits <= 56) {
      uint8_t b = 0xFF;
      if (atMarker) {
      } else if (pos >= size) {
        endState = 1;
      } else if (data[pos] != 0xFF) {
        b = data[pos++];
      } else if (pos + 1 < size && data[pos + 1] == 0x00) {
        pos += 2;
      } else if (pos + 1 >= size) {
        pos = size;
        endState = 1;
      } else {
        atMarker = true;
      }
      buf |= uint64_t{b} << (56 - bits);
      bits += 8;
    }
  }
  uint32_t Peek(int n) const { return static_cast<uint32_t>(buf >> (64 - n)); }
  void Skip(int n) {
    buf <<= n;
    bits -= n;
  }
  uint32_t Get(int n) {
    if (n == 0) return 0;
    if (bits < n) Fill();
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // Drops the buffered bits (the padding up to the next byte boundary).
  void Reset() {
    buf = 0;
    bits = 0;
    atMarker = false;
  }
};

inline int32_t Extend(uint32_t v, int s) {
  return v < (1u << (s - 1)) ? static_cast<int32_t>(v) - (1 << s) + 1 : static_cast<int32_t>(v);
}

// The next Huffman symbol, or -1 when no code matches.
inline int DecodeSymbol(BitReader& r, const HuffTable& t) {
  if (r.bits < 16) r.Fill();
  const uint16_t e = t.look[r.Peek(kLookBits)];
  if (e) {
    r.Skip(e >> 8);
    return e & 0xFF;
  }
  const uint32_t window = r.Peek(16);
  for (int len = kLookBits + 1; len <= 16; ++len) {
    const int32_t c = static_cast<int32_t>(window >> (16 - len));
    if (c <= t.maxCode[len]) {
      r.Skip(len);
      return t.values[t.valueOffset[len] + c];
    }
  }
  return -1;
}

struct Component {
  int id = 0;
  int h = 1, v = 1;
  int tq = 0;
  int dcTable = 0, acTable = 0;
  int32_t predictor = 0;
  // Geometry of the component in blocks.
  int blocksPerRow = 0;   // in the MCU-padded store: MCUs per row × h
  int blockRows = 0;      // MCU rows × v
  int usedBlocksPerRow = 0;  // blocks holding samples: ceil(ceil(X × h / Hmax) / 8)
  int usedBlockRows = 0;
  std::vector<int16_t> coefficients;  // progressive store, 64 per block
};

struct Scan {
  int count = 0;
  std::array<int, 4> comp{};  // frame component index of each scan component
  int ss = 0, se = 63, ah = 0, al = 0;
};

// Output writer of one row: component rows at full output width.
using RowWriter = void (*)(const uint8_t* const* rows, int width, uint8_t* out);

}  // namespace folvex::jpg

namespace folvex {

struct TarnJpegHandle {
  uint32_t signature = jpg::kHandleSignature;
  uint32_t recordSize = sizeof(TarnJpegHandle);

  jpg::BitReader src;
  uint32_t flags = 0;

  // Frame.
  uint16_t frameMarker = 0;
  int width = 0, height = 0, precision = 0, components = 0;
  std::array<jpg::Component, 4> comp{};
  int hmax = 1, vmax = 1;
  int mcuWidth = 8, mcuHeight = 8, mcusPerRow = 0, mcuRows = 0;
  int64_t mcuCount = 0, mcusLeft = 0;

  // Tables.
  std::array<std::array<uint16_t, 64>, 4> quant{};  // zigzag order, as read
  std::array<bool, 4> quantDefined{};
  std::array<jpg::HuffTable, 4> dc{}, ac{};

  // Scan state.
  jpg::Scan scan;
  int restartInterval = 0;
  int restartCount = 0;
  int nextRestart = 0;        // number of the RSTn expected next
  bool skipInterval = false;  // the data of this restart interval is missing
  int eobRun = 0;
  int scansRead = 0;

  // Position.
  int rowsDelivered = 0;
  int decodeMode = -1;  // none yet; 0..2 reduced; 3 full
  uint16_t lastMarker = 0;
  size_t firstScanData = 0;
  size_t segmentLength = 0, segmentConsumed = 0;
  bool scansDone = false;  // progressive: every scan has been read

  // Markers.
  int densityX = 0, densityY = 0, densityUnits = 0;
  int adobeTransform = -1;
  std::array<int, 4> rgbIds{};

  // MCU-row sample planes, one per component (and the expanded rows).
  std::vector<uint8_t> planes[4];
  size_t planeStride[4] = {};
  std::vector<uint8_t> expanded[4];
};

}  // namespace folvex

namespace folvex::jpg {

bool CheckHandle(const TarnJpegHandle* h);

// Parsing (jpgRCore).
TarnResult Setup(TarnJpegHandle& h);
TarnResult StartScan(TarnJpegHandle& h);
TarnResult Rewind(TarnJpegHandle& h, size_t offset, bool reset);
TarnResult NextMarker(TarnJpegHandle& h, uint16_t* marker);

// Entropy decoding (jpgRVLC).
TarnResult BuildHuffman(HuffTable& t, const uint8_t* counts, const uint8_t* values, bool isAc);
TarnResult DecodeBlock(TarnJpegHandle& h, Component& c, int16_t* block, int limit, int* lastIndex);
// The dequantised DC term of the next block; its AC data is stepped over.
TarnResult DecodeBlockDc(TarnJpegHandle& h, Component& c, int16_t* dc);
void ProcessRestart(TarnJpegHandle& h);
void CountMcu(TarnJpegHandle& h);

// Inverse transforms (jpgIdct): coefficients in natural order, dequantised;
// `size` 8, 4, 2 or 1 samples per side written at out with the given stride.
void Idct8x8(const int16_t* block, uint8_t* out, size_t stride);
// A block whose only coefficient is the DC (the same samples as Idct8x8).
void IdctDcOnly(int16_t dc, uint8_t* out, size_t stride);
// The forms behind Idct8x8: one arithmetic, built for the baseline processor
// and for AVX2; the test holds them to each other.
using IdctRoutine = void (*)(const int16_t* block, uint8_t* out, size_t stride);
void Idct8x8Plain(const int16_t* block, uint8_t* out, size_t stride);
void Idct8x8Avx2(const int16_t* block, uint8_t* out, size_t stride);
IdctRoutine ChooseIdct(uint32_t cpuWord);
void IdctScaled(int16_t* block, uint8_t* out, size_t stride, int size);
uint8_t RangeLimit(int32_t v);

// Output (jpgRClr).
RowWriter ChooseWriter(const TarnJpegHandle& h, bool reduced);
TarnResult PrepareOutput(TarnJpegHandle& h, int blockSize);
void WriteMcuRow(TarnJpegHandle& h, const TarnJpegImage& image, int blockSize, int rows, int pixels);

// Progressive (jpgRProg).
TarnResult AllocateStore(TarnJpegHandle& h);

}  // namespace folvex::jpg

namespace folvex::jpg {
// Fixes the decode mode (0..2 reduced, 3 full); another mode than before, or
// a stream moved by the marker browser, starts the image again.
TarnResult StartMode(TarnJpegHandle& h, int mode);
// Sequential decoding of the next rows at block size 8 (full), 4, 2 or 1.
TarnResult DecodeSequential(TarnJpegHandle& h, TarnJpegImage& image, int32_t rows, int blockSize);
}  // namespace folvex::jpg

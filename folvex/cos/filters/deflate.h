// The engine's own Flate compressor: zlib-format output (RFC 1950 frame
// around RFC 1951 blocks) from a greedy matcher over short hash chains. Any
// inflater reads the result back; no file or peer depends on the exact
// compressed bytes, only on what they inflate to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "folvex/cos/filters/deflate_trees.h"

namespace folvex {

// Results and flush modes, numbered as zlib numbers them.
inline constexpr int kPdfZOk = 0;
inline constexpr int kPdfZStreamEnd = 1;
inline constexpr int kPdfZStreamError = -2;
inline constexpr int kPdfZDataError = -3;
inline constexpr int kPdfZMemError = -4;
inline constexpr int kPdfZBufError = -5;
inline constexpr int kPdfZVersionError = -6;

inline constexpr int kPdfZNoFlush = 0;
inline constexpr int kPdfZPartialFlush = 1;
inline constexpr int kPdfZSyncFlush = 2;
inline constexpr int kPdfZFullFlush = 3;
inline constexpr int kPdfZFinish = 4;

inline constexpr int kPdfZHuffmanOnly = 2;

// The version text callers pass; only its first character is checked.
inline constexpr const char* kPdfDeflateVersion = "1";

struct PdfDeflateState;
struct PdfDeflateStateDeleter {
  void operator()(PdfDeflateState* state) const;
};

struct PdfZStream {
  const uint8_t* nextIn = nullptr;
  uint32_t availIn = 0;
  uint64_t totalIn = 0;
  uint8_t* nextOut = nullptr;
  uint32_t availOut = 0;
  uint64_t totalOut = 0;
  const char* msg = nullptr;
  std::unique_ptr<PdfDeflateState, PdfDeflateStateDeleter> state;
  uint32_t adler = 0;
};

// recordSize must be sizeof(PdfZStream) and version start with "1" (else -6).
int PdfDeflateInit(PdfZStream* stream, int level, const char* version, int recordSize);
// The level is ignored (the matcher has one speed); no match is longer than
// longestMatch. -2 for a null stream or
// method != 8, memory level outside 1..9, |window bits| outside 9..15
// (negative: no zlib frame), strategy outside 0..2, longest match outside
// 3..258; -4 when memory runs out.
int PdfDeflateInit2(PdfZStream* stream, int level, int method, int windowBits, int memLevel, int strategy,
                    int longestMatch, const char* version, int recordSize);
int PdfDeflateReset(PdfZStream* stream);
// 0, 1 once the finish is complete, -2, -5 when no progress is possible.
int PdfDeflate(PdfZStream* stream, int flush);
// 0; -3 when the stream was still busy (its output is incomplete); -2.
int PdfDeflateEnd(PdfZStream* stream);

// One-shot: compresses input into out (capacity *outLength, then the
// compressed length). 0; -5 when the output does not fit; else the failing
// step's code.
int PdfDeflateCompress(uint8_t* out, size_t* outLength, const uint8_t* input, size_t inputLength);
// Convenience over PdfDeflateCompress with a buffer large enough for any input.
int PdfDeflateCompressVector(const uint8_t* input, size_t inputLength, std::vector<uint8_t>* out);

// Records every symbol the matcher emits (for tests); null to stop.
void PdfDeflateSetTrace(PdfZStream* stream, std::vector<PdfDeflateSymbol>* trace);

}  // namespace folvex

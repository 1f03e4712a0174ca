// Frame, window and matcher of the Flate compressor.
//
// The matcher keeps eight tables of 8192 slots. A position p is keyed by its
// first two bytes k = window[p] + 256 * window[p + 1]: table k >> 13, slot
// k & 0x1FFF. Each slot holds at most one node per third byte with the most
// recent position of those three bytes, from a pool of 8192 nodes per table;
// a string met when its table's pool is full is not remembered. A table's
// nodes live in a hash of (slot, third byte). A lookup is one probe
// and at most one comparison run: no chains, no lazy evaluation.
#include "folvex/cos/filters/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace folvex {
namespace {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr uint32_t kMinLookahead = kMaxMatch + kMinMatch + 1;  // 262
constexpr int kTables = 8;
constexpr int kPoolNodes = 8192;

constexpr int kStatusInit = 42;
constexpr int kStatusBusy = 113;
constexpr int kStatusFinish = 666;

enum class BlockState { kNeedMore, kBlockDone, kFinishStarted, kFinishDone };

// A remembered position, kept as it was written (`position` in the window
// of slide `generation`); where it stands now is worked out when it is read.
struct Node {
  uint32_t tag = 0;  // (slot << 8 | third byte) + 1; 0 for an empty place
  uint32_t generation = 0;
  uint16_t position = 0;
};

// Open addressing, at most half full: a table's nodes are at most its pool.
constexpr uint32_t kHashBits = 14;
static_assert((1u << kHashBits) >= 2 * kPoolNodes);

uint32_t HashOf(uint32_t key) { return (key * 2654435761u) >> (32 - kHashBits); }

}  // namespace

struct PdfDeflateState {
  explicit PdfDeflateState(uint32_t symbols) : symbolCapacity(symbols), blocks(symbols) {}

  uint32_t symbolCapacity;

  int status = kStatusInit;
  bool frame = true;
  int windowBits = 15;
  int strategy = 0;
  int longestMatch = kMaxMatch;
  uint32_t wSize = 0;
  uint32_t maxDistance = 0;
  std::vector<uint8_t> window;
  int64_t blockStart = 0;
  uint32_t strStart = 0;
  int64_t matchStart = 0;
  uint32_t matchLength = 0;
  uint32_t lookahead = 0;
  int lastFlush = kPdfZNoFlush;
  bool trailerWritten = false;

  std::array<std::vector<Node>, kTables> nodes;  // by hash
  std::array<int32_t, kTables> used{};             // nodes in the hash, live or stale
  // Sliding drops the lower half of the window. The nodes of that half stop
  // counting at once (so a table is full exactly when its live nodes fill
  // it) but are unlinked only when a lookup meets them or a table needs room.
  uint32_t generation = 0;  // slides so far
  std::array<int32_t, kTables> live{};
  std::array<std::array<int32_t, 4>, kTables> liveByHalf{};  // by stream half, modulo 4

  PdfDeflateBlockWriter blocks;
  std::vector<uint8_t> pending;
  size_t pendingOut = 0;
  std::vector<PdfDeflateSymbol>* trace = nullptr;
};

void PdfDeflateStateDeleter::operator()(PdfDeflateState* state) const { delete state; }

namespace {

void ResetMatcher(PdfDeflateState& s) {
  s.generation = 0;
  for (int t = 0; t < kTables; ++t) {
    std::fill(s.nodes[t].begin(), s.nodes[t].end(), Node{});
    s.used[t] = 0;
    s.live[t] = 0;
    s.liveByHalf[t].fill(0);
  }
}

void PutByte(PdfDeflateState& s, uint8_t b) { s.pending.push_back(b); }
void PutShortMSB(PdfDeflateState& s, uint32_t v) {
  PutByte(s, static_cast<uint8_t>(v >> 8));
  PutByte(s, static_cast<uint8_t>(v));
}

void FlushPending(PdfZStream& z) {
  PdfDeflateState& s = *z.state;
  const size_t waiting = s.pending.size() - s.pendingOut;
  const size_t n = std::min<size_t>(waiting, z.availOut);
  if (n == 0) return;
  std::memcpy(z.nextOut, s.pending.data() + s.pendingOut, n);
  z.nextOut += n;
  z.availOut -= static_cast<uint32_t>(n);
  z.totalOut += n;
  s.pendingOut += n;
  if (s.pendingOut == s.pending.size()) {
    s.pending.clear();
    s.pendingOut = 0;
  }
}

bool PendingEmpty(const PdfDeflateState& s) { return s.pendingOut == s.pending.size(); }

uint32_t ReadInput(PdfZStream& z, uint8_t* into, uint32_t room) {
  const uint32_t n = std::min(z.availIn, room);
  if (n == 0) return 0;
  std::memcpy(into, z.nextIn, n);
  if (z.state->frame) z.adler = static_cast<uint32_t>(adler32(z.adler, into, n));
  z.nextIn += n;
  z.availIn -= n;
  z.totalIn += n;
  return n;
}

// The half of the stream (in window halves from its start) a node stands in;
// the window holds halves `generation` and `generation` + 1.
uint32_t HalfOf(const PdfDeflateState& s, const Node& n) { return n.generation + (n.position >= s.wSize ? 1u : 0u); }
bool IsStale(const PdfDeflateState& s, const Node& n) { return HalfOf(s, n) < s.generation; }
// Where a node that is not stale stands in the window now.
uint32_t CurrentPosition(const PdfDeflateState& s, const Node& n) {
  return n.position - (s.generation - n.generation) * s.wSize;
}

// Drops the lower half of the window: its nodes no longer count.
void SlideTables(PdfDeflateState& s) {
  const uint32_t leaving = s.generation & 3;
  for (int t = 0; t < kTables; ++t) {
    s.live[t] -= s.liveByHalf[t][leaving];
    s.liveByHalf[t][leaving] = 0;
  }
  ++s.generation;
}

// Takes every stale node out of a table's hash (built again from the
// nodes that stay).
void SweepTable(PdfDeflateState& s, int t) {
  std::vector<Node>& nodes = s.nodes[t];
  std::vector<Node> kept;
  kept.reserve(static_cast<size_t>(s.used[t]));
  for (const Node& node : nodes)
    if (node.tag != 0 && !IsStale(s, node)) kept.push_back(node);
  std::fill(nodes.begin(), nodes.end(), Node{});
  const uint32_t mask = (1u << kHashBits) - 1;
  for (const Node& node : kept) {
    uint32_t h = HashOf(node.tag - 1);
    while (nodes[h].tag != 0) h = (h + 1) & mask;
    nodes[h] = node;
  }
  s.used[t] = static_cast<int32_t>(kept.size());
}

// Remembers position p in a node (fresh, stale or live) and counts it.
void Remember(PdfDeflateState& s, int t, Node& node, uint32_t p) {
  node.position = static_cast<uint16_t>(p);
  node.generation = s.generation;
  ++s.liveByHalf[t][HalfOf(s, node) & 3];
}

void FillWindow(PdfZStream& z) {
  PdfDeflateState& s = *z.state;
  const uint32_t windowSize = static_cast<uint32_t>(s.window.size());
  do {
    uint32_t more = windowSize - s.lookahead - s.strStart;
    if (s.strStart >= s.wSize + s.maxDistance) {
      std::memcpy(s.window.data(), s.window.data() + s.wSize, s.wSize);
      s.matchStart -= s.wSize;
      s.strStart -= s.wSize;
      s.blockStart -= s.wSize;
      SlideTables(s);
      more += s.wSize;
    }
    if (z.availIn == 0) return;
    s.lookahead += ReadInput(z, s.window.data() + s.strStart + s.lookahead, more);
  } while (s.lookahead < kMinLookahead && z.availIn != 0);
}

// Length of the match at candidate q against the current position, compared
// from the fourth byte on in groups of eight: the first differing byte ends
// the match, the end of the window (or 258) ends it, and a group that ends at
// or past the longest match wanted ends it there. Whole groups are compared
// as 64-bit words.
static_assert(std::endian::native == std::endian::little, "the first differing byte is the lowest");
uint32_t LongestMatch(PdfDeflateState& s, uint32_t q) {
  const uint8_t* w = s.window.data();
  const uint32_t p = s.strStart;
  if (w[q] != w[p] || w[q + 1] != w[p + 1]) return kMinMatch - 1;
  const uint32_t limit = std::min<uint32_t>(static_cast<uint32_t>(s.window.size()) - p, kMaxMatch);
  const uint32_t stop = std::min<uint32_t>(static_cast<uint32_t>(s.longestMatch), limit);
  // The third byte is equal by construction; groups cover 3..10, 11..18, ...
  uint32_t length = 0;
  for (uint32_t group = 3; length == 0; group += 8) {
    if (group + 8 <= limit) {
      uint64_t a, b;
      std::memcpy(&a, w + q + group, 8);
      std::memcpy(&b, w + p + group, 8);
      if (a != b) length = group + static_cast<uint32_t>(std::countr_zero(a ^ b) / 8);
    } else {
      for (uint32_t offset = group; offset < group + 8; ++offset) {
        if (offset >= limit || w[q + offset] != w[p + offset]) {
          length = offset;
          break;
        }
      }
    }
    if (length == 0 && group + 7 >= stop) length = group + 7;
  }
  length = std::min<uint32_t>(length, kMaxMatch);
  if (length <= kMinMatch - 1) return kMinMatch - 1;
  s.matchStart = q;
  return std::min(length, s.lookahead);
}

// Looks up the three bytes at the current position, remembers the position,
// and sets the match length when the previous position of those bytes matches.
void LookUp(PdfDeflateState& s) {
  const uint8_t* w = s.window.data();
  const uint32_t p = s.strStart;
  const uint32_t key = w[p] + 256u * w[p + 1];
  const int table = static_cast<int>(key >> 13);
  const uint32_t slot = key & 0x1FFF;
  const uint8_t third = w[p + 2];
  std::vector<Node>& nodes = s.nodes[table];
  const uint32_t mask = (1u << kHashBits) - 1;
  const uint32_t tag = (slot << 8 | third) + 1;
  uint32_t h = HashOf(tag - 1);
  for (; nodes[h].tag != 0; h = (h + 1) & mask) {
    Node& node = nodes[h];
    if (node.tag != tag) continue;
    if (IsStale(s, node)) {
      // Those three bytes left the window: remembered anew, as a fresh node.
      ++s.live[table];
      Remember(s, table, node, p);
      return;
    }
    const uint32_t q = CurrentPosition(s, node);
    --s.liveByHalf[table][HalfOf(s, node) & 3];
    Remember(s, table, node, p);
    if (q != 0 && p - q <= s.maxDistance && s.strategy != kPdfZHuffmanOnly) s.matchLength = LongestMatch(s, q);
    return;
  }
  if (s.live[table] >= kPoolNodes) return;  // pool used up: not remembered
  if (s.used[table] >= kPoolNodes) {
    SweepTable(s, table);
    for (h = HashOf(tag - 1); nodes[h].tag != 0;) h = (h + 1) & mask;
  }
  nodes[h].tag = tag;
  ++s.used[table];
  ++s.live[table];
  Remember(s, table, nodes[h], p);
}

void FlushBlockOnly(PdfZStream& z, bool last) {
  PdfDeflateState& s = *z.state;
  const uint8_t* bytes = s.blockStart >= 0 ? s.window.data() + s.blockStart : nullptr;
  s.blocks.FlushBlock(bytes, static_cast<uint64_t>(static_cast<int64_t>(s.strStart) - s.blockStart), last, &s.pending);
  s.blockStart = s.strStart;
  FlushPending(z);
}

BlockState Greedy(PdfZStream& z, int flush) {
  PdfDeflateState& s = *z.state;
  for (;;) {
    if (s.lookahead < kMinLookahead) {
      FillWindow(z);
      if (s.lookahead < kMinLookahead && flush == kPdfZNoFlush) return BlockState::kNeedMore;
      if (s.lookahead == 0) break;
    }
    if (s.lookahead >= kMinMatch) LookUp(s);
    bool full = false;
    if (s.matchLength >= kMinMatch) {
      const uint32_t distance = static_cast<uint32_t>(s.strStart - s.matchStart);
      if (s.trace) s.trace->push_back({static_cast<uint16_t>(distance), static_cast<uint16_t>(s.matchLength)});
      full = s.blocks.TallyMatch(distance, s.matchLength);
      s.lookahead -= s.matchLength;
      s.strStart += s.matchLength;
      s.matchLength = 0;
    } else {
      const uint8_t byte = s.window[s.strStart];
      if (s.trace) s.trace->push_back({0, byte});
      full = s.blocks.TallyLiteral(byte);
      --s.lookahead;
      ++s.strStart;
    }
    if (full) {
      FlushBlockOnly(z, false);
      if (z.availOut == 0) return BlockState::kNeedMore;
    }
  }
  FlushBlockOnly(z, flush == kPdfZFinish);
  if (z.availOut == 0) return flush == kPdfZFinish ? BlockState::kFinishStarted : BlockState::kNeedMore;
  return flush == kPdfZFinish ? BlockState::kFinishDone : BlockState::kBlockDone;
}

}  // namespace

int PdfDeflateInit(PdfZStream* stream, int level, const char* version, int recordSize) {
  return PdfDeflateInit2(stream, level, 8, 15, 8, 0, kMaxMatch, version, recordSize);
}

int PdfDeflateInit2(PdfZStream* stream, int /*level*/, int method, int windowBits, int memLevel, int strategy,
                    int longestMatch, const char* version, int recordSize) {
  if (version == nullptr || version[0] != '1' || recordSize != static_cast<int>(sizeof(PdfZStream))) {
    return kPdfZVersionError;
  }
  if (stream == nullptr) return kPdfZStreamError;
  stream->msg = nullptr;
  bool frame = true;
  if (windowBits < 0) {
    frame = false;
    windowBits = -windowBits;
  }
  if (method != 8 || memLevel < 1 || memLevel > 9 || windowBits < 9 || windowBits > 15 || strategy < 0 ||
      strategy > 2 || longestMatch < kMinMatch || longestMatch > kMaxMatch) {
    return kPdfZStreamError;
  }
  try {
    std::unique_ptr<PdfDeflateState, PdfDeflateStateDeleter> state(
        new PdfDeflateState(1u << (memLevel + 6)));
    state->frame = frame;
    state->windowBits = windowBits;
    state->strategy = strategy;
    state->longestMatch = longestMatch;
    state->wSize = 1u << windowBits;
    state->maxDistance = state->wSize - kMinLookahead;
    state->window.assign(2 * size_t{state->wSize}, 0);
    for (int t = 0; t < kTables; ++t) {
      state->nodes[t].assign(size_t{1} << kHashBits, Node{});
    }
    stream->state = std::move(state);
  } catch (const std::bad_alloc&) {
    return kPdfZMemError;
  }
  return PdfDeflateReset(stream);
}

int PdfDeflateReset(PdfZStream* stream) {
  if (stream == nullptr || !stream->state) return kPdfZStreamError;
  PdfDeflateState& s = *stream->state;
  stream->totalIn = stream->totalOut = 0;
  stream->msg = nullptr;
  s.pending.clear();
  s.pendingOut = 0;
  s.status = s.frame ? kStatusInit : kStatusBusy;
  s.trailerWritten = false;
  stream->adler = 1;
  s.lastFlush = kPdfZNoFlush;
  s.blocks = PdfDeflateBlockWriter(s.symbolCapacity);
  s.strStart = 0;
  s.blockStart = 0;
  s.lookahead = 0;
  s.matchStart = 0;
  s.matchLength = kMinMatch - 1;
  ResetMatcher(s);
  return kPdfZOk;
}

int PdfDeflate(PdfZStream* stream, int flush) {
  if (stream == nullptr || !stream->state || flush < kPdfZNoFlush || flush > kPdfZFinish) return kPdfZStreamError;
  PdfZStream& z = *stream;
  PdfDeflateState& s = *z.state;
  if (z.nextOut == nullptr || (z.nextIn == nullptr && z.availIn != 0) ||
      (s.status == kStatusFinish && flush != kPdfZFinish)) {
    return kPdfZStreamError;
  }
  if (z.availOut == 0) return kPdfZBufError;
  const int oldFlush = s.lastFlush;
  s.lastFlush = flush;

  if (s.status == kStatusInit) {
    // CMF: deflate with the window size; FLG: level bits 0, check bits.
    uint32_t header = (8u + (static_cast<uint32_t>(s.windowBits - 8) << 4)) << 8;
    header += 31 - header % 31;
    s.status = kStatusBusy;
    PutShortMSB(s, header);
  }
  if (!PendingEmpty(s)) {
    FlushPending(z);
    if (z.availOut == 0) {
      s.lastFlush = -1;
      return kPdfZOk;
    }
  } else if (z.availIn == 0 && flush <= oldFlush && flush != kPdfZFinish) {
    return kPdfZBufError;
  }
  if (s.status == kStatusFinish && z.availIn != 0) return kPdfZBufError;

  if (z.availIn != 0 || s.lookahead != 0 || (flush != kPdfZNoFlush && s.status != kStatusFinish)) {
    const BlockState bs = Greedy(z, flush);
    if (bs == BlockState::kFinishStarted || bs == BlockState::kFinishDone) s.status = kStatusFinish;
    if (bs == BlockState::kNeedMore || bs == BlockState::kFinishStarted) {
      if (z.availOut == 0) s.lastFlush = -1;
      return kPdfZOk;
    }
    if (bs == BlockState::kBlockDone) {
      if (flush == kPdfZPartialFlush) {
        s.blocks.Align(&s.pending);
      } else {
        s.blocks.EmptyStoredBlock(&s.pending);
        if (flush == kPdfZFullFlush) ResetMatcher(s);
      }
      FlushPending(z);
      if (z.availOut == 0) {
        s.lastFlush = -1;
        return kPdfZOk;
      }
    }
  }
  if (flush != kPdfZFinish) return kPdfZOk;
  if (!s.frame || s.trailerWritten) return PendingEmpty(s) ? kPdfZStreamEnd : kPdfZOk;
  PutShortMSB(s, z.adler >> 16);
  PutShortMSB(s, z.adler & 0xFFFF);
  s.trailerWritten = true;
  FlushPending(z);
  return PendingEmpty(s) ? kPdfZStreamEnd : kPdfZOk;
}

int PdfDeflateEnd(PdfZStream* stream) {
  if (stream == nullptr || !stream->state) return kPdfZStreamError;
  const int status = stream->state->status;
  stream->state.reset();
  return status == kStatusBusy ? kPdfZDataError : kPdfZOk;
}

void PdfDeflateSetTrace(PdfZStream* stream, std::vector<PdfDeflateSymbol>* trace) {
  if (stream != nullptr && stream->state) stream->state->trace = trace;
}

int PdfDeflateCompress(uint8_t* out, size_t* outLength, const uint8_t* input, size_t inputLength) {
  if (out == nullptr || outLength == nullptr || (input == nullptr && inputLength != 0)) return kPdfZStreamError;
  if (inputLength > UINT32_MAX || *outLength > UINT32_MAX) return kPdfZBufError;
  PdfZStream z;
  int rc = PdfDeflateInit(&z, 1, kPdfDeflateVersion, static_cast<int>(sizeof(PdfZStream)));
  if (rc != kPdfZOk) return rc;
  static const uint8_t kNothing = 0;
  z.nextIn = input ? input : &kNothing;
  z.availIn = static_cast<uint32_t>(inputLength);
  z.nextOut = out;
  z.availOut = static_cast<uint32_t>(*outLength);
  rc = PdfDeflate(&z, kPdfZFinish);
  if (rc != kPdfZStreamEnd) {
    PdfDeflateEnd(&z);
    return rc == kPdfZOk ? kPdfZBufError : rc;
  }
  *outLength = z.totalOut;
  return PdfDeflateEnd(&z);
}

int PdfDeflateCompressVector(const uint8_t* input, size_t inputLength, std::vector<uint8_t>* out) {
  if (out == nullptr) return kPdfZStreamError;
  // Stored blocks cost 5 bytes per 64 KiB; fixed codes at most 9 bits a byte.
  size_t bound = inputLength + inputLength / 8 + 64;
  try {
    out->assign(bound, 0);
  } catch (const std::bad_alloc&) {
    return kPdfZMemError;
  }
  const int rc = PdfDeflateCompress(out->data(), &bound, input, inputLength);
  out->resize(rc == kPdfZOk ? bound : 0);
  return rc;
}

}  // namespace folvex

// Frame, window and matcher of the Flate compressor.
//
// The matcher is greedy over hash chains: every position is hashed by its
// first three bytes into a table holding the latest position with that
// hash, and each position keeps the one before it with the same hash. A
// lookup tries at most kMaxChain of those, newest first, and takes the
// longest match, stopping early at one of kNiceLength bytes; the positions
// inside a match of up to kMaxInsert bytes enter the chains too. A
// candidate's bytes are always compared, so a hash that collides or an
// entry gone stale costs a comparison, never a wrong match.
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
// The window is read a word at a time past the lookahead's end.
constexpr size_t kWindowPad = 8;
// The matcher's speed against its output size: the hash table's size,
// candidates tried per position, a match long enough to stop looking, and
// the longest match whose inner positions still enter the chains.
constexpr uint32_t kHashBits = 15;
constexpr int kMaxChain = 4;
constexpr uint32_t kNiceLength = 32;
constexpr uint32_t kMaxInsert = 8;

constexpr int kStatusInit = 42;
constexpr int kStatusBusy = 113;
constexpr int kStatusFinish = 666;

enum class BlockState { kNeedMore, kBlockDone, kFinishStarted, kFinishDone };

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
  std::vector<uint8_t> window;  // 2 window sizes and kWindowPad
  int64_t blockStart = 0;
  uint32_t strStart = 0;
  uint32_t lookahead = 0;
  int lastFlush = kPdfZNoFlush;
  bool trailerWritten = false;

  // Window indexes, 0 for none (so window[0] is never a candidate): the
  // latest position by hash, and by position modulo the window the one
  // before it with the same hash. Sliding the window moves them down.
  std::vector<uint16_t> head;
  std::vector<uint16_t> prev;

  PdfDeflateBlockWriter blocks;
  std::vector<uint8_t> pending;
  size_t pendingOut = 0;
  std::vector<PdfDeflateSymbol>* trace = nullptr;
};

void PdfDeflateStateDeleter::operator()(PdfDeflateState* state) const { delete state; }

namespace {

// Window indexes of the lower half, dropped by a slide, become none.
void SlideTables(PdfDeflateState& s) {
  const uint32_t w = s.wSize;
  const auto down = [w](uint16_t& v) { v = static_cast<uint16_t>(v >= w ? v - w : 0); };
  for (uint16_t& v : s.head) down(v);
  for (uint16_t& v : s.prev) down(v);
}

// After a full flush no match may reach back: with the heads emptied, no
// chain leads to a position before it.
void ResetMatcher(PdfDeflateState& s) { std::fill(s.head.begin(), s.head.end(), uint16_t{0}); }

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

void FillWindow(PdfZStream& z) {
  PdfDeflateState& s = *z.state;
  const uint32_t windowSize = 2 * s.wSize;
  do {
    uint32_t more = windowSize - s.lookahead - s.strStart;
    if (s.strStart >= s.wSize + s.maxDistance) {
      std::memcpy(s.window.data(), s.window.data() + s.wSize, s.wSize);
      s.strStart -= s.wSize;
      s.blockStart -= s.wSize;
      SlideTables(s);
      more += s.wSize;
    }
    if (z.availIn == 0) return;
    s.lookahead += ReadInput(z, s.window.data() + s.strStart + s.lookahead, more);
  } while (s.lookahead < kMinLookahead && z.availIn != 0);
}

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Of the first three bytes (little-endian: the low 24 bits).
uint32_t Hash(uint32_t bytes) { return ((bytes & 0xFFFFFFu) * 2654435761u) >> (32 - kHashBits); }

// The chains as the matching loop sees them, copied out of the state so
// that the stores into the tables and the block do not make the compiler
// read the state again.
struct Chains {
  const uint8_t* window;
  uint16_t* head;
  uint16_t* prev;
  uint32_t mask;  // window size - 1

  explicit Chains(PdfDeflateState& s)
      : window(s.window.data()), head(s.head.data()), prev(s.prev.data()), mask(s.wSize - 1) {}

  // Enters window index p; returns the position the head held before (0
  // for none).
  uint32_t Insert(uint32_t p) const {
    const uint32_t h = Hash(Load32(window + p));
    const uint32_t before = head[h];
    head[h] = static_cast<uint16_t>(p);
    prev[p & mask] = static_cast<uint16_t>(before);
    return before;
  }
};

// Bytes equal at q and p, up to limit, compared eight at a time (the window
// pad keeps the last word inside the buffer; the result is cut to limit).
static_assert(std::endian::native == std::endian::little, "the first differing byte is the lowest");
uint32_t MatchLength(const uint8_t* w, uint32_t q, uint32_t p, uint32_t limit) {
  for (uint32_t n = 0; n < limit; n += 8) {
    uint64_t a, b;
    std::memcpy(&a, w + q + n, 8);
    std::memcpy(&b, w + p + n, 8);
    if (a != b) return std::min(limit, n + static_cast<uint32_t>(std::countr_zero(a ^ b) / 8));
  }
  return limit;
}

void FlushBlockOnly(PdfZStream& z, bool last) {
  PdfDeflateState& s = *z.state;
  const uint8_t* bytes = s.blockStart >= 0 ? s.window.data() + s.blockStart : nullptr;
  s.blocks.FlushBlock(bytes, static_cast<uint64_t>(static_cast<int64_t>(s.strStart) - s.blockStart), last, &s.pending);
  s.blockStart = s.strStart;
  FlushPending(z);
}

// The longest match for window index p among the earlier positions of its
// chain, starting at `candidate`; `lowest` is the lowest window index a
// match may start at. Its length (2 for none) and distance.
struct Match {
  uint32_t length = kMinMatch - 1;
  uint32_t distance = 0;
};
Match LongestMatch(const Chains& c, uint32_t p, uint32_t candidate, uint32_t limit, uint32_t lowest) {
  const uint8_t* w = c.window;
  Match best;
  uint32_t q = candidate;
  for (int chain = kMaxChain; chain > 0; --chain) {
    // Positions fall along a chain; anything else is an entry overwritten
    // since, and ends the walk.
    if (q < lowest || q >= p) break;
    if (w[q + best.length] == w[p + best.length] && Load32(w + q) << 8 == Load32(w + p) << 8) {
      const uint32_t length = MatchLength(w, q, p, limit);
      if (length > best.length) {
        best = {length, p - q};
        if (length >= kNiceLength || length == limit) break;
      }
    }
    const uint32_t next = c.prev[q & c.mask];
    if (next >= q) break;
    q = next;
  }
  return best;
}

// Emits matches and literals while the lookahead allows a full match (or,
// when flushing with no input left, until it is used up), flushing each
// block that fills up.
BlockState Greedy(PdfZStream& z, int flush) {
  PdfDeflateState& s = *z.state;
  const bool matching = s.strategy != kPdfZHuffmanOnly;
  for (;;) {
    if (s.lookahead < kMinLookahead) {
      FillWindow(z);
      if (s.lookahead < kMinLookahead && flush == kPdfZNoFlush) return BlockState::kNeedMore;
      if (s.lookahead == 0) break;
    }
    // The position and lookahead live in registers while the block fills.
    uint32_t p = s.strStart;
    uint32_t look = s.lookahead;
    // A full lookahead is kept for the next input, unless this is the end.
    const uint32_t runDown = flush != kPdfZNoFlush && z.availIn == 0 ? 0 : kMinLookahead - 1;
    const Chains chains(s);
    const uint32_t longest = static_cast<uint32_t>(s.longestMatch);
    const uint32_t maxDistance = s.maxDistance;
    bool full = false;
    while (look > runDown && !full) {
      if (look < kMinMatch) {
        const uint8_t byte = chains.window[p];
        if (s.trace) s.trace->push_back({0, byte});
        full = s.blocks.TallyLiteral(byte);
        ++p;
        --look;
        continue;
      }
      // The next position's head is fetched while this one is matched.
      __builtin_prefetch(chains.head + Hash(Load32(chains.window + p + 1)));
      const uint32_t candidate = chains.Insert(p);
      Match m;
      if (matching && candidate != 0) {
        const uint32_t limit = std::min(look, longest);
        const uint32_t lowest = p > maxDistance ? p - maxDistance : 1u;
        m = LongestMatch(chains, p, candidate, limit, lowest);
      }
      if (m.length >= kMinMatch) {
        if (s.trace) s.trace->push_back({static_cast<uint16_t>(m.distance), static_cast<uint16_t>(m.length)});
        full = s.blocks.TallyMatch(m.distance, m.length);
        if (m.length <= kMaxInsert) {
          for (uint32_t k = p + 1; k < p + m.length; ++k) chains.Insert(k);
        }
        p += m.length;
        look -= m.length;
      } else {
        const uint8_t byte = chains.window[p];
        if (s.trace) s.trace->push_back({0, byte});
        full = s.blocks.TallyLiteral(byte);
        ++p;
        --look;
      }
    }
    s.strStart = p;
    s.lookahead = look;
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
    state->window.assign(2 * size_t{state->wSize} + kWindowPad, 0);
    state->head.assign(size_t{1} << kHashBits, 0);
    state->prev.assign(state->wSize, 0);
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
  std::fill(s.prev.begin(), s.prev.end(), uint16_t{0});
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

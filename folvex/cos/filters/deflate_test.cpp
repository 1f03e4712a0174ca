/*
 * Checks the compressor mostly from outside: generated input goes through the one-shot or
 * streaming calls, and zlib's inflater must give it back unchanged. Where the choice of matches
 * matters as well, the emitted symbols are read through the trace. The generators are seeded with
 * fixed numbers, so a run can be repeated exactly, and the pinned hashes near the end depend on
 * their bytes: changing a generator or a seed there changes the hashes even when the compressor is
 * untouched. One test skips the stream and asks the tree builder for its code lengths directly.
 */
#include "folvex/cos/filters/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace folvex {
namespace {

// Page-content lines with a few varying numbers, so long phrases recur at short distances and the
// matcher has much to find. Lines are added until there are at least n bytes.
std::vector<uint8_t> Text(size_t n, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) {
    s += "q 1 0 0 1 " + std::to_string(rng() % 600) + " " + std::to_string(rng() % 800) +
         " cm BT /F" + std::to_string(rng() % 4) + " 9 Tf (word " + std::to_string(rng() % 5000) + ") Tj ET Q\n";
  }
  // The last line is cut wherever n falls, so sizes meant to hit a window edge are exact.
  s.resize(n);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Takes the low byte of each draw. Runs with the same seed share their beginning whatever n is, so
// a test that must not repeat a phrase by accident uses two seeds.
std::vector<uint8_t> Noise(size_t n, unsigned seed = 2) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// zlib's own inflater is the judge of what we write.
std::vector<uint8_t> ZlibInflate(const std::vector<uint8_t>& packed, size_t expected, int windowBits = 15) {
  // A negative windowBits expects no header or checksum. The default of 15 also takes streams that
  // declare a smaller window, since an inflater may have a larger one than the stream needs. The
  // checks here are EXPECT because gtest's ASSERT can only be used in a function returning void.
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, windowBits), Z_OK);
  // The 16 spare bytes let output that is too long show up as a wrong size instead of being cut to
  // the expected one, and give an empty result a real buffer.
  std::vector<uint8_t> out(expected + 16);
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // All input and room are there at once, so one call must reach the end. With a frame,
  // Z_STREAM_END also means that the Adler-32 checksum agreed.
  const int rc = inflate(&z, Z_FINISH);
  EXPECT_EQ(rc, Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u);  // nothing after the checksum
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// Returns what the matcher chose: a literal as distance 0 and the byte, a match as its distance
// and length.
std::vector<PdfDeflateSymbol> Symbols(const std::vector<uint8_t>& input, int strategy = 0) {
  PdfZStream z;
  EXPECT_EQ(PdfDeflateInit2(&z, 1, 8, 15, 8, strategy, 258, kPdfDeflateVersion, sizeof(PdfZStream)), kPdfZOk);
  std::vector<PdfDeflateSymbol> trace;
  // Must follow the init, because without a state the call does nothing. The state keeps a plain
  // pointer to the local vector, which stays valid until PdfDeflateEnd frees the state.
  PdfDeflateSetTrace(&z, &trace);
  std::vector<uint8_t> out(input.size() * 2 + 100);
  static const uint8_t kNothing = 0;
  z.nextIn = input.empty() ? &kNothing : input.data();
  z.availIn = static_cast<uint32_t>(input.size());
  z.nextOut = out.data();
  z.availOut = static_cast<uint32_t>(out.size());
  EXPECT_EQ(PdfDeflate(&z, kPdfZFinish), kPdfZStreamEnd);
  EXPECT_EQ(PdfDeflateEnd(&z), kPdfZOk);
  return trace;
}

TEST(Deflate, ZerosGiveTheExpectedSymbols) {
  const std::vector<uint8_t> zeros(1000, 0);
  // Index 0 means no candidate, so the zeros at 0 and 1 are both literals and the first match
  // starts at 2, from 1. Positions inside a match that long are not entered, so the next match, at
  // 260, finds 2 as its newest candidate: distance 258. The lengths add up to 2 + 3 * 258 + 224 =
  // 1000.
  const std::vector<PdfDeflateSymbol> expected = {{0, 0}, {0, 0}, {1, 258}, {258, 258}, {258, 258}, {258, 224}};
  EXPECT_EQ(Symbols(zeros), expected);
  std::vector<uint8_t> packed;
  ASSERT_EQ(PdfDeflateCompressVector(zeros.data(), zeros.size(), &packed), kPdfZOk);
  ASSERT_GE(packed.size(), 2u);
  // Window bits 15 give (15 - 8) << 4 | 8 = 0x78. 0x7800 leaves 30 modulo 31, so the header adds 1
  // to become a multiple of 31.
  EXPECT_EQ(packed[0], 0x78);
  EXPECT_EQ(packed[1], 0x01);
  EXPECT_EQ(ZlibInflate(packed, zeros.size()), zeros);
}

TEST(Deflate, EmptyInputIsHeaderEmptyBlockAndChecksumOne) {
  std::vector<uint8_t> packed;
  ASSERT_EQ(PdfDeflateCompressVector(nullptr, 0, &packed), kPdfZOk);
  // The bytes 03 00 are a final fixed-code block holding nothing but its end code: 3 header bits
  // and 7 zero bits, padded to two bytes. The checksum of no data is 1, high byte first.
  EXPECT_EQ(packed, (std::vector<uint8_t>{0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_TRUE(ZlibInflate(packed, 0).empty());
}

TEST(Deflate, MatchesOnlyWithinTheDistanceLimit) {
  const std::vector<uint8_t> phrase = Noise(100, 9);
  // The second phrase starts gap + 100 bytes after the first: 32100 is within reach, 32700 is not,
  // though it still lies inside the 32768-byte window. The limit is 32768 - 262 = 32506.
  for (const size_t gap : {32000u, 32600u}) {
    std::vector<uint8_t> data = phrase;
    const std::vector<uint8_t> filler = Noise(gap, 10);
    data.insert(data.end(), filler.begin(), filler.end());
    data.insert(data.end(), phrase.begin(), phrase.end());
    const auto trace = Symbols(data);
    bool longMatch = false;
    for (const PdfDeflateSymbol& s : trace) {
      EXPECT_LE(s.distance, 32506);
      // The distance is tested first because a literal's value is its byte and may well be 90 or
      // more. Asking for 90 of the 100 bytes leaves room for a chance match that runs over the
      // phrase's start.
      if (s.distance != 0 && s.value >= 90) longMatch = true;
    }
    EXPECT_EQ(longMatch, gap + 100 <= 32506) << gap;
    std::vector<uint8_t> packed;
    ASSERT_EQ(PdfDeflateCompressVector(data.data(), data.size(), &packed), kPdfZOk);
    EXPECT_EQ(ZlibInflate(packed, data.size()), data);
  }
}

TEST(Deflate, HuffmanOnlyStrategyEmitsLiterals) {
  const auto trace = Symbols(std::vector<uint8_t>(500, 'a'), kPdfZHuffmanOnly);
  // One symbol per byte; with matching on, 500 equal bytes would shrink to a few symbols.
  ASSERT_EQ(trace.size(), 500u);
  for (const PdfDeflateSymbol& s : trace) EXPECT_EQ(s.distance, 0);
}

// Compresses through the streaming calls, feeding `chunk` bytes at a time
// with no flush until the end, in a window of 2^windowBits bytes.
std::vector<uint8_t> PackInChunks(const std::vector<uint8_t>& input, size_t chunk, int windowBits = 15) {
  PdfZStream z;
  EXPECT_EQ(PdfDeflateInit2(&z, 1, 8, windowBits, 8, 0, 258, kPdfDeflateVersion, sizeof(PdfZStream)), kPdfZOk);
  std::vector<uint8_t> packed;
  std::vector<uint8_t> room(4096);
  size_t fed = 0;
  int rc = kPdfZOk;
  while (rc != kPdfZStreamEnd) {
    // New input is set only when the last piece has been taken up, since nextIn would otherwise
    // skip what is left of it.
    if (z.availIn == 0 && fed < input.size()) {
      const size_t n = std::min(chunk, input.size() - fed);
      z.nextIn = input.data() + fed;
      z.availIn = static_cast<uint32_t>(n);
      fed += n;
    }
    z.nextOut = room.data();
    z.availOut = static_cast<uint32_t>(room.size());
    // The finish waits until the last piece is consumed, and from then on the condition stays
    // true. That matters because a stream that has begun to finish refuses any other flush mode.
    rc = PdfDeflate(&z, fed == input.size() && z.availIn == 0 ? kPdfZFinish : kPdfZNoFlush);
    EXPECT_TRUE(rc == kPdfZOk || rc == kPdfZStreamEnd || rc == kPdfZBufError) << rc;
    // A failed EXPECT does not leave the function, so without this break an error code would keep
    // the loop running forever.
    if (rc != kPdfZOk && rc != kPdfZStreamEnd && rc != kPdfZBufError) break;
    packed.insert(packed.end(), room.data(), room.data() + (room.size() - z.availOut));
  }
  EXPECT_EQ(PdfDeflateEnd(&z), kPdfZOk);
  return packed;
}

// Whatever the matcher picks, zlib's inflater must give back the input,
// whether it comes in one piece or in chunks, around the window's edges
// (32 KiB window, slide at 64 KiB less the lookahead) and the farthest
// distance a match may reach (32506).
TEST(Deflate, RoundTripsThroughZlib) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<uint8_t> mixed = Text(70000, 3);
  const std::vector<uint8_t> noise = Noise(50000, 4);
  // Text, noise, then text again: 30000, 50000 and 40000 bytes, so the kind of data changes within
  // one stream.
  mixed.insert(mixed.begin() + 30000, noise.begin(), noise.end());
  // A phrase repeated at exactly the given distance, noise between.
  const auto repeatedAt = [](size_t distance) {
    // The copied 300 bytes do not overlap their source at the distances used. At 32506 the copy
    // can match from its second byte at the earliest, because window index 0 never serves as a
    // candidate.
    std::vector<uint8_t> v = Noise(distance + 300, 12);
    std::copy_n(v.begin(), 300, v.begin() + static_cast<std::ptrdiff_t>(distance));
    return v;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"one_byte", {42}},
      {"two_bytes", {1, 2}},
      {"three_equal", {7, 7, 7}},
      {"text_small", Text(1000)},
      {"text_large", Text(600000)},  // many blocks, window slides
      {"noise", Noise(200000)},      // stored blocks
      {"zeros_large", std::vector<uint8_t>(300000, 0)},
      {"all_0xff", std::vector<uint8_t>(70000, 0xFF)},
      {"mixed", mixed},
      {"every_byte", [] {
         // 7 is odd, so b * 7 modulo 256 takes each value once: no byte repeats within a round of
         // 256, and matches have to come from earlier rounds.
         std::vector<uint8_t> v;
         for (int r = 0; r < 50; ++r)
           for (int b = 0; b < 256; ++b) v.push_back(static_cast<uint8_t>((b * 7 + r) & 0xFF));
         return v;
       }()},
      {"repeat_at_32505", repeatedAt(32505)},
      {"repeat_at_32506", repeatedAt(32506)},
      {"repeat_at_32507", repeatedAt(32507)},
      {"repeat_at_32768", repeatedAt(32768)},
  };
  // The window slides once the position reaches 32768 + 32506 = 65274, hence that size and the
  // next one. The others lie around one, two and three window sizes.
  for (const size_t n : {32767u, 32768u, 32769u, 65274u, 65275u, 65536u, 65537u, 98304u}) {
    cases.push_back({"text_window_edge", Text(n, static_cast<unsigned>(n))});
    std::vector<uint8_t> runs = Noise(n, static_cast<unsigned>(n));
    // Three values make only 27 different three-byte strings, so chains grow long and the limit on
    // candidates tried comes into play.
    for (size_t i = 0; i < n; ++i) runs[i] = static_cast<uint8_t>(runs[i] % 3);  // short matches everywhere
    cases.push_back({"three_symbols_window_edge", runs});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.data.size()) + " bytes");
    std::vector<uint8_t> packed;
    ASSERT_EQ(PdfDeflateCompressVector(c.data.data(), c.data.size(), &packed), kPdfZOk);
    EXPECT_EQ(ZlibInflate(packed, c.data.size()), c.data);
    // 261 is one byte short of the 262 the matcher wants ahead of it, so a first piece of that
    // size is merely stored. 7919 does not divide the window sizes, so piece ends drift across the
    // edges.
    for (const size_t chunk : {size_t{1}, size_t{261}, size_t{7919}}) {
      if (chunk == 1 && c.data.size() > 70000) continue;  // byte by byte only for the smaller ones
      EXPECT_EQ(ZlibInflate(PackInChunks(c.data, chunk), c.data.size()), c.data) << "chunks of " << chunk;
    }
    // With window bits 9 the buffer holds 1024 bytes and matches reach back 250, so a single piece
    // of 7919 bytes makes the window slide several times.
    EXPECT_EQ(ZlibInflate(PackInChunks(c.data, 7919, 9), c.data.size()), c.data) << "512-byte window";
  }
}

// Every window size, block size, strategy and longest match the stream
// takes, fed in uneven pieces with flushes between them: zlib's inflater
// gives back the input each time.
TEST(Deflate, RoundTripsWithEveryParameter) {
  std::vector<uint8_t> data = Text(30000, 21);
  const std::vector<uint8_t> noise = Noise(6000, 22);
  data.insert(data.begin() + 9000, noise.begin(), noise.end());
  data.insert(data.end(), 5000, 'x');
  // One generator serves all combinations, so each sees other piece sizes and flushes. Adding or
  // reordering a parameter value changes the pieces of those after it.
  std::mt19937 rng(23);
  for (const int windowBits : {9, 10, 12, 15})
    for (const int memLevel : {1, 5, 9})
      for (const int strategy : {0, kPdfZHuffmanOnly})
        for (const int longest : {3, 10, 258}) {
          SCOPED_TRACE("window bits " + std::to_string(windowBits) + ", memory level " + std::to_string(memLevel) +
                       ", strategy " + std::to_string(strategy) + ", longest match " + std::to_string(longest));
          PdfZStream z;
          ASSERT_EQ(PdfDeflateInit2(&z, 1, 8, windowBits, memLevel, strategy, longest, kPdfDeflateVersion,
                                    sizeof(PdfZStream)),
                    kPdfZOk);
          std::vector<uint8_t> packed;
          std::vector<uint8_t> room(997);
          size_t fed = 0;
          int rc = kPdfZOk;
          while (rc != kPdfZStreamEnd) {
            int flush = kPdfZFinish;
            if (fed < data.size()) {
              const size_t n = std::min<size_t>(rng() % 5000 + 1, data.size() - fed);
              z.nextIn = data.data() + fed;
              z.availIn = static_cast<uint32_t>(n);
              fed += n;
              flush = static_cast<int>(rng() % 4);  // no flush, partial, sync or full
            }
            do {
              z.nextOut = room.data();
              z.availOut = static_cast<uint32_t>(room.size());
              rc = PdfDeflate(&z, flush);
              ASSERT_TRUE(rc == kPdfZOk || rc == kPdfZStreamEnd || rc == kPdfZBufError) << rc;
              packed.insert(packed.end(), room.data(), room.data() + (room.size() - z.availOut));
            } while (z.availOut == 0 || (flush == kPdfZFinish && rc != kPdfZStreamEnd));
          }
          EXPECT_EQ(PdfDeflateEnd(&z), kPdfZOk);
          // Given the stream's own window bits, zlib refuses a header that declares a larger
          // window, so this checks the declared size too.
          EXPECT_EQ(ZlibInflate(packed, data.size(), windowBits), data);
        }
}

// After a full flush nothing refers back: the rest inflates on its own.
TEST(Deflate, FullFlushStartsAfresh) {
  const std::vector<uint8_t> first = Text(50000, 13);
  // The end of the first part is within reach and has the same phrasing, so matches into it would
  // be found if the flush had left the hash heads filled.
  std::vector<uint8_t> second(first.begin(), first.begin() + 20000);  // all of it seen before the flush
  PdfZStream z;
  // No frame: the second part has to inflate without a header in front of it or a checksum that
  // covers both parts.
  ASSERT_EQ(PdfDeflateInit2(&z, 1, 8, -15, 8, 0, 258, kPdfDeflateVersion, sizeof(PdfZStream)), kPdfZOk);
  std::vector<uint8_t> out(200000);
  z.nextOut = out.data();
  z.availOut = static_cast<uint32_t>(out.size());
  z.nextIn = first.data();
  z.availIn = static_cast<uint32_t>(first.size());
  ASSERT_EQ(PdfDeflate(&z, kPdfZFullFlush), kPdfZOk);
  // Marks the boundary exactly because the output had room to spare, so no flushed bytes are still
  // pending. The flush also ends on a whole byte, without which the tail could not be cut off
  // here.
  const size_t flushedAt = z.totalOut;
  z.nextIn = second.data();
  z.availIn = static_cast<uint32_t>(second.size());
  ASSERT_EQ(PdfDeflate(&z, kPdfZFinish), kPdfZStreamEnd);
  out.resize(z.totalOut);
  EXPECT_EQ(PdfDeflateEnd(&z), kPdfZOk);
  EXPECT_LT(out.size() - flushedAt, second.size() / 3);  // it still matches within itself
  const std::vector<uint8_t> tail(out.begin() + static_cast<std::ptrdiff_t>(flushedAt), out.end());
  EXPECT_EQ(ZlibInflate(tail, second.size(), -15), second);
}

// Photo-like samples: smooth shading with grain, three bytes a pixel.
std::vector<uint8_t> PhotoSamples(int width, int height) {
  std::vector<uint8_t> d(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  uint32_t s = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      s = s * 1664525u + 1013904223u;
      // The top three bits give 0 to 7, so the grain runs from -4 to 3, and all three samples of a
      // pixel share it.
      const int grain = static_cast<int>(s >> 29) - 4;
      uint8_t* p = d.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
      p[0] = static_cast<uint8_t>(std::clamp(128 + (x * 7 + y * 3) % 90 / 2 + grain, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(120 + (x + y) % 70 + grain, 0, 255));
      // Adding 6000 keeps the dividend from going negative for rows up to 3000, where % would give
      // a negative remainder. As a multiple of 60 it leaves the pattern where it was.
      p[2] = static_cast<uint8_t>(std::clamp(100 + (x * 5 - y * 2 + 6000) % 60 + grain, 0, 255));
    }
  return d;
}

// The matcher is meant to do at least as well as zlib's fastest level.
TEST(Deflate, CompressesNoWorseThanZlibsFastestLevel) {
  const struct {
    const char* what;
    std::vector<uint8_t> input;
  } cases[] = {
      {"content stream", Text(400000, 8)},
      {"photo-like samples", PhotoSamples(400, 300)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> ours;
    ASSERT_EQ(PdfDeflateCompressVector(c.input.data(), c.input.size(), &ours), kPdfZOk);
    // Holds the capacity going in and the compressed length coming out of compress2.
    uLongf zlibLength = compressBound(c.input.size());
    std::vector<uint8_t> theirs(zlibLength);
    ASSERT_EQ(compress2(theirs.data(), &zlibLength, c.input.data(), c.input.size(), 1), Z_OK);
    // There is no slack, so the result also depends on the zlib linked in. The next check makes
    // sure that both inputs really shrink.
    EXPECT_LE(ours.size(), zlibLength);
    EXPECT_LT(ours.size(), c.input.size());
  }
}

TEST(Deflate, StreamingWithSmallBuffersAndFlushes) {
  const std::vector<uint8_t> data = Text(100000, 5);
  for (const int flush : {kPdfZNoFlush, kPdfZPartialFlush, kPdfZSyncFlush, kPdfZFullFlush}) {
    PdfZStream z;
    ASSERT_EQ(PdfDeflateInit(&z, 6, kPdfDeflateVersion, sizeof(PdfZStream)), kPdfZOk);
    std::vector<uint8_t> packed;
    // Far smaller than a block's output, so most calls just drain pending bytes and a flush is
    // spread over many calls.
    uint8_t chunk[37];
    size_t fed = 0;
    int rc = kPdfZOk;
    while (rc != kPdfZStreamEnd) {
      const bool last = fed == data.size();
      if (z.availIn == 0 && !last) {
        const size_t n = std::min<size_t>(7919, data.size() - fed);
        z.nextIn = data.data() + fed;
        z.availIn = static_cast<uint32_t>(n);
        fed += n;
      }
      z.nextOut = chunk;
      z.availOut = sizeof chunk;
      // Finish may be asked for while output of the last flush is still waiting: pending bytes go
      // out before anything new is compressed.
      rc = PdfDeflate(&z, fed == data.size() && z.availIn == 0 ? kPdfZFinish : flush);
      ASSERT_TRUE(rc == kPdfZOk || rc == kPdfZStreamEnd || rc == kPdfZBufError) << rc;
      packed.insert(packed.end(), chunk, chunk + (sizeof chunk - z.availOut));
    }
    EXPECT_EQ(z.totalIn, data.size());
    EXPECT_EQ(PdfDeflateEnd(&z), kPdfZOk);
    EXPECT_EQ(ZlibInflate(packed, data.size()), data) << flush;
  }
}

TEST(Deflate, RawStreamWithoutFrame) {
  const std::vector<uint8_t> data = Text(5000);
  PdfZStream z;
  // Negative window bits start the stream as busy rather than initial, which skips the header, and
  // the finish then ends without a checksum.
  ASSERT_EQ(PdfDeflateInit2(&z, 1, 8, -15, 8, 0, 258, kPdfDeflateVersion, sizeof(PdfZStream)), kPdfZOk);
  std::vector<uint8_t> out(data.size() + 100);
  z.nextIn = data.data();
  z.availIn = static_cast<uint32_t>(data.size());
  z.nextOut = out.data();
  z.availOut = static_cast<uint32_t>(out.size());
  ASSERT_EQ(PdfDeflate(&z, kPdfZFinish), kPdfZStreamEnd);
  out.resize(z.totalOut);
  EXPECT_EQ(PdfDeflateEnd(&z), kPdfZOk);
  EXPECT_EQ(ZlibInflate(out, data.size(), -15), data);
}

TEST(Deflate, LevelHasNoEffect) {
  const std::vector<uint8_t> data = Text(20000);
  std::vector<uint8_t> outputs[2];
  const int levels[2] = {1, 9};
  for (int i = 0; i < 2; ++i) {
    PdfZStream z;
    ASSERT_EQ(PdfDeflateInit(&z, levels[i], kPdfDeflateVersion, sizeof(PdfZStream)), kPdfZOk);
    outputs[i].resize(data.size() + 100);
    z.nextIn = data.data();
    z.availIn = static_cast<uint32_t>(data.size());
    z.nextOut = outputs[i].data();
    z.availOut = static_cast<uint32_t>(outputs[i].size());
    ASSERT_EQ(PdfDeflate(&z, kPdfZFinish), kPdfZStreamEnd);
    outputs[i].resize(z.totalOut);
    PdfDeflateEnd(&z);
  }
  EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(Deflate, RefusesBadParametersAndShortOutput) {
  struct Case {
    const char* name;
    int method, windowBits, memLevel, strategy, longestMatch;
    const char* version;
    int recordSize;
    int expected;
  };
  const int size = sizeof(PdfZStream);
  // Each refused row differs from the accepted one in a single value, so the result can be put
  // down to that value. 56 stands for a record of another layout; with 8-byte pointers the real
  // one takes 72 bytes.
  const Case cases[] = {
      {"fine", 8, 15, 8, 0, 258, "1", size, kPdfZOk},
      {"longest_2", 8, 15, 8, 0, 2, "1", size, kPdfZStreamError},
      {"longest_259", 8, 15, 8, 0, 259, "1", size, kPdfZStreamError},
      {"window_8", 8, 8, 8, 0, 258, "1", size, kPdfZStreamError},
      {"window_16", 8, 16, 8, 0, 258, "1", size, kPdfZStreamError},
      {"method_7", 7, 15, 8, 0, 258, "1", size, kPdfZStreamError},
      {"memlevel_0", 8, 15, 0, 0, 258, "1", size, kPdfZStreamError},
      {"memlevel_10", 8, 15, 10, 0, 258, "1", size, kPdfZStreamError},
      {"strategy_3", 8, 15, 8, 3, 258, "1", size, kPdfZStreamError},
      {"version_2", 8, 15, 8, 0, 258, "2.0", size, kPdfZVersionError},
      {"record_size", 8, 15, 8, 0, 258, "1", 56, kPdfZVersionError},
  };
  for (const Case& c : cases) {
    PdfZStream z;
    EXPECT_EQ(PdfDeflateInit2(&z, 1, c.method, c.windowBits, c.memLevel, c.strategy, c.longestMatch, c.version,
                              c.recordSize),
              c.expected)
        << c.name;
  }
  // Version and record size are checked before the stream pointer, so both must be right here for
  // the null stream to be what is reported.
  EXPECT_EQ(PdfDeflateInit2(nullptr, 1, 8, 15, 8, 0, 258, "1", size), kPdfZStreamError);

  const std::vector<uint8_t> data = Noise(5000);
  std::vector<uint8_t> out(100);
  size_t length = out.size();
  // The finish call itself returns 0 with the output full; the one-shot function turns that into
  // -5 and leaves length as it was, so the next call can use it again.
  EXPECT_EQ(PdfDeflateCompress(out.data(), &length, data.data(), data.size()), kPdfZBufError);
  EXPECT_EQ(PdfDeflateCompress(nullptr, &length, data.data(), data.size()), kPdfZStreamError);

  // Ending a stream that is still busy says so.
  PdfZStream z;
  ASSERT_EQ(PdfDeflateInit(&z, 1, "1", size), kPdfZOk);
  z.nextIn = data.data();
  z.availIn = static_cast<uint32_t>(data.size());
  z.nextOut = out.data();
  z.availOut = static_cast<uint32_t>(out.size());
  // Without a flush, the matcher keeps up to 261 bytes back and no final block is written, so the
  // stream stays busy.
  EXPECT_EQ(PdfDeflate(&z, kPdfZNoFlush), kPdfZOk);
  EXPECT_EQ(PdfDeflateEnd(&z), kPdfZDataError);
  // The first call freed the state in spite of its error code, so there is nothing left to end.
  EXPECT_EQ(PdfDeflateEnd(&z), kPdfZStreamError);
}

TEST(DeflateTrees, CodeLengthsAreLimitedAndComplete) {
  // Fibonacci frequencies make the deepest unlimited Huffman trees.
  std::vector<uint32_t> fib(30);
  fib[0] = fib[1] = 1;
  // Unlimited, 30 such frequencies would give codes of up to 29 bits, well past both limits. Even
  // 7 bits have room for 128 symbols, so a complete code exists.
  for (size_t i = 2; i < fib.size(); ++i) fib[i] = fib[i - 1] + fib[i - 2];
  for (const int maxBits : {7, 15}) {
    const std::vector<uint8_t> lengths = PdfDeflateCodeLengths(fib, maxBits);
    double kraft = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
      ASSERT_GE(lengths[i], 1) << i;
      ASSERT_LE(lengths[i], maxBits) << i;
      kraft += 1.0 / static_cast<double>(1u << lengths[i]);
      if (i > 0) {
        EXPECT_LE(lengths[i], lengths[i - 1]);  // more frequent, not longer
      }
    }
    // A complete code's 2^-length terms add up to exactly 1, as lengths 1, 2 and 2 do: 1/2 + 1/4 +
    // 1/4. Such powers of two are exact in a double, so rounding plays no part.
    EXPECT_DOUBLE_EQ(kraft, 1.0);
  }
  // One used symbol still gets a partner, so each sends a bit.
  std::vector<uint32_t> one(30, 0);
  one[5] = 10;
  const auto lengths = PdfDeflateCodeLengths(one, 15);
  EXPECT_EQ(lengths[5], 1);
  // Two codes of one bit, that of symbol 5 and its unused partner's, make the code complete.
  EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 1), 2);
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

uint64_t Fnv(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 14695981039346656037ull;
  // The multiplication wraps modulo 2^64 on purpose. Each step works on the result of the one
  // before, so the order of the bytes counts as well as their values.
  for (const uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash ^ bytes.size();
}

// The compressed bytes of several kinds of input, pinned, so that a change
// of output is always a deliberate one (no file or peer relies on these
// bytes, only on what they inflate to).
// Compresses with a window of 2^windowBits bytes through the streaming calls.
std::vector<uint8_t> PackWithWindow(const std::vector<uint8_t>& input, int windowBits) {
  PdfZStream z;
  EXPECT_EQ(PdfDeflateInit2(&z, 1, 8, windowBits, 8, 0, 258, kPdfDeflateVersion, sizeof(PdfZStream)), kPdfZOk);
  std::vector<uint8_t> out(input.size() * 2 + 100);
  z.nextIn = input.data();
  z.availIn = static_cast<uint32_t>(input.size());
  z.nextOut = out.data();
  z.availOut = static_cast<uint32_t>(out.size());
  // The stream must end in this one call; otherwise the hash would cover only part of the output.
  EXPECT_EQ(PdfDeflate(&z, kPdfZFinish), kPdfZStreamEnd);
  out.resize(z.totalOut);
  EXPECT_EQ(PdfDeflateEnd(&z), kPdfZOk);
  return out;
}

// Small windows slide often; noise fills the matcher's tables to the brim.
TEST(Deflate, CompressedBytesStayTheSameInSmallWindows) {
  const struct {
    const char* what;
    std::vector<uint8_t> input;
    int windowBits;
    uint64_t hash;
  } cases[] = {
      {"text, 512-byte window", Text(200000, 8), 9, 11509615350637733825ull},
      {"noise, 4 KiB window", Noise(300000, 9), 12, 7351575858673536086ull},
      {"noise then text, 32 KiB window", [] {
         // The text comes after tables filled by noise, so its first lookups start among leftover
         // entries.
         auto v = Noise(400000, 10);
         const auto t = Text(400000, 11);
         v.insert(v.end(), t.begin(), t.end());
         return v;
       }(), 15, 9393810068111280624ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A mismatch says only that the output changed, not that it is wrong; the round-trip tests
    // decide that. After an intended change the constants have to be replaced.
    EXPECT_EQ(Fnv(PackWithWindow(c.input, c.windowBits)), c.hash);
  }
}

TEST(Deflate, CompressedBytesStayTheSame) {
  std::vector<uint8_t> shades(300000);
  // Each value is held for three bytes and every seventh byte is raised by 3, which cuts repeats
  // short: bytes 6, 7 and 8 are 2, 5 and 2. The largest sum is 253, so the cast loses nothing.
  for (size_t i = 0; i < shades.size(); ++i) shades[i] = static_cast<uint8_t>((i / 3) % 251 + (i % 7 == 0 ? 3 : 0));
  std::vector<uint8_t> runs(200000, 0);
  // Leaves runs of 996 zeros, longer than one match can cover, so each takes several.
  for (size_t i = 0; i < runs.size(); i += 997) runs[i] = 0xFF;
  const struct {
    const char* what;
    std::vector<uint8_t> input;
    uint64_t hash;
  } cases[] = {
      {"content stream", Text(700000, 5), 14195368452195659122ull},
      {"noise", Noise(100000, 6), 2224875138943599355ull},
      {"shaded samples", shades, 14929448941678697868ull},
      {"long runs", runs, 395345077795194023ull},
      {"short text", Text(1000, 7), 12650571404653931689ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> out;
    ASSERT_EQ(PdfDeflateCompressVector(c.input.data(), c.input.size(), &out), kPdfZOk);
    EXPECT_EQ(Fnv(out), c.hash);
  }
}

}  // namespace
}  // namespace folvex

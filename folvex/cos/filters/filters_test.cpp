/*
 * Checks the PDF stream filters from three sides: the inflater on its own, the chain that undoes a
 * stream's filter codes in order, and the separate ASCII85, ASCIIHex and RunLength decoders.
 * Sample bytes are packed by the project's own deflate, by zlib or by an outside tool, wrapped in
 * a stream where a chain is under test, then decoded and compared with the original. Damaged input
 * matters as much as good input: a decoder has to report the right status and still hand back the
 * bytes it produced before the fault. Decoding through a chain must leave the stream's own bytes
 * alone, while the in-place calls replace them.
 */
#include "folvex/cos/filters/filters.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/filters/deflate.h"
#include "folvex/cos/status.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;

// The view's length sets the size, so a literal such as "abc" gives 3 bytes without its
// terminator.
std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The generator starts from a fixed seed on each call, so repeated calls agree and a shorter
// sample is a prefix of a longer one. About one line in seven is followed by 40 random bytes,
// which give the compressor something it can't shrink.
std::vector<uint8_t> SampleContent(size_t n) {
  // Text like a content stream, with a stretch of noise in it.
  std::string s;
  std::mt19937 rng(5);
  while (s.size() < n) {
    s += "BT /F1 12 Tf 72 " + std::to_string(rng() % 700) + " Td (Line " + std::to_string(rng() % 1000) + ") Tj ET\n";
    if (rng() % 7 == 0) {
      for (int i = 0; i < 40; ++i) s.push_back(static_cast<char>(rng()));
    }
  }
  // The loop stops at or just past n, so the surplus of the last line is cut off here.
  s.resize(n);
  return Bytes(s);
}

// Runs `zlib-flate mode` (from qpdf) over input; false when the tool is missing.
bool ZlibFlate(const std::string& mode, const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "in.bin";
  {
    // The inner block closes the file, and so flushes it, before the tool reads it as its standard
    // input.
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  }
  const vd::test::ToolRun run = vd::test::RunTool({"zlib-flate", mode}, {.stdin_file = in});
  // On this path output keeps whatever it held, so callers must look at the result first.
  if (!run.ok()) return false;
  output->assign(run.out.begin(), run.out.end());
  return true;
}

// Copies data into a stream with no filter parameters, so no predictor applies unless a test adds
// one. The array has one byte more than length says, and that last byte is left unset.
PdfStream MakeStream(const std::vector<uint8_t>& data, std::string codes) {
  PdfStream s;
  s.filterCodes = std::move(codes);
  s.length = static_cast<int32_t>(data.size());
  s.data.reset(new uint8_t[data.size() + 1]);
  std::copy(data.begin(), data.end(), s.data.get());
  return s;
}

// ---- Flate -------------------------------------------------------------------

TEST(Inflate, MatchesZlibFlateOnIndependentData) {
  const std::vector<uint8_t> original = SampleContent(300000);
  std::vector<uint8_t> packed;
  // Only the first run may skip the test. Once it has worked the tool is known to be there, so a
  // failure of the second run is a real failure.
  if (!ZlibFlate("-compress", original, &packed)) GTEST_SKIP() << "zlib-flate (qpdf) is not installed";
  std::vector<uint8_t> reference;
  ASSERT_TRUE(ZlibFlate("-uncompress", packed, &reference));
  std::vector<uint8_t> ours;
  ASSERT_EQ(PdfInflate(packed, true, &ours), kPdfOk);
  EXPECT_EQ(ours, reference);
  EXPECT_EQ(ours, original);
}

TEST(Inflate, DamageIsReportedWithWhatCameBefore) {
  const std::vector<uint8_t> original = SampleContent(20000);
  std::vector<uint8_t> packed;
  ASSERT_EQ(PdfDeflateCompressVector(original.data(), original.size(), &packed), kPdfZOk);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<uint8_t> truncated(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
  // XOR with a non-zero value always changes a byte, so these two are sure to differ from the
  // packed original.
  std::vector<uint8_t> corrupt = packed;
  corrupt[packed.size() / 2] ^= 0xFF;
  corrupt[packed.size() / 2 + 1] ^= 0x5A;
  std::vector<uint8_t> badHeader = packed;
  // The low four bits of the first zlib byte name the method, and deflate is 8, so 0x00 can't
  // begin a valid stream.
  badHeader[0] = 0x00;
  std::vector<uint8_t> badChecksum = packed;
  // The last byte belongs to the Adler-32 trailer. The compressed data before it is intact, yet
  // the result must still be reported as damaged.
  badChecksum.back() ^= 1;
  // Input of no bytes counts as damaged too, since even an empty text has a zlib header and
  // trailer.
  const Case cases[] = {{"truncated", truncated}, {"corrupt", corrupt}, {"bad_header", badHeader},
                        {"bad_checksum", badChecksum}, {"empty", {}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(PdfInflate(c.data, true, &out), kPdfFilterDamaged) << c.name;
    // What came out before the damage is a true prefix of the data. (Bits
    // flipped inside a block may decode to a few bytes of anything before
    // the damage shows, so there neither the prefix nor its length holds.)
    if (std::string(c.name) != "corrupt") {
      // This must be an ASSERT: std::equal below reads as many bytes from original as out holds,
      // and would run past its end if out were longer.
      ASSERT_LE(out.size(), original.size()) << c.name;
      EXPECT_TRUE(std::equal(out.begin(), out.end(), original.begin())) << c.name;
    }
  }
}

TEST(Inflate, GrowsTheBlockUntilTheDataFits) {
  // 1 MiB of zeros packs into about a kilobyte: the first block of 4x the
  // input is far too small and is doubled until it holds everything.
  const std::vector<uint8_t> zeros(1 << 20, 0);
  // compressBound gives the worst case; compress then overwrites packedLength with the real size,
  // which the resize below uses.
  uLongf packedLength = compressBound(zeros.size());
  std::vector<uint8_t> packed(packedLength);
  ASSERT_EQ(compress(packed.data(), &packedLength, zeros.data(), zeros.size()), Z_OK);
  packed.resize(packedLength);
  std::vector<uint8_t> out;
  ASSERT_EQ(PdfInflate(packed, true, &out), kPdfOk);
  EXPECT_EQ(out, zeros);

  // Output exactly filling the first block (4 x input + 1) still comes back whole.
  for (size_t n = 0; n < 200; ++n) {
    // At n = 0 the packed form is a complete zlib stream with nothing in it. That must give kPdfOk
    // and no bytes, unlike input that is itself empty.
    std::vector<uint8_t> data(n, 'a');
    uLongf len = compressBound(n);
    std::vector<uint8_t> p(len);
    ASSERT_EQ(compress2(p.data(), &len, data.data(), n, 0), Z_OK);  // stored: small expansion
    p.resize(len);
    std::vector<uint8_t> back;
    ASSERT_EQ(PdfInflate(p, true, &back), kPdfOk) << n;
    EXPECT_EQ(back, data) << n;
  }
}

TEST(Inflate, OutputIsCappedAgainstDecompressionBombs) {
  // A little over the cap of zeros, packed by zlib without ever holding it whole.
  const uint64_t total = limits::kMaxInflateOutput + (1u << 20);
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 9), Z_OK);
  std::vector<uint8_t> zeros(1 << 20, 0);
  std::vector<uint8_t> packed(1 << 20);
  std::vector<uint8_t> bomb;
  // Zeros go in by whole blocks of 1 MiB until at least total bytes are fed, and Z_FINISH comes
  // only with the last block, because deflate takes no new input after it.
  for (uint64_t fed = 0; fed < total; fed += zeros.size()) {
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(zeros.size());
    const int flush = fed + zeros.size() >= total ? Z_FINISH : Z_NO_FLUSH;
    // A full output buffer means deflate may have more to give, so it is called again; space left
    // over means it has taken all of this block.
    do {
      z.next_out = packed.data();
      z.avail_out = static_cast<uInt>(packed.size());
      deflate(&z, flush);
      bomb.insert(bomb.end(), packed.data(), packed.data() + (packed.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);

  std::vector<uint8_t> out;
  // The flag decides what happens at the cap. With true the call fails and leaves nothing behind;
  // with false it succeeds with exactly the first kMaxInflateOutput bytes.
  EXPECT_EQ(PdfInflate(bomb, true, &out), kPdfNoMemory);  // one Flate filter: refused
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(PdfInflate(bomb, false, &out), kPdfOk);  // inside a chain: cut at the cap
  EXPECT_EQ(out.size(), limits::kMaxInflateOutput);
}

// ---- the decode chain ------------------------------------------------------

TEST(FilterDecode, ChainsAndCodes) {
  const std::vector<uint8_t> text = SampleContent(5000);
  std::vector<uint8_t> packed;
  ASSERT_EQ(PdfDeflateCompressVector(text.data(), text.size(), &packed), kPdfZOk);
  std::string a85;
  PdfFilterAscii85Encode(&a85, packed);
  a85.insert(10, "\r\n");  // line breaks inside ASCII85 data are skipped

  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::string codes;
    int status;
    std::vector<uint8_t> expected;
  };
  // Codes are undone from left to right: " 2 64" removes ASCII85 first and inflates what is left.
  // An LZW code refuses the chain wherever it stands, even after a Flate step that would work.
  // RunLength or DCT alone gives kPdfOk with no bytes, so success doesn't by itself mean there is
  // output. Nine codes are over the limit on chain length.
  const Case cases[] = {
      {"flate", packed, " 64", kPdfOk, text},
      {"ascii85_then_flate", Bytes(a85), " 2 64", kPdfOk, text},
      {"lzw_anywhere", packed, " 4 64", kPdfFilterLzw, {}},
      {"lzw_later", packed, " 64 4", kPdfFilterLzw, {}},
      {"unknown", packed, "-1", kPdfFilterUnknown, {}},
      {"malformed_codes", packed, " 6x4", kPdfFilterUnknown, {}},
      {"runlength_alone", packed, " 8", kPdfOk, {}},
      {"dct_alone", packed, " 32", kPdfOk, {}},
      {"too_long", packed, " 64 64 64 64 64 64 64 64 64", kPdfFilterChainTooLong, {}},
      {"damaged_flate", std::vector<uint8_t>(packed.begin(), packed.begin() + 100), " 64", kPdfFilterDamaged, {}},
  };
  for (const Case& c : cases) {
    PdfStream stream = MakeStream(c.data, c.codes);
    PdfDecoded out;
    EXPECT_EQ(PdfFilterDecode(&stream, &out), c.status) << c.name;
    // The expected bytes of a failing case are not compared; its empty list says nothing about the
    // output.
    if (c.status == kPdfOk) {
      EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()), c.expected) << c.name;
    }
    // The stream's own data is never touched by decoding.
    EXPECT_EQ(std::vector<uint8_t>(stream.data.get(), stream.data.get() + stream.length), c.data) << c.name;
    // Release is called after failed decodes as well, and has to leave out empty in both cases.
    PdfFilterRelease(&stream, &out);
    EXPECT_TRUE(out.empty());
  }
}

// With no filters the result points straight at the stream's buffer instead of a copy, so it is
// good only as long as that buffer is. Release must then let go of the pointer without freeing the
// bytes.
TEST(FilterDecode, NoFiltersHandsOutTheStreamsOwnBytes) {
  PdfStream stream = MakeStream(Bytes("plain"), "");
  PdfDecoded out;
  ASSERT_EQ(PdfFilterDecode(&stream, &out), kPdfOk);
  EXPECT_TRUE(out.IsStreamData());
  EXPECT_EQ(out.data(), stream.data.get());
  PdfFilterRelease(&stream, &out);
  EXPECT_EQ(stream.data[0], 'p');  // still there
  // A null stream decodes to nothing and counts as success.
  EXPECT_EQ(PdfFilterDecode(nullptr, &out), kPdfOk);
  EXPECT_TRUE(out.empty());
}

TEST(FilterDecode, PredictorOfTheMatchingEntryIsUndone) {
  // Rows of 5 columns with PNG Up tags, deflated: what an xref stream holds.
  const std::vector<uint8_t> rows = {2, 1, 0, 0, 10, 0, 2, 0, 0, 0, 5, 1};
  std::vector<uint8_t> packed;
  ASSERT_EQ(PdfDeflateCompressVector(rows.data(), rows.size(), &packed), kPdfZOk);
  PdfStream stream = MakeStream(packed, " 64");
  auto parms = std::make_unique<PdfFilterParms>();
  parms->kind = PdfFilterParms::kFlate;
  // Predictor 12 with 5 columns; colours and bits per component are absent. The entry stands first
  // in the list, matching the only filter.
  parms->flate = PdfFlateParms{12, -1, -1, 5, -1};
  stream.parameters.push_back(std::move(parms));
  PdfDecoded out;
  ASSERT_EQ(PdfFilterDecode(&stream, &out), kPdfOk);
  // Up adds the byte above, and the first row has zeros above it. Row one stays 1 0 0 10 0; row
  // two is 0 0 0 5 1 plus that, which gives 1 0 0 15 1.
  EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()),
            (std::vector<uint8_t>{1, 0, 0, 10, 0, 1, 0, 0, 15, 1}));
}

// Only a text naming exactly one known filter gives a value. 3 has two bits set and is no single
// code, so it gives 0, as do chains, empty or null text and the unknown mark.
TEST(FilterDecode, CodeValue) {
  EXPECT_EQ(PdfFilterCodeValue(" 16"), 16);
  EXPECT_EQ(PdfFilterCodeValue(" 64"), 64);
  EXPECT_EQ(PdfFilterCodeValue(" 2 64"), 0);
  EXPECT_EQ(PdfFilterCodeValue(" 3"), 0);
  EXPECT_EQ(PdfFilterCodeValue(""), 0);
  EXPECT_EQ(PdfFilterCodeValue(nullptr), 0);
  EXPECT_EQ(PdfFilterCodeValue("-1"), 0);
}

TEST(StreamInPlace, DecodeEditEncodeRoundTrip) {
  const std::vector<uint8_t> text = SampleContent(3000);
  std::vector<uint8_t> packed;
  ASSERT_EQ(PdfDeflateCompressVector(text.data(), text.size(), &packed), kPdfZOk);
  std::string a85;
  PdfFilterAscii85Encode(&a85, packed);
  PdfStream stream = MakeStream(Bytes(a85), " 2 64");
  ASSERT_EQ(PdfStreamDecodeInPlace(&stream), kPdfOk);
  ASSERT_EQ(std::vector<uint8_t>(stream.data.get(), stream.data.get() + stream.length), text);
  stream.data[0] = 'X';  // an edit
  // Encoding has to run the chain backwards, Flate first and ASCII85 last, because decoding
  // removes ASCII85 first.
  ASSERT_EQ(PdfStreamEncodeInPlace(&stream), kPdfOk);
  // ASCII85 is outermost again.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.data.get()) + stream.length - 2, 2), "~>");
  PdfDecoded out;
  ASSERT_EQ(PdfFilterDecode(&stream, &out), kPdfOk);
  std::vector<uint8_t> edited = text;
  edited[0] = 'X';
  EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()), edited);

  // Damaged data is refused and kept as it was.
  PdfStream damaged = MakeStream(std::vector<uint8_t>(packed.begin(), packed.begin() + 50), " 64");
  // Unlike PdfFilterDecode, which hands over a separate result, this call would overwrite the only
  // copy, so on failure length and bytes must stay as they were.
  EXPECT_EQ(PdfStreamDecodeInPlace(&damaged), kPdfFilterDamaged);
  EXPECT_EQ(damaged.length, 50);
  EXPECT_TRUE(std::equal(packed.begin(), packed.begin() + 50, damaged.data.get()));
  PdfStream dct = MakeStream(text, " 32");
  // A DCT stream can't be encoded again; the call refuses it and leaves the length unchanged.
  EXPECT_EQ(PdfStreamEncodeInPlace(&dct), kPdfFilterUnknown);
  EXPECT_EQ(dct.length, static_cast<int32_t>(text.size()));
  // Here null is an error, whereas PdfFilterDecode accepts it.
  EXPECT_EQ(PdfStreamDecodeInPlace(nullptr), kPdfBadArgument);
}

// ---- ASCII85 -----------------------------------------------------------------

TEST(Ascii85, AgreesWithPythonsEncoder) {
  // Pairs made with Python's base64.a85encode.
  struct Case {
    std::vector<uint8_t> bytes;
    std::string text;
  };
  // 0, 7, 14 up to 252 make 37 bytes: nine full groups and one byte over, so 9 x 5 + 2 = 47
  // characters.
  std::vector<uint8_t> every7;
  for (int i = 0; i < 256; i += 7) every7.push_back(static_cast<uint8_t>(i));
  // A last group of n bytes is padded with zeros and written as n + 1 characters. "a" becomes
  // 0x61000000, whose first base-85 digits are 31 and 14; adding 33 gives "@" and "/". Only a full
  // group of zeros shrinks to "z", so the single zero byte at the end of the nine-byte case
  // becomes "!!".
  const Case cases[] = {
      {{}, ""},
      {Bytes("a"), "@/"},
      {Bytes("ab"), "@:B"},
      {Bytes("abc"), "@:E^"},
      {Bytes("abcd"), "@:E_W"},
      {{0, 0, 0, 0}, "z"},
      {{0, 0, 0, 0, 'x', 0, 0, 0, 0}, "zGQ7^D!!"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!"},
      {every7, "!!`uK*$Zpf3'Tl,<*NgGE-HbbN0B^(W3<YC`66T^i90P$qu"},
      {Bytes("Man is distinguished"), "9jqo^BlbD-BleB1DJ+*+F(f,q"},
  };
  for (const Case& c : cases) {
    std::string encoded;
    PdfFilterAscii85Encode(&encoded, c.bytes);
    EXPECT_EQ(encoded, c.text + "~>");
    std::vector<uint8_t> decoded;
    EXPECT_EQ(PdfFilterAscii85Decode(&decoded, Bytes(c.text + "~>")), kPdfOk) << c.text;
    EXPECT_EQ(decoded, c.bytes) << c.text;
    // decoded still holds the first result, so the decoder must replace its contents and not
    // append.
    EXPECT_EQ(PdfFilterAscii85Decode(&decoded, Bytes(c.text)), kPdfOk) << c.text;  // without end mark
    EXPECT_EQ(decoded, c.bytes) << c.text;
  }
}

TEST(Ascii85, RoundTripsEveryLength) {
  std::mt19937 rng(3);
  for (size_t n = 0; n < 300; ++n) {
    std::vector<uint8_t> data(n);
    // About a third of the bytes are forced to zero so that whole zero groups, written as "z",
    // turn up among the ordinary ones.
    for (auto& b : data) b = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng());
    std::string text;
    PdfFilterAscii85Encode(&text, data);
    std::vector<uint8_t> back;
    ASSERT_EQ(PdfFilterAscii85Decode(&back, Bytes(text)), kPdfOk);
    ASSERT_EQ(back, data) << n;
  }
}

TEST(Ascii85, BadTextIsRefusedKeepingWhatCameBefore) {
  struct Case {
    const char* text;
    std::vector<uint8_t> kept;
  };
  // Whole groups decoded before the fault are kept and the broken group is dropped entirely: in
  // the third case "@:E" gives nothing. "uuuuu" stands for 85^5 - 1 = 4437053124, above the 32-bit
  // limit of 4294967295.
  const Case cases[] = {
      {"@:E_Wz!z", {'a', 'b', 'c', 'd', 0, 0, 0, 0}},  // "z" inside a group
      {"@:E_W~x", {'a', 'b', 'c', 'd'}},               // "~" without ">"
      {"@:E_W@:E{", {'a', 'b', 'c', 'd'}},              // character outside the alphabet
      {"@:E_W@", {'a', 'b', 'c', 'd'}},                 // a final group of one character
      {"uuuuu", {}},                                     // more than 32 bits
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(PdfFilterAscii85Decode(&out, Bytes(c.text)), kPdfFilterDamaged) << c.text;
    EXPECT_EQ(out, c.kept) << c.text;
  }
}

TEST(Ascii85, ImageDecodeStopsAtItsCapacity) {
  std::vector<uint8_t> out;
  // "zz" stands for 8 zero bytes; the capacity of 6 cuts inside the second group, and that is
  // still a success.
  EXPECT_EQ(PdfFilterAscii85DecodeImage(&out, 6, Bytes("zz~>")), kPdfOk);
  EXPECT_EQ(out.size(), 6u);
  // This call returns 1 or 0 and not a status code, so success here is not to be compared with
  // kPdfOk.
  EXPECT_EQ(PdfFilterAscii85DecodeText(&out, Bytes("@:E_W\r\n@/~>")), 1);
  EXPECT_EQ(out, Bytes("abcda"));
  EXPECT_EQ(PdfFilterAscii85DecodeText(nullptr, Bytes("@/")), 0);
}

// ---- ASCIIHex and RunLength --------------------------------------------------

TEST(AsciiHex, Decodes) {
  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;
  };
  // Spaces and line ends are skipped even between the two digits of a byte, and ">" ends the data,
  // so the "ff" after it is ignored. A lone last digit is the high half: "7" gives 0x70.
  const Case cases[] = {{"4a4B", {0x4A, 0x4B}}, {"7", {0x70}},         {"A", {0xA0}},
                        {"4 1\r\n42 >ff", {0x41, 0x42}}, {"fF", {0xFF}}, {"0>", {0x00}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(PdfFilterAsciiHexDecode(&out, Bytes(c.text)), 1) << c.text;
    EXPECT_EQ(out, c.bytes) << c.text;
  }
  std::vector<uint8_t> out;
  // Empty input gives 0, the same answer as a missing output vector.
  EXPECT_EQ(PdfFilterAsciiHexDecode(&out, {}), 0);
  EXPECT_EQ(PdfFilterAsciiHexDecode(nullptr, Bytes("41")), 0);
}

TEST(RunLength, DecodesAndStaysInBounds) {
  struct Case {
    const char* name;
    std::vector<uint8_t> in;
    size_t cap;
    std::vector<uint8_t> out;
  };
  // A length byte L below 128 copies the next L + 1 bytes, one above 128 repeats the next byte 257
  // - L times, and 128 ends the data. So 0xFE gives 3 copies, and 0x81 asks for 128 but is cut to
  // the cap of 10. A literal run of 6 with 2 bytes left gives those 2, and a repeat with no byte
  // after it gives none.
  const Case cases[] = {
      {"repeat", {0xFE, 0x41}, 100, {0x41, 0x41, 0x41}},
      {"end_first", {0x80, 0x41, 0x42}, 100, {}},
      {"literal_then_end", {0x02, 'a', 'b', 'c', 0x80, 0x00, 'z'}, 100, {'a', 'b', 'c'}},
      {"literal_past_input", {0x05, 'a', 'b'}, 100, {'a', 'b'}},
      {"repeat_past_cap", {0x81, 'x'}, 10, std::vector<uint8_t>(10, 'x')},
      {"length_byte_last", {0x00, 'a', 0xFE}, 100, {'a'}},
      {"empty", {}, 100, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    PdfFilterRunLengthDecode(&out, c.in, c.cap);
    EXPECT_EQ(out, c.out) << c.name;
  }
}

}  // namespace
}  // namespace folvex

#include "folvex/codecs/ccitt.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace folvex {
namespace {

struct Bitmap {
  int32_t width = 0, rows = 0;
  std::vector<uint8_t> bits;  // 1 = black
  size_t rowBytes() const { return (static_cast<size_t>(width) + 7) / 8; }
  void Set(int x, int y) { bits[rowBytes() * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }
};

Bitmap Picture(int32_t width, int32_t rows, int kind, unsigned seed) {
  Bitmap b{width, rows, {}};
  b.bits.assign(b.rowBytes() * rows, 0);
  std::mt19937 rng(seed);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x) {
      bool black = false;
      switch (kind) {
        case 0: black = ((x / 9) % 3 == 0 && (y / 5) % 2 == 0) || (x + 2 * y) % 37 < 3; break;  // strokes
        case 1: black = rng() % 3 == 0; break;                                                  // noise
        case 2: black = (x + y) % 2 == 0; break;                                                // checkerboard
        case 3: black = true; break;
        default: break;  // white
      }
      if (black) b.Set(x, y);
    }
  return b;
}

struct Encoded {
  std::vector<uint8_t> data;     // the raw coded strip
};

// Codes the bitmap with libtiff into a one-strip TIFF and takes its strip.
Encoded Encode(const Bitmap& b, int compression, uint32_t group3Options) {
  // One file per process: the test cases run in parallel.
  const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/fax-" + std::to_string(::getpid()) + ".tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(b.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(b.rows));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(b.rows));
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, group3Options);
  std::vector<uint8_t> row(b.rowBytes());
  for (int y = 0; y < b.rows; ++y) {
    std::copy_n(b.bits.begin() + long(b.rowBytes() * y), b.rowBytes(), row.begin());
    TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
  }
  TIFFClose(t);
  Encoded e;
  t = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(t, nullptr);
  e.data.resize(TIFFRawStripSize(t, 0));
  TIFFReadRawStrip(t, 0, e.data.data(), tmsize_t(e.data.size()));
  TIFFClose(t);
  std::filesystem::remove(path);
  return e;
}

enum class Entry { G31D, G32D, G4 };

int Decode(Entry entry, const std::vector<uint8_t>& data, const Bitmap& b, std::vector<uint8_t>& out,
           CcittOptions o = {}, int32_t k = 4) {
  out.assign(b.bits.size(), 0xAA);
  switch (entry) {
    case Entry::G31D:
      return PdfCcittDecodeG31D(data.data(), b.width, b.rows, int64_t(data.size()), out.data(), int64_t(out.size()), o);
    case Entry::G32D:
      return PdfCcittDecodeG32D(data.data(), b.width, b.rows, int64_t(data.size()), out.data(), int64_t(out.size()), k, o);
    case Entry::G4:
      return PdfCcittDecodeG4(data.data(), b.width, b.rows, int64_t(data.size()), out.data(), int64_t(out.size()), o);
  }
  return -100;
}

struct Coding {
  const char* name;
  int compression;
  uint32_t options;
  Entry entry;
  bool align;
};

const Coding kCodings[] = {
    {"G3 1-D with EOLs", COMPRESSION_CCITTFAX3, 0, Entry::G31D, false},
    {"G3 1-D, EOLs byte-aligned", COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, Entry::G31D, true},
    {"G3 1-D without EOLs, rows byte-aligned", COMPRESSION_CCITTRLE, 0, Entry::G31D, true},
    {"G3 2-D with EOLs", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, Entry::G32D, false},
    {"G3 2-D, EOLs byte-aligned", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, Entry::G32D, true},
    {"G4", COMPRESSION_CCITTFAX4, 0, Entry::G4, false},
};

TEST(Ccitt, DecodesLibtiffCodingsBitExactBothPolarities) {
  for (const Coding& c : kCodings)
    for (const int32_t width : {2, 7, 8, 13, 64, 1728, 2000, 5000})
      for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(width) + " kind " + std::to_string(kind));
        const Bitmap b = Picture(width, 23, kind, unsigned(width + kind));
        const Encoded e = Encode(b, c.compression, c.options);
        std::vector<uint8_t> out;
        CcittOptions o;
        o.encodedByteAlign = c.align;
        ASSERT_EQ(Decode(c.entry, e.data, b, out, o), kCcittOk);
        EXPECT_EQ(out, b.bits);
        o.blackIs1 = false;
        ASSERT_EQ(Decode(c.entry, e.data, b, out, o, 100), kCcittOk);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(uint8_t(~out[i]), b.bits[i]) << i;
      }
}

TEST(Ccitt, TruncatedAndDamagedDataEndWithAnErrorAndStayInBounds) {
  for (const Coding& c : kCodings) {
    SCOPED_TRACE(c.name);
    const Bitmap b = Picture(61, 9, 0, 3);
    const Encoded e = Encode(b, c.compression, c.options);
    CcittOptions o;
    o.encodedByteAlign = c.align;
    // Every prefix, ending mid-word and mid-code.
    for (size_t n = 1; n + 1 < e.data.size(); ++n) {
      const std::vector<uint8_t> cut(e.data.begin(), e.data.begin() + long(n));
      std::vector<uint8_t> out;
      const int r = Decode(c.entry, cut, b, out, o);
      // Only the last bytes (EOFB, RTC or padding) may go without an error.
      if (n + 4 < e.data.size() && c.entry == Entry::G4) {
        EXPECT_TRUE(r == kCcittBadCode || r == kCcittOverrun || (n < 2 && r == kCcittBadArgs)) << n << ": " << r;
      } else {
        EXPECT_TRUE(r == kCcittBadCode || r == kCcittOverrun || r == kCcittOk || (n < 2 && r == kCcittBadArgs))
            << n << ": " << r;
      }
    }
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
      auto bad = e.data;
      for (int i = 0; i < 3; ++i) bad[rng() % bad.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
      std::vector<uint8_t> out;
      const int r = Decode(c.entry, bad, b, out, o);
      EXPECT_TRUE(r == kCcittOk || r == kCcittBadCode || r == kCcittOverrun) << r;
    }
  }
}

// Libtiff's Group 4 strips end with EOFB and zero padding; without them the
// rows decode alike, and only a decoder told to expect EOFB misses it.
TEST(Ccitt, Group4WithoutEndOfBlock) {
  const std::string eofb = "000000000001000000000001";
  for (const int32_t width : {13, 1728}) {
    SCOPED_TRACE(width);
    const Bitmap b = Picture(width, 17, 1, 4);
    const Encoded e = Encode(b, COMPRESSION_CCITTFAX4, 0);
    std::string bits;
    for (const uint8_t byte : e.data)
      for (int i = 7; i >= 0; --i) bits += (byte >> i) & 1 ? '1' : '0';
    bits.erase(bits.find_last_of('1') + 1);
    ASSERT_GE(bits.size(), eofb.size());
    ASSERT_EQ(bits.substr(bits.size() - eofb.size()), eofb);
    bits.erase(bits.size() - eofb.size());
    std::vector<uint8_t> data((bits.size() + 7) / 8 + 1, 0);
    for (size_t i = 0; i < bits.size(); ++i)
      if (bits[i] == '1') data[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    std::vector<uint8_t> out;
    CcittOptions o;
    EXPECT_EQ(Decode(Entry::G4, data, b, out, o), kCcittOverrun);
    EXPECT_EQ(out, b.bits);
    o.endOfBlock = false;
    EXPECT_EQ(Decode(Entry::G4, data, b, out, o), kCcittOk);
    EXPECT_EQ(out, b.bits);
    // Data that still carries EOFB decodes either way.
    EXPECT_EQ(Decode(Entry::G4, e.data, b, out, o), kCcittOk);
    EXPECT_EQ(out, b.bits);
  }
}

// Bytes from a string of bits, padded with zeros.
std::vector<uint8_t> Bits(const std::string& s) {
  std::vector<uint8_t> v((s.size() + 7) / 8 + 2, 0);
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '1') v[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  return v;
}

TEST(Ccitt, HandMadeCodesAndArgumentChecks) {
  Bitmap b{1728, 1, {}};
  b.bits.assign(216, 0);
  std::vector<uint8_t> out;
  // 1728 white as make-up 1728 + terminating 0.
  EXPECT_EQ(Decode(Entry::G31D, Bits("01001101100110101"), b, out), kCcittOk);
  EXPECT_EQ(out, b.bits);
  // The same behind 20 fill zeros and an EOL.
  EXPECT_EQ(Decode(Entry::G31D, Bits(std::string(20, '0') + "1" + "01001101100110101"), b, out), kCcittOk);
  // G4: V0 against the white reference, then EOFB.
  EXPECT_EQ(Decode(Entry::G4, Bits("1000000000001000000000001"), b, out), kCcittOk);
  EXPECT_EQ(out, b.bits);
  EXPECT_EQ(Decode(Entry::G4, Bits("1"), b, out), kCcittOverrun);  // no EOFB
  EXPECT_EQ(out, b.bits);                                           // the row is there

  Bitmap eight{8, 2, {}};
  eight.bits.assign(2, 0);
  // A run one pixel past the width: white 9 in an 8-pixel row.
  EXPECT_EQ(Decode(Entry::G31D, Bits("10100"), eight, out), kCcittBadCode);
  EXPECT_EQ(Decode(Entry::G32D, Bits("1" "10100"), eight, out), kCcittOverrun);
  // Row 0 (1-D): white 1, black 7; row 1 (2-D): VL3 from b1 = 1 would start
  // the row at -2, before the row itself.
  EXPECT_EQ(Decode(Entry::G32D, Bits("1" "000111" "00011" "0" "0000010"), eight, out), kCcittBadCode);
  // Row 1 with V0 follows the reference: the same row again.
  EXPECT_EQ(Decode(Entry::G32D, Bits("1" "000111" "00011" "0" "1" "1"), eight, out), kCcittOk);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x7F, 0x7F}));
  // K larger than the rows is a valid maximum.
  EXPECT_EQ(Decode(Entry::G32D, Bits("1" "000111" "00011" "0" "1" "1"), eight, out, {}, 50), kCcittOk);

  const uint8_t in[4] = {0x80, 0, 0, 0};
  uint8_t o[2];
  EXPECT_EQ(PdfCcittDecodeG31D(in, 8, 2, 4, o, 1), kCcittShortOutput);
  EXPECT_EQ(PdfCcittDecodeG31D(in, 0, 2, 4, o, 2), kCcittBadArgs);
  EXPECT_EQ(PdfCcittDecodeG31D(nullptr, 8, 2, 4, o, 2), kCcittBadArgs);
  EXPECT_EQ(PdfCcittDecodeG32D(in, 8, 2, 4, o, 2, 0), kCcittBadArgs);
  EXPECT_EQ(PdfCcittDecodeG4(in, 8, 2, 1, o, 2), kCcittBadArgs);
  // Unaligned input and output are fine, and the input is never written.
  std::vector<uint8_t> g4 = Bits("1" "1" "000000000001000000000001");
  g4.insert(g4.begin(), 0x55);
  const auto before = g4;
  std::vector<uint8_t> odd(3, 0xEE);
  EXPECT_EQ(PdfCcittDecodeG4(g4.data() + 1, 8, 2, int64_t(g4.size() - 1), odd.data() + 1, 2), kCcittOk);
  EXPECT_EQ(g4, before);
  EXPECT_EQ(odd, (std::vector<uint8_t>{0xEE, 0, 0}));
}

}  // namespace
}  // namespace folvex

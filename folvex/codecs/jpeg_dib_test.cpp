// The bitmap layer and the DCT bridge: headers, colour tables, depths, row
// order, four-component colour, and refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "folvex/codecs/dct_bridge.h"
#include "folvex/codecs/jpeg_fixtures.h"
#include "folvex/codecs/tarn_jpeg.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

using testing::EncodeOptions;
using vd::dib::BITMAPINFOHEADER;

// Pixels are packed with no row padding, one byte per component.
std::vector<uint8_t> Flat(int w, int h, std::vector<uint8_t> colour) {
  std::vector<uint8_t> p;
  for (int i = 0; i < w * h; ++i) p.insert(p.end(), colour.begin(), colour.end());
  return p;
}

// The length of the colour decides the component count, whatever the options say. Quality 100
// keeps a flat colour within the small tolerances used by the tests.
std::vector<uint8_t> Jpeg(int w, int h, std::vector<uint8_t> colour, EncodeOptions o = {}) {
  o.components = static_cast<int>(colour.size());
  o.quality = 100;
  return testing::Encode(Flat(w, h, colour), w, h, o);
}

// When opening or the header pass fails, bits stays empty; when opening fails, info does too.
struct Dib {
  TarnResult result = kTarnOk;
  BITMAPINFOHEADER header;
  std::vector<uint8_t> info, bits;
};

// Header pass with `presetBits`, then the rows in bands of `band`.
Dib ToDib(const std::vector<uint8_t>& jpeg, int presetBits, int band = 1 << 20, int scale = 3) {
  Dib d;
  TarnJpegHandle* h = nullptr;
  d.result = TarnJpegOpen(jpeg.data(), int64_t(jpeg.size()), 0, &h);
  if (d.result) return d;
  // Room for the header and 256 colour entries of four bytes, the largest table these tests need.
  d.info.assign(40 + 1024, 0);
  // The depth set here is the caller's request to the decoder; with 0 the decoder chooses, which
  // gives 8 bits for a grey image.
  BITMAPINFOHEADER preset;
  preset.biBitCount = static_cast<uint16_t>(presetBits);
  vd::dib::WriteInfoHeader(preset, d.info);
  // A call with no rows and no buffer only fills in the header, which must come first because the
  // buffer is sized from it.
  d.result = TarnJpegDecodeScaledToDib(h, 0, nullptr, d.info, scale);
  d.header = *vd::dib::ReadInfoHeader(d.info);
  if (!d.result) {
    const size_t rowBytes = vd::dib::RowBytes(d.header.biWidth, d.header.biBitCount);
    d.bits.assign(rowBytes * size_t(d.header.biHeight), 0);
    // Bottom-up: the band of image rows y.. lies at the end of the buffer.
    for (int y = 0; y < d.header.biHeight && !d.result; y += band) {
      const int rows = std::min(band, d.header.biHeight - y);
      // With 45 rows in bands of 16, the bands start at buffer rows 29, 13 and 0, the last one
      // holding 13 rows. No position is passed to the decoder: each call goes on from where the
      // one before stopped.
      uint8_t* at = d.bits.data() + rowBytes * size_t(d.header.biHeight - y - rows);
      d.result = TarnJpegDecodeScaledToDib(h, rows, at, d.info, scale);
    }
  }
  d.header = *vd::dib::ReadInfoHeader(d.info);
  TarnJpegClose(h);
  return d;
}

TEST(TarnJpegDib, GreyAndColourDepths) {
  // Grey into 24 bits: three equal bytes per pixel.
  const Dib grey = ToDib(Jpeg(13, 5, {77}), 24);
  ASSERT_EQ(grey.result, kTarnOk);
  EXPECT_EQ(grey.header.biBitCount, 24);
  EXPECT_EQ(grey.header.biHeight, 5);
  // The tolerance allows for the rounding of a lossy coding; 13 pixels fill 39 bytes of a 40-byte
  // row.
  for (int x = 0; x < 13 * 3; ++x) EXPECT_NEAR(grey.bits[size_t(x)], 77, 1);
  EXPECT_EQ(grey.bits[39], 0);  // row padding untouched

  // Grey at 8 bits: 256 greys.
  const Dib grey8 = ToDib(Jpeg(13, 5, {77}), 0);
  ASSERT_EQ(grey8.result, kTarnOk);
  EXPECT_EQ(grey8.header.biBitCount, 8);
  // A colour entry is blue, green, red and a zero byte, so entry 200 starts 800 bytes after the
  // header.
  EXPECT_EQ(grey8.info[40 + 4 * 200], 200);
  EXPECT_EQ(grey8.info[40 + 4 * 200 + 3], 0);

  // Colour dithered to the fixed 8-bit palette: pure cube colours.
  struct Cube {
    std::vector<uint8_t> rgb;
    uint8_t index;
  };
  // These colours are in the palette exactly, so dithering has no error to spread and a whole row
  // must carry one index.
  for (const Cube& c : {Cube{{255, 0, 0}, 190}, Cube{{255, 255, 255}, 225}, Cube{{0, 0, 0}, 10}}) {
    const Dib d = ToDib(Jpeg(16, 16, c.rgb), 8);
    ASSERT_EQ(d.result, kTarnOk);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.bits[size_t(i)], c.index);
    const uint8_t* entry = d.info.data() + 40 + 4 * c.index;
    // The entry holds blue first, hence the reversed order against the red, green, blue input.
    EXPECT_EQ(entry[2], c.rgb[0]);
    EXPECT_EQ(entry[1], c.rgb[1]);
    EXPECT_EQ(entry[0], c.rgb[2]);
  }
  // Colour at 16 bits: bit fields with the 5-6-5 masks.
  const Dib d16 = ToDib(Jpeg(16, 16, {255, 255, 255}), 16);
  ASSERT_EQ(d16.result, kTarnOk);
  EXPECT_EQ(d16.header.biCompression, vd::dib::kBiBitfields);
  // The masks follow the header as three little-endian 32-bit values: 0xF800 for red, 0x07E0 for
  // green and 0x001F for blue. White sets all sixteen bits of a pixel.
  EXPECT_EQ(d16.info[40], 0x00);
  EXPECT_EQ(d16.info[41], 0xF8);
  EXPECT_EQ(d16.info[44], 0xE0);
  EXPECT_EQ(d16.info[45], 0x07);
  EXPECT_EQ(d16.info[48], 0x1F);
  EXPECT_EQ(d16.bits[0], 0xFF);
  EXPECT_EQ(d16.bits[1], 0xFF);
}

TEST(TarnJpegDib, BandsDensityAndNarrowBitmaps) {
  EncodeOptions o;
  o.h0 = o.v0 = 2;
  const auto picture = testing::TestPicture(37, 45, 3, 8);
  auto jpeg = testing::Encode(picture, 37, 45, o);
  const Dib whole = ToDib(jpeg, 24);
  // 45 rows do not divide by 16, so the last band is a short one. The result must equal the single
  // call byte for byte, padding included.
  const Dib banded = ToDib(jpeg, 24, 16);
  ASSERT_EQ(whole.result, kTarnOk);
  ASSERT_EQ(banded.result, kTarnOk);
  EXPECT_EQ(whole.bits, banded.bits);
  // JFIF density: units at offset 13, X density at 14.
  ASSERT_EQ(std::memcmp(jpeg.data() + 6, "JFIF", 5), 0);
  // Unit 1 is dots per inch, and the density is a big-endian pair: 72 / 0.0254 is 2834.6, rounded
  // to 2835 per metre. Unit 2 below is dots per centimetre, so 28 becomes 2800.
  jpeg[13] = 1;
  jpeg[14] = 0;
  jpeg[15] = 72;
  EXPECT_EQ(ToDib(jpeg, 24).header.biXPelsPerMeter, 2835);
  jpeg[13] = 2;
  jpeg[15] = 28;
  EXPECT_EQ(ToDib(jpeg, 24).header.biXPelsPerMeter, 2800);

  TarnJpegHandle* h = nullptr;
  ASSERT_EQ(TarnJpegOpen(jpeg.data(), int64_t(jpeg.size()), 0, &h), kTarnOk);
  std::vector<uint8_t> info(40);
  ASSERT_EQ(TarnJpegDecodeToDib(h, 0, nullptr, info), kTarnOk);
  BITMAPINFOHEADER hd = *vd::dib::ReadInfoHeader(info);
  // The header now says 36 pixels for a 37-pixel image. Given a buffer, the decoder must refuse it
  // whether rows are asked for or not.
  hd.biWidth -= 1;
  vd::dib::WriteInfoHeader(hd, info);
  std::vector<uint8_t> bits(200 * 45);
  EXPECT_EQ(TarnJpegDecodeToDib(h, 45, bits.data(), info), kTarnBadValue);
  EXPECT_EQ(TarnJpegDecodeToDib(h, 0, bits.data(), info), kTarnBadValue);
  // One byte short of a header is answered with a different code from a header that does not
  // match.
  EXPECT_EQ(TarnJpegDecodeToDib(h, 1, bits.data(), std::span<uint8_t>(info.data(), 39)), kTarnInvalid);
  TarnJpegClose(h);
}

TEST(DctBridge, RowOrderAndLayoutsOfEachEntry) {
  EncodeOptions o;
  const auto jpeg = testing::Encode(testing::TestPicture(11, 7, 1, 2), 11, 7, [] {
    EncodeOptions g;
    g.components = 1;
    return g;
  }());
  std::vector<uint8_t> info, bits, dinfo, dbits;
  ASSERT_EQ(PdfImageDctToDib(&info, &bits, jpeg.data(), int64_t(jpeg.size())), 0);
  // 40 bytes of header and 256 entries of 4 bytes.
  ASSERT_EQ(info.size(), 1064u);
  BITMAPINFOHEADER h = *vd::dib::ReadInfoHeader(info);
  EXPECT_EQ(h.biHeight, 7);
  EXPECT_EQ(h.biBitCount, 8);
  ASSERT_EQ(PdfImageDctToDeviceDib(&dinfo, &dbits, jpeg.data(), int64_t(jpeg.size())), 0);
  EXPECT_EQ(vd::dib::ReadInfoHeader(dinfo)->biHeight, -7);
  // Row y of the bottom-up bits is row 6 - y of the top-down ones. Only 11 of the 12 bytes are
  // compared, as the last is padding.
  for (int y = 0; y < 7; ++y) EXPECT_EQ(std::memcmp(&bits[size_t(y) * 12], &dbits[size_t(6 - y) * 12], 11), 0);

  // Progressive colour at a reduced scale comes back at full size, bottom-up.
  o.progressive = true;
  const auto prog = testing::Encode(testing::TestPicture(20, 12, 3, 2), 20, 12, o);
  ASSERT_EQ(PdfImageDctToDibScaled(&info, &bits, prog.data(), int64_t(prog.size()), 1), 0);
  h = *vd::dib::ReadInfoHeader(info);
  EXPECT_EQ(h.biWidth, 20);
  EXPECT_EQ(h.biHeight, 12);
  // Sequential at 1/4: top-down.
  const auto seq = testing::Encode(testing::TestPicture(20, 12, 3, 2), 20, 12, EncodeOptions{});
  // Scale 1 means a quarter, so 20 by 12 becomes 5 by 3, with the negative height marking top-down
  // rows.
  ASSERT_EQ(PdfImageDctToDibScaled(&info, &bits, seq.data(), int64_t(seq.size()), 1), 0);
  h = *vd::dib::ReadInfoHeader(info);
  EXPECT_EQ(h.biWidth, 5);
  EXPECT_EQ(h.biHeight, -3);
}

TEST(DctBridge, FourComponentColour) {
  // Expected colours are in the order of the bytes in a 24-bit row: blue, green, red.
  struct Case {
    std::vector<uint8_t> cmyk;
    bool ycck, invert;
    uint8_t b, g, r;
  };
  // Each channel is 255 - ink - black. Cyan 100 alone leaves red at 155; stored inverted, the same
  // ink is 155, 255, 255, 255. In the last case 255 - 127 - 28 gives 100 for all three.
  const Case cases[] = {
      {{0, 0, 0, 0}, false, false, 255, 255, 255},
      {{0, 0, 0, 255}, false, false, 0, 0, 0},
      {{100, 0, 0, 0}, false, false, 255, 255, 155},
      {{0, 0, 0, 0}, false, true, 0, 0, 0},          // stored inverted: full ink
      {{155, 255, 255, 255}, false, true, 255, 255, 155},
      {{127, 127, 127, 0}, true, false, 128, 128, 128},  // stored as Y 128, Cb 128, Cr 128, K 0
      {{127, 127, 127, 28}, true, false, 100, 100, 100},
  };
  for (const Case& c : cases) {
    EncodeOptions o;
    o.jfif = false;
    o.ycck = c.ycck;
    const auto jpeg = Jpeg(16, 8, c.cmyk, o);
    std::vector<uint8_t> info, bits;
    DctOptions opt;
    opt.invertCmyk = c.invert;
    ASSERT_EQ(PdfImageDctToDeviceDib(&info, &bits, jpeg.data(), int64_t(jpeg.size()), opt), 0);
    const BITMAPINFOHEADER h = *vd::dib::ReadInfoHeader(info);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biHeight, -8);
    EXPECT_NEAR(bits[0], c.b, 2);
    EXPECT_NEAR(bits[1], c.g, 2);
    EXPECT_NEAR(bits[2], c.r, 2);
    // The reduced size goes through the same colour conversion, and 16 pixels at a quarter make 4.
    ASSERT_EQ(PdfImageDctToDibScaled(&info, &bits, jpeg.data(), int64_t(jpeg.size()), 1, opt), 0);
    EXPECT_EQ(vd::dib::ReadInfoHeader(info)->biWidth, 4);
    EXPECT_NEAR(bits[2], c.r, 2);
  }
  EncodeOptions o;
  o.progressive = true;
  o.jfif = false;
  // A progressive four-component image is refused by both entries, but with different results: the
  // full-size one answers with the bridge's own -1, the scaled one passes on the decoder's code.
  const auto prog = Jpeg(16, 8, {1, 2, 3, 4}, o);
  std::vector<uint8_t> info, bits;
  EXPECT_EQ(PdfImageDctToDib(&info, &bits, prog.data(), int64_t(prog.size())), -1);
  EXPECT_EQ(PdfImageDctToDibScaled(&info, &bits, prog.data(), int64_t(prog.size()), 1),
            static_cast<int32_t>(kTarnUnsupported));
}

// Blue, green, red of inks (stored values, inverted when `invert`) the way
// the bridge turns four components into colour: 255 - ink - black.
std::vector<uint8_t> BgrOfInks(const std::vector<uint8_t>& stored, bool invert) {
  std::vector<uint8_t> bgr;
  // An incomplete group of fewer than four bytes at the end is ignored.
  for (size_t i = 0; i + 3 < stored.size(); i += 4) {
    int ink[4];
    for (int k = 0; k < 4; ++k) ink[k] = invert ? 255 - stored[i + size_t(k)] : stored[i + size_t(k)];
    // Yellow takes away blue, magenta green and cyan red, so the inks are visited backwards to
    // give blue first. Heavy ink is held at 0: 200 with black 100 would otherwise be -45 and wrap
    // to a bright value.
    for (int k : {2, 1, 0}) bgr.push_back(static_cast<uint8_t>(std::max(0, 255 - ink[k] - ink[3])));
  }
  return bgr;
}

// Mean and largest difference between the bridge's top-down 24-bit rows and
// packed blue, green, red pixels.
std::pair<double, int> Difference(const std::vector<uint8_t>& bits, const std::vector<uint8_t>& bgr, int w, int h) {
  // The bitmap rows are padded to 4 bytes and the reference is not, so each side is indexed by its
  // own row length and padding is never compared.
  const size_t stride = vd::dib::RowBytes(w, 24);
  double sum = 0;
  int most = 0;
  for (int y = 0; y < h; ++y)
    for (size_t x = 0; x < size_t(w) * 3; ++x) {
      const int d = std::abs(int(bits[size_t(y) * stride + x]) - int(bgr[size_t(y) * size_t(w) * 3 + x]));
      sum += d;
      most = std::max(most, d);
    }
  // The mean is taken over colour bytes, three to a pixel.
  return {sum / (double(w) * h * 3), most};
}

// The bridge's colour of a four-component JPEG against the colour of the
// inks it holds (given as stored, inverted when `inverted`).
std::pair<double, int> BridgeAgainstInks(const std::vector<uint8_t>& jpeg, bool invert,
                                         const std::vector<uint8_t>& stored, bool inverted, int w, int h) {
  // The two flags are separate because the JPEG and the reference inks may be stored differently:
  // `invert` goes to the bridge, `inverted` describes the reference.
  std::vector<uint8_t> info, bits;
  DctOptions opt;
  opt.invertCmyk = invert;
  // The size is checked first, as the comparison would read past a short reference.
  if (stored.size() != size_t(w) * h * 4 ||
      PdfImageDctToDeviceDib(&info, &bits, jpeg.data(), int64_t(jpeg.size()), opt) != 0) {
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the worst possible difference is returned, which also breaks the caller's
    // limits.
    ADD_FAILURE() << "no decoding to compare";
    return {255.0, 255};
  }
  return Difference(bits, BgrOfInks(stored, inverted), w, h);
}

TEST(DctBridge, FourComponentPicturesFollowTheirInks) {
  // libjpeg's own decoding turns YCCK back into the stored C, M, Y, K.
  for (const bool ycck : {false, true})
    for (const bool invert : {false, true}) {
      SCOPED_TRACE(std::string(ycck ? "YCCK" : "CMYK") + (invert ? " inverted" : ""));
      EncodeOptions o;
      o.components = 4;
      o.jfif = false;
      o.adobe = true;
      o.ycck = ycck;
      const int w = 40, h = 24;
      const auto jpeg = testing::Encode(testing::TestPicture(w, h, 4, 5), w, h, o);
      int rw = 0, rh = 0;
      const auto stored = testing::ReferenceDecode(jpeg, 1, &rw, &rh);
      // The reference holds the values as stored in the file, so the same flag applies to both
      // sides.
      const auto [mean, most] = BridgeAgainstInks(jpeg, invert, stored, invert, w, h);
      EXPECT_LT(mean, 1.0);
      EXPECT_LE(most, 4);
    }
}

TEST(DctBridge, ImageMagickCmykJpegShowsItsInks) {
  // ImageMagick stores CMYK the Adobe way (inverted, as YCCK), which PDF
  // producers mark with an inverting /Decode.
  if (!vd::test::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const auto dir = vd::test::TestFolder();
  const int w = 48, h = 32;
  const auto rgb = testing::TestPicture(w, h, 3, 9);
  {
    std::ofstream ppm(dir / "pic.ppm", std::ios::binary);
    // A binary PPM: the magic, the size, the highest value, then packed red, green, blue bytes.
    ppm << "P6\n" << w << " " << h << "\n255\n";
    ppm.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
  }
  const std::string d = dir.string() + "/";
  ASSERT_TRUE(vd::test::RunToolChecked({"convert", d + "pic.ppm", "-colorspace", "CMYK", "-quality", "90", d + "cmyk.jpg"}));
  // The inks are read back from the finished JPEG and not from the PPM, so the loss of the
  // compression is on both sides and only decoding and colour conversion are compared.
  ASSERT_TRUE(vd::test::RunToolChecked({"convert", d + "cmyk.jpg", "-depth", "8", "cmyk:" + d + "inks.raw"}));
  const auto read = [&](const char* name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const auto jpeg = read("cmyk.jpg");
  const auto inks = read("inks.raw");
  // Both files are in memory by now, so the folder is no longer needed.
  std::filesystem::remove_all(dir);
  // The JPEG is inverted but the raw dump holds plain inks, hence true for the bridge and false
  // for the reference.
  const auto [mean, most] = BridgeAgainstInks(jpeg, true, inks, false, w, h);
  EXPECT_LT(mean, 1.5);
  EXPECT_LE(most, 6);
}

TEST(DctBridge, RefusalsLeaveTheOutputsAlone) {
  const auto good = Jpeg(16, 8, {10, 20, 30});
  // In a frame header the precision byte follows the two marker bytes and the two length bytes, at
  // offset 4. Coded data cannot match by chance, because an 0xFF there is followed by a stuffed 0.
  auto twelve = good;
  for (size_t i = 0; i + 1 < twelve.size(); ++i)
    if (twelve[i] == 0xFF && twelve[i + 1] == 0xC0) twelve[i + 4] = 12;
  // Turns the baseline frame marker into the extended sequential one and leaves the rest of the
  // file as it was.
  auto extended = good;
  for (size_t i = 0; i + 1 < extended.size(); ++i)
    if (extended[i] == 0xFF && extended[i + 1] == 0xC0) extended[i + 1] = 0xC1;
  // Recognisable contents, compared once after all four refusals, so a write by any of them would
  // show.
  std::vector<uint8_t> info = {1}, bits = {2};
  EXPECT_EQ(PdfImageDctToDib(&info, &bits, twelve.data(), int64_t(twelve.size())), -1);
  EXPECT_EQ(PdfImageDctToDeviceDib(&info, &bits, extended.data(), int64_t(extended.size())), -1);
  EXPECT_EQ(PdfImageDctToDib(&info, &bits, nullptr, 5), -1);
  // Three bytes get as far as the decoder, whose own code comes back in place of -1.
  EXPECT_EQ(PdfImageDctToDib(&info, &bits, good.data(), 3), static_cast<int32_t>(kTarnNotJpeg));
  EXPECT_EQ(info, std::vector<uint8_t>{1});
  EXPECT_EQ(bits, std::vector<uint8_t>{2});
}

}  // namespace
}  // namespace folvex

/*
 * Checks a JPEG decoder from its handle interface down to its inner transforms and colour writers.
 * Pictures from the fixtures are encoded, sometimes damaged, then decoded by DecodeAll, which
 * opens a handle, asks for the frame type and size, decodes and closes. MaxDifference compares the
 * outcome with libjpeg's, while other tests compare two decodes by the same decoder or check the
 * exact result code. The transform and colour tests skip the handle and hold vector routines to
 * byte equality with the plain ones. Random input uses fixed seeds, so a failing round can be
 * repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "folvex/codecs/dct_bridge.h"
#include "folvex/codecs/jpeg_fixtures.h"
#include "folvex/codecs/jpgRClr.h"
#include "folvex/codecs/jpgShare.h"
#include "folvex/codecs/tarn_cpu.h"
#include "folvex/codecs/tarn_jpeg.h"

namespace folvex {
namespace {

using testing::EncodeOptions;

// When the open fails, only result is set and the sizes stay 0 with no pixels. Otherwise result is
// that of the last decode call, and pixels has its full size even if decoding stopped early.
struct Decoded {
  TarnResult result = kTarnOk;
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> pixels;  // components bytes per pixel, no padding
};

// Decodes the whole image through the band interface, `band` rows a call.
Decoded DecodeAll(const std::vector<uint8_t>& jpeg, int scale = 3, bool raw = false, int band = 1 << 20) {
  Decoded d;
  TarnJpegHandle* h = nullptr;
  d.result = TarnJpegOpen(jpeg.data(), static_cast<int64_t>(jpeg.size()), 0, &h);
  // A failed open leaves no handle, so there is nothing to close on this path.
  if (d.result) return d;
  uint32_t kind = 0;
  TarnJpegGetFrameType(h, &kind);
  TarnJpegGetComponents(h, &d.components);
  if (raw) TarnJpegSetColorConverter(h);
  // Scales 0, 1, 2 and 3 stand for 1/8, 1/4, 1/2 and full size. Progressive frames have no reduced
  // sizes, so they are measured and decoded at full size whatever scale the caller passes.
  if (kind == kTarnFrameProgressive || scale == 3)
    TarnJpegGetImageSize(h, &d.width, &d.height);
  else
    TarnJpegGetScaledSize(h, &d.width, &d.height, scale);
  // Zero filling gives rows that a failed decode never reaches a fixed value, which the pinned
  // hashes at the end need in order to be repeatable.
  d.pixels.assign(static_cast<size_t>(d.width) * d.height * d.components, 0);
  // The loop ends at the first error. A band has to be a multiple of the MCU height, because each
  // call starts at a new MCU row: with 16-row MCUs, a band of 10 would lose rows 10 to 15. The
  // default band exceeds the 65535 rows a JPEG can have, so one call does it all.
  for (int y = 0; y < d.height && !d.result; y += band) {
    TarnJpegImage image;
    image.width = d.width;
    image.stride = d.width * d.components;
    image.bitsPerPixel = 8 * d.components;
    image.components = d.components;
    image.data = d.pixels.data() + static_cast<size_t>(y) * image.stride;
    // The last band is cut to what is left: 40 rows in bands of 16 are asked for as 16, 16 and 8.
    const int rows = std::min(band, d.height - y);
    d.result = kind == kTarnFrameProgressive ? TarnJpegDecodeProgressive(h, &image, rows, 0)
                                             : TarnJpegDecodeScaled(h, &image, rows, scale);
  }
  TarnJpegClose(h);
  return d;
}

// Largest difference to libjpeg-turbo's decoding; our three-component
// output is blue, green, red.
int MaxDifference(const Decoded& ours, const std::vector<uint8_t>& ref, bool bgr) {
  // No two bytes differ by more than 255, so 1000 fails every bound used here. It also catches an
  // empty reference from a failed libjpeg decode.
  if (ours.pixels.size() != ref.size()) return 1000;
  int worst = 0;
  const int n = ours.components;
  for (size_t i = 0; i < ref.size(); ++i) {
    size_t j = i;
    // Mirrors the index within its pixel: i = 3, 4, 5 reads ours at 5, 4, 3, so red meets red. One
    // and four components keep their order.
    if (bgr && n == 3) j = i - i % 3 + (2 - i % 3);
    worst = std::max(worst, std::abs(int(ours.pixels[j]) - int(ref[i])));
  }
  return worst;
}

struct MatchCase {
  const char* name;
  int width, height;
  EncodeOptions options;
};

// Each case is compared twice, first as stored samples and then as colour. An error in entropy
// decoding or the transform shows in the first comparison, one in the colour conversion only in
// the second.
TEST(TarnJpeg, DecodesLikeLibjpegIntegerDctWithinOne) {
  auto opts = [](int comps, int h0, int v0, bool prog, int restart, int quality = 90) {
    EncodeOptions o;
    o.components = comps;
    o.h0 = h0;
    o.v0 = v0;
    o.progressive = prog;
    o.restartInterval = restart;
    o.quality = quality;
    return o;
  };
  EncodeOptions rgb = opts(3, 1, 1, false, 0);
  rgb.rgb = true;
  // libjpeg takes a three-component file with a JFIF header for YCbCr. Without that header, the
  // Adobe marker's transform 0 is what tells a decoder that the samples are already RGB.
  rgb.jfif = false;
  rgb.adobe = true;
  EncodeOptions split = opts(3, 2, 1, false, 0);
  // The progressive flag stays false here, since the scan script alone makes the file progressive.
  split.splitDcScans = true;
  EncodeOptions optimized = opts(3, 2, 2, false, 0);
  optimized.optimize = true;
  // Many sizes are not multiples of the MCU, so the right and bottom edges have to be cropped. The
  // one-pixel case takes this furthest, keeping 1 of the 16x16 pixels in its MCU. The grey 2x2
  // case checks that a lone component is stored block by block, whatever sampling its header
  // names.
  const MatchCase cases[] = {
      {"grey", 37, 29, opts(1, 1, 1, false, 0)},
      {"grey with header sampling 2x2", 40, 17, opts(1, 2, 2, false, 0)},
      {"4:4:4", 61, 45, opts(3, 1, 1, false, 0)},
      {"4:2:2", 50, 33, opts(3, 2, 1, false, 0)},
      {"4:2:0", 77, 51, opts(3, 2, 2, false, 0)},
      {"4:4:0", 33, 50, opts(3, 1, 2, false, 0)},
      {"4:2:0 quality 100", 64, 48, opts(3, 2, 2, false, 0, 100)},
      {"4:2:0 quality 20", 64, 48, opts(3, 2, 2, false, 0, 20)},
      {"restart every 3 MCUs", 90, 40, opts(3, 2, 2, false, 3)},
      {"restart every MCU, grey", 30, 20, opts(1, 1, 1, false, 1)},
      {"optimised tables", 45, 45, optimized},
      {"RGB with Adobe transform 0", 25, 19, rgb},
      {"progressive 4:2:0", 77, 51, opts(3, 2, 2, true, 0)},
      {"progressive grey", 37, 29, opts(1, 1, 1, true, 0)},
      {"progressive with restarts", 70, 40, opts(3, 2, 1, true, 2)},
      {"progressive 24x24 4:2:0", 24, 24, opts(3, 2, 2, true, 0)},
      {"progressive, DC scan of components 0 and 2", 35, 21, split},
      {"one pixel", 1, 1, opts(3, 2, 2, false, 0)},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto picture = testing::TestPicture(c.width, c.height, c.options.components, 11);
    const auto jpeg = testing::Encode(picture, c.width, c.height, c.options);
    ASSERT_FALSE(jpeg.empty());
    // The samples as stored (Y, Cb, Cr) are within 1 of libjpeg's; after
    // conversion a difference of 1 in Cb or Cr can grow to 1.772, so the
    // colour bytes are held to 3.
    int w = 0, h = 0;
    const auto refRaw = testing::ReferenceDecode(jpeg, 1, &w, &h, true);
    const Decoded raw = DecodeAll(jpeg, 3, true);
    ASSERT_EQ(raw.result, kTarnOk);
    ASSERT_EQ(raw.width, w);
    ASSERT_EQ(raw.height, h);
    EXPECT_LE(MaxDifference(raw, refRaw, false), 1);
    const auto ref = testing::ReferenceDecode(jpeg, 1, &w, &h);
    const Decoded ours = DecodeAll(jpeg);
    ASSERT_EQ(ours.result, kTarnOk);
    // Grey and RGB files go through no colour conversion, so their bound stays at 1 here too.
    EXPECT_LE(MaxDifference(ours, ref, true), c.options.components == 1 || c.options.rgb ? 1 : 3);
  }
}

TEST(TarnJpeg, CmykComesOutRawInStoredOrder) {
  for (const bool prog : {false, true}) {
    EncodeOptions o;
    o.components = 4;
    // JFIF covers only grey and YCbCr, so a four-component file carries the Adobe marker instead.
    o.jfif = false;
    o.adobe = true;
    o.progressive = prog;
    const auto picture = testing::TestPicture(41, 27, 4, 5);
    const auto jpeg = testing::Encode(picture, 41, 27, o);
    int w = 0, h = 0;
    // The raw argument is left out because ReferenceDecode looks at it only for three components.
    const auto ref = testing::ReferenceDecode(jpeg, 1, &w, &h);
    const Decoded ours = DecodeAll(jpeg, 3, true);
    ASSERT_EQ(ours.result, kTarnOk);
    EXPECT_LE(MaxDifference(ours, ref, false), 1) << prog;
  }
}

TEST(TarnJpeg, ReducedSizesFollowLibjpegScalingAndTheFullImage) {
  // 1/8 is each block's DC in both decoders: within 1 of "djpeg -scale 1/8"
  // where no component is subsampled (libjpeg widens the transform of a
  // subsampled component instead of replicating it).
  for (const int comps : {1, 3}) {
    EncodeOptions o;
    o.components = comps;
    const auto jpeg = testing::Encode(testing::TestPicture(123, 77, comps, 3), 123, 77, o);
    int w = 0, h = 0;
    const auto ref = testing::ReferenceDecode(jpeg, 8, &w, &h, true);
    const Decoded ours = DecodeAll(jpeg, 0, true);
    ASSERT_EQ(ours.result, kTarnOk);
    // Our reduced size rounds down: 123 / 8 gives 15 and 77 / 8 gives 9. libjpeg rounds up to 16
    // by 10, so MaxDifference would reject the pair on size alone. The loop below therefore walks
    // our smaller area and steps through the reference with its own width w.
    ASSERT_EQ(ours.width, 15);
    ASSERT_EQ(ours.height, 9);
    int worst = 0;
    for (int y = 0; y < ours.height; ++y)
      for (int x = 0; x < ours.width * comps; ++x)
        worst = std::max(worst, std::abs(int(ours.pixels[size_t(y) * ours.width * comps + x]) -
                                         int(ref[size_t(y) * w * comps + x])));
    EXPECT_LE(worst, 1) << comps;
  }
  // Every scale and sampling against the box average of the full-size decode,
  // on a smooth picture: the small transforms keep only the lowest
  // frequencies, so sharp edges come out softer than a true average. A
  // subsampled colour component covers several output pixels with one value,
  // so only the first component is held to the average there.
  struct Scale {
    int scale, factor, tolerance;
  };
  for (const Scale s : {Scale{0, 8, 1}, Scale{1, 4, 1}, Scale{2, 2, 1}}) {
    for (const auto& [h0, v0] : {std::pair{1, 1}, {2, 2}, {2, 1}, {1, 2}}) {
      EncodeOptions o;
      o.h0 = h0;
      o.v0 = v0;
      o.quality = 85;
      // The size is a multiple of every MCU and every factor used, so no edge padding enters the
      // averages. The largest value is 40 + 63 + 94 = 197, so the ramp never wraps into a sharp
      // edge.
      std::vector<uint8_t> smooth(128 * 64 * 3);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
          for (int c = 0; c < 3; ++c)
            smooth[(size_t(y) * 128 + x) * 3 + c] = static_cast<uint8_t>(40 + x / 2 + y * (c + 1) / 2);
      const auto jpeg = testing::Encode(smooth, 128, 64, o);
      const Decoded full = DecodeAll(jpeg, 3, true);
      const Decoded ours = DecodeAll(jpeg, s.scale, true);
      ASSERT_EQ(ours.result, kTarnOk);
      ASSERT_EQ(ours.width, 128 / s.factor);
      ASSERT_EQ(ours.height, 64 / s.factor);
      int worst = 0;
      for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x)
          for (int c = 0; c < (h0 == 1 && v0 == 1 ? 3 : 1); ++c) {
            int sum = 0;
            for (int dy = 0; dy < s.factor; ++dy)
              for (int dx = 0; dx < s.factor; ++dx)
                sum += full.pixels[(size_t(y * s.factor + dy) * 128 + x * s.factor + dx) * 3 + c];
            // Adding half the divisor rounds to nearest. For factor 2 and samples 10, 10, 11, 11
            // the sum is 42, and (42 + 2) / 4 gives 11 where plain division would give 10.
            const int mean = (sum + s.factor * s.factor / 2) / (s.factor * s.factor);
            worst = std::max(worst, std::abs(int(ours.pixels[(size_t(y) * ours.width + x) * 3 + c]) - mean));
          }
      EXPECT_LE(worst, s.tolerance) << "scale " << s.scale << " sampling " << h0 << "x" << v0;
    }
  }
}

TEST(TarnJpeg, BandsFollowMcuRowsAndEndWithEndOfImage) {
  EncodeOptions o;
  o.h0 = o.v0 = 2;  // 16-row MCUs
  // 40 rows make three MCU rows, of 16, 16 and 8 visible rows.
  const auto jpeg = testing::Encode(testing::TestPicture(20, 40, 3, 1), 20, 40, o);
  const Decoded whole = DecodeAll(jpeg);
  ASSERT_EQ(whole.result, kTarnOk);
  const Decoded banded = DecodeAll(jpeg, 3, false, 16);
  EXPECT_EQ(banded.pixels, whole.pixels);

  TarnJpegHandle* h = nullptr;
  ASSERT_EQ(TarnJpegOpen(jpeg.data(), int64_t(jpeg.size()), 0, &h), kTarnOk);
  // The buffer has room for 100 rows, far more than the image. The 0xEE fill shows whether a call
  // wrote past the rows it was asked for or past the end of the image.
  std::vector<uint8_t> out(20 * 3 * 100, 0xEE);
  TarnJpegImage image;
  image.width = 20;
  image.stride = 60;
  image.bitsPerPixel = 24;
  image.components = 3;
  image.data = out.data();
  // 10 rows write rows 0-9; the next call starts with the next MCU row.
  ASSERT_EQ(TarnJpegDecode(h, &image, 10), kTarnOk);
  EXPECT_EQ(out[10 * 60], 0xEE);
  // The first call used up the whole first MCU row although it delivered only 10 rows, so the next
  // output belongs at row 16.
  image.data = out.data() + 16 * 60;
  // 100 rows are requested but only 24 remain. The call succeeds with those and must leave row 40
  // untouched.
  ASSERT_EQ(TarnJpegDecode(h, &image, 100), kTarnOk);
  EXPECT_TRUE(std::equal(out.begin() + 16 * 60, out.begin() + 40 * 60, whole.pixels.begin() + 16 * 60));
  EXPECT_EQ(out[40 * 60], 0xEE);
  EXPECT_EQ(TarnJpegDecode(h, &image, 1), kTarnEndOfImage);
  // A 16-bit output cannot hold three components; a reduced decode restarts.
  image.bitsPerPixel = 16;
  EXPECT_EQ(TarnJpegDecodeScaled(h, &image, 1, 1), kTarnUnsupported);
  image.bitsPerPixel = 24;
  EXPECT_EQ(TarnJpegDecodeScaled(h, &image, 1, 2), kTarnOk);
  // Scale 3 is full size and the highest one in use, so 5 is refused as a bad value rather than as
  // unsupported.
  EXPECT_EQ(TarnJpegDecodeScaled(h, &image, 1, 5), kTarnBadValue);
  TarnJpegClose(h);
}

TEST(TarnJpeg, ProgressivePassesRefineUntilTheLastScan) {
  EncodeOptions o;
  o.progressive = true;
  o.h0 = o.v0 = 2;
  const auto jpeg = testing::Encode(testing::TestPicture(40, 24, 3, 6), 40, 24, o);
  const Decoded full = DecodeAll(jpeg);
  ASSERT_EQ(full.result, kTarnOk);
  TarnJpegHandle* h = nullptr;
  ASSERT_EQ(TarnJpegOpen(jpeg.data(), int64_t(jpeg.size()), 0, &h), kTarnOk);
  std::vector<uint8_t> out(full.pixels.size());
  TarnJpegImage image;
  image.width = 40;
  image.stride = 120;
  image.bitsPerPixel = 24;
  image.components = 3;
  image.data = out.data();
  int passes = 0;
  std::vector<uint8_t> previous;
  TarnResult r = kTarnOk;
  // A last argument of 1 keeps the image available between passes, so each successful call hands
  // out a further refined version of all 24 rows. The limit of 100 stops a decoder that never
  // reports the end; r would then still be kTarnOk and the check after the loop fails.
  while ((r = TarnJpegDecodeProgressive(h, &image, 24, 1)) == kTarnOk && passes < 100) {
    ++passes;
    if (passes == 1) {
      EXPECT_NE(out, full.pixels);  // DC only
    }
    // Saved on each success, so that after the refused call previous still holds the output of the
    // last pass that worked. That one must equal the plain decode byte for byte.
    previous = out;
  }
  EXPECT_EQ(r, kTarnMinusOne);  // asked again after the last scan
  EXPECT_GT(passes, 2);
  EXPECT_EQ(previous, full.pixels);
  // Without the keep flag a finished image is not handed out again.
  ASSERT_EQ(TarnJpegDecodeProgressive(h, &image, 24, 0), kTarnOk);
  EXPECT_EQ(TarnJpegDecodeProgressive(h, &image, 24, 0), kTarnFailed);
  // Progressive frames have no reduced sizes and no sequential decode.
  int32_t w = 0, ht = 0;
  EXPECT_EQ(TarnJpegGetScaledSize(h, &w, &ht, 1), kTarnUnsupported);
  EXPECT_EQ(TarnJpegDecode(h, &image, 1), kTarnUnsupported);
  EXPECT_EQ(TarnJpegDecodeScaled(h, &image, 1, 0), kTarnUnsupported);
  TarnJpegClose(h);
}

TEST(TarnJpeg, CorruptAcDataFailsAtFullSizeOnly) {
  EncodeOptions o;
  o.components = 1;
  auto jpeg = testing::Encode(testing::TestPicture(64, 64, 1, 12), 64, 64, o);
  // Overwrite entropy-coded bytes in the middle with all-ones codes.
  const size_t sos = jpeg.size() / 2;
  // FF 00 is how scan data stores the byte FF, so no marker appears. Four such pairs give 32 one
  // bits in a row, and JPEG never assigns a code made only of ones, the longest code being 16
  // bits.
  for (size_t i = sos; i < sos + 8; i += 2) jpeg[i] = 0xFF, jpeg[i + 1] = 0x00;  // stuffed all-ones bits
  const Decoded full = DecodeAll(jpeg);
  EXPECT_TRUE(full.result == kTarnBadAcCode || full.result == kTarnBadDcCode) << std::hex << full.result;
  // The 1/8 size needs only the DC values, so a bad AC code need not stop it. An error in a DC
  // code still may, which is why two results are accepted.
  const Decoded eighth = DecodeAll(jpeg, 0);
  EXPECT_TRUE(eighth.result == kTarnOk || eighth.result == kTarnBadDcCode) << std::hex << eighth.result;
}

TEST(TarnJpeg, QueriesAndMarkerBrowsing) {
  EncodeOptions o;
  const auto jpeg = testing::Encode(testing::TestPicture(20, 3, 3, 1), 20, 3, o);
  TarnJpegHandle* h = nullptr;
  ASSERT_EQ(TarnJpegOpen(jpeg.data(), int64_t(jpeg.size()), 0, &h), kTarnOk);
  int32_t w = 0, ht = 0, n = 0, p = 0;
  uint32_t kind = 0;
  EXPECT_EQ(TarnJpegGetFrameType(h, &kind), kTarnOk);
  EXPECT_EQ(kind, kTarnFrameBaseline);
  EXPECT_EQ(TarnJpegGetScaledSize(h, &w, &ht, 0), kTarnOk);
  // 20 / 8 rounds down to 2, while 3 / 8 is held at 1 instead of becoming 0.
  EXPECT_EQ(w, 2);
  EXPECT_EQ(ht, 1);
  EXPECT_EQ(TarnJpegGetScaledSize(h, &w, &ht, 4), kTarnBadValue);
  TarnJpegGetComponents(h, &n);
  TarnJpegGetPrecision(h, &p);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(p, 8);

  uint32_t marker = 0;
  int32_t length = 0;
  ASSERT_EQ(TarnJpegGetMarkerInfo(h, 0, &marker, &length), kTarnOk);
  EXPECT_EQ(marker, 0xFFE0u);
  // The segment's own length field says 16 and includes its two bytes, so the payload is 14.
  EXPECT_EQ(length, 14);
  uint8_t buf[64];
  int32_t read = 0;
  ASSERT_EQ(TarnJpegReadMarkerData(h, buf, 64, &read), kTarnOk);
  EXPECT_EQ(read, 14);
  // Five bytes are compared, so the zero that ends the JFIF identifier is checked as well.
  EXPECT_EQ(std::memcmp(buf, "JFIF", 5), 0);
  // A marker's payload can be read once; asking again without moving to another marker is an
  // error.
  EXPECT_EQ(TarnJpegReadMarkerData(h, buf, 64, &read), kTarnBadValue);
  // Mode 0 gave the first marker, and mode 1 steps on from there until a call fails. The list must
  // include the start of scan and finish with the end of image.
  std::vector<uint32_t> seen;
  while (TarnJpegGetMarkerInfo(h, 1, &marker, &length) == kTarnOk) seen.push_back(marker);
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0xFFDAu), seen.end());
  EXPECT_EQ(seen.back(), 0xFFD9u);
  EXPECT_EQ(TarnJpegGetMarkerInfo(h, 7, &marker, &length), kTarnBadValue);
  // Decoding after browsing starts from the first scan again.
  const Decoded ref = DecodeAll(jpeg);
  std::vector<uint8_t> out(ref.pixels.size());
  TarnJpegImage image;
  image.width = 20;
  image.stride = 60;
  image.bitsPerPixel = 24;
  image.components = 3;
  image.data = out.data();
  ASSERT_EQ(TarnJpegDecode(h, &image, 3), kTarnOk);
  EXPECT_EQ(out, ref.pixels);
  TarnJpegClose(h);
}

// Byte offset of the first marker FF xx of the given kind.
size_t Find(const std::vector<uint8_t>& j, uint8_t kind) {
  // A plain byte search that does not step over segments. Writing the bound as i + 1 keeps it
  // correct for an empty vector. The result points at the FF, so the segment length is at offsets
  // 2 and 3 and the payload starts at 4, which the edits below rely on.
  for (size_t i = 0; i + 1 < j.size(); ++i)
    if (j[i] == 0xFF && j[i + 1] == kind) return i;
  return std::string::npos;
}

struct BadCase {
  const char* name;
  bool progressive;
  // A plain function pointer, so the lambdas in the table cannot capture anything; each edit works
  // from the bytes alone.
  void (*mutate)(std::vector<uint8_t>&);
  TarnResult expected;  // from open, or from the decode when open succeeds
};

TEST(TarnJpeg, HostileStreamsGiveTheirErrorAndNeverOverrun) {
  // Offsets count from the marker's FF. In DHT, 4 is the table class and id, and 5 to 20 are the
  // code counts per length; 3 codes of length 1 cannot exist, as one bit has two values. In SOF, 5
  // to 8 are height and width, and 11 is the first component's sampling. In SOS, 4 is the
  // component count, 5 the first component's id and 6 its table numbers.
  const BadCase cases[] = {
      {"no SOI", false, [](std::vector<uint8_t>& j) { j[1] = 0xD9; }, kTarnNotJpeg},
      {"no EOI", false, [](std::vector<uint8_t>& j) { j.erase(j.end() - 2, j.end()); }, kTarnNotJpeg},
      {"DHT counts above 256", false,
       [](std::vector<uint8_t>& j) {
         // Sixteen counts of 200 announce 3200 symbols, where a table can hold 256 at most.
         const size_t d = Find(j, 0xC4);
         for (int i = 0; i < 16; ++i) j[d + 5 + i] = 200;
       },
       kTarnBadSegment},
      {"DHT with more codes than a length holds", false,
       [](std::vector<uint8_t>& j) { j[Find(j, 0xC4) + 5] = 3; }, kTarnBadSegment},
      {"DHT table id 5", false, [](std::vector<uint8_t>& j) { j[Find(j, 0xC4) + 4] = 0x05; }, kTarnBadSegment},
      {"DQT table id 4", false, [](std::vector<uint8_t>& j) { j[Find(j, 0xDB) + 4] = 0x04; }, kTarnBadSegment},
      {"frame height 0", false, [](std::vector<uint8_t>& j) { j[Find(j, 0xC0) + 5] = j[Find(j, 0xC0) + 6] = 0; },
       kTarnUnsupported},
      {"65535 x 65535", false,
       [](std::vector<uint8_t>& j) {
         const size_t f = Find(j, 0xC0);
         for (int i = 5; i < 9; ++i) j[f + i] = 0xFF;
       },
       kTarnUnsupported},
      {"sampling 4x1", false, [](std::vector<uint8_t>& j) { j[Find(j, 0xC0) + 11] = 0x41; }, kTarnUnsupported},
      {"SOF5", false, [](std::vector<uint8_t>& j) { j[Find(j, 0xC0) + 1] = 0xC5; }, kTarnUnsupported},
      {"scan names no frame component", false, [](std::vector<uint8_t>& j) { j[Find(j, 0xDA) + 5] = 9; }, kTarnBadSegment},
      {"scan of zero components", false, [](std::vector<uint8_t>& j) { j[Find(j, 0xDA) + 4] = 0; }, kTarnBadSegment},
      {"scan DC table 7", false, [](std::vector<uint8_t>& j) { j[Find(j, 0xDA) + 6] = 0x70; }, kTarnBadSegment},
      {"progressive Se 64", true,
       [](std::vector<uint8_t>& j) {
         // The first AC scan: Ss 1.
         size_t s = Find(j, 0xDA);
         // Searches a copy that starts after the first SOS, then adds the skipped s + 2 bytes back
         // to get an offset into j.
         s = Find(std::vector<uint8_t>(j.begin() + long(s) + 2, j.end()), 0xDA) + s + 2;
         const size_t len = size_t(j[s + 2]) << 8 | j[s + 3];
         // The length counts its own two bytes, so s + 2 + len is the end of the header, whose
         // last three bytes are Ss, Se and the bit positions. With one component len is 8, which
         // puts Se at s + 8. The highest coefficient index is 63.
         j[s + 2 + len - 2] = 64;
       },
       kTarnBadSegment},
      {"truncated with a stray EOI", false,
       [](std::vector<uint8_t>& j) {
         // A stream without an EOI is turned away as kTarnNotJpeg, so the marker is put back to
         // let the decoder reach the missing scan data.
         j.resize(j.size() / 2);
         j.push_back(0xFF);
         j.push_back(0xD9);
       },
       kTarnEndOfImage},
      {"truncated progressive", true,
       [](std::vector<uint8_t>& j) {
         j.resize(j.size() / 2);
         j.push_back(0xFF);
         j.push_back(0xD9);
       },
       kTarnEndOfImage},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EncodeOptions o;
    o.progressive = c.progressive;
    o.restartInterval = 2;
    auto jpeg = testing::Encode(testing::TestPicture(64, 64, 3, 2), 64, 64, o);
    c.mutate(jpeg);
    TarnJpegHandle* h = reinterpret_cast<TarnJpegHandle*>(&jpeg);  // must be replaced or cleared
    const TarnResult open = TarnJpegOpen(jpeg.data(), int64_t(jpeg.size()), 0, &h);
    if (open) {
      EXPECT_EQ(open, c.expected);
      EXPECT_EQ(h, nullptr);
      continue;
    }
    const Decoded d = DecodeAll(jpeg);
    // The cut can fall inside a code, so the decoder may meet a bad code before it notices that
    // the data has ended.
    if (c.expected == kTarnEndOfImage) {
      EXPECT_TRUE(d.result == kTarnEndOfImage || d.result == kTarnBadDcCode || d.result == kTarnBadAcCode)
          << std::hex << d.result;
    } else {
      EXPECT_EQ(d.result, c.expected) << std::hex << d.result;
    }
    TarnJpegClose(h);
  }
  TarnJpegHandle* h = nullptr;
  const uint8_t two[] = {0xFF, 0xD8};
  // An empty length and a null pointer get different codes: the first is a bad value, the second
  // an invalid argument.
  EXPECT_EQ(TarnJpegOpen(two, 0, 0, &h), kTarnBadValue);
  EXPECT_EQ(TarnJpegOpen(nullptr, 2, 0, &h), kTarnInvalid);
  EXPECT_EQ(TarnJpegDecode(nullptr, nullptr, 1), kTarnInvalid);
}

TEST(TarnJpeg, RandomlyDamagedStreamsEndWithoutFault) {
  for (const bool prog : {false, true}) {
    EncodeOptions o;
    o.progressive = prog;
    o.h0 = o.v0 = 2;
    o.restartInterval = prog ? 0 : 3;
    const auto good = testing::Encode(testing::TestPicture(48, 40, 3, 9), 48, 40, o);
    std::mt19937 rng(prog ? 17 : 23);
    for (int round = 0; round < 400; ++round) {
      auto bad = good;
      const int edits = 1 + int(rng() % 6);
      // Edits start at offset 2 to keep the SOI, as otherwise many rounds would end at the
      // signature check and never reach the segments or the scan.
      for (int e = 0; e < edits; ++e) bad[2 + rng() % (bad.size() - 2)] = static_cast<uint8_t>(rng());
      // Every fifth round also cuts the stream to between 2 bytes and one less than its full
      // length. Since 5 and 4 share no factor, the cuts meet each of the four scales used below.
      if (round % 5 == 0) bad.resize(2 + rng() % (bad.size() - 2));
      // Success with a whole image, or one of the decoder's codes; the
      // bridge leaves its outputs as they were when it fails.
      const Decoded d = DecodeAll(bad, int(round % 4));
      if (d.result == kTarnOk) {
        EXPECT_GT(d.width, 0) << round;
        EXPECT_GT(d.height, 0) << round;
        EXPECT_EQ(d.pixels.size(), static_cast<size_t>(d.width) * d.height * d.components) << round;
      } else {
        // The first mask accepts codes with both top bits set, the second those from 0x80001000 to
        // 0x80001FFF. Anything else is not one of the expected errors.
        EXPECT_TRUE((d.result & 0xC0000000u) == 0xC0000000u || (d.result & 0xFFFFF000u) == 0x80001000u)
            << std::hex << d.result << " in round " << std::dec << round;
      }
      // The vectors are new in each round. If they were reused, output from an earlier success
      // would make a failed call look as if it had filled them.
      std::vector<uint8_t> info, bits;
      const int32_t status = PdfImageDctToDeviceDib(&info, &bits, bad.data(), int64_t(bad.size()));
      EXPECT_EQ(status == 0, !info.empty() && !bits.empty()) << status << " in round " << round;
    }
  }
}

TEST(TarnJpeg, LostRestartMarkerOnlyDamagesItsOwnInterval) {
  EncodeOptions o;
  o.components = 1;
  o.restartInterval = 1;  // one MCU (8x8) per interval
  const auto picture = testing::TestPicture(64, 8, 1, 4);
  auto jpeg = testing::Encode(picture, 64, 8, o);
  const Decoded ref = DecodeAll(jpeg);
  ASSERT_EQ(ref.result, kTarnOk);
  // Remove the second RST marker (RST1, after MCU 1).
  size_t rst1 = Find(jpeg, 0xD1);
  ASSERT_NE(rst1, std::string::npos);
  // The data of MCU 1 now runs straight into that of MCU 2. The next marker found is RST2, and its
  // number tells the decoder that MCU 3 follows.
  jpeg.erase(jpeg.begin() + long(rst1), jpeg.begin() + long(rst1) + 2);
  const Decoded d = DecodeAll(jpeg);
  ASSERT_EQ(d.result, kTarnOk);
  // MCUs 0 and 1 decode as before; MCU 2 is the lost interval; from MCU 3 on
  // every block is back in place.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) {
      const int mcu = x / 8;
      // Columns 8 to 23 are left out, because with no marker between them neither of these two
      // MCUs is held to the reference.
      if (mcu == 1 || mcu == 2) continue;
      EXPECT_EQ(d.pixels[size_t(y) * 64 + x], ref.pixels[size_t(y) * 64 + x]) << x << "," << y;
    }
}

TEST(TarnJpegIdct, SaturatesAndMatchesTheKnownSamples) {
  struct Case {
    // position is row * 8 + column, so 8 * 4 + 5 is row 4, column 5. A lone DC value adds an
    // eighth of itself to 128: 8 gives 129, 1016 gives 255 and -1024 gives 0. At 5000 the sum is
    // 753, which has to saturate at 255.
    int position, value;
    std::array<uint8_t, 8> firstRow;
  };
  const Case cases[] = {
      {0, 0, {128, 128, 128, 128, 128, 128, 128, 128}},
      {0, 8, {129, 129, 129, 129, 129, 129, 129, 129}},
      {0, -8, {127, 127, 127, 127, 127, 127, 127, 127}},
      {0, 1016, {255, 255, 255, 255, 255, 255, 255, 255}},
      {0, -1024, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0, 5000, {255, 255, 255, 255, 255, 255, 255, 255}},  // a wrap would give 0
      {0, -5000, {0, 0, 0, 0, 0, 0, 0, 0}},
      {1, 85, {143, 141, 136, 131, 125, 120, 115, 113}},
      {8 * 4 + 5, 100, {138, 111, 131, 143, 113, 125, 145, 118}},
  };
  for (const Case& c : cases) {
    int16_t block[64] = {};
    block[c.position] = static_cast<int16_t>(c.value);
    uint8_t out[64];
    jpg::Idct8x8(block, out, 8);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out[x], c.firstRow[x]) << c.position << "/" << c.value << " x" << x;
    // Positions 0 and 1 carry no vertical frequency, so all eight rows must equal the first.
    if (c.position == 0 || c.position == 1) {
      for (int y = 1; y < 8; ++y) EXPECT_EQ(std::memcmp(out, out + 8 * y, 8), 0);
    }
  }
  // Extreme coefficients everywhere stay in range without overflow.
  int16_t block[64];
  for (int i = 0; i < 64; ++i) block[i] = static_cast<int16_t>(i % 2 ? 32767 : -32768);
  uint8_t out[64];
  jpg::Idct8x8(block, out, 8);
  int16_t small[64] = {80};
  // The last argument is the output size per side. A DC of 80 gives 80 / 8 + 128 = 138 for the
  // single sample; below, 16 gives 130 in all of a 2x2 block, where out[9] is row 1, column 1 at
  // stride 8.
  jpg::IdctScaled(small, out, 8, 1);
  EXPECT_EQ(out[0], 138);
  int16_t quarter[64] = {16};
  jpg::IdctScaled(quarter, out, 8, 2);
  EXPECT_EQ(out[0], 130);
  EXPECT_EQ(out[9], 130);
}

TEST(TarnJpegIdct, EveryFormGivesTheSameSamples) {
  std::mt19937 rng(99);
  const jpg::IdctRoutine vector = jpg::ChooseIdct(TARN_CPU_AVX2);
  // The AVX2 routine is called only when the CPU reports the feature, as its instructions would
  // fault elsewhere. Without it, the test still compares the plain and DC-only forms.
  const bool haveAvx2 = TarnJpegCpuFeatures() & TARN_CPU_AVX2;
  for (int round = 0; round < 20000; ++round) {
    int16_t block[64] = {};
    // Magnitudes from typical to hostile; some blocks sparse, some DC only.
    const int range = round % 4 == 0 ? 65535 : round % 4 == 1 ? 4096 : 256;
    const int count = round % 3 == 0 ? 1 : int(rng() % 64) + 1;
    // A range of 65535 yields -32767 to 32767, which fits int16_t, and 256 yields -128 to 127.
    // Positions may repeat, so count is an upper limit on the coefficients set.
    for (int i = 0; i < count; ++i) block[rng() % 64] = static_cast<int16_t>(int(rng() % range) - range / 2);
    if (round % 5 == 0) std::fill(block + 1, block + 64, int16_t{0});
    uint8_t plain[64], other[64];
    jpg::Idct8x8Plain(block, plain, 8);
    if (haveAvx2) {
      vector(block, other, 8);
      ASSERT_EQ(std::memcmp(plain, other, 64), 0) << round;
    }
    // Tested on the block itself and not on the round number, because a single random coefficient
    // can also land on position 0. Equality is exact: a rounding difference of one would make the
    // picture depend on the CPU.
    bool dcOnly = true;
    for (int i = 1; i < 64; ++i) dcOnly = dcOnly && block[i] == 0;
    if (dcOnly) {
      jpg::IdctDcOnly(block[0], other, 8);
      ASSERT_EQ(std::memcmp(plain, other, 64), 0) << block[0];
    }
  }
}

TEST(TarnJpegColour, VectorWriterEqualsTableWriterForEverySample) {
  EXPECT_EQ(jpg::ChooseYccWriter(0), &jpg::WriteRowYcc);
  struct Known {
    uint8_t y, cb, cr, b, g, r;
  };
  // Expected bytes are listed in output order: blue, green, red. For the first entry, blue is 100
  // + 1.772 * (200 - 128) = 227.6, rounded to 228, and red is 100 + 1.402 * (50 - 128) = -9.4,
  // clamped to 0.
  for (const Known k : {Known{100, 200, 50, 228, 131, 0}, Known{128, 0, 255, 0, 81, 255},
                        Known{255, 128, 128, 255, 255, 255}, Known{76, 85, 255, 0, 0, 254},
                        Known{255, 255, 255, 255, 120, 255}}) {
    const uint8_t* rows[3] = {&k.y, &k.cb, &k.cr};
    uint8_t out[3];
    jpg::WriteRowYcc(rows, 1, out);
    EXPECT_EQ(out[0], k.b);
    EXPECT_EQ(out[1], k.g);
    EXPECT_EQ(out[2], k.r);
  }
  // Half-resolution chroma: every width, against the table writer on widened rows.
  std::mt19937 rng(1);
  for (const uint32_t cpu : {0u, TARN_CPU_AVX2}) {
    // A feature value of 0 always passes, so the plain half-resolution writer is tested on every
    // machine.
    if ((TarnJpegCpuFeatures() & cpu) != cpu) continue;
    const jpg::RowWriter h2 = jpg::ChooseYccH2Writer(cpu);
    for (int width = 1; width <= 70; ++width) {
      std::vector<uint8_t> y(size_t(width) + 1), cb(size_t(width) / 2 + 1), cr(cb.size()), wcb(y.size()), wcr(y.size());
      for (auto* v : {&y, &cb, &cr})
        for (auto& b : *v) b = static_cast<uint8_t>(rng());
      // Each chroma sample serves two pixels: pixels 4 and 5 both take sample 2. At an odd width
      // the last sample serves one pixel, and the size width / 2 + 1 leaves room for it.
      for (int x = 0; x < width; ++x) wcb[size_t(x)] = cb[size_t(x) / 2], wcr[size_t(x)] = cr[size_t(x) / 2];
      // Three bytes more than the pixels need, all preset to 0x11. Comparing the whole vectors
      // also catches a writer that stores past its last pixel.
      std::vector<uint8_t> a(3 * size_t(width) + 3, 0x11), b = a;
      const uint8_t* half[3] = {y.data(), cb.data(), cr.data()};
      const uint8_t* full[3] = {y.data(), wcb.data(), wcr.data()};
      jpg::WriteRowYcc(full, width, a.data());
      h2(half, width, b.data());
      ASSERT_EQ(a, b) << width << " cpu " << cpu;
    }
  }
  for (const uint32_t cpu : {TARN_CPU_SSE2, TARN_CPU_AVX2}) {
  if ((TarnJpegCpuFeatures() & cpu) != cpu) continue;
  const jpg::RowWriter vector = jpg::ChooseYccWriter(cpu);
  // Makes sure a vector routine was really chosen; otherwise the loop would compare the table
  // writer with itself.
  ASSERT_NE(vector, &jpg::WriteRowYcc);
  std::vector<uint8_t> y(259), cb(259), cr(259), a(3 * 259), b(3 * 259);
  // The row runs through all 256 luma values and then starts again with 0, 1 and 2. Together with
  // the two chroma loops this covers every possible Y, Cb, Cr triple.
  for (int i = 0; i < 259; ++i) y[i] = static_cast<uint8_t>(i);
  for (int cbv = 0; cbv < 256; ++cbv)
    for (int crv = 0; crv < 256; ++crv) {
      std::fill(cb.begin(), cb.end(), uint8_t(cbv));
      std::fill(cr.begin(), cr.end(), uint8_t(crv));
      const uint8_t* rows[3] = {y.data(), cb.data(), cr.data()};
      jpg::WriteRowYcc(rows, 259, a.data());  // 259: a tail of three pixels
      vector(rows, 259, b.data());
      ASSERT_EQ(a, b) << cbv << "," << crv;
    }
  }
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

// The 1/8 decode of sequential streams, pinned by an FNV-1a hash of result,
// size and pixels: clean, with restart intervals, and damaged (bad codes in
// the AC data, cut short), so that a faster DC-only path keeps every pixel
// and every result.
TEST(TarnJpeg, EighthSizeDecodeStaysTheSame) {
  // The hashes depend on the encoder's bytes as well as on the decoder, so a change to
  // TestPicture, Encode, the seed or the quality below alters them too.
  struct Case {
    const char* name;
    int width, height, components, h0, v0, restart;
    int damage;  // 0 none, 1 bytes changed in the scan data, 2 cut short
    uint64_t hash;
  } cases[] = {
      {"grey", 120, 88, 1, 1, 1, 0, 0, 17479214385372741332ull},
      {"colour 2x2", 200, 136, 3, 2, 2, 0, 0, 8557539366998381343ull},
      {"colour 2x1 restarts", 96, 72, 3, 2, 1, 3, 0, 2653437297022171496ull},
      {"colour damaged", 200, 136, 3, 2, 2, 0, 1, 15032634022548098040ull},
      {"grey cut short", 120, 88, 1, 1, 1, 2, 2, 12278999292941882503ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EncodeOptions o;
    o.components = c.components;
    o.h0 = c.h0;
    o.v0 = c.v0;
    o.restartInterval = c.restart;
    o.quality = 80;
    auto jpeg = testing::Encode(testing::TestPicture(c.width, c.height, c.components, 5), c.width, c.height, o);
    if (c.damage == 1) {
      std::mt19937 rng(3);
      // The six positions lie between one half and five sixths of the file, which keeps the
      // headers and the closing EOI as they were.
      for (int e = 0; e < 6; ++e) jpeg[jpeg.size() / 2 + rng() % (jpeg.size() / 3)] = static_cast<uint8_t>(rng());
    } else if (c.damage == 2) {
      jpeg.resize(jpeg.size() * 2 / 3);
    }
    const Decoded d = DecodeAll(jpeg, 0);
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&](uint64_t v) {
      // Each number goes in as eight bytes, lowest first, so the hash is the same on any byte
      // order. Result, width, height and pixels must keep this order, or every pinned value
      // changes.
      for (int i = 0; i < 8; ++i) hash = (hash ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
    };
    mix(static_cast<uint64_t>(d.result));
    mix(static_cast<uint64_t>(d.width));
    mix(static_cast<uint64_t>(d.height));
    for (const uint8_t p : d.pixels) hash = (hash ^ p) * 1099511628211ull;
    EXPECT_EQ(hash, c.hash);
  }
}

}  // namespace
}  // namespace folvex

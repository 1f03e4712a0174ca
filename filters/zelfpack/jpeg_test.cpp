// JPEG files: libjpeg-turbo output, its marker layout, and the TIFF wrapper
// built on that layout.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

#include "filters/zelfpack/byte_order.h"
#include "filters/zelfpack/jpeg_layout.h"
#include "filters/zelfpack/jpeg_writer.h"
#include "filters/zelfpack/test_support.h"
#include "filters/zelfpack/tiff_from_jpeg.h"
#include "testing/tool_run.h"

namespace vd::zelfpack {
namespace {

using testing::Decode;
using testing::ReadBytes;
using testing::ReadTiffPages;
using testing::ScratchDir;

std::vector<std::uint8_t> Gradient(std::uint32_t width, std::uint32_t length, int channels) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(width) * length * channels);
  for (std::uint32_t y = 0; y < length; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        p[(y * width + x) * channels + c] = static_cast<std::uint8_t>((x + y) / 2 + c * 40);
      }
    }
  }
  return p;
}

int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// The pixels of a binary PPM file as a tool wrote it; empty when it is not one.
std::vector<std::uint8_t> ReadPpm(const std::string& path) {
  const auto bytes = ReadBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  std::istringstream in(text);
  std::string magic;
  unsigned width = 0, height = 0, max = 0;
  if (!(in >> magic >> width >> height >> max) || magic != "P6" || max != 255) return {};
  const auto at = static_cast<std::size_t>(in.tellg()) + 1;
  const std::size_t size = std::size_t{width} * height * 3;
  if (at > bytes.size() || bytes.size() - at != size) return {};
  return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end()};
}

// Grey samples as the RGB triplets a tool shows for them.
std::vector<std::uint8_t> Spread(const std::vector<std::uint8_t>& grey) {
  std::vector<std::uint8_t> rgb;
  for (const auto g : grey) rgb.insert(rgb.end(), {g, g, g});
  return rgb;
}

TEST(JpegWriterTest, GreyAndColourPagesDecodeCloseToTheInput) {
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    const int channels = kind == 1 ? 1 : 3;
    auto pixels = Gradient(64, 40, channels);
    std::vector<std::uint8_t> coded;
    ASSERT_TRUE(EncodeJpeg({pixels, 64, 40, 240, kind, 64u * channels, 95}, coded));
    std::vector<std::uint8_t> decoded;
    std::uint32_t w = 0, h = 0;
    int comps = 0;
    ASSERT_TRUE(Decode(coded, decoded, w, h, comps));
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 40u);
    EXPECT_EQ(comps, channels);
    if (kind == 2) {  // blue-green-red in, red-green-blue out of the decoder
      for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) std::swap(pixels[i], pixels[i + 2]);
    }
    EXPECT_LE(MaxDifference(decoded, pixels), 12);
    JpegLayout layout;
    ASSERT_TRUE(ParseJpegLayout(coded, layout));
    EXPECT_TRUE(layout.has_jfif);
    EXPECT_EQ(layout.density_unit, 1);
    EXPECT_EQ(layout.x_density, 240);
    EXPECT_EQ(layout.y_density, 240);
  }
}

TEST(JpegWriterTest, RefusesPagesItCannotCode) {
  const auto pixels = Gradient(10, 10, 3);
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(EncodeJpeg({pixels, 10, 10, 300, 3, 30, 75}, out)) << "kind";
  EXPECT_FALSE(EncodeJpeg({pixels, 70000, 1, 300, 1, 70000, 75}, out)) << "width above JPEG's limit";
  EXPECT_FALSE(EncodeJpeg({pixels, 10, 11, 300, 2, 30, 75}, out)) << "buffer short";
  EXPECT_FALSE(EncodeJpeg({pixels, 10, 10, 300, 2, 20, 75}, out)) << "lines short";
  ScratchDir dir;
  EXPECT_EQ(SaveJpegFile(dir.Path("none/x.jpg"), {pixels, 10, 10, 300, 2, 30, 75}), -1);
  EXPECT_TRUE(dir.List().empty());
}

// Our own JPEG files have the layout that fixed header lengths and table
// offsets were once assumed for: DQT, SOF0, then one DHT per table.
TEST(JpegLayoutTest, OwnFilesHaveTheKnownLayout) {
  std::vector<std::uint8_t> coded;
  const auto grey = Gradient(100, 50, 1);
  ASSERT_TRUE(EncodeJpeg({grey, 100, 50, 300, 1, 100, 75}, coded));
  JpegLayout l;
  ASSERT_TRUE(ParseJpegLayout(coded, l));
  EXPECT_EQ(l.header_length, 328u);
  EXPECT_EQ(l.quant_offset[0] + 512, 537u);
  EXPECT_EQ(l.dc_offset[0] + 512, 619u);
  EXPECT_EQ(l.ac_offset[0] + 512, 652u);

  const auto colour = Gradient(100, 50, 3);
  ASSERT_TRUE(EncodeJpeg({colour, 100, 50, 300, 2, 300, 75}, coded));
  ASSERT_TRUE(ParseJpegLayout(coded, l));
  EXPECT_EQ(l.header_length, 623u);
  EXPECT_EQ(l.quant_offset[0] + 512, 537u);
  EXPECT_EQ(l.quant_offset[1] + 512, 606u);
  EXPECT_EQ(l.dc_offset[0] + 512, 694u);
  EXPECT_EQ(l.dc_offset[1] + 512, 910u);
  EXPECT_EQ(l.ac_offset[0] + 512, 727u);
  EXPECT_EQ(l.ac_offset[1] + 512, 943u);
  EXPECT_EQ(l.component_quant[2], 1);
  EXPECT_EQ(l.component_dc[2], 1);
}

std::vector<std::uint8_t> OwnJpeg(int kind) {
  std::vector<std::uint8_t> coded;
  const auto p = Gradient(40, 24, kind == 1 ? 1 : 3);
  EXPECT_TRUE(EncodeJpeg({p, 40, 24, 300, kind, kind == 1 ? 40u : 120u, 75}, coded));
  return coded;
}

TEST(JpegLayoutTest, DensityInDotsPerInch) {
  struct Case {
    std::uint8_t unit;
    std::uint16_t density;
    std::uint32_t dpi;
  } cases[] = {{1, 300, 300}, {2, 118, 300}, {0, 1, 72}, {1, 0, 72}};
  for (const auto& c : cases) {
    auto j = OwnJpeg(1);
    ASSERT_EQ(j[6], 'J');
    j[13] = c.unit;
    j[14] = j[16] = static_cast<std::uint8_t>(c.density >> 8);
    j[15] = j[17] = static_cast<std::uint8_t>(c.density);
    JpegLayout l;
    ASSERT_TRUE(ParseJpegLayout(j, l));
    EXPECT_EQ(l.DotsPerInch(), c.dpi) << int{c.unit} << " " << c.density;
  }
  auto no_jfif = OwnJpeg(1);
  no_jfif[6] = 'X';
  JpegLayout l;
  ASSERT_TRUE(ParseJpegLayout(no_jfif, l));
  EXPECT_EQ(l.DotsPerInch(), 72u);
}

// The page's resolution goes into the JFIF header and nowhere else: bytes
// spelling "JFIF" in another segment or in the picture data stay as they are.
TEST(JpegLayoutTest, SetJfifDensityChangesOnlyTheJfifHeader) {
  const auto own = OwnJpeg(1);  // 300 dpi
  JpegLayout before;
  ASSERT_TRUE(ParseJpegLayout(own, before));
  struct Case {
    const char* what;
    std::int32_t dpi;
    std::uint16_t expected;  // X and Y density afterwards, dots per inch
  } cases[] = {{"another resolution", 200, 200}, {"the same", 300, 300}, {"above 16 bits", 70'000, 65'535},
               {"negative", -5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto j = own;
    SetJfifDensity(j, c.dpi);
    JpegLayout l;
    ASSERT_TRUE(ParseJpegLayout(j, l));
    EXPECT_EQ(l.density_unit, 1);
    EXPECT_EQ(l.x_density, c.expected);
    EXPECT_EQ(l.y_density, c.expected);
    // Only the density bytes of the header differ.
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (i < 13 || i > 17) {
        ASSERT_EQ(j[i], own[i]) << i;
      }
    }
  }

  // No JFIF header: a comment segment and the picture data that spell
  // "JFIF" are left alone.
  std::vector<std::uint8_t> other = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0,
                                     0,    1,    0,    1,    0,    0};
  other.insert(other.end(), own.begin() + 2 + 18, own.end());  // the tables, scan and data of our own file
  other.insert(other.end() - 2, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1});
  const auto kept = other;
  SetJfifDensity(other, 600);
  EXPECT_EQ(other, kept);

  // Damaged streams: nothing changes, nothing is read past the end.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{11}, std::size_t{19}}) {
    std::vector<std::uint8_t> part(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(cut));
    const auto same = part;
    SetJfifDensity(part, 200);
    EXPECT_EQ(part, same) << cut;
  }
}

TEST(JpegLayoutTest, RefusesStreamsItCannotPlace) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  } cases[] = {
      {"empty", [](auto& j) { j.clear(); }},
      {"no start of image", [](auto& j) { j[1] = 0x00; }},
      {"cut inside the tables", [](auto& j) { j.resize(60); }},
      {"cut right after the scan header", [](auto& j) { j.resize(328); }},
      {"segment length past the end", [](auto& j) { j[22] = 0xFF; j[23] = 0xFF; }},
      {"progressive frame", [](auto& j) { j[90] = 0xC2; }},
      {"12-bit samples", [](auto& j) { j[93] = 12; }},
      {"quantisation table number 7", [](auto& j) { j[24] = 0x07; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto j = OwnJpeg(1);
    ASSERT_EQ(j[89], 0xFF);
    ASSERT_EQ(j[90], 0xC0);
    c.spoil(j);
    JpegLayout l;
    EXPECT_FALSE(ParseJpegLayout(j, l));
  }
}

TEST(MakeTiffFromJpegTest, WrapsOwnFilesReadablyByLibtiff) {
  ScratchDir dir;
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    const int channels = kind == 1 ? 1 : 3;
    const auto pixels = Gradient(100, 50, channels);
    const std::string jpg = dir.Path("p.jpg"), tif = dir.Path("p.tif");
    ASSERT_EQ(SaveJpegFile(jpg, {pixels, 100, 50, 200, kind, 100u * channels, 90}), 0);
    ASSERT_EQ(MakeTiffFromJpeg(tif, jpg), 0);
    const auto f = ReadBytes(tif);
    const auto j = ReadBytes(jpg);
    const std::span<const std::uint8_t> d(f);
    ASSERT_EQ(f.size(), 512 + j.size());
    EXPECT_TRUE(std::equal(j.begin(), j.end(), f.begin() + 512));
    EXPECT_EQ(LoadLe32(d.subspan(400)), 200u);
    std::vector<std::uint8_t> decoded;
    std::uint32_t w, h;
    int comps;
    ASSERT_TRUE(Decode(j, decoded, w, h, comps));
    const auto pages = ReadTiffPages(tif);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, 100u);
    EXPECT_EQ(pages[0].length, 50u);
    if (kind == 1) {
      EXPECT_EQ(LoadLe16(d.subspan(8)), 20);
      EXPECT_EQ(LoadLe32(d.subspan(250)), 0u);
      // Entry 6 is the strip offset, 16 the JPEG header length.
      EXPECT_EQ(LoadLe32(d.subspan(10 + 12 * 6 + 8)), 328u + 512);
      EXPECT_EQ(LoadLe32(d.subspan(10 + 12 * 16 + 8)), 328u);
      EXPECT_EQ(pages[0].compression, 6);
      EXPECT_LE(MaxDifference(pages[0].pixels, decoded), 2);
    } else {
      EXPECT_EQ(LoadLe16(d.subspan(8)), 17);
      EXPECT_EQ(LoadLe32(d.subspan(10 + 12 * 17)), 0u);
      // The strip is the whole stream.
      EXPECT_EQ(LoadLe32(d.subspan(10 + 12 * 6 + 8)), 512u);
      EXPECT_EQ(LoadLe32(d.subspan(10 + 12 * 10 + 8)), j.size());
      EXPECT_EQ(pages[0].compression, 7);
      EXPECT_EQ(pages[0].photometric, 6);
      EXPECT_LE(MaxDifference(testing::ReadTiffRgb(tif), decoded), 4);
      // A colour page is read without a warning (grey pages keep the
      // old-style fields, which libtiff warns about).
      const auto info = vd::test::RunTool({"tiffinfo", tif});
      EXPECT_TRUE(info.ok());
      EXPECT_EQ(info.err.find("Warning"), std::string::npos) << info.err;
    }
    // Common readers show the same picture.
    const std::string ppm = dir.Path("p.ppm"), rgba = dir.Path("rgba.tif");
    ASSERT_TRUE(vd::test::RunTool({"convert", tif, "-type", "TrueColor", ppm}).ok());
    EXPECT_LE(MaxDifference(ReadPpm(ppm), kind == 1 ? Spread(decoded) : decoded), 4) << "ImageMagick";
    ASSERT_TRUE(vd::test::RunTool({"tiff2rgba", tif, rgba}).ok());
    EXPECT_LE(MaxDifference(testing::ReadTiffRgb(rgba), kind == 1 ? Spread(decoded) : decoded), 4) << "tiff2rgba";
  }
}

// A scanner's JPEG stream may lay its markers out differently: comments,
// restart intervals, tables in other segments. The wrapper follows them.
TEST(MakeTiffFromJpegTest, FollowsAnotherMarkerLayout) {
  ScratchDir dir;
  auto j = OwnJpeg(1);
  // A comment segment after the JFIF header moves everything by its size.
  const std::vector<std::uint8_t> comment = {0xFF, 0xFE, 0x00, 0x07, 's', 'c', 'a', 'n', '!'};
  j.insert(j.begin() + 20, comment.begin(), comment.end());
  testing::WriteBytes(dir.Path("c.jpg"), j);
  ASSERT_EQ(MakeTiffFromJpeg(dir.Path("c.tif"), dir.Path("c.jpg")), 0);
  const auto f = ReadBytes(dir.Path("c.tif"));
  const std::span<const std::uint8_t> d(f);
  const std::uint32_t shift = static_cast<std::uint32_t>(comment.size());
  EXPECT_EQ(LoadLe32(d.subspan(10 + 12 * 16 + 8)), 328 + shift);
  EXPECT_EQ(LoadLe32(d.subspan(10 + 12 * 17 + 8)), 537 + shift);
  EXPECT_EQ(LoadLe32(d.subspan(10 + 12 * 18 + 8)), 619 + shift);
  EXPECT_EQ(LoadLe32(d.subspan(10 + 12 * 19 + 8)), 652 + shift);
  // Each table offset sits right after its table's marker and number.
  EXPECT_EQ(f[537 + shift - 5], 0xFF);
  EXPECT_EQ(f[537 + shift - 4], 0xDB);
  EXPECT_EQ(f[619 + shift - 5], 0xFF);
  EXPECT_EQ(f[619 + shift - 4], 0xC4);
  EXPECT_EQ(f[652 + shift - 1], 0x10) << "AC table 0";
  EXPECT_EQ(ReadTiffPages(dir.Path("c.tif")).size(), 1u);
}

TEST(MakeTiffFromJpegTest, BadInputWritesNothing) {
  ScratchDir dir;
  const std::string tif = dir.Path("t.tif");
  vd::test::WriteFile(tif, "old");
  auto broken = OwnJpeg(2);
  broken.resize(100);
  testing::WriteBytes(dir.Path("broken.jpg"), broken);
  vd::test::WriteFile(dir.Path("empty.jpg"), "");
  testing::WriteBytes(dir.Path("good.jpg"), OwnJpeg(2));
  EXPECT_EQ(MakeTiffFromJpeg(tif, dir.Path("missing.jpg")), -1);
  EXPECT_EQ(MakeTiffFromJpeg(tif, dir.Path("broken.jpg")), -1);
  EXPECT_EQ(MakeTiffFromJpeg(tif, dir.Path("empty.jpg")), -1);
  EXPECT_EQ(MakeTiffFromJpeg(dir.Path("none/t.tif"), dir.Path("good.jpg")), -1);
  EXPECT_EQ(ReadBytes(tif), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(dir.List().size(), 4u);
}

}  // namespace
}  // namespace vd::zelfpack

namespace vd::zelfpack {
namespace {

// Where a marker segment starts (at its 0xFF) in a stream of our own.
std::size_t MarkerAt(const std::vector<std::uint8_t>& j, std::uint8_t marker) {
  for (std::size_t i = 2; i + 1 < j.size(); ++i) {
    if (j[i] == 0xFF && j[i + 1] == marker) return i;
  }
  ADD_FAILURE() << "no marker " << int{marker};
  return 0;
}

// Each damage to a header the TIFF wrapper relies on is refused, in a
// grey and a colour stream.
TEST(JpegLayoutTest, DamagedHeadersAreRefused) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"no start of image", [](auto& j) { j[1] = 0xD9; }},
      {"cut inside the frame header", [](auto& j) { j.resize(MarkerAt(j, 0xC0) + 6); }},
      {"cut inside a table", [](auto& j) { j.resize(MarkerAt(j, 0xDB) + 20); }},
      {"cut after the scan header", [](auto& j) { j.resize(MarkerAt(j, 0xDA) + 2 + (j[MarkerAt(j, 0xDA) + 3])); }},
      {"table length past the end", [](auto& j) { j[MarkerAt(j, 0xDB) + 2] = 0xFF; }},
      {"segment length below two",
       [](auto& j) {
         const std::size_t at = MarkerAt(j, 0xC4);
         j[at + 2] = 0;
         j[at + 3] = 1;
       }},
      {"12-bit samples", [](auto& j) { j[MarkerAt(j, 0xC0) + 4] = 12; }},
      {"two components", [](auto& j) { j[MarkerAt(j, 0xC0) + 9] = 2; }},
      {"progressive frame", [](auto& j) { j[MarkerAt(j, 0xC0) + 1] = 0xC2; }},
      {"scan names a missing DC table", [](auto& j) { j[MarkerAt(j, 0xDA) + 6] = 0x30; }},
      {"frame names a missing quantisation table", [](auto& j) { j[MarkerAt(j, 0xC0) + 12] = 3; }},
  };
  for (int kind : {1, 2}) {
    const auto good = OwnJpeg(kind);
    JpegLayout l;
    ASSERT_TRUE(ParseJpegLayout(good, l));
    EXPECT_EQ(l.header_length, MarkerAt(good, 0xDA) + 2 + good[MarkerAt(good, 0xDA) + 3]);
    for (const Case& c : cases) {
      auto j = good;
      c.damage(j);
      EXPECT_FALSE(ParseJpegLayout(j, l)) << c.what << ", kind " << kind;
    }
  }
}

// Damaged streams, byte by byte: the parser either refuses them or gives
// places that all lie inside the stream. Both outcomes must occur, or the
// loop tests nothing.
TEST(JpegLayoutTest, DamagedStreamsAreRefusedOrPlacedInside) {
  for (int kind : {1, 2}) {
    const auto good = OwnJpeg(kind);
    std::mt19937 rng(static_cast<std::uint32_t>(kind));
    int accepted = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
      auto j = good;
      const int changes = 1 + static_cast<int>(rng() % 4);
      for (int c = 0; c < changes; ++c) j[rng() % std::min<std::size_t>(j.size(), 700)] = static_cast<std::uint8_t>(rng());
      if (rng() % 4 == 0) j.resize(rng() % j.size());
      JpegLayout l;
      if (!ParseJpegLayout(j, l)) {
        ++refused;
        continue;
      }
      ++accepted;
      ASSERT_LT(l.header_length, j.size());
      ASSERT_TRUE(l.components == 1 || l.components == 3);
      ASSERT_GT(l.width, 0u);
      ASSERT_GT(l.height, 0u);
      for (int c = 0; c < l.components; ++c) {
        ASSERT_GT(l.quant_offset[l.component_quant[c]], 0u);
        ASSERT_LE(l.quant_offset[l.component_quant[c]] + 64u, j.size());
        ASSERT_LE(l.dc_offset[l.component_dc[c]] + 16u, j.size());
        ASSERT_LE(l.ac_offset[l.component_ac[c]] + 16u, j.size());
      }
    }
    EXPECT_GT(accepted, 0) << "kind " << kind;
    EXPECT_GT(refused, 0) << "kind " << kind;
  }
}

}  // namespace
}  // namespace vd::zelfpack

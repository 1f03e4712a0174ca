/*
 * Checks the page format read from the tags, and the default tags themselves, against a fake kit.
 * The fake is shared between tests, so each case resets it before setting tags; the values then go
 * through FilterTags and ReadPageFormat as they would for a page writer.
 */
#include "filters/common/page_writer_tags.h"

#include <gtest/gtest.h>

#include <limits>

#include "filters/common/fake_kit.h"

namespace vd::filters {
namespace {

using testing::FakeKit;

// The page's format as a page writer reads it at the page start: line
// bytes by type, the white byte by photometric interpretation, and whole
// dots per inch from any resolution the host sets, the hostile ones too.
TEST(PageWriterTagsTest, PageFormatFromTheTags) {
  // Negating this value overflows 32 bits, so the case that divides it by -1 shows that Dpi()
  // calculates in 64.
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    const char* what;
    intptr_t width, samples, bits, photometric;
    PixRational resolution;
    std::size_t line_bytes;
    uint8_t white;
    intptr_t dpi;
  } cases[] = {
      {"bilevel, 0 white", 1001, 1, 1, 0, {300, 1}, 126, 0x00, 300},
      {"bilevel, 0 black", 1000, 1, 1, 1, {600, 2}, 125, 0xFF, 300},
      {"grey, 0 white", 640, 1, 8, 0, {200, 0}, 640, 0x00, 200},
      {"grey, 0 black", 640, 1, 8, 1, {-200, 1}, 640, 0xFF, -200},
      {"colour", 640, 3, 8, 2, {kMin, -1}, 1920, 0xFF, -static_cast<intptr_t>(kMin)},
      {"colour with 0 photometric", 10, 3, 8, 0, {kMin, 1}, 30, 0xFF, kMin},
      {"4-bit grey is no type a writer takes", 640, 1, 4, 1, {300, 1}, 0, 0xFF, 300},
      {"no width", 0, 1, 1, 0, {300, 1}, 0, 0x00, 300},
      {"negative width", -8, 1, 8, 0, {300, 1}, 0, 0x00, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& k = FakeKit::Current();
    k.Reset();
    // The length is the same in all cases, since no derived value depends on it.
    k.SetPageTags(c.width, 77, c.samples, c.bits, c.photometric);
    k.rationals[TAG_XRESOLUTION] = c.resolution;
    const FilterTags tags(FakeKit::Services(), k.handle);
    const PageFormat f = ReadPageFormat(tags);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.length, 77);
    EXPECT_EQ(f.BitsPerPixel(), c.samples * c.bits);
    EXPECT_EQ(f.LineBytes(), c.line_bytes);
    EXPECT_EQ(f.WhiteByte(), c.white);
    EXPECT_EQ(f.Dpi(), c.dpi);
  }
  // A host that sets no resolution gets 300 dpi.
  FakeKit::Current().Reset();
  // Here the 300 comes from the fallback that ReadPageFormat passes for the resolution, not from
  // DefinePageTags, which has not run since the Reset.
  EXPECT_EQ(ReadPageFormat(FilterTags(FakeKit::Services(), FakeKit::Current().handle)).Dpi(), 300);
}

// Reads the defaults back through ReadPageFormat where it covers them, and straight from the fake
// for the output name, vertical resolution, planar configuration and stored types.
TEST(PageWriterTagsTest, DefinesTheStandardPageTagsWithDefaults) {
  auto& k = FakeKit::Current();
  k.Reset();
  DefinePageTags(FilterTags(FakeKit::Services(), k.handle));
  EXPECT_EQ(k.texts[TAG_OUTPUTNAME], "");
  const PageFormat f = ReadPageFormat(FilterTags(FakeKit::Services(), k.handle));
  EXPECT_EQ(f.width, 2544);
  EXPECT_EQ(f.length, 3300);
  EXPECT_EQ(f.BitsPerPixel(), 1);
  EXPECT_EQ(f.photometric, 1);
  EXPECT_EQ(f.Dpi(), 300);
  EXPECT_EQ(k.rationals[TAG_YRESOLUTION].numerator, 300);
  EXPECT_EQ(k.longs[TAG_PLANARCONFIGURATION], 1);
  // The fake keeps types apart from values, so the value checks above would not notice a wrong
  // type.
  EXPECT_EQ(k.types[TAG_SAMPLESPERPIXEL], PIX_TYPE_SHORT);
  EXPECT_EQ(k.types[TAG_IMAGEWIDTH], PIX_TYPE_LONG);
}

}  // namespace
}  // namespace vd::filters

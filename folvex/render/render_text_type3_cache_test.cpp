// The Type 3 glyph cache keeps what it is given until its bounds on bytes
// and glyphs let the oldest go.
#include "folvex/render/render_text_type3_cache.h"

#include <gtest/gtest.h>

#include "folvex/render/render_limits.h"

namespace folvex {
namespace {

PdfType3GlyphCache::Key KeyOf(const PdfStream* procedure, double scale) {
  return {procedure, {scale, 0, 0, scale}};
}

TEST(Type3GlyphCache, TheOldestGlyphsGoPastTheBounds) {
  PdfStream a, b;
  PdfType3GlyphCache cache;
  bool known = true;
  EXPECT_EQ(cache.Find(KeyOf(&a, 1), &known), nullptr);
  EXPECT_FALSE(known);
  // Glyphs left to their procedures count against the glyph bound.
  for (size_t i = 0; i <= limits::kMaxType3CacheGlyphs; ++i) cache.Add(KeyOf(&a, static_cast<double>(i)), nullptr);
  cache.Find(KeyOf(&a, 0), &known);
  EXPECT_FALSE(known);
  cache.Find(KeyOf(&a, static_cast<double>(limits::kMaxType3CacheGlyphs)), &known);
  EXPECT_TRUE(known);
  // Masks count their pixels: the largest a side, until the bytes are spent.
  const int32_t side = limits::kMaxType3GlyphSide;
  const int64_t fit = limits::kMaxType3CacheBytes / (int64_t{4} * side * side);
  for (int64_t i = 0; i <= fit; ++i) {
    auto mask = std::make_shared<PdfType3GlyphMask>();
    mask->width = mask->height = side;
    cache.Add(KeyOf(&b, static_cast<double>(i)), mask);
  }
  EXPECT_EQ(cache.Find(KeyOf(&b, 0), &known), nullptr);
  EXPECT_FALSE(known);
  const auto last = cache.Find(KeyOf(&b, static_cast<double>(fit)), &known);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->width, side);
  // A glyph added again keeps what it had.
  cache.Add(KeyOf(&b, static_cast<double>(fit)), nullptr);
  EXPECT_NE(cache.Find(KeyOf(&b, static_cast<double>(fit)), &known), nullptr);
}

}  // namespace
}  // namespace folvex

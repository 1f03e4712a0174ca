// Glyphs kept between text calls: a kept glyph is the very bitmap a fresh
// rasterisation gives for its face, size, transform, bold and smoothing,
// never another request's; a cache over its budget forgets old glyphs and
// still draws right; many threads share it; a font program added again
// after it was removed draws as before, and another program under the
// same name draws as itself. System font matches are found once and stay
// what they were.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/gdi/font_engine.h"
#include "platform/gdi/font_match.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_test_surface.h"
#include "platform/gdi/glyph_cache.h"

namespace vd::gdi {
namespace {

using test::TestSurface;

constexpr const char* kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr const char* kMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";

std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Same(const GlyphCoverage& a, const GlyphCoverage& b) {
  return a.width == b.width && a.height == b.height && a.left == b.left && a.top == b.top && a.alpha == b.alpha;
}

// Requests that differ in one thing each: the size (a whole and a
// fractional em), the matrix (turned, mirrored, slanted, squeezed), the
// synthetic bold, the smoothing and the hinting.
std::vector<GlyphRequest> Requests() {
  std::vector<GlyphRequest> out;
  for (const GlyphSmoothing smoothing : {GlyphSmoothing::kMono, GlyphSmoothing::kGrey}) {
    for (const double em : {11.0, 11.5, 30.0}) {
      GlyphRequest r;
      r.pixelsPerEm = em;
      r.smoothing = smoothing;
      out.push_back(r);
      GlyphRequest unhinted = r;
      unhinted.hinted = false;
      out.push_back(unhinted);
      GlyphRequest bold = r;
      bold.emboldenEms = 1.0 / 36;
      out.push_back(bold);
      for (const auto& m : {std::array<double, 4>{0, 1, -1, 0}, std::array<double, 4>{-1, 0, 0, 1},
                            std::array<double, 4>{1, 0, 0.2, 1}, std::array<double, 4>{0.8, 0, 0, 1}}) {
        GlyphRequest turned = r;
        std::copy(m.begin(), m.end(), turned.m);
        turned.hinted = false;
        out.push_back(turned);
      }
    }
  }
  return out;
}

struct Asked {
  uint32_t glyph;
  GlyphRequest request;
  GlyphCoverage fresh;
};

std::vector<Asked> FreshGlyphs(const FontFace& face) {
  std::vector<Asked> out;
  for (const char16_t c : std::u16string_view(u"Rag.")) {
    const uint32_t glyph = face.GlyphOfChar(c);
    for (const GlyphRequest& r : Requests()) {
      Asked a{glyph, r, {}};
      EXPECT_TRUE(face.RenderCoverage(glyph, r, &a.fresh));
      out.push_back(std::move(a));
    }
  }
  return out;
}

TEST(GlyphCache, KeptGlyphsAreTheFreshOnesOfTheirOwnRequest) {
  const auto face = FontFace::FromFile(kSans, 0);
  if (!face) GTEST_SKIP() << "Liberation Sans is not installed";
  const std::vector<Asked> asked = FreshGlyphs(*face);
  // Every request once, then again backwards (all found kept): each gives
  // its own bitmap, whatever was asked before it.
  GlyphCache cache(size_t{64} << 20);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < asked.size(); ++k) {
      const Asked& a = asked[pass == 0 ? k : asked.size() - 1 - k];
      const auto kept = face->Coverage(a.glyph, a.request, cache);
      ASSERT_NE(kept, nullptr);
      EXPECT_TRUE(Same(*kept, a.fresh)) << "glyph " << a.glyph << " em " << a.request.pixelsPerEm << " pass " << pass;
    }
  }
  // A request past the rasteriser's bounds is refused as before.
  GlyphRequest huge;
  huge.pixelsPerEm = 1e7;
  EXPECT_EQ(face->Coverage(asked[0].glyph, huge, cache), nullptr);
}

TEST(GlyphCache, FacesOfDifferentProgramsKeepTheirOwnGlyphs) {
  const auto sans = FontFace::FromFile(kSans, 0);
  const auto mono = FontFace::FromFile(kMono, 0);
  if (!sans || !mono) GTEST_SKIP() << "Liberation fonts are not installed";
  GlyphCache cache(size_t{64} << 20);
  GlyphRequest r;
  r.pixelsPerEm = 20;
  for (const char16_t c : {u'a', u'i', u'W'}) {
    GlyphCoverage freshSans, freshMono;
    ASSERT_TRUE(sans->RenderCoverage(sans->GlyphOfChar(c), r, &freshSans));
    ASSERT_TRUE(mono->RenderCoverage(mono->GlyphOfChar(c), r, &freshMono));
    ASSERT_FALSE(Same(freshSans, freshMono));
    EXPECT_TRUE(Same(*sans->Coverage(sans->GlyphOfChar(c), r, cache), freshSans));
    EXPECT_TRUE(Same(*mono->Coverage(mono->GlyphOfChar(c), r, cache), freshMono));
  }
}

TEST(GlyphCache, ACacheOverItsBudgetForgetsOldGlyphsAndStillDrawsRight) {
  const auto face = FontFace::FromFile(kSans, 0);
  if (!face) GTEST_SKIP() << "Liberation Sans is not installed";
  const std::vector<Asked> asked = FreshGlyphs(*face);
  constexpr size_t kBudget = 8 << 10;  // a few dozen glyphs
  GlyphCache cache(kBudget);
  for (int pass = 0; pass < 3; ++pass) {
    for (const Asked& a : asked) {
      const auto kept = face->Coverage(a.glyph, a.request, cache);
      ASSERT_NE(kept, nullptr);
      EXPECT_TRUE(Same(*kept, a.fresh));
      EXPECT_LE(cache.Bytes(), kBudget);
    }
  }
}

TEST(GlyphCache, ManyThreadsShareOneCache) {
  const auto face = FontFace::FromFile(kSans, 0);
  if (!face) GTEST_SKIP() << "Liberation Sans is not installed";
  const std::vector<Asked> asked = FreshGlyphs(*face);
  // Small enough that threads evict each other's glyphs while they work.
  GlyphCache cache(16 << 10);
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int pass = 0; pass < 3; ++pass) {
        for (size_t k = 0; k < asked.size(); ++k) {
          const Asked& a = asked[(k * 7 + static_cast<size_t>(t) * 13) % asked.size()];
          const auto kept = face->Coverage(a.glyph, a.request, cache);
          if (!kept || !Same(*kept, a.fresh)) ++wrong[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
}

// Pixels of text drawn in a memory font of name on a 1-bit and a 32-bit surface.
std::vector<uint32_t> DrawIn(const char* name, const char16_t* text) {
  TestSurface surface(300, 80);
  LOGFONTA log;
  log.lfHeight = -36;
  std::snprintf(log.lfFaceName, sizeof log.lfFaceName, "%s", name);
  const HFONT font = CreateFontIndirectA(&log);
  const HGDIOBJ old = SelectObject(surface.dc(), font);
  SetBkMode(surface.dc(), TRANSPARENT);
  TextOutW(surface.dc(), 5, 50, text, static_cast<int>(std::char_traits<char16_t>::length(text)));
  SelectObject(surface.dc(), old);
  DeleteObject(font);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 300; ++x) pixels.push_back(surface.Rgb(x, y));
  }
  return pixels;
}

TEST(GlyphCache, AProgramAddedAgainDrawsAsBeforeAndAnotherUnderItsNameDrawsAsItself) {
  const std::vector<uint8_t> sans = ReadFile(kSans), mono = ReadFile(kMono);
  if (sans.empty() || mono.empty()) GTEST_SKIP() << "Liberation fonts are not installed";
  // A document adds its font for each page it draws, under the same name.
  HANDLE32 added = GdiAddMemoryFont("KXT_page", sans);
  ASSERT_NE(added, kNoHandle);
  const auto first = DrawIn("KXT_page", u"Wiggle");
  EXPECT_TRUE(GdiRemoveMemoryFont(added));
  added = GdiAddMemoryFont("KXT_page", sans);
  ASSERT_NE(added, kNoHandle);
  EXPECT_EQ(DrawIn("KXT_page", u"Wiggle"), first);
  EXPECT_TRUE(GdiRemoveMemoryFont(added));
  // Another document's program under the same name is its own.
  added = GdiAddMemoryFont("KXT_page", mono);
  ASSERT_NE(added, kNoHandle);
  const auto other = DrawIn("KXT_page", u"Wiggle");
  EXPECT_NE(other, first);
  EXPECT_TRUE(GdiRemoveMemoryFont(added));
  added = GdiAddMemoryFont("KXT_fresh_mono", mono);
  ASSERT_NE(added, kNoHandle);
  EXPECT_EQ(DrawIn("KXT_fresh_mono", u"Wiggle"), other);
  EXPECT_TRUE(GdiRemoveMemoryFont(added));
}

TEST(GlyphCache, AFaceThatGoesAwayTakesItsGlyphsWithIt) {
  const std::vector<uint8_t> sans = ReadFile(kSans);
  if (sans.empty()) GTEST_SKIP() << "Liberation Sans is not installed";
  const size_t before = SharedGlyphCache().Bytes();
  {
    const auto face = FontFace::FromMemory(std::make_shared<const std::vector<uint8_t>>(sans));
    ASSERT_NE(face, nullptr);
    GlyphRequest r;
    r.pixelsPerEm = 40;
    for (const char16_t c : std::u16string_view(u"glyphs")) {
      ASSERT_NE(face->Coverage(face->GlyphOfChar(c), r), nullptr);
    }
    EXPECT_GT(SharedGlyphCache().Bytes(), before);
  }
  EXPECT_EQ(SharedGlyphCache().Bytes(), before);
}

TEST(FontMatch, ARequestMatchesTheSameFaceEachTimeAndRequestsStayApart) {
  struct Case {
    const char* family;
    int weight;
    bool italic;
    int charSet;
  };
  const Case cases[] = {{"Arial", 400, false, 0},   {"Arial", 700, false, 0}, {"Arial", 400, true, 0},
                        {"Times New Roman", 400, false, 0}, {"", 400, false, 128}, {"", 400, false, 0}};
  std::vector<std::string> first;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      const auto match = MatchSystemFont(c.family, c.weight, c.italic, c.charSet);
      ASSERT_TRUE(match.has_value()) << c.family;
      const std::string found = match->path + "#" + std::to_string(match->index);
      if (pass == 0) {
        first.push_back(found);
      } else {
        EXPECT_EQ(found, first[i]) << c.family;
      }
    }
  }
  // Bold, italic, another family and Japanese coverage each find a face of
  // their own.
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[0], first[2]);
  EXPECT_NE(first[0], first[3]);
  EXPECT_NE(first[4], first[5]);
}

}  // namespace
}  // namespace vd::gdi

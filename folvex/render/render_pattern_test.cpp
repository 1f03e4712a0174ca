// Tiling patterns on hostile terms: singular and huge matrices, zero, tiny
// and huge steps and boxes, cells that use their own pattern, and chains of
// patterns deeper than the drawing bound: each page draws in bounded time,
// reports success and paints nothing unsound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/render/testing/render_page_raster.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

// A 100-point square page filling one rectangle with pattern /P1 (object 5);
// more objects follow from number 6.
std::string PatternPage(const std::string& patternDict, const std::string& cell,
                        const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Pattern << /P1 5 0 R >> >>"
      " /Contents 4 0 R >>",
      vd::test::PdfStream("", "/Pattern cs /P1 scn 10 10 80 80 re f"),
      vd::test::PdfStream("/PatternType 1 /PaintType 1 /TilingType 1 " + patternDict, cell),
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return vd::test::MakePdfFile(objects);
}

constexpr int kChainLength = 41;

int InkedPixels(const testing::Raster& r) {
  int n = 0;
  for (uint32_t v : r.rgb) n += v != 0xFFFFFF;
  return n;
}

TEST(PatternHostile, EachPageDrawsBoundedAndPaintsOnlyWhatIsSound) {
  const std::string cell = "0 0 1 rg 0 0 5 5 re f";
  const std::string ok = "/BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >>";
  // The chain /P1 -> /P2 -> ... each cell filling with the next pattern.
  std::vector<std::string> chain;
  for (int i = 2; i <= kChainLength; ++i) {
    chain.push_back(vd::test::PdfStream(
        "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << /Pattern << /P" +
            std::to_string(i + 1) + " " + std::to_string(i + 5) + " 0 R >> >>",
        "0 g 0 0 2 2 re f /Pattern cs /P" + std::to_string(i + 1) + " scn 0 0 10 10 re f"));
  }
  // Whether the pattern paints anything: a cell far larger than the tile
  // bounds is drawn so coarsely that its content may vanish.
  enum Painted { kNone, kSome, kEither };
  struct Case {
    const char* name;
    std::string pdf;
    Painted ink;
  } cases[] = {
      {"ordinary", PatternPage(ok, cell), kSome},
      {"singular matrix", PatternPage(ok + " /Matrix [0 0 0 0 0 0]", cell), kNone},
      {"zero steps", PatternPage("/BBox [0 0 10 10] /XStep 0 /YStep 0 /Resources << >>", cell), kNone},
      {"tiny steps", PatternPage("/BBox [0 0 10 10] /XStep 0.00001 /YStep 0.00001 /Resources << >>", cell), kNone},
      {"huge steps",
       PatternPage("/BBox [0 0 10 10] /XStep 1000000000000000000000000000000 /YStep 1000000000000000000000000000000 /Matrix [1 0 0 1 20 20] /Resources << >>", cell),
       kSome},
      {"negative steps", PatternPage("/BBox [0 0 10 10] /XStep -10 /YStep -10 /Resources << >>", cell), kSome},
      {"empty box", PatternPage("/BBox [5 5 5 5] /XStep 10 /YStep 10 /Resources << >>", cell), kNone},
      {"infinite box", PatternPage("/BBox [0 0 10000000000000000000000000000000000000000 10000000000000000000000000000000000000000] /XStep 10 /YStep 10 /Resources << >>", cell), kNone},
      {"huge box", PatternPage("/BBox [0 0 1000000000 1000000000] /XStep 10 /YStep 10 /Resources << >>", cell), kEither},
      {"huge matrix", PatternPage(ok + " /Matrix [100000000 0 0 100000000 0 0]", cell), kEither},
      {"tiny matrix", PatternPage(ok + " /Matrix [0.0000001 0 0 0.0000001 0 0]", cell), kNone},
      {"cell uses its own pattern",
       PatternPage("/BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << /Pattern << /P1 5 0 R >> >>",
                   cell + " /Pattern cs /P1 scn 0 0 10 10 re f"),
       kSome},
      {"chain deeper than the drawing bound",
       PatternPage("/BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << /Pattern << /P2 6 0 R >> >>",
                   "0 g 0 0 2 2 re f /Pattern cs /P2 scn 0 0 10 10 re f", chain),
       kSome},
      {"no cell content", PatternPage(ok, ""), kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::OpenedTestPage opened((vd::test::TestFolder() / "hostile.pdf").string(), c.pdf);
    ASSERT_TRUE(opened.ok());
    int status = -1;
    const testing::Raster page = testing::DrawPageRaster(opened, 72, testing::TestDevice::kScreen, nullptr, &status);
    EXPECT_EQ(status, 0);
    if (c.ink != kEither) {
      EXPECT_EQ(InkedPixels(page) > 0, c.ink == kSome);
    }
    // Nothing of a pattern fill reaches past the rectangle it fills.
    for (int y = 0; y < page.h; ++y) {
      for (int x = 0; x < page.w; ++x) {
        if (x < 9 || x > 90 || y < 9 || y > 90) {
          ASSERT_EQ(page.At(x, y), 0xFFFFFFu) << x << "," << y;
        }
      }
    }
  }
}

// A cell far larger than its steps is copied over and over onto the same
// pixels: past the tile pixels one drawing may copy, the drawing stops and
// says so instead of copying for minutes, at any resolution.
TEST(PatternHostile, OverlappingCopiesPastTheDrawingsWorkStopIt) {
  const std::string pdf = PatternPage(
      "/BBox [-10 0.5 0.00001 0.00001] /XStep 8 /YStep 0.00001 /Matrix [100000 0 0 100000 5 5] /Resources << >>",
      "0 0 1 rg -10 0 10 1 re f");
  testing::OpenedTestPage opened((vd::test::TestFolder() / "overlapping.pdf").string(), pdf);
  ASSERT_TRUE(opened.ok());
  for (const int dpi : {72, 150}) {
    SCOPED_TRACE(dpi);
    int status = 0;
    testing::DrawPageRaster(opened, dpi, testing::TestDevice::kScreen, nullptr, &status);
    EXPECT_EQ(status, -108);
  }
}

}  // namespace
}  // namespace folvex

// The suite reads what it writes: files of the compact-PDF engine, one
// revision per page, read back by Pagelift through Objsift.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filters/pageengine/engine_test_support.h"
#include "filters/pageengine/page_engine.h"
#include "filters/pageengine/page_images.h"
#include "pdfread/pagelift/pagelift.h"

namespace {

namespace pe = vd::pageengine;

// The record carries a pointer to the pixels, so the vector passed in must stay alive until the
// engine has taken the page. The line length comes from LineBytesFor and the byte count from the
// vector's real size.
pe::QefcPageRecord Record(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t length,
                          int dpi, int kind) {
  return {pixels.data(), static_cast<std::int32_t>(pe::LineBytesFor(kind, width)),
          static_cast<std::int32_t>(width), static_cast<std::int32_t>(length), dpi, kind, pixels.size()};
}

// A page as handed to the engine; kind is 1 for bilevel, 2 for grey and 3 for colour.
struct Source {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width, length;
  int dpi, kind;
};

// Pagelift's page without its row padding.
std::vector<std::uint8_t> Unpadded(const std::vector<std::uint8_t>& image, const PageliftPageInfo& info,
                                   std::size_t row_bytes) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < info.height; ++y) {
    // Rows are found by Pagelift's padded stride but copied at the engine's own length. A bilevel
    // row of 1000 pixels takes 125 bytes, which Pagelift pads to 128.
    auto row = image.begin() + static_cast<std::ptrdiff_t>(y) * info.bytes_per_row;
    out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(row_bytes));
  }
  return out;
}

TEST(PageliftReadsTheEngine, EveryPageOfAMixedBatch) {
  pe::testing::ScratchDir dir;
  const std::string pdf = dir.Path("batch.pdf");
  const std::vector<Source> pages = {
      {pe::testing::BilevelPage(1000, 700, 7), 1000, 700, 200, 1},
      {pe::testing::GreyPage(600, 400), 600, 400, 150, 2},
      {pe::testing::ColourPage(600, 400), 600, 400, 150, 3},
      {pe::testing::BilevelPage(2400, 300, 9), 2400, 300, 300, 1},
  };
  pe::PageEngine engine;
  engine.SetMode(2, static_cast<std::int32_t>(0x80000002u));  // full resolution, no text layer
  ASSERT_EQ(engine.Open(pdf), 0);
  for (const auto& p : pages) ASSERT_EQ(engine.AddPage(Record(p.pixels, p.width, p.length, p.dpi, p.kind)), 0);
  ASSERT_EQ(engine.Close(), 0);
  pe::testing::ExpectWholePdf(pdf, static_cast<int>(pages.size()));

  const int handle = OpenPDF(pdf.c_str());
  ASSERT_EQ(handle, kPageliftHandle);
  // This call also stores the page count; without it GetPDF_PageInfo would answer
  // kPageliftBadPage.
  ASSERT_EQ(GetPDF_PageNumber(handle), static_cast<int>(pages.size()));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const Source& p = pages[i];
    const int page = static_cast<int>(i + 1);
    PageliftPageInfo info{};
    // Description and image must alternate, because GetPDF_Image serves just the page described
    // last and uses up its layers.
    ASSERT_EQ(GetPDF_PageInfo(handle, page, &info), 0);
    EXPECT_EQ(info.resolution, p.dpi);
    ASSERT_EQ(info.width, static_cast<int>(p.width));
    ASSERT_EQ(info.height, static_cast<int>(p.length));
    EXPECT_EQ(info.bits_per_pixel, p.kind == 1 ? 1 : p.kind == 2 ? 8 : 24);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(info.image_bytes));
    ASSERT_EQ(GetPDF_Image(handle, page, image.data()), 0);
    const auto got = Unpadded(image, info, pe::LineBytesFor(p.kind, p.width));
    if (p.kind == 1) {
      EXPECT_EQ(got, p.pixels);  // Group 4 is lossless
      continue;
    }
    // Grey and colour pages pass through JPEG, which loses detail, so the mean difference is
    // bounded instead of asking for equal bytes.
    EXPECT_LT(pe::testing::MeanDifference(got, p.pixels), 3.0);
    // And as an independent renderer shows the page.
    auto shown = pe::testing::RenderPage(pdf, page, p.dpi, p.kind == 2 ? "-gray" : "", dir);
    ASSERT_EQ(shown.samples.size(), got.size());
    if (p.kind == 3) {
      // The renderer gives red first and Pagelift blue first, so the outer two samples of each
      // pixel are swapped before comparing.
      for (std::size_t s = 0; s < shown.samples.size(); s += 3) std::swap(shown.samples[s], shown.samples[s + 2]);
    }
    // Both sides decode the same file, so the bound is tighter than the one against the source
    // pixels.
    EXPECT_LT(pe::testing::MeanDifference(got, shown.samples), 2.0);
  }
  EXPECT_EQ(ClosePDF(handle), 0);
}

}  // namespace

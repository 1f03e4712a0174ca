/*
 * Draws pages holding known codes, sends their bytes through PageRaster and compares the texts,
 * types and positions that come back with what was drawn. Search carries a page the whole way:
 * Begin with its layout, Add strip by strip, then FindBarcodes. The refused layouts drive
 * PageRaster directly, because they also check Usable between those steps.
 */
#include "filters/kestrel/page_barcodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "filters/kestrel/kestrel_test_support.h"

namespace {

using kestrel::FoundBarcode;
using kestrel::PageRaster;
using kestrel_test::DrawnCode;
using kestrel_test::DrawPage;
using kestrel_test::PageInfo;
using kestrel_test::Symbology;

// Strips do not respect line ends: a 480-pixel bilevel line packs into 60 bytes, so a 4096-byte
// strip stops 16 bytes into the 69th line and the raster has to join the pieces. Empty input never
// reaches Add.
std::vector<FoundBarcode> Search(const PixPageInfo& page, const std::vector<uint8_t>& bytes,
                                 std::size_t strip = 4096) {
  PageRaster raster;
  raster.Begin(page);
  for (std::size_t at = 0; at < bytes.size(); at += strip) {
    raster.Add(std::span(bytes).subspan(at, std::min(strip, bytes.size() - at)));
  }
  return raster.FindBarcodes();
}

// Keep these ordered from top to bottom: FindBarcodes sorts by y, and the layout test pairs
// found[i] with kCodes[i].
const std::vector<DrawnCode> kCodes = {
    {Symbology::kCode128, "INV-0042", 60, 40, 360, 90},
    {Symbology::kEan13, "4901234567894", 60, 220, 300, 100},
};

TEST(PageBarcodes, FoundInEveryPageLayout) {
  struct Layout {
    const char* what;
    int bits;
    int samples;
    int photometric;
    int bytesPerLine;
  };
  // The padded rows are longer than their packed size (64 bytes against 60, 1500 against 1440), so
  // stepping by the packed size would shear the picture.
  const std::vector<Layout> layouts = {
      {"1-bit, white is zero", 1, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO, 0},
      {"1-bit, black is zero, padded lines", 1, 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO, 64},
      {"8-bit gray", 8, 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO, 0},
      {"8-bit gray, white is zero", 8, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO, 0},
      {"24-bit RGB", 8, 3, PIX_PHOTOMETRIC_RGB, 0},
      {"24-bit BGR, padded lines", 8, 3, PIX_PHOTOMETRIC_BGR, 1500},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.what);
    const PixPageInfo page = PageInfo(480, 400, l.bits, l.samples, l.photometric, l.bytesPerLine);
    const auto found = Search(page, DrawPage(page, kCodes));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].text, "INV-0042");
    EXPECT_EQ(found[0].type, kestrel::kTypeCode128);
    EXPECT_EQ(found[1].text, "4901234567894");
    EXPECT_EQ(found[1].type, kestrel::kTypeEan13);
    // Positions are the symbol's corner, inside the area it was drawn in.
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_GE(found[i].x, kCodes[i].x);
      EXPECT_LT(found[i].x, kCodes[i].x + kCodes[i].width);
      EXPECT_GE(found[i].y, kCodes[i].y);
      EXPECT_LT(found[i].y, kCodes[i].y + kCodes[i].height);
    }
  }
}

TEST(PageBarcodes, OtherSymbologiesAndBlankPages) {
  const PixPageInfo page = PageInfo(400, 300, 8, 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO);
  // A QR code has no type number of its own, so TypeOf falls to its default while the text still
  // comes through.
  auto found = Search(page, DrawPage(page, {{Symbology::kQr, "https://example.invalid/q", 40, 40, 200, 200}}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].type, kestrel::kOtherType);
  EXPECT_EQ(found[0].text, "https://example.invalid/q");
  EXPECT_TRUE(Search(page, DrawPage(page, {})).empty());
}

// Full-size pages with several symbols, the same code twice among them, and
// one turned a quarter: each is found once, and the search never stops the
// process.
TEST(PageBarcodes, SeveralSymbolsOnAFullPage) {
  const PixPageInfo page = PageInfo(2480, 3508, 1, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO);
  const std::vector<DrawnCode> drawn = {
      {Symbology::kCode128, "INV-0042", 200, 200, 900, 220},
      {Symbology::kCode128, "INV-0042", 200, 900, 900, 220},
      {Symbology::kEan13, "4901234567894", 1400, 900, 700, 250},
      {Symbology::kQr, "QR on the page", 200, 1600, 400, 400},
      {Symbology::kCode39, "SIDE 7", 1900, 1600, 900, 200, true},
  };
  // At 310 bytes a line the page arrives in 17 strips. Both equal codes stay, because a result
  // counts as a repeat only when x, y and text all match, and these lie 700 pixels apart.
  const auto found = Search(page, DrawPage(page, drawn), 64 * 1024);
  std::vector<std::string> texts;
  for (const auto& f : found) texts.push_back(f.text);
  // Codes drawn at the same height can come back in either order, since their found corners may
  // differ slightly in y.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"4901234567894", "INV-0042", "INV-0042", "QR on the page",
                                             "SIDE 7"}));
}

TEST(PageBarcodes, PagesItCannotReadGiveNothing) {
  const PixPageInfo good = PageInfo(480, 400, 1, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO);
  const auto bytes = DrawPage(good, kCodes);
  struct Case {
    const char* what;
    PixPageInfo page;
  };
  std::vector<Case> cases;
  // Each case copies the readable page and changes one field, so a refusal can only come from that
  // field.
  auto add = [&](const char* what, auto change) {
    PixPageInfo p = good;
    change(p);
    cases.push_back({what, p});
  };
  add("compressed", [](PixPageInfo& p) { p.compression = PIX_COMPRESSION_CCITT_G4; });
  add("16-bit samples", [](PixPageInfo& p) { p.bits_per_sample = 16; });
  add("zero width", [](PixPageInfo& p) { p.width = 0; });
  add("negative width", [](PixPageInfo& p) { p.width = -5; });
  add("huge width", [](PixPageInfo& p) { p.width = 1 << 30; });
  add("lines shorter than the width", [](PixPageInfo& p) { p.bytes_per_line = 10; });
  add("four samples", [](PixPageInfo& p) { p.samples_per_pixel = 4; });
  for (const Case& c : cases) {
    PageRaster raster;
    raster.Begin(c.page);
    EXPECT_FALSE(raster.Usable()) << c.what;
    raster.Add(bytes);
    EXPECT_TRUE(raster.FindBarcodes().empty()) << c.what;
  }
  // A page cut short is searched as far as it goes, never past its data.
  const auto cut = std::vector<uint8_t>(bytes.begin(), bytes.begin() + 61 * 200 + 7);
  // The 12,207 bytes make 203 whole lines of 60 bytes, and the 27 left over are ignored. The first
  // code ends at y 130 and is found; the second starts at 220 and is lost.
  const auto found = Search(good, cut);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].text, "INV-0042");
  EXPECT_TRUE(Search(good, {}).empty());
}

}  // namespace

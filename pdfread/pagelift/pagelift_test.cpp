/*
 * Checks Pagelift on two levels: through its exports, with small PDF files built for each case,
 * and directly through SearchDpi, PlaceLayer and Compose with hand-made layers. The export tests
 * follow the order the interface needs: open, ask for the page count, describe a page, fetch its
 * image, close. As one file is open per process, the fixture closes it after each test, and loops
 * over several files close it on each turn. Expected values cover page geometry, return codes, the
 * pixels themselves and the refusal of streams or sizes that do not fit.
 */
#include "pdfread/pagelift/pagelift.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filters/pageengine/page_images.h"
#include "pdfread/objsift/objsift.h"
#include "pdfread/objsift/qef_test_files.h"
#include "pdfread/pagelift/page_layers.h"
#include "testing/files.h"
#include "testing/test_folder.h"

namespace {

namespace qt = vd::objsift::test;
using vd::pagelift::PageEntry;
using vd::pagelift::PageLayer;

class PageliftTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ended the test early; a file left open would make the next OpenPDF
  // return 0. If the test closed it already, the call just returns kPageliftBadHandle.
  void TearDown() override { ClosePDF(kPageliftHandle); }

  // Each call writes to the same path, so the file before it must be closed first.
  int Open(const std::string& bytes) {
    auto path = vd::test::TestPath("file.pdf");
    vd::test::WriteFile(path, bytes);
    int handle = OpenPDF(path.c_str());
    EXPECT_EQ(handle, kPageliftHandle);
    return handle;
  }
};

// A bilevel layer of `width` pixels placed over `points` x `points`.
qt::Layer Bilevel(int width, int height, double points_wide, double points_high) {
  qt::Layer layer;
  layer.width = width;
  layer.height = height;
  layer.a = points_wide;
  layer.d = points_high;
  return layer;
}

TEST_F(PageliftTest, A4GeometryAtEachResolutionAndDepth) {
  struct Case { int layer_width; int bits; int resolution, width, height, bytes_per_row; };
  // Bilevel rows show the rounding to 4 bytes: 2480 pixels take 310 bytes and get 312, 1653 take
  // 207 and get 208, 1240 take 155 and get 156. The grey and colour rows of 2480 and 7440 bytes
  // are multiples of 4 already.
  const Case cases[] = {
      {2480, 1, 300, 2480, 3507, 312},
      {2480, 8, 300, 2480, 3507, 2480},
      {2480, 24, 300, 2480, 3507, 7440},
      {1653, 1, 200, 1653, 2338, 208},
      {1240, 1, 150, 1240, 1753, 156},
  };
  for (const auto& c : cases) {
    qt::Page page;
    page.media_box = "0 0 595.276 841.89";
    // The resolution follows from the layer's width over the page's: 2480 pixels on 595.276 points
    // are 299.96 dpi, taken as 300. The height of 100 rows does not matter, as the horizontal
    // resolution alone is searched.
    qt::Layer layer = Bilevel(c.layer_width, 100, 595.276, 841.89);
    layer.bits = c.bits == 1 ? 1 : 8;  // colour is 8 bits per component in RGB
    layer.rgb = c.bits == 24;
    page.layers = {layer};
    int handle = Open(qt::MakeFile({page}));
    ASSERT_EQ(GetPDF_PageNumber(handle), 1);
    PageliftPageInfo info{};
    ASSERT_EQ(GetPDF_PageInfo(handle, 1, &info), 0);
    EXPECT_EQ(info.resolution, c.resolution) << c.layer_width;
    EXPECT_EQ(info.width, c.width) << c.layer_width;
    EXPECT_EQ(info.height, c.height) << c.layer_width;
    EXPECT_EQ(info.bits_per_pixel, c.bits) << c.layer_width;
    EXPECT_EQ(info.bytes_per_row, c.bytes_per_row) << c.layer_width;
    EXPECT_EQ(info.image_bytes, c.bytes_per_row * c.height) << c.layer_width;
    ClosePDF(handle);
  }
}

TEST(PageliftDpiTest, HighestLayerResolutionToPageResolution) {
  // The steps follow neither plain rounding up nor the nearest value: 125 rises to 150, while 590
  // falls to 400 although 600 is closer.
  const std::pair<int, std::uint32_t> cases[] = {{90, 100}, {125, 150}, {220, 200}, {270, 240},
                                                 {350, 300}, {450, 400}, {590, 400}, {650, 600},
                                                 {300, 300}, {240, 240}};
  for (auto [highest, page] : cases) {
    std::vector<PageLayer> layers(2);
    layers[0].x_resolution = highest;
    // A second, lower layer shows that the highest resolution counts.
    layers[1].x_resolution = 50;
    EXPECT_EQ(vd::pagelift::SearchDpi(layers), page) << highest;
  }
  // Without layers the result is the lowest step, so a page still gets a usable resolution.
  EXPECT_EQ(vd::pagelift::SearchDpi({}), 100u);
}

TEST_F(PageliftTest, TheFirstGreyOrColourLayerSetsTheDepth) {
  qt::Page page;
  qt::Layer ink = Bilevel(300, 300, 72, 72);
  qt::Layer grey = Bilevel(300, 300, 72, 72);
  grey.name = "/Im2";
  grey.filter = "DCTDecode";
  grey.bits = 8;
  qt::Layer colour = grey;
  colour.name = "/Im3";
  colour.rgb = true;
  page.media_box = "0 0 72 72";
  page.layers = {ink, grey, colour};
  int handle = Open(qt::MakeFile({page}));
  ASSERT_EQ(GetPDF_PageNumber(handle), 1);
  PageliftPageInfo info{};
  ASSERT_EQ(GetPDF_PageInfo(handle, 1, &info), 0);
  // The bilevel layer in front is passed over and the grey one decides; the colour layer behind it
  // no longer raises the depth to 24.
  EXPECT_EQ(info.bits_per_pixel, 8);
}

TEST_F(PageliftTest, CallsOutOfOrderGetTheirCodes) {
  int handle = Open(qt::MakeFile({qt::Page{}, qt::Page{}}));
  EXPECT_EQ(OpenPDF(vd::test::TestPath("file.pdf").c_str()), 0);  // the first stays open
  PageliftPageInfo info{};
  // The stored count is still 0, so page 1 counts as above it.
  EXPECT_EQ(GetPDF_PageInfo(handle, 1, &info), kPageliftBadPage);  // no page count yet
  ASSERT_EQ(GetPDF_PageNumber(handle), 2);
  // A wrong handle returns before the count is stored, so the 2 from the line before stays in
  // force.
  EXPECT_EQ(GetPDF_PageNumber(77), 0);
  std::vector<std::uint8_t> buffer(16);
  EXPECT_EQ(GetPDF_Image(handle, 1, buffer.data()), kPageliftNotDescribed);
  // Page 0 is not above the count, so it passes Pagelift's own check and the code comes from
  // Objsift.
  EXPECT_EQ(GetPDF_PageInfo(handle, 0, &info), kQefErrNotPage);
  EXPECT_EQ(GetPDF_PageInfo(handle, 3, &info), kPageliftBadPage);
  EXPECT_EQ(GetPDF_PageInfo(0, 1, &info), kPageliftNoHandle);
  // Page 1 is within the count here; with a page above it the answer would be kPageliftBadPage,
  // which is tested first.
  EXPECT_EQ(GetPDF_PageInfo(5, 1, &info), kPageliftBadHandle);
  EXPECT_EQ(ClosePDF(0), kPageliftNoHandle);
  EXPECT_EQ(ClosePDF(5), kPageliftBadHandle);
  EXPECT_EQ(ClosePDF(handle), 0);
  EXPECT_EQ(GetPDF_PageNumber(handle), 0);
}

// Pixels of a bilevel page (1 black) with a black square in its middle.
vd::pageengine::RawPage SquarePage(std::vector<std::uint8_t>& bits, std::uint32_t side,
                                   std::uint32_t from, std::uint32_t to) {
  // Rows are packed to whole bytes without further padding: 300 pixels take 38 bytes.
  const std::size_t row = (side + 7) / 8;
  bits.assign(row * side, 0);
  for (std::uint32_t y = from; y < to; ++y) {
    // The leftmost pixel is the high bit: x = 100 lies in byte 12 under the mask 0x80 >> 4, which
    // is 0x08.
    for (std::uint32_t x = from; x < to; ++x) bits[y * row + x / 8] |= 0x80 >> (x % 8);
  }
  return {bits, side, side, row, 1};
}

std::vector<std::uint8_t> G4(const vd::pageengine::RawPage& page) {
  std::vector<std::uint8_t> coded;
  EXPECT_TRUE(vd::pageengine::EncodeG4(page, coded));
  return coded;
}

TEST_F(PageliftTest, InkOverAColourBackground) {
  // A 100 dpi colour background and 300 dpi blue ink on a one-inch page.
  std::vector<std::uint8_t> colour(100 * 300);
  // Samples are stored blue first, the order in which GetPDF_Image returns them.
  for (std::size_t i = 0; i < colour.size(); i += 3) {
    colour[i] = 40;    // blue
    colour[i + 1] = 120;  // green
    colour[i + 2] = 200;  // red
  }
  vd::pageengine::RawPage background{colour, 100, 100, 300, 3};
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(vd::pageengine::EncodePageJpeg(background, 100, 95, jpeg));
  std::vector<std::uint8_t> bits;
  auto ink_page = SquarePage(bits, 300, 100, 200);

  qt::Page page;
  page.media_box = "0 0 72 72";
  qt::Layer back = Bilevel(100, 100, 72, 72);
  back.filter = "DCTDecode";
  back.bits = 8;
  back.rgb = true;
  back.data = jpeg;
  back.colour = "1 1 1";
  qt::Layer ink = Bilevel(300, 300, 72, 72);
  ink.name = "/Im2";
  ink.data = G4(ink_page);
  // The PDF colour is written red, green, blue, so this is blue; in the page image it becomes 255,
  // 0, 0.
  ink.colour = "0 0 1";
  page.layers = {back, ink};
  int handle = Open(qt::MakeFile({page}));
  ASSERT_EQ(GetPDF_PageNumber(handle), 1);
  PageliftPageInfo info{};
  ASSERT_EQ(GetPDF_PageInfo(handle, 1, &info), 0);
  // The ink's 300 dpi wins over the background's 100, so the JPEG has to be enlarged threefold to
  // fill the page.
  ASSERT_EQ(info.resolution, 300);
  ASSERT_EQ(info.bits_per_pixel, 24);
  std::vector<std::uint8_t> image(info.image_bytes);
  ASSERT_EQ(GetPDF_Image(handle, 1, image.data()), 0);
  auto pixel = [&](int x, int y) { return image.data() + y * info.bytes_per_row + 3 * x; };
  // Blue ink is 255, 0, 0; its 255 lets the background's blue through.
  for (auto [x, y] : {std::pair{150, 150}, {100, 100}, {199, 199}}) {
    // The points include the square's first and last corner, 100 and 199, so ink shifted by a
    // pixel would show. Blue keeps the background's value, hence the JPEG tolerance; green and red
    // are exactly the ink's 0.
    EXPECT_NEAR(pixel(x, y)[0], 40, 3) << x;
    EXPECT_EQ(pixel(x, y)[1], 0) << x;
    EXPECT_EQ(pixel(x, y)[2], 0) << x;
  }
  // The points (99, 150) and (200, 150) lie directly left and right of the square and must still
  // be background.
  for (auto [x, y] : {std::pair{10, 10}, {250, 280}, {99, 150}, {200, 150}}) {
    EXPECT_NEAR(pixel(x, y)[0], 40, 3) << x;
    EXPECT_NEAR(pixel(x, y)[1], 120, 3) << x;
    EXPECT_NEAR(pixel(x, y)[2], 200, 3) << x;
  }
  // The layers were used up: another image needs another description.
  EXPECT_EQ(GetPDF_Image(handle, 1, image.data()), kPageliftNotDescribed);
}

TEST_F(PageliftTest, ABilevelPageComesOutAsDecoded) {
  std::vector<std::uint8_t> bits;
  // The edges 13 and 77 are not multiples of 8, so they fall inside bytes and a wrong bit order
  // would be noticed.
  auto ink_page = SquarePage(bits, 200, 13, 77);
  qt::Page page;
  page.media_box = "0 0 48 48";  // 200 pixels at 300 dpi
  qt::Layer ink = Bilevel(200, 200, 48, 48);
  ink.data = G4(ink_page);
  page.layers = {ink};
  int handle = Open(qt::MakeFile({page}));
  ASSERT_EQ(GetPDF_PageNumber(handle), 1);
  PageliftPageInfo info{};
  ASSERT_EQ(GetPDF_PageInfo(handle, 1, &info), 0);
  ASSERT_EQ(info.bits_per_pixel, 1);
  ASSERT_EQ(info.width, 200);
  std::vector<std::uint8_t> image(info.image_bytes);
  ASSERT_EQ(GetPDF_Image(handle, 1, image.data()), 0);
  for (std::uint32_t y = 0; y < 200; ++y) {
    // Only the 25 bytes that hold pixels are compared; the page's rows are 28 bytes long, while
    // the source rows are not padded.
    ASSERT_EQ(0, std::memcmp(image.data() + y * info.bytes_per_row, bits.data() + y * 25, 25)) << y;
  }
}

TEST_F(PageliftTest, LayersThatCannotBeMadeFailThePage) {
  std::vector<std::uint8_t> bits;
  // The coded picture has 64 rows of 64 pixels. It suits the layer that is misplaced, but not the
  // one that declares 200 rows.
  auto coded = G4(SquarePage(bits, 64, 0, 32));
  qt::Layer short_g4 = Bilevel(64, 200, 72, 72);  // more rows than coded
  short_g4.data = coded;
  qt::Layer beyond = Bilevel(64, 64, 72, 72);
  beyond.data = coded;
  beyond.e = 500;  // left edge beyond the page
  qt::Layer flate = Bilevel(64, 64, 72, 72);
  flate.filter = "FlateDecode";
  qt::Layer short_raw = Bilevel(64, 64, 72, 72);
  short_raw.filter = "";
  short_raw.data.assign(100, 0);  // 8 x 64 needed
  qt::Layer damaged_jpeg = Bilevel(64, 64, 72, 72);
  damaged_jpeg.filter = "DCTDecode";
  damaged_jpeg.bits = 8;
  damaged_jpeg.data = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
  struct Case { const char* what; qt::Layer layer; };
  for (const auto& c : {Case{"Group 4 short of rows", short_g4}, Case{"left edge beyond the page", beyond},
                        Case{"a Flate layer", flate}, Case{"raw rows cut short", short_raw},
                        Case{"a damaged JPEG", damaged_jpeg}}) {
    qt::Page page;
    page.media_box = "0 0 72 72";
    page.layers = {c.layer};
    int handle = Open(qt::MakeFile({page}));
    ASSERT_EQ(GetPDF_PageNumber(handle), 1) << c.what;
    PageliftPageInfo info{};
    // Description does not read the streams, so these pages are still described; the failure
    // appears when the image is made.
    ASSERT_EQ(GetPDF_PageInfo(handle, 1, &info), 0) << c.what;
    // The buffer needs its full size although the call fails, because GetPDF_Image fills it with
    // white before it converts a layer.
    std::vector<std::uint8_t> image(info.image_bytes);
    EXPECT_EQ(GetPDF_Image(handle, 1, image.data()), kPageliftFailed) << c.what;
    ClosePDF(handle);
  }
}

// A JPEG larger than its image object says must not be written past the
// layer, and a page the size of a hostile /MediaBox is refused.
TEST_F(PageliftTest, HostileSizesAreRefused) {
  std::vector<std::uint8_t> grey(64 * 64, 128);
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(vd::pageengine::EncodePageJpeg({grey, 64, 64, 64, 2}, 100, 90, jpeg));
  qt::Page lying;
  lying.media_box = "0 0 72 72";
  // The image object declares 16 x 16 pixels, while the JPEG holds 64 x 64.
  qt::Layer layer = Bilevel(16, 16, 72, 72);
  layer.filter = "DCTDecode";
  layer.bits = 8;
  layer.data = jpeg;
  lying.layers = {layer};
  qt::Page huge;
  // Even at 100 dpi a side would be about 2.98 billion pixels, far above kMaxSide's 240,000.
  huge.media_box = "0 0 2147483647 2147483647";
  struct Case { const char* what; qt::Page page; int info_result; int image_result; };
  for (const auto& c : {Case{"a JPEG larger than declared", lying, 0, kPageliftFailed},
                        Case{"a MediaBox near 2^31", huge, kPageliftFailed, kPageliftNotDescribed}}) {
    int handle = Open(qt::MakeFile({c.page}));
    ASSERT_EQ(GetPDF_PageNumber(handle), 1) << c.what;
    PageliftPageInfo info{};
    EXPECT_EQ(GetPDF_PageInfo(handle, 1, &info), c.info_result) << c.what;
    // The refused page has no size to allocate. One byte is enough, as GetPDF_Image returns
    // kPageliftNotDescribed before it writes.
    std::vector<std::uint8_t> image(c.info_result == 0 ? info.image_bytes : 1);
    EXPECT_EQ(GetPDF_Image(handle, 1, image.data()), c.image_result) << c.what;
    ClosePDF(handle);
  }
}

TEST(PageliftComposeTest, WhiteLetsTheLayersBelowShowThrough) {
  PageEntry page;
  page.width = 2;
  page.height = 1;
  page.depth = 24;
  page.bytes_per_row = 8;
  // Two blue-green-red pixels and two bytes of row padding. The padding differs from the layer's,
  // so copying it would show.
  std::vector<std::uint8_t> image = {10, 20, 30, 40, 50, 60, 0xFF, 0xFF};
  PageLayer upper;
  upper.width = 2;
  upper.height = 1;
  upper.bytes_per_row = 8;
  upper.data = {255, 128, 0, 255, 255, 255, 0, 0};
  vd::pagelift::Compose(std::span(&upper, 1), page, image);
  // The rule works per sample: 255 keeps the 10 below, while 128 and 0 replace 20 and 30. The
  // second pixel is white throughout and changes nothing.
  EXPECT_EQ(image, (std::vector<std::uint8_t>{10, 128, 0, 40, 50, 60, 0xFF, 0xFF}));

  page.depth = 8;
  page.bytes_per_row = 4;
  std::vector<std::uint8_t> grey = {7, 9, 0xFF, 0xFF};
  upper.bytes_per_row = 4;
  upper.data = {255, 3, 0, 0};
  vd::pagelift::Compose(std::span(&upper, 1), page, grey);
  EXPECT_EQ(grey, (std::vector<std::uint8_t>{7, 3, 0xFF, 0xFF}));
}

TEST(PageliftComposeTest, BilevelLayersGoToTheirPlace) {
  PageEntry page;
  page.width = 16;
  page.height = 2;
  page.depth = 1;
  page.bytes_per_row = 4;
  page.width_centi = 16;
  page.height_centi = 2;
  page.resolution = 7200;  // one pixel per 1/100 point
  PageLayer layer;
  layer.width = 4;
  layer.height = 1;
  layer.bytes_per_row = 4;
  layer.data = {0xF0, 0, 0, 0};
  layer.left = 3;
  // PDF measures from the bottom: on a page 2 high, a layer 1 high at bottom 0 has its top at 2 -
  // (0 + 1) = 1, the second row.
  layer.display_height = 1;
  layer.bottom = 0;
  ASSERT_TRUE(vd::pagelift::PlaceLayer(layer, page));
  EXPECT_EQ(layer.x, 3u);
  EXPECT_EQ(layer.y, 1u);  // the bottom row
  std::vector<std::uint8_t> image(8, 0);
  vd::pagelift::Compose(std::span(&layer, 1), page, image);
  // The four ink bits 0xF0 move right by 3 pixels to 0x1E, in byte 4, where the second row begins.
  EXPECT_EQ(image, (std::vector<std::uint8_t>{0, 0, 0, 0, 0x1E, 0, 0, 0}));
  // A layer reaching above the page's top edge starts at its first row.
  layer.display_height = 500;
  // The top would lie at 2 - 500 = -498 and is held at 0.
  ASSERT_TRUE(vd::pagelift::PlaceLayer(layer, page));
  EXPECT_EQ(layer.y, 0u);
}

}  // namespace

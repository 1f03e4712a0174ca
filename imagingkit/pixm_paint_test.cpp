// Painting pages into a surface and copying page rectangles into buffers.
#include <gtest/gtest.h>

#include <vector>

#include "imagingkit/pixm_paint.h"
#include "imagingkit/raster_ops.h"

namespace vd::pixkit {
namespace {

// Gives each test its own page and settings, freed afterwards. Tests that need several pages free
// the current one and put a new one in the same member, so that TearDown still releases the last.
class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PixmPageNew(&page), PIX_OK);
    ASSERT_EQ(PixmSettingsNew(&settings, 0), PIX_OK);
  }
  void TearDown() override {
    PixmPageFree(page);
    PixmSettingsFree(settings);
  }
  // Describes the page before storing its bytes and then ends it, because painting and copying
  // both refuse a page that has not been ended.
  void Fill(int32_t w, int32_t h, int32_t bits, int32_t samples, int32_t photometric,
            const std::vector<uint8_t>& data) {
    PixmPageSet(page, TAG_IMAGEWIDTH, w);
    PixmPageSet(page, TAG_IMAGELENGTH, h);
    PixmPageSet(page, TAG_BITSPERSAMPLE, bits);
    PixmPageSet(page, TAG_SAMPLESPERPIXEL, samples);
    PixmPageSet(page, TAG_PHOTOMETRICINTERPRETATION, photometric);
    ASSERT_EQ(PixmPageStore(page, data.data(), data.size()), PIX_OK);
    ASSERT_EQ(PixmPageEnd(page), PIX_OK);
  }
  // Paints into a w x h surface and returns the blue channel of each pixel.
  std::vector<int> Paint(int32_t w, int32_t h, uint32_t option = PIXM_PAINT_WINDOW, const PixRect* clip = nullptr) {
    // Prefilling with a marker makes untouched pixels visible: they come back as 0x78, the
    // marker's blue byte.
    surface.assign(static_cast<size_t>(w * h), 0x12345678u);
    PixSurface s{surface.data(), w, h, w * 4};
    const PixRect dest{0, 0, w, h};
    status = PixmRectPaint(&s, page, settings, 0, &dest, clip, nullptr, 0, option, 0, nullptr);
    std::vector<int> blue;
    // One channel is enough for the 1-bit and grey pages painted through this helper, whose three
    // channels are equal.
    for (const uint32_t p : surface) blue.push_back(static_cast<int>(p & 0xFF));
    return blue;
  }
  PIXM_PAGE page = nullptr;
  PIXM_SETTINGS settings = nullptr;
  std::vector<uint32_t> surface;
  pix_status status = PIX_OK;
};

TEST_F(PaintTest, FitZoomAndTurnsPlaceEveryPixel) {
  Fill(2, 1, 8, 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO, {10, 200});
  // Width and height both give a scale of 2000, so each page pixel covers a 2 x 2 block.
  EXPECT_EQ(Paint(4, 2), (std::vector<int>{10, 10, 200, 200, 10, 10, 200, 200}));
  EXPECT_EQ(status, PIX_OK);
  // Turned by 90 degrees the page stands 1 wide and 2 high: fit by height.
  ASSERT_EQ(PixmSettingsSet(settings, TAG_ORIENTATION, 0, 2, 0), PIX_OK);
  // The turned page fits at exactly 1000. Turned row 0 maps back to stored x = 0 and row 1 to x =
  // 1.
  EXPECT_EQ(Paint(1, 2), (std::vector<int>{10, 200}));
  // A fixed ratio of 50%: one page pixel in two; the rest is background.
  ASSERT_EQ(PixmSettingsSet(settings, TAG_ORIENTATION, 0, 1, 0), PIX_OK);
  // 200 over 100 is a scale of 2000, so each page pixel fills two columns; columns 4 and 5 land on
  // x = 2, past the page's width.
  ASSERT_EQ(PixmSettingsSet(settings, 4096, 0, PixmRatio(200, 100, 1), 0), PIX_OK);
  EXPECT_EQ(Paint(6, 1), (std::vector<int>{10, 10, 200, 200, 255, 255}));
  // Measuring leaves the marker everywhere and reports the zoom through the status instead.
  EXPECT_EQ(Paint(6, 1, PIXM_PAINT_MEASURE), (std::vector<int>(6, 0x78)));
  EXPECT_EQ(status, 200);
}

// Checks the three stages in turn: plain sampling, averaging to grey, then the tone curve on the
// averaged value.
TEST_F(PaintTest, BilevelShrinksToGreyAndToneCurvesApply) {
  // 4 x 2 checkerboard (white-is-zero: 1 bits black) shown at half size.
  Fill(4, 2, 1, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO, {0xA0, 0x50});
  ASSERT_EQ(PixmSettingsSet(settings, 4096, 0, PixmRatio(50, 100, 1), 0), PIX_OK);
  // At scale 500 the two destination pixels read x = 0 and x = 2 of row 0, and both bits are set
  // in 0xA0.
  EXPECT_EQ(Paint(2, 1), (std::vector<int>{0, 0}));  // plain sampling hits black
  ASSERT_EQ(PixmSettingsSet(settings, 4098, 0, 4, 0), PIX_OK);
  // Each 2 x 2 box holds two white and two black pixels: 510 / 4 = 127 after truncation.
  EXPECT_EQ(Paint(2, 1), (std::vector<int>{127, 127}));
  ASSERT_EQ(PixmSettingsSet(settings, TAG_BRIGHTNESS, 0, 160, 0), PIX_OK);
  // The curve is applied to the averaged 127. Black and white samples put through it before
  // averaging would not test the same order.
  EXPECT_EQ(Paint(2, 1), (std::vector<int>{191, 191}));
  // The setter itself refuses this brightness, so the value never reaches the painter.
  EXPECT_EQ(PixmSettingsSet(settings, TAG_BRIGHTNESS, 0, 0, 0), PIX_ERR_PARAM);
}

TEST_F(PaintTest, SmoothingAveragesGreyWhenShrinking) {
  Fill(4, 1, 8, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO, {0, 200, 100, 100});  // white-is-zero: 255, 55, 155, 155
  ASSERT_EQ(PixmSettingsSet(settings, 4096, 0, PixmRatio(1, 2, 1), 0), PIX_OK);
  // Without smoothing only x = 0 and x = 2 are read, so the 55 at x = 1 leaves no trace.
  EXPECT_EQ(Paint(2, 1), (std::vector<int>{255, 155}));
  ASSERT_EQ(PixmSettingsSet(settings, 4100, 0, 80, 0), PIX_OK);
  // The first box is (255 + 55) / 2 = 155. It would span two rows at this scale, but is cut to the
  // page's single row, so the missing row does not darken the mean.
  EXPECT_EQ(Paint(2, 1), (std::vector<int>{155, 155}));
  // Enlarging never averages.
  ASSERT_EQ(PixmSettingsSet(settings, 4096, 0, PixmRatio(2, 1, 1), 0), PIX_OK);
  // Smoothing is still set here; the scale of 2000 alone turns averaging off.
  EXPECT_EQ(Paint(4, 1), (std::vector<int>{255, 255, 55, 55}));
}

TEST_F(PaintTest, ClipLimitsPaintingAndBadCallsAreRefused) {
  Fill(2, 2, 8, 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO, {1, 2, 3, 4});
  const PixRect clip{1, 0, 2, 1};
  // The clip leaves only the pixel at column 1 of row 0, which shows page value 2; the other three
  // keep the marker.
  EXPECT_EQ(Paint(2, 2, PIXM_PAINT_RECT, &clip), (std::vector<int>{0x78, 2, 0x78, 0x78}));
  PixSurface s{nullptr, 2, 2, 8};
  const PixRect dest{0, 0, 2, 2};
  // Left is greater than right, which is refused, unlike an empty rectangle.
  const PixRect reversed{2, 0, 0, 2};
  EXPECT_EQ(PixmRectPaint(&s, page, settings, 0, &dest, nullptr, nullptr, 0, PIXM_PAINT_WINDOW, 0, nullptr),
            PIX_ERR_PARAM);
  surface.assign(4, 0);
  PixSurface ok{surface.data(), 2, 2, 8};
  EXPECT_EQ(PixmRectPaint(&ok, page, settings, 0, &reversed, nullptr, nullptr, 0, PIXM_PAINT_WINDOW, 0, nullptr),
            PIX_ERR_PARAM);
  EXPECT_EQ(PixmRectPaint(&ok, page, settings, 0, &dest, nullptr, nullptr, 0, 99, 0, nullptr), PIX_ERR_PARAM);
  // Two 32-bit pixels need 8 bytes per row, so a stride of 4 is too short.
  PixSurface narrow{surface.data(), 2, 2, 4};
  EXPECT_EQ(PixmRectPaint(&narrow, page, settings, 0, &dest, nullptr, nullptr, 0, PIXM_PAINT_WINDOW, 0, nullptr),
            PIX_ERR_PARAM);
  // A pointer to something that is not a page has to be recognised as a bad handle, not read as a
  // page.
  int junk[4] = {};
  EXPECT_EQ(PixmRectPaint(&ok, reinterpret_cast<PIXM_PAGE>(junk), settings, 0, &dest, nullptr, nullptr, 0,
                          PIXM_PAINT_WINDOW, 0, nullptr),
            PIX_ERR_HANDLE);
  EXPECT_EQ(PixmRatio(0, 100, 1), 0);
  // 70000 does not fit the 16 bits that a ratio has for its numerator.
  EXPECT_EQ(PixmRatio(70000, 100, 1), 0);
}

TEST_F(PaintTest, RectangleCopyHonoursTurnsOriginAndBottomUpRows) {
  // 3 x 2 colour page, RGB.
  Fill(3, 2, 8, 3, PIX_PHOTOMETRIC_RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  std::vector<uint8_t> buffer(2 * 8, 0xEE);
  const PixRect rect{0, 0, 2, 2};
  // Bottom-up rows of 8 bytes (6 used): the second page row comes first.
  ASSERT_EQ(PixmRectToBuffer(page, settings, &rect, buffer.data(), -8, buffer.size(), PIXM_FORMAT_BGR24), PIX_OK);
  // The second page row starts with 10, 11, 12 and is stored blue first. Only 6 of the 8 bytes are
  // compared, because the copy leaves the padding alone.
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 6), (std::vector<uint8_t>{12, 11, 10, 15, 14, 13}));
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 8, buffer.begin() + 14), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
  // Origin one column in, turned by 180 degrees.
  ASSERT_EQ(PixmSettingsSet(settings, TAG_ORIENTATION, 0, 3, 0), PIX_OK);
  ASSERT_EQ(PixmSettingsSet(settings, TAG_XPOSITION, 0, 1, 0), PIX_OK);
  ASSERT_EQ(PixmRectToBuffer(page, settings, &rect, buffer.data(), 8, buffer.size(), PIXM_FORMAT_BGR24), PIX_OK);
  // The origin makes the copy start at turned column 1, which maps back to x = 3 - 1 - 1 = 1 on
  // the bottom row: pixel 13, 14, 15, followed by its left neighbour.
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 6), (std::vector<uint8_t>{15, 14, 13, 12, 11, 10}));
  // Too small a buffer or stride is refused before anything is written.
  std::vector<uint8_t> small(10, 0xEE);
  // Two rows of 8 bytes need 16, and only 10 are offered.
  EXPECT_EQ(PixmRectToBuffer(page, settings, &rect, small.data(), 8, small.size(), PIXM_FORMAT_BGR24), PIX_ERR_BUFFER);
  EXPECT_EQ(small, std::vector<uint8_t>(10, 0xEE));
  // A row holds 6 bytes of pixels. The stride is checked before the size, so the short buffer does
  // not decide the error.
  EXPECT_EQ(PixmRectToBuffer(page, settings, &rect, small.data(), 4, small.size(), PIXM_FORMAT_BGR24), PIX_ERR_PARAM);
  EXPECT_EQ(PixmRectToBuffer(page, settings, &rect, small.data(), 8, small.size(), 12345), PIX_ERR_PARAM);
}

// 1-bit copies, whole bytes or pixel by pixel, give what the pixel rule
// gives: 1 for black, white outside the page, bits past the width clear.
TEST_F(PaintTest, BilevelCopiesMatchThePixelRule) {
  // A width that is not a multiple of 8 leaves spare bits in the last byte of every row, which is
  // where a byte-wise copy could go wrong.
  constexpr int32_t w = 37, h = 5;
  const int32_t line = (w + 7) / 8;
  std::vector<uint8_t> data(static_cast<size_t>(line * h));
  // Spreads varied bit patterns over the rows, so that a shifted column or a swapped row is likely
  // to show up.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 73 + 19);
  // The cases cover both routes: those starting on a byte boundary and staying inside the page can
  // copy whole bytes, while the rectangle from column 3 and the one reaching column 48 go pixel by
  // pixel.
  struct Case {
    const char* what;
    int32_t photometric;
    PixRect rect;
    int32_t originX;
  } cases[] = {
      {"whole page, white is 0", PIX_PHOTOMETRIC_WHITE_IS_ZERO, {0, 0, w, h}, 0},
      {"whole page, black is 0", PIX_PHOTOMETRIC_BLACK_IS_ZERO, {0, 0, w, h}, 0},
      {"from byte 1, three rows", PIX_PHOTOMETRIC_WHITE_IS_ZERO, {8, 1, 30, 4}, 0},
      {"off a byte boundary", PIX_PHOTOMETRIC_WHITE_IS_ZERO, {3, 0, 20, h}, 0},
      {"past the page's right edge", PIX_PHOTOMETRIC_BLACK_IS_ZERO, {16, 0, 48, h}, 0},
      {"origin moved in", PIX_PHOTOMETRIC_WHITE_IS_ZERO, {0, 0, 24, h}, 8},
  };
  for (const Case& c : cases) {
    PixmPageFree(page);
    ASSERT_EQ(PixmPageNew(&page), PIX_OK);
    Fill(w, h, 1, 1, c.photometric, data);
    // The settings outlive each round, so the origin is set every time, even to 0.
    ASSERT_EQ(PixmSettingsSet(settings, TAG_XPOSITION, 0, c.originX, 0), PIX_OK);
    // Rows are padded to 4 bytes: 22 pixels take 4 bytes and 37 take 8.
    const int32_t rw = c.rect.right - c.rect.left, rh = c.rect.bottom - c.rect.top, pitch = ((rw + 31) / 32) * 4;
    std::vector<uint8_t> buffer(static_cast<size_t>(pitch * rh), 0xEE);
    ASSERT_EQ(PixmRectToBuffer(page, settings, &c.rect, buffer.data(), -pitch, buffer.size(), PIXM_FORMAT_BILEVEL),
              PIX_OK)
        << c.what;
    for (int32_t r = 0; r < rh; ++r)
      for (int32_t x = 0; x < ((rw + 7) / 8) * 8; ++x) {
        // x runs to the end of the last byte and not just to rw, so the bits past the width are
        // checked to be clear as well.
        const int32_t u = c.originX + c.rect.left + x, v = c.rect.top + r;
        bool black = false;
        if (x < rw && u < w && v < h) {
          const bool bit = (data[static_cast<size_t>(v * line + u / 8)] >> (7 - u % 8)) & 1;
          black = bit != (c.photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO);
        }
        // The negative stride stores the rectangle's first row last, hence the mirrored row index.
        const uint8_t got = buffer[static_cast<size_t>((rh - 1 - r) * pitch + x / 8)];
        ASSERT_EQ(((got >> (7 - x % 8)) & 1) != 0, black) << c.what << " row " << r << " x " << x;
      }
  }
}

// Painting one page pixel per destination pixel (no turn, no averaging)
// gives exactly what the pixel rule gives, for every kind of page, zoom,
// origin and tone: the colour of page pixel (x + dx / zoom, y + dy / zoom),
// the background off the page.
TEST_F(PaintTest, UnturnedPaintingMatchesThePixelRule) {
  // The orientation is left unturned and no averaging mode is set, so every combination below goes
  // through the unturned painter.
  constexpr int32_t w = 29, h = 7;
  struct Kind {
    const char* what;
    int32_t bits, samples, photometric;
  } kinds[] = {
      {"1-bit, white is 0", 1, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO},
      {"1-bit, black is 0", 1, 1, PIX_PHOTOMETRIC_BLACK_IS_ZERO},
      {"grey, white is 0", 8, 1, PIX_PHOTOMETRIC_WHITE_IS_ZERO},
      {"RGB", 8, 3, PIX_PHOTOMETRIC_RGB},
      {"BGR", 8, 3, PIX_PHOTOMETRIC_BGR},
  };
  // Besides actual size, the views cover an uneven enlargement, a negative origin that puts
  // background before the page, a reduction and a changed tone. At double size and origin -4, the
  // first 8 columns are background.
  struct View {
    int32_t numerator, denominator, originX, originY, brightness;
  } views[] = {{1, 1, 0, 0, 128}, {5, 4, 3, 1, 128}, {2, 1, -4, -2, 128}, {1, 3, 0, 0, 128}, {1, 1, 2, 0, 170}};
  constexpr int32_t sw = 41, sh = 13;
  // Starts at (2, 1) and not at the corner, so a position counted from the surface instead of the
  // destination would fail.
  const PixRect dest{2, 1, sw, sh};
  for (const Kind& k : kinds) {
    const int32_t line = k.bits == 1 ? (w + 7) / 8 : w * k.samples;
    std::vector<uint8_t> data(static_cast<size_t>(line * h));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 151 + 7);
    PixmPageFree(page);
    ASSERT_EQ(PixmPageNew(&page), PIX_OK);
    Fill(w, h, k.bits, k.samples, k.photometric, data);
    for (const View& v : views) {
      ASSERT_EQ(PixmSettingsSet(settings, 4096, 0, PixmRatio(v.numerator, v.denominator, 1), 0), PIX_OK);
      ASSERT_EQ(PixmSettingsSet(settings, TAG_XPOSITION, 0, v.originX, 0), PIX_OK);
      ASSERT_EQ(PixmSettingsSet(settings, TAG_YPOSITION, 0, v.originY, 0), PIX_OK);
      ASSERT_EQ(PixmSettingsSet(settings, TAG_BRIGHTNESS, 0, v.brightness, 0), PIX_OK);
      const auto curve = ToneCurve(v.brightness, 128);
      // Has to truncate as the painter does: 1 over 3 gives 333, so column 10 reads x = 10000 /
      // 333 = 30, already off the page.
      const int64_t zoom = int64_t{v.numerator} * 1000 / v.denominator;
      std::vector<uint32_t> pixels(static_cast<size_t>(sw * sh), 0x12345678u);
      PixSurface surface{pixels.data(), sw, sh, sw * 4};
      ASSERT_EQ(PixmRectPaint(&surface, page, settings, 0, &dest, nullptr, nullptr, 0, PIXM_PAINT_WINDOW, 0, nullptr),
                PIX_OK);
      for (int32_t dy = 0; dy < sh; ++dy)
        for (int32_t dx = 0; dx < sw; ++dx) {
          uint32_t want = 0x12345678u;  // outside the destination nothing is painted
          // The destination ends at the surface's right and bottom edges, so only its left and top
          // need testing.
          if (dx >= dest.left && dy >= dest.top) {
            const int64_t x = v.originX + int64_t{dx - dest.left} * 1000 / zoom;
            const int64_t y = v.originY + int64_t{dy - dest.top} * 1000 / zoom;
            want = 0xFFFFFFFFu;  // the default background, white
            if (x >= 0 && y >= 0 && x < w && y < h) {
              // Works out the expected colour from the raw bytes, independently of the painter's
              // own sampling.
              const uint8_t* row = data.data() + y * line;
              uint8_t c[3];
              if (k.bits == 1) {
                const bool bit = (row[x / 8] >> (7 - x % 8)) & 1;
                c[0] = c[1] = c[2] = bit == (k.photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO) ? 255 : 0;
              } else if (k.samples == 1) {
                c[0] = c[1] = c[2] = static_cast<uint8_t>(255 - row[x]);
              } else {
                const bool bgr = k.photometric == PIX_PHOTOMETRIC_BGR;
                c[0] = row[3 * x + (bgr ? 2 : 0)];
                c[1] = row[3 * x + 1];
                c[2] = row[3 * x + (bgr ? 0 : 2)];
              }
              // The painter skips the curve at neutral tone but it is looked up here regardless,
              // so the test also requires the neutral curve to change nothing.
              want = 0xFF000000u | uint32_t{curve[c[0]]} << 16 | uint32_t{curve[c[1]]} << 8 | curve[c[2]];
            }
          }
          ASSERT_EQ(pixels[static_cast<size_t>(dy * sw + dx)], want)
              << k.what << ", zoom " << v.numerator << "/" << v.denominator << ", origin " << v.originX << ","
              << v.originY << ", brightness " << v.brightness << ", at " << dx << "," << dy;
        }
    }
  }
}

}  // namespace
}  // namespace vd::pixkit

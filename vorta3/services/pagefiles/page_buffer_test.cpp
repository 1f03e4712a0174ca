// Bitmap buffers of kit pages: the byte layout of each depth, the way back,
// halves and turned copies, and descriptors that do not hold together.
#include "vorta3/services/pagefiles/page_buffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "vorta3/services/pagefiles/pagefiles_test_support.h"

namespace vorta3::pagefiles {
namespace {

using testing::MakePage;
using testing::Normal;
using testing::Pattern;
using testing::Read;

// Owns one kit page and frees it at scope end, also when a failed ASSERT leaves the test early.
// The bare `page` member is handed to the functions under test as their out argument, so a page
// they make is owned at once. Don't copy an owner: both copies would free the same page.
struct PageOwner {
  PIXM_PAGE page = nullptr;
  ~PageOwner() {
    if (page) PixmPageFree(page);
  }
};

// Bit or byte value of pixel x of a buffer row.
uint32_t BufferPixel(const PageBufferDesc& d, int32_t x, int32_t buffer_row) {
  // The stride is lBpl, padding included, not the bytes the pixels need.
  const uint8_t* row = d.hpData + static_cast<std::size_t>(buffer_row) * d.lBpl;
  // Pixels are packed from the high bit down: x = 10 is in byte 1, shifted right by 7 - 2 = 5.
  if (d.bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
  if (d.samples == 1) return row[x];
  // The first byte in memory lands in the top bits, so the value shows the stored byte order
  // whatever colours the bytes mean.
  return uint32_t{row[3 * x]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x + 2];
}

// Packs a pixel just as BufferPixel does, so values from both can be compared directly; only the
// stride differs, LineBytes() here.
uint32_t RasterPixel(const Raster& r, int32_t x, int32_t y) {
  const uint8_t* row = r.bytes.data() + static_cast<std::size_t>(y) * r.LineBytes();
  if (r.bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
  if (r.samples == 1) return row[x];
  return uint32_t{row[3 * x]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x + 2];
}

// What a page pixel becomes in the bitmap: set bits are white, grey is kept
// (black is zero), colour is blue-green-red.
uint32_t Expected(const Raster& page, int32_t x, int32_t y) {
  const uint32_t v = RasterPixel(page, x, y);
  // Photometric 0 stores black as 1, so the bit is inverted; with 1 it is already right.
  if (page.bits == 1) return page.photometric == 0 ? v ^ 1u : v;
  if (page.samples == 1) return page.photometric == 0 ? 255 - v : v;
  // Swaps the outer bytes and leaves the middle one: 0x112233 becomes 0x332211. Photometric 120
  // falls through to the last return, its bytes being in bitmap order already.
  if (page.photometric == 2) return (v & 0xFF) << 16 | (v & 0xFF00) | v >> 16;
  return v;
}

TEST(Page2Buffer, LayoutOfEachDepth) {
  struct Case {
    int32_t samples, bits, photometric;
    int32_t format, palette, bpl;
  };
  // 13 pixels wide: rows of 2, 13 and 39 bytes, padded to 4, 16 and 40.
  const Case cases[] = {{1, 1, 0, kBufferFormat1Bit, 2, 4},   {1, 1, 1, kBufferFormat1Bit, 2, 4},
                        {1, 8, 1, kBufferFormatGrey8, 256, 16}, {1, 8, 0, kBufferFormatGrey8, 256, 16},
                        {3, 8, 2, kBufferFormatBgr24, 0, 40},   {3, 8, 120, kBufferFormatBgr24, 0, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.samples << "x" << c.bits << " photometric " << c.photometric);
    const Raster raster = Pattern(13, 6, c.samples, c.bits, c.photometric);
    PageOwner page{MakePage(raster)};
    for (bool flip : {false, true}) {
      // A new descriptor for each pass, since Page2Buffer expects everything but width and lLength
      // to be cleared.
      PageBufferDesc d;
      d.width = 13;
      d.lLength = 6;
      ASSERT_EQ(Page2Buffer(page.page, nullptr, d, flip), 0);
      EXPECT_EQ(d.format, c.format);
      EXPECT_EQ(d.iPaletteSize, c.palette);
      EXPECT_EQ(d.lBpl, c.bpl);
      EXPECT_EQ(d.hData.size(), static_cast<std::size_t>(c.bpl) * 6);
      EXPECT_EQ(d.hPal.size(), static_cast<std::size_t>(c.palette) * 3);
      EXPECT_EQ(d.planes, 1);
      EXPECT_EQ(d.xResolution, PixmPackRational(200, 1));
      // The palette is an even grey ramp: 0 and 255 for two entries, k itself for 256. Colour has
      // no palette, so the loop doesn't run and the divisor -1 is never used.
      for (int32_t k = 0; k < c.palette; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(d.lpPal[3 * k + i], k * 255 / (c.palette - 1));
      // Bottom-up: the page's first line is the buffer's last (top-down with flip).
      for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 13; ++x)
          ASSERT_EQ(BufferPixel(d, x, flip ? y : 5 - y), Expected(raster, x, y)) << x << "," << y << " flip " << flip;
      FreePageBuffer(d);
      EXPECT_EQ(d.hpData, nullptr);
    }
  }
}

// Page -> bitmap -> page keeps every pixel, at every depth and polarity.
TEST(Buffer2Page, RoundTripKeepsPixels) {
  const std::tuple<int, int, int> layouts[] = {{1, 1, 0}, {1, 1, 1}, {1, 8, 1}, {1, 8, 0}, {3, 8, 2}, {3, 8, 120}};
  for (const auto& [samples, bits, photometric] : layouts) {
    SCOPED_TRACE(::testing::Message() << samples << "x" << bits << " photometric " << photometric);
    const Raster raster = Pattern(21, 9, samples, bits, photometric);
    PageOwner page{MakePage(raster)}, back;
    PageBufferDesc d;
    d.width = 21;
    d.lLength = 9;
    ASSERT_EQ(Page2Buffer(page.page, nullptr, d, false), 0);
    // The two flip arguments read in opposite senses: false made Page2Buffer write bottom-up rows,
    // and true tells Buffer2Page that the rows it gets are bottom-up.
    ASSERT_EQ(Buffer2Page(d, back.page, true), 0);
    // The bottom-up rows are stored top-down like every other page.
    intptr_t orientation = 0;
    PixmPageGet(back.page, TAG_ORIENTATION, &orientation);
    EXPECT_EQ(orientation, 1);
    EXPECT_EQ(testing::MaxDifference(Read(back.page), Normal(raster)), 0);
    FreePageBuffer(d);
  }
}

TEST(Buffer2Page, RefusesDescriptorsThatDoNotHoldTogether) {
  // 16 x 4 grey pixels give rows of 16 bytes and a block of 64; the cases below break these
  // numbers one at a time. A length of 5, for instance, would need 80 bytes.
  PageOwner page{MakePage(Pattern(16, 4, 1, 8, 1))};
  PageBufferDesc good;
  good.width = 16;
  good.lLength = 4;
  ASSERT_EQ(Page2Buffer(page.page, nullptr, good, false), 0);
  struct Case {
    const char* what;
    void (*spoil)(PageBufferDesc&);
  };
  const Case cases[] = {
      {"row bytes below the width", [](PageBufferDesc& d) { d.lBpl = 8; }},
      {"negative row bytes", [](PageBufferDesc& d) { d.lBpl = -16; }},
      {"fewer bytes than rows", [](PageBufferDesc& d) { d.lLength = 5; }},
      {"no width", [](PageBufferDesc& d) { d.width = 0; }},
      {"two samples", [](PageBufferDesc& d) { d.samples = 2; }},
      {"four bits", [](PageBufferDesc& d) { d.bits = 4; }},
      {"past 16-bit rows", [](PageBufferDesc& d) { d.lLength = 70000; }},
      {"foreign pointer", [](PageBufferDesc& d) { d.hpData = d.hPal.data(); }},
  };
  for (const Case& c : cases) {
    PageBufferDesc d = good;
    // The copy has its own vectors, but its raw pointers still point into `good`. They are set
    // again so that each case is refused for its own defect and not for a foreign pointer; spoil
    // comes afterwards, or the last case would be undone.
    d.hpData = d.hData.data();
    d.lpPal = d.hPal.data();
    c.spoil(d);
    PIXM_PAGE out = nullptr;
    EXPECT_EQ(Buffer2Page(d, out, true), PIX_ERR_PARAM) << c.what;
    // A refused descriptor must hand out no page; nothing here would free one.
    EXPECT_EQ(out, nullptr) << c.what;
  }
  FreePageBuffer(good);
}

TEST(Page2Buffer, RefusesPagesItCannotRepresent) {
  PIXM_PAGE unfinished = nullptr;
  ASSERT_EQ(PixmPageNew(&unfinished), PIX_OK);
  PageBufferDesc d;
  d.width = 8;
  d.lLength = 8;
  // The exact kit status is left open; only a negative result and an empty pixel block are
  // required.
  EXPECT_LT(Page2Buffer(unfinished, nullptr, d, false), 0);
  EXPECT_TRUE(d.hData.empty());
  PixmPageFree(unfinished);

  // The page itself is valid here, so only the requested size can cause the refusal.
  PageOwner page{MakePage(Pattern(8, 8, 1, 8, 1))};
  for (auto [w, l] : {std::pair{0, 8}, std::pair{8, 0}, std::pair{8, 70000}, std::pair{-3, 8}}) {
    PageBufferDesc bad;
    bad.width = w;
    bad.lLength = l;
    EXPECT_EQ(Page2Buffer(page.page, nullptr, bad, false), kErrPageNoMemory) << w << "x" << l;
  }
}

// Halves: an odd last column or row belongs to neither half.
TEST(DividePixmPage, HalvesOfOddPages) {
  struct Case {
    int mode;
    int32_t width, length;
    int32_t half_w, half_l, second_x, second_y;
  };
  // With mode 1, 13 columns give halves of 13 / 2 = 6: columns 0 to 5 and 6 to 11, and column 12
  // is dropped. Mode 2 splits 7 rows into 0 to 2 and 3 to 5. Mode 0 divides left and right like
  // mode 1. In 1-bit pages the second half starts at column 6, inside a byte, so its bits have to
  // be shifted.
  const Case cases[] = {{1, 13, 7, 6, 7, 6, 0}, {2, 13, 7, 13, 3, 0, 3}, {0, 12, 6, 6, 6, 6, 0}};
  for (const auto& [samples, bits, photometric] :
       {std::tuple{1, 1, 0}, std::tuple{1, 8, 1}, std::tuple{3, 8, 2}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " depth " << samples * bits);
      const Raster raster = Pattern(c.width, c.length, samples, bits, photometric);
      PageOwner page{MakePage(raster)}, first, second;
      ASSERT_EQ(DividePixmPage(page.page, first.page, second.page, c.mode), 0);
      EXPECT_EQ(testing::MaxDifference(Read(first.page), Normal(Cut(raster, 0, 0, c.half_w, c.half_l))), 0);
      EXPECT_EQ(testing::MaxDifference(Read(second.page),
                                       Normal(Cut(raster, c.second_x, c.second_y, c.half_w, c.half_l))),
                0);
    }
  }
}

TEST(DividePixmPage, PrintSizedPageInBothModes) {
  PageOwner page{MakePage(Pattern(2481, 3508, 1, 1, 0))}, a, b, c, d;
  ASSERT_EQ(DividePixmPage(page.page, a.page, b.page, 1), 0);
  intptr_t w = 0, l = 0;
  PixmPageGet(b.page, TAG_IMAGEWIDTH, &w);
  PixmPageGet(b.page, TAG_IMAGELENGTH, &l);
  // 2481 / 2 = 1240 with one column dropped. The second half starts at bit 1240, exactly byte 155,
  // so this covers the byte-aligned split that the small pages don't.
  EXPECT_EQ(w, 1240);
  EXPECT_EQ(l, 3508);
  ASSERT_EQ(DividePixmPage(page.page, c.page, d.page, 2), 0);
  PixmPageGet(d.page, TAG_IMAGEWIDTH, &w);
  PixmPageGet(d.page, TAG_IMAGELENGTH, &l);
  EXPECT_EQ(w, 2481);
  // 3508 is even, so the two halves hold every row, at full width.
  EXPECT_EQ(l, 1754);
}

TEST(PixmPageCopy, TurnsByTheRotationCode) {
  for (const auto& [samples, bits, photometric] :
       {std::tuple{1, 1, 0}, std::tuple{1, 8, 1}, std::tuple{3, 8, 2}}) {
    // Unequal sides make a missing swap of width and length show: codes 2 and 4 must give 5 x 11.
    // Neither side is a multiple of 8, so 1-bit rows end inside a byte before and after the turn.
    const Raster raster = Pattern(11, 5, samples, bits, photometric);
    PageOwner page{MakePage(raster)};
    for (int code : {1, 2, 3, 4}) {
      SCOPED_TRACE(::testing::Message() << "code " << code << " depth " << samples * bits);
      PageOwner copy;
      ASSERT_EQ(PixmPageCopy(page.page, copy.page, code), 0);
      EXPECT_EQ(testing::MaxDifference(Read(copy.page), Normal(Turn(raster, code))), 0);
    }
  }
  // A quarter turn of a quarter turn is a half turn.
  const Raster raster = Pattern(9, 4, 1, 8, 1);
  // The page goes from 9 x 4 to 4 x 9 and back to 9 x 4, so the second turn works on a page that
  // PixmPageCopy made itself.
  PageOwner page{MakePage(raster)}, once, twice;
  ASSERT_EQ(PixmPageCopy(page.page, once.page, 2), 0);
  ASSERT_EQ(PixmPageCopy(once.page, twice.page, 2), 0);
  EXPECT_EQ(testing::MaxDifference(Read(twice.page), Normal(Turn(raster, 3))), 0);
}

}  // namespace
}  // namespace vorta3::pagefiles

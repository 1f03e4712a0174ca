// The viewer's cached page: paints that reuse the rendering, keys that make
// a new one (page, generation, zoom, rotation), the reduced rendering below
// 25 %, and the refresh during a drawing that reaches only its own window.
#include <gtest/gtest.h>

#include <cmath>

#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_math.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_page_bitmap.h"
#include "folvex/render/render_page_cache.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "platform/gdi/gdi.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

namespace gdi = vd::gdi;
using folvex::testing::OpenedTestPage;

// A 200 x 200 page with one filled rectangle of the colour given.
std::string PagePdf(const std::string& colour, const std::string& extra = {}, const std::string& more = {}) {
  folvex::testing::TestPageSpec spec;
  spec.contents = {colour + " rg 20 30 100 60 re f " + more};
  spec.pageExtra = extra;
  return folvex::testing::BuildTestPagePdf(spec);
}

struct TestPage {
  explicit TestPage(const std::string& name, const std::string& bytes)
      : opened(vd::test::TestPath(name).string(), bytes) {}
  OpenedTestPage opened;
};

// A window of 300 x 300 pixels that a viewer paints.
class Window {
 public:
  Window() : pixels_(300 * 300, 0xFFFFFFFF) {
    hdc_ = gdi::GdiCreateSurfaceDC({pixels_.data(), 300, 300, 300 * 4}, gdi::GdiScreenCaps(300, 300));
    dc_ = PdfGdiRenderDc::Borrow(hdc_);
  }
  ~Window() {
    dc_.reset();
    gdi::DeleteDC(hdc_);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  PdfRenderDc* dc() { return dc_.get(); }
  uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * 300 + x] & 0xFFFFFF; }
  void Wipe() { std::fill(pixels_.begin(), pixels_.end(), 0xFFFFFFFF); }
  // The smallest box holding the pixels that are not white, as x0 y0 x1 y1.
  std::array<int, 4> Drawn() const {
    std::array<int, 4> box{300, 300, -1, -1};
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 300; ++x) {
        if (At(x, y) == 0xFFFFFF) continue;
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
      }
    }
    return box;
  }

 private:
  std::vector<uint32_t> pixels_;
  gdi::HDC hdc_;
  std::unique_ptr<PdfGdiRenderDc> dc_;
};

int Paint(PdfViewerPageCache& cache, const PdfViewerPageKey& key, const OpenedTestPage& page, PdfRenderDc* window,
          int scrollX, int scrollY, float zoom) {
  return cache.Paint(key, page.page(), page.content(), {}, 200, 200, window, scrollX, scrollY, zoom);
}

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

TEST(ViewerPageCache, PaintsReuseTheRenderingUntilItsKeyChanges) {
  TestPage red("red.pdf", PagePdf("1 0 0")), blue("blue.pdf", PagePdf("0 0 1"));
  TestPage turned("turned.pdf", PagePdf("0 0 1", "/Rotate 90"));
  ASSERT_TRUE(red.opened.ok() && blue.opened.ok() && turned.opened.ok());
  const PdfViewerPageKey key{1, 0, 7};
  struct Case {
    const char* what;
    PdfViewerPageKey key;
    const OpenedTestPage* page;  // blue: only a new rendering shows it
    int scrollX, scrollY;
    uint32_t shown;
  };
  const Case cases[] = {
      {"scrolled: the same rendering", key, &blue.opened, -10, 0, kRed},
      {"another page of the document", PdfViewerPageKey{1, 1, 7}, &blue.opened, -10, 0, kBlue},
      {"back to the first page", key, &red.opened, -10, 0, kRed},
      {"the page changed", PdfViewerPageKey{1, 0, 8}, &blue.opened, -10, 0, kBlue},
      {"the same page of another document", PdfViewerPageKey{2, 0, 8}, &red.opened, -10, 0, kRed},
      {"the page turned", PdfViewerPageKey{2, 0, 8}, &turned.opened, -10, 0, kBlue},
  };
  PdfViewerPageCache cache;
  Window window;
  ASSERT_EQ(Paint(cache, key, red.opened, window.dc(), 0, 0, 100), 0);
  EXPECT_EQ(window.At(50, 140), kRed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.Wipe();
    ASSERT_EQ(Paint(cache, c.key, *c.page, window.dc(), c.scrollX, c.scrollY, 100), 0);
    // The rectangle's middle, moved with the view (the turned page shows it
    // elsewhere: its colour is looked for anywhere).
    if (c.page != &turned.opened) {
      EXPECT_EQ(window.At(70 + c.scrollX, 140 + c.scrollY), c.shown);
    } else {
      EXPECT_NE(window.Drawn()[2], -1);
      bool found = false;
      for (int y = 0; y < 300 && !found; ++y) {
        for (int x = 0; x < 300 && !found; ++x) found = window.At(x, y) == c.shown;
      }
      EXPECT_TRUE(found);
    }
  }
}

TEST(ViewerPageCache, TheWindowShowsThePageAsDrawnDirectly) {
  TestPage red("red.pdf", PagePdf("1 0 0"));
  ASSERT_TRUE(red.opened.ok());
  // Both transform modes: the old one renders into a DIB section.
  for (const auto& [mode, scroll] : {std::pair{1, 0}, std::pair{1, -25}, std::pair{2, -25}}) {
    SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(scroll));
    const PdfScopedTransformMode transforms(static_cast<int16_t>(mode));
    PdfViewerPageCache cache;
    Window window;
    ASSERT_EQ(Paint(cache, {1, 0, 0}, red.opened, window.dc(), scroll, -scroll, 150), 0);
    auto direct = PdfPageBitmap::Make(300, 300);
    ASSERT_TRUE(direct);
    ASSERT_EQ(PdfRenderPageZoomed(red.opened.page(), red.opened.content(), direct->dc(), nullptr, false, 0, 0, 300,
                                  300, 0, 0, 150, 0),
              0);
    const PdfRgbImage page = direct->Pixels();
    int wrong = 0;
    for (int y = 0; y + (-scroll) < 300; ++y) {
      for (int x = 0; x + (-scroll) < 300; ++x) {
        const uint8_t* p = &page.rgb[(static_cast<size_t>(y - scroll) * 300 + (x - scroll)) * 3];
        wrong += window.At(x, y) != (uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A turned page shows as the page drawing draws it directly, at zooms
// below, at and above 100 %, in both transform modes: the bitmap is the
// turned page's size and the whole drawing lands in it. A MediaBox written
// upper-right corner first is the same page.
TEST(ViewerPageCache, ATurnedPageShowsAsDrawnDirectlyAtEveryZoom) {
  folvex::testing::TestPageSpec spec;
  spec.contents = {"1 0 0 1 100 50 cm 1 0 0 rg 20 30 100 60 re f 0 0 1 rg 150 100 60 40 re f"};
  for (const auto& [mediaBox, rotate] : {std::pair{"[100 50 340 210]", 0}, std::pair{"[100 50 340 210]", 90},
                                         std::pair{"[100 50 340 210]", 180}, std::pair{"[100 50 340 210]", 270},
                                         std::pair{"[340 210 100 50]", 0}, std::pair{"[340 50 100 210]", 90}}) {
    spec.mediaBox = mediaBox;
    spec.pageExtra = "/Rotate " + std::to_string(rotate);
    TestPage page("turned.pdf", folvex::testing::BuildTestPagePdf(spec));
    ASSERT_TRUE(page.opened.ok());
    const bool upright = rotate % 180 == 0;
    const float width = upright ? 240 : 160, height = upright ? 160 : 240;
    for (const int mode : {1, 2}) {
      const PdfScopedTransformMode transforms(static_cast<int16_t>(mode));
      for (const float zoom : {50.0f, 100.0f, 120.0f}) {
        SCOPED_TRACE(std::string(mediaBox) + " " + std::to_string(rotate) + " degrees, mode " +
                     std::to_string(mode) + ", at " + std::to_string(zoom));
        PdfViewerPageCache cache;
        Window window;
        ASSERT_EQ(cache.Paint({1, 0, 0}, page.opened.page(), page.opened.content(), {}, width, height, window.dc(), 0,
                              0, zoom),
                  0);
        auto direct = PdfPageBitmap::Make(300, 300);
        ASSERT_TRUE(direct);
        ASSERT_EQ(PdfRenderPageZoomed(page.opened.page(), page.opened.content(), direct->dc(), nullptr, false, 0, 0,
                                      300, 300, 0, 0, zoom, 0),
                  0);
        const PdfRgbImage drawn = direct->Pixels();
        const int right = static_cast<int>(width * zoom / 100), bottom = static_cast<int>(height * zoom / 100);
        int wrong = 0, red = 0, blue = 0;
        for (int y = 0; y < bottom; ++y) {
          for (int x = 0; x < right; ++x) {
            const uint8_t* p = &drawn.rgb[(static_cast<size_t>(y) * 300 + x) * 3];
            wrong += window.At(x, y) != (uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
            red += window.At(x, y) == kRed;
            blue += window.At(x, y) == kBlue;
          }
        }
        // 6000 and 2400 square points less the edges' blend.
        const float area = zoom * zoom / 10000;
        EXPECT_GT(red, 5000 * area);
        EXPECT_GT(blue, 1800 * area);
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

TEST(ViewerPageCache, SmallZoomsAreDrawnAtTheSmallestAndReduced) {
  TestPage red("red.pdf", PagePdf("1 0 0")), blue("blue.pdf", PagePdf("0 0 1"));
  ASSERT_TRUE(red.opened.ok() && blue.opened.ok());
  PdfViewerPageCache cache;
  Window window;
  ASSERT_EQ(Paint(cache, {1, 0, 0}, red.opened, window.dc(), 0, 0, 10), 0);
  // The page at 10 %: 20 x 20 pixels, the rectangle from (2, 11) to (12, 17).
  const std::array<int, 4> drawn = window.Drawn();
  EXPECT_GE(drawn[0], 1);
  EXPECT_LE(drawn[2], 19);
  EXPECT_LE(drawn[3], 19);
  EXPECT_EQ(window.At(7, 14), kRed);
  // A second paint at 10 % copies the reduction again.
  window.Wipe();
  ASSERT_EQ(Paint(cache, {1, 0, 0}, blue.opened, window.dc(), 0, 0, 10), 0);
  EXPECT_EQ(window.At(7, 14), kRed);
  // Another small zoom is another rendering.
  window.Wipe();
  ASSERT_EQ(Paint(cache, {1, 0, 0}, blue.opened, window.dc(), 0, 0, 20), 0);
  EXPECT_EQ(window.At(14, 28), kBlue);
}

TEST(ViewerPageCache, ARefreshDuringADrawingReachesOnlyItsWindow) {
  // Enough saved states that the drawing refreshes its window on the way.
  std::string restores;
  for (int i = 0; i < 60; ++i) restores += "q Q ";
  TestPage small("small.pdf", PagePdf("1 0 0")), long_("long.pdf", PagePdf("0 0 1", {}, restores));
  ASSERT_TRUE(small.opened.ok() && long_.opened.ok());
  auto logA = std::make_shared<folvex::testing::RenderLog>();
  auto logB = std::make_shared<folvex::testing::RenderLog>();
  folvex::testing::RecordingDc windowA(logA), windowB(logB);
  PdfViewerPageCache cache;
  ASSERT_EQ(Paint(cache, {1, 0, 0}, small.opened, &windowB, 0, 0, 100), 0);
  EXPECT_EQ(logB->Joined("BitBlt"), "BitBlt 0 0 200 200");
  logB->lines.clear();
  // The same cache now paints another window with a new page.
  ASSERT_EQ(Paint(cache, {1, 1, 0}, long_.opened, &windowA, 0, 0, 100), 0);
  EXPECT_EQ(logB->Joined("BitBlt"), "");
  EXPECT_EQ(logA->Joined("BitBlt"), "BitBlt 0 0 200 200; BitBlt 0 0 200 200");
}

TEST(ViewerPageCache, PagesGivingNoBitmapAreRefused) {
  TestPage red("red.pdf", PagePdf("1 0 0"));
  ASSERT_TRUE(red.opened.ok());
  PdfViewerPageCache cache;
  Window window;
  struct Case {
    const char* what;
    float width, height, zoom;
    int status;
  };
  const Case cases[] = {
      {"an empty page", 0, 200, 100, -1},
      {"a page past the offscreen bounds", 1.0e6f, 1.0e6f, 100, -1},
      {"a page that is no number", std::nanf(""), 200, 100, -1},
      {"no zoom", 200, 200, 0, -1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cache.Paint({1, 0, 0}, red.opened.page(), red.opened.content(), {}, c.width, c.height, window.dc(), 0,
                          0, c.zoom),
              c.status);
    EXPECT_EQ(window.Drawn()[2], -1);
  }
}

}  // namespace
}  // namespace folvex

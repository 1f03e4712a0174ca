// The clipboard copy of a page area: the area against the page drawn whole,
// the reduced drawing of the old transform mode, refusals without a
// display or a bitmap, and the sink over Qt's clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <thread>

#include "folvex/render/render_clipboard.h"
#include "folvex/render/render_clipboard_qt.h"
#include "folvex/render/render_math.h"
#include "folvex/render/render_page.h"
#include "folvex/render/testing/render_test_page.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using folvex::testing::BuildTestPagePdf;
using folvex::testing::OpenedTestPage;

// A 200 x 200 page: red and blue rectangles and a black frame line.
std::string AreaPagePdf() {
  folvex::testing::TestPageSpec spec;
  spec.contents = {"1 0 0 rg 20 30 100 60 re f 0 0 1 rg 130 90 50 40 re f 0 G 4 w 10 10 180 180 re S"};
  return BuildTestPagePdf(spec);
}

// The whole page at zoom, origin at the corner.
PdfRgbImage WholePage(const OpenedTestPage& opened, int16_t zoom) {
  const int32_t side = 200 * zoom / 100;
  auto bitmap = PdfPageBitmap::Make(side, side);
  EXPECT_TRUE(bitmap);
  if (!bitmap) return {};
  EXPECT_EQ(PdfRenderPageZoomed(opened.page(), opened.content(), bitmap->dc(), nullptr, false, 0, 0, side, side, 0,
                                0, zoom, 0),
            0);
  return bitmap->Pixels();
}

uint32_t At(const PdfRgbImage& image, int x, int y) {
  const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// Takes what it is given, as a clipboard would.
class KeptSink final : public PdfClipboardSink {
 public:
  int Put(const PdfRgbImage& image) override {
    kept = image;
    return answer;
  }
  PdfRgbImage kept;
  int answer = 0;
};

class ClipboardCopy : public ::testing::Test {
 protected:
  void TearDown() override { PdfSetClipboardSink(nullptr); }
  OpenedTestPage opened_{vd::test::TestPath("area.pdf").string(), AreaPagePdf()};
};

TEST_F(ClipboardCopy, TheAreaIsThePageDrawnWholeSeenThroughTheView) {
  ASSERT_TRUE(opened_.ok());
  struct Case {
    const char* what;
    PdfClipArea area;
    int16_t scrollX, scrollY, zoom;
    int fromX, fromY;  // where the area starts in the whole page's drawing
  };
  const Case cases[] = {
      {"the whole page", {0, 0, 200, 200}, 0, 0, 100, 0, 0},
      {"scrolled", {0, 0, 120, 90}, -40, 30, 100, 40, 30},
      {"corners the other way round", {120, 90, 0, 0}, -40, 30, 100, 40, 30},
      {"an area inside the view", {10, 20, 110, 70}, -40, 30, 100, 50, 50},
      {"zoomed in", {0, 0, 150, 100}, -60, 20, 150, 60, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sink = std::make_shared<KeptSink>();
    PdfSetClipboardSink(sink);
    ASSERT_EQ(PdfRenderToClipboard(opened_.page(), opened_.content(), c.area, c.scrollX, c.scrollY, c.zoom), 0);
    const PdfRgbImage whole = WholePage(opened_, c.zoom);
    const PdfRgbImage& copy = sink->kept;
    ASSERT_EQ(copy.width, std::abs(c.area.right - c.area.left));
    ASSERT_EQ(copy.height, std::abs(c.area.bottom - c.area.top));
    int wrong = 0;
    for (int y = 0; y < copy.height; ++y) {
      for (int x = 0; x < copy.width; ++x) wrong += At(copy, x, y) != At(whole, x + c.fromX, y + c.fromY);
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(ClipboardCopy, TheOldTransformModeDrawsSmallZoomsLargerAndReduces) {
  ASSERT_TRUE(opened_.ok());
  PdfRgbImage direct, reduced;
  ASSERT_EQ(PdfRenderArea(opened_.page(), opened_.content(), {0, 0, 20, 20}, 0, 0, 10, &direct), 0);
  {
    const PdfScopedTransformMode old(2);
    ASSERT_EQ(PdfRenderArea(opened_.page(), opened_.content(), {0, 0, 20, 20}, 0, 0, 10, &reduced), 0);
  }
  ASSERT_EQ(reduced.width, 20);
  ASSERT_EQ(reduced.height, 20);
  // Every pixel of the reduction is one of the page drawn at zoom 20.
  const PdfRgbImage at20 = WholePage(opened_, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const uint32_t v = At(reduced, x, y);
      bool found = false;
      for (int dy = 0; dy <= 1 && !found; ++dy) {
        for (int dx = 0; dx <= 1 && !found; ++dx) found = v == At(at20, 2 * x + dx, 2 * y + dy);
      }
      EXPECT_TRUE(found) << x << "," << y;
    }
  }
  // The red rectangle shows in both, at the same place.
  EXPECT_EQ(At(direct, 5, 14), 0xFF0000u);
  EXPECT_EQ(At(reduced, 5, 14), 0xFF0000u);
}

TEST_F(ClipboardCopy, RefusalsLeaveTheClipboardAlone) {
  ASSERT_TRUE(opened_.ok());
  // No sink: no display to put anything on.
  EXPECT_EQ(PdfRenderToClipboard(opened_.page(), opened_.content(), {0, 0, 50, 50}, 0, 0, 100), kPdfClipNoDisplay);
  auto sink = std::make_shared<KeptSink>();
  PdfSetClipboardSink(sink);
  struct Case {
    const char* what;
    PdfClipArea area;
    int16_t scroll, zoom;
    int status;
  };
  const Case cases[] = {
      {"an empty area", {30, 30, 30, 80}, 0, 100, kPdfClipNoBitmap},
      {"an area past the offscreen bounds", {-32768, -32768, 32767, 32767}, 0, 100, kPdfClipNoBitmap},
      {"a small area of a view scrolled past those bounds", {32000, 0, 32100, 100}, -32768, 100, kPdfClipNoBitmap},
      {"no zoom", {0, 0, 50, 50}, 0, 0, -1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PdfRenderToClipboard(opened_.page(), opened_.content(), c.area, c.scroll, 0, c.zoom), c.status);
    EXPECT_EQ(sink->kept.width, 0);
  }
  // The sink's refusal is the copy's status.
  sink->answer = kPdfClipCannotOpen;
  EXPECT_EQ(PdfRenderToClipboard(opened_.page(), opened_.content(), {0, 0, 50, 50}, 0, 0, 100), kPdfClipCannotOpen);
}

TEST_F(ClipboardCopy, TheQtSinkPutsTheImageOnTheApplicationsClipboard) {
  ASSERT_TRUE(opened_.ok());
  PdfSetClipboardSink(std::make_shared<PdfQtClipboardSink>());
  // No application: no display.
  EXPECT_EQ(PdfRenderToClipboard(opened_.page(), opened_.content(), {0, 0, 50, 50}, 0, 0, 100), kPdfClipNoDisplay);
  int argc = 1;
  char name[] = "render_clipboard_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  ASSERT_EQ(PdfRenderToClipboard(opened_.page(), opened_.content(), {0, 0, 120, 90}, -40, 30, 100), 0);
  const QImage got = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(got.width(), 120);
  ASSERT_EQ(got.height(), 90);
  const PdfRgbImage whole = WholePage(opened_, 100);
  int wrong = 0;
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 120; ++x) wrong += (got.pixel(x, y) & 0xFFFFFF) != At(whole, x + 40, y + 30);
  }
  EXPECT_EQ(wrong, 0);
  // The clipboard is the application thread's.
  int offThread = 0;
  std::thread([&] {
    offThread = PdfRenderToClipboard(opened_.page(), opened_.content(), {0, 0, 10, 10}, 0, 0, 100);
  }).join();
  EXPECT_EQ(offThread, kPdfClipCannotOpen);
  EXPECT_EQ(QGuiApplication::clipboard()->image().width(), 120);
}

}  // namespace
}  // namespace folvex

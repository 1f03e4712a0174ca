// The viewer's session without its windows: what it paints onto a window's
// drawing context as the page is turned and zoomed.
#include "folvex/com/viewer_session.h"

#include <gtest/gtest.h>

#include <vector>

#include "folvex/render/render_page_bitmap.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"

namespace folvex::com {
namespace {

// The pixels of a colour in what a session painted.
long Count(const PdfPageBitmap& window, uint8_t r, uint8_t g, uint8_t b) {
  const PdfRgbImage image = window.Pixels();
  long n = 0;
  for (size_t k = 0; k + 2 < image.rgb.size(); k += 3)
    n += image.rgb[k] == r && image.rgb[k + 1] == g && image.rgb[k + 2] == b;
  return n;
}

// One session turned and zoomed in turn, its cached rendering reused and
// replaced: each turn shows the whole of the square it showed upright.
TEST(ViewerSession, TurnedPagesShowTheirContentAtEveryZoom) {
  const auto file = vd::test::TestPath("page.pdf");
  vd::test::WriteFile(file, vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Annots [5 0 R] >>",
      vd::test::PdfStream("", "1 0 0 rg 50 700 100 100 re f"),
      "<< /Type /Annot /Subtype /Link /Rect [100 600 200 650] /A << /S /GoTo /D [3 0 R /Fit] >> >>",
  }));
  int status = 0;
  auto doc = SharedDocument::Open(file.string(), {}, true, &status);
  ASSERT_TRUE(doc) << status;
  ViewerSession session;
  ASSERT_EQ(session.Show(doc, file.string()), 0);
  session.SetWindow(1000, 1000);
  for (const int zoom : {100, 50, 75, 30}) {
    session.SetZoom(zoom);
    // The 100-point square fills zoom × zoom pixels (a fill alone).
    const long square = static_cast<long>(zoom) * zoom;
    for (const int rotate : {0, 90, 180, 270, 0}) {
      SCOPED_TRACE(std::to_string(rotate) + " degrees at " + std::to_string(zoom));
      session.SetRotation(rotate);
      EXPECT_EQ(session.rotation(), rotate);
      auto window = PdfPageBitmap::Make(1000, 1000);
      ASSERT_TRUE(window);
      EXPECT_EQ(session.PaintPage(window->dc()), 0);
      EXPECT_NEAR(Count(*window, 255, 0, 0), square, square / 20);
    }
  }
}

}  // namespace
}  // namespace folvex::com

// Images on the page: scans made by img2pdf (JPEG grey and RGB, CCITT G4)
// and hand-written images of every bit depth and layout, drawn through the
// platform's drawing context at one image pixel a device pixel and compared
// with pdftoppm's aliased rendering; plus the bitmaps themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_image.h"
#include "folvex/render/render_image_bitmap.h"
#include "folvex/render/render_page.h"
#include "folvex/render/testing/render_raster.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "platform/gdi/gdi_test_surface.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

namespace gdi = vd::gdi;
using testing::Raster;
using testing::ReadPpm;

// pdftoppm blends neighbouring image pixels (bilinear) unless an image is
// blown up at least four times; at four device pixels an image pixel both
// sides sample exactly, so every image pixel is compared.
constexpr int kDpi = 288;
constexpr int kScale = kDpi / 72;

// A pixel differs when a channel is more than this far from pdftoppm's; at
// most this share of a page's pixels may differ.
constexpr int kChannelTolerance = 2;
constexpr double kDifferingShare = 0.001;

// Recorded painting whose images are really drawn.
class PaintingImages : public testing::RecordingPaint {
 public:
  using RecordingPaint::RecordingPaint;
  bool XObjectDrawImage(const PdfRenderRequest& request, std::string_view name, PdfRenderContext* ctx,
                        PdfGState* state) override {
    return PdfXObjectDrawImage(request, name, ctx, state);
  }
  size_t InlineImageDraw(const PdfRenderRequest& request, std::string_view afterBI, PdfRenderContext* ctx,
                         PdfGState* state) override {
    return PdfInlineImageDraw(request, afterBI, ctx, state);
  }
};

double DifferingShare(const Raster& ours, const Raster& ref) {
  size_t differing = 0;
  for (size_t i = 0; i < ref.rgb.size(); ++i) {
    for (int s = 0; s <= 16; s += 8) {
      const int a = static_cast<int>((ours.rgb[i] >> s) & 0xFF), b = static_cast<int>((ref.rgb[i] >> s) & 0xFF);
      if (std::abs(a - b) > kChannelTolerance) {
        ++differing;
        break;
      }
    }
  }
  return static_cast<double>(differing) / static_cast<double>(ref.rgb.size());
}

// The page (w x h points) drawn by us at kDpi.
Raster DrawOurs(const testing::OpenedTestPage& opened, int pointsW, int pointsH) {
  const int w = pointsW * kScale, h = pointsH * kScale;
  vd::test::TestSurface surface(w, h);
  surface.Fill(0xFFFFFF);
  gdi::SetGraphicsMode(surface.dc(), gdi::GM_ADVANCED);
  gdi::SetMapMode(surface.dc(), gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(surface.dc(), pointsW * 20, pointsH * 20, nullptr);
  gdi::SetViewportExtEx(surface.dc(), w, h, nullptr);
  auto dc = PdfGdiRenderDc::Borrow(surface.dc());
  auto log = std::make_shared<testing::RenderLog>();
  log->on = false;
  PaintingImages paint(log);
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), dc.get(), &paint, 100 * kScale, 0, nullptr), 0);
  dc.reset();
  Raster r{w, h, {}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) r.rgb.push_back(surface.Rgb(x, y));
  }
  return r;
}

// The share of pixels of the w x h point page that differ from pdftoppm's.
double CompareWithPdftoppm(const std::string& pdfBytes, const std::string& name, int w, int h) {
  const auto pdf = vd::test::TestFolder() / (name + ".pdf");
  testing::OpenedTestPage opened(pdf.string(), pdfBytes);
  EXPECT_TRUE(opened.ok());
  if (!opened.ok()) return 1.0;
  const auto out = vd::test::TestFolder() / name;
  EXPECT_TRUE(vd::test::RunToolChecked(
      {"pdftoppm", "-aa", "no", "-aaVector", "no", "-r", std::to_string(kDpi), "-singlefile", pdf.string(), out.string()}));
  const Raster ref = ReadPpm(vd::test::ReadFile(out.string() + ".ppm"));
  const Raster ours = DrawOurs(opened, w, h);
  vd::test::WriteFile(out.string() + "-ours.ppm", testing::PpmBytes(ours));  // for a look when a comparison fails
  EXPECT_EQ(ref.w, ours.w);
  EXPECT_EQ(ref.h, ours.h);
  if (ref.w != ours.w || ref.h != ours.h) return 1.0;
  return DifferingShare(ours, ref);
}

// ---- scans made by img2pdf ---------------------------------------------------------

struct ScanCase {
  const char* name;
  std::vector<std::string> convert;  // ImageMagick arguments making the scan
  const char* file;
};

TEST(ImagePixels, Img2pdfScansMatchPdftoppm) {
  for (const char* tool : {"pdftoppm", "img2pdf", "convert"}) {
    if (!vd::test::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // 72 pixels an inch: one image pixel a point, and a point a pixel at 72 dpi.
  const std::vector<std::string> drawing = {"-fill", "black", "-draw", "rectangle 10,10 50,40", "-fill", "gray60",
                                            "-draw", "circle 80,40 100,60", "-fill", "rgb(200,30,90)", "-draw",
                                            "polygon 5,70 60,50 110,75"};
  const std::vector<ScanCase> cases = {
      {"jpeg-grey", {"-colorspace", "Gray", "-quality", "90"}, "grey.jpg"},
      {"jpeg-rgb", {"-quality", "90"}, "rgb.jpg"},
      {"g4", {"-monochrome", "-compress", "Group4"}, "bw.tif"},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = vd::test::TestFolder() / c.file;
    std::vector<std::string> args = {"convert", "-size", "121x83", "gradient:white-navy"};
    args.insert(args.end(), drawing.begin(), drawing.end());
    args.insert(args.end(), c.convert.begin(), c.convert.end());
    args.insert(args.end(), {"-units", "PixelsPerInch", "-density", "72", image.string()});
    ASSERT_TRUE(vd::test::RunToolChecked(args));
    const auto pdf = vd::test::TestFolder() / (std::string(c.name) + "-scan.pdf");
    ASSERT_TRUE(vd::test::RunToolChecked({"img2pdf", "-o", pdf.string(), image.string()}));
    EXPECT_LT(CompareWithPdftoppm(vd::test::ReadFile(pdf.string()), c.name, 121, 83), kDifferingShare);
  }
}

}  // namespace
}  // namespace folvex

// The viewer's thumbnail strip over a document's pages: how many frames a
// strip near the end draws, their places and captions on the recording back
// end, and the stored thumbnails drawn into their frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/com/page_thumbs.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/resources/res_readers.h"
#include "platform/gdi/gdi.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

namespace gdi = vd::gdi;

// count Letter pages, the first with a red rectangle over its lower half.
std::string PagesPdf(int count) {
  const std::string content = "1 0 0 rg 0 0 612 396 re f";
  std::string kids;
  for (int i = 0; i < count; ++i) kids += std::to_string(4 + i) + " 0 R ";
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>",
                                      vd::test::PdfStream("", content)};
  for (int i = 0; i < count; ++i) {
    objects.push_back(std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]") +
                      (i == 0 ? " /Contents 3 0 R" : "") + " >>");
  }
  return vd::test::MakePdfFile(objects);
}

struct OpenDoc {
  explicit OpenDoc(int count) {
    const std::string path = vd::test::TestPath("pages" + std::to_string(count) + ".pdf").string();
    vd::test::WriteFile(path, PagesPdf(count));
    status = PdfDocOpen(doc.get(), path, "", true, &PdfSecDocumentOpen);
    if (status == 0) PdfResInstallReaders(doc.get());
    pages = std::make_unique<PdfPageCache>(doc.get());
  }
  PdfDocumentOwner doc;
  std::unique_ptr<PdfPageCache> pages;
  int status = -1;
};

// The recording back end, with the frames' outlines and the captions noted.
class StripDc final : public folvex::testing::RecordingDc {
 public:
  StripDc() : RecordingDc(std::make_shared<folvex::testing::RenderLog>()) {}
  bool Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) override {
    frames.push_back({l, t, r, b});
    return true;
  }
  bool ExtTextOut(int32_t x, int32_t y, uint32_t, std::u16string_view text, std::span<const int32_t>) override {
    captions.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::string(text.begin(), text.end()));
    return true;
  }
  std::vector<std::array<int32_t, 4>> frames;
  std::vector<std::string> captions;
};

TEST(ThumbnailStrip, ShowsTenPagesAtMostAndNoneBeyondTheLast) {
  OpenDoc opened(100);
  ASSERT_EQ(opened.status, 0);
  struct Case {
    int32_t first;
    size_t frames;
  };
  for (const Case c : {Case{0, 10}, Case{95, 5}, Case{99, 1}}) {
    SCOPED_TRACE(c.first);
    StripDc pane;
    std::vector<std::array<int32_t, 4>> rects;
    ASSERT_EQ(PdfDocThumbnailStrip(opened.doc.get(), opened.pages.get(), c.first, &pane, &rects), 0);
    ASSERT_EQ(rects.size(), c.frames);
    ASSERT_EQ(pane.frames.size(), c.frames);
    ASSERT_EQ(pane.captions.size(), c.frames);
    for (size_t k = 0; k < c.frames; ++k) {
      const int32_t top = 50 + 100 * static_cast<int32_t>(k);
      EXPECT_EQ(rects[k], (std::array<int32_t, 4>{10, top, 60, top + 50}));
      // Drawn in twentieths of the pane's units.
      EXPECT_EQ(pane.frames[k], (std::array<int32_t, 4>{200, top * 20, 1200, (top + 50) * 20}));
      EXPECT_EQ(pane.captions[k], "200," + std::to_string((top + 60) * 20) + " Page - " +
                                      std::to_string(c.first + 1 + static_cast<int32_t>(k)));
    }
  }
  StripDc pane;
  EXPECT_EQ(PdfDocThumbnailStrip(opened.doc.get(), opened.pages.get(), 100, &pane, nullptr), kPdfThumbsBadRange);
  EXPECT_EQ(PdfDocThumbnailStrip(opened.doc.get(), opened.pages.get(), -1, &pane, nullptr), kPdfThumbsBadRange);
  EXPECT_EQ(PdfDocThumbnailStrip(nullptr, opened.pages.get(), 0, &pane, nullptr), kPdfThumbsNoDocument);
  EXPECT_TRUE(pane.frames.empty());
}

TEST(ThumbnailStrip, StoredThumbnailsFillTheirFrames) {
  OpenDoc opened(3);
  ASSERT_EQ(opened.status, 0);
  ASSERT_EQ(PdfRenderCreateThumbs(opened.doc.get(), opened.pages.get(), 0, 0), 0);
  std::vector<uint32_t> pixels(100 * 400, 0xFFFFFFFF);
  const gdi::HDC hdc = gdi::GdiCreateSurfaceDC({pixels.data(), 100, 400, 100 * 4}, gdi::GdiScreenCaps(100, 400));
  gdi::SetMapMode(hdc, gdi::MM_ANISOTROPIC);
  {
    auto pane = PdfGdiRenderDc::Borrow(hdc);
    ASSERT_EQ(PdfDocThumbnailStrip(opened.doc.get(), opened.pages.get(), 0, pane.get(), nullptr), 0);
  }
  gdi::DeleteDC(hdc);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 100 + x] & 0xFFFFFF; };
  // The first page's thumbnail from (12, 52) on, 50 pixels a side: white
  // above, red below its middle.
  EXPECT_EQ(at(37, 60), 0xFFFFFFu);
  EXPECT_EQ(at(37, 90), 0xFF0000u);
  // The second page has none: its frame shows grey.
  EXPECT_EQ(at(37, 175), 0xC0C0C0u);
  // Its outline is black.
  EXPECT_EQ(at(10, 175), 0u);
}

}  // namespace
}  // namespace folvex

// A PDF's first page, or every page, drawn with the renderer's production
// painting on the platform's drawing context as a whole process, the way
// pdftoppm draws them: open, draw at the given dpi, write the pixels as PPM
// files. Arguments: file.pdf out.ppm dpi, or file.pdf out-prefix dpi all
// (pages written as out-prefix-1.ppm, out-prefix-2.ppm, ...).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "folvex/cos/page/page_load.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_page.h"
#include "folvex/render/testing/render_test_page.h"
#include "folvex/resources/res_readers.h"

using namespace folvex;
namespace gdi = vd::gdi;

namespace {

// Draws the page at dpi and writes it to out; false on any failure.
bool DrawPage(const PdfPage* page, const PdfPageContent* content, int dpi, const std::string& out) {
  const auto& box = page->mediaBoxF;
  const int wPt = static_cast<int>(box[2] - box[0]), hPt = static_cast<int>(box[3] - box[1]);
  if (wPt <= 0 || hPt <= 0 || dpi <= 0 || dpi > 1200) return false;
  const int w = (wPt * dpi + 71) / 72, h = (hPt * dpi + 71) / 72;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xFFFFFFFF);
  const gdi::HDC hdc = gdi::GdiCreateSurfaceDC({px.data(), w, h, w * 4}, gdi::GdiScreenCaps(w, h, dpi));
  if (hdc == gdi::kNoHandle) return false;
  // As the program's own callers set the context up for a page.
  gdi::SetBkMode(hdc, gdi::TRANSPARENT);
  gdi::SetGraphicsMode(hdc, gdi::GM_ADVANCED);
  gdi::SetMapMode(hdc, gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(hdc, wPt * 20, hPt * 20, nullptr);
  gdi::SetViewportExtEx(hdc, wPt * dpi / 72, hPt * dpi / 72, nullptr);
  int drawn = -1;
  {
    auto dc = PdfGdiRenderDc::Borrow(hdc);
    drawn = PdfRenderPage(page, content, dc.get(), nullptr, dpi * 100 / 72, 0, nullptr);
  }
  gdi::DeleteDC(hdc);
  if (drawn != 0) return false;
  FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t v = px[static_cast<size_t>(y) * w + x];
      row[x * 3] = static_cast<unsigned char>(v >> 16);
      row[x * 3 + 1] = static_cast<unsigned char>(v >> 8);
      row[x * 3 + 2] = static_cast<unsigned char>(v);
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

int DrawFirstPage(const char* file, const std::string& out, int dpi) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  const std::string copy = out + ".pdf";
  testing::OpenedTestPage opened(copy, bytes);
  if (!opened.ok()) return 1;
  const bool ok = DrawPage(opened.page(), opened.content(), dpi, out);
  std::remove(copy.c_str());
  return ok ? 0 : 1;
}

int DrawEveryPage(const char* file, const std::string& prefix, int dpi) {
  PdfDocumentOwner doc;
  if (PdfDocOpen(doc.get(), file, "", true, &PdfSecDocumentOpen) != 0) return 1;
  PdfResInstallReaders(doc.get());
  PdfPageCache pages(doc.get());
  const auto count = static_cast<int32_t>(doc->catalog->pages.items.size());
  for (int32_t i = 0; i < count; ++i) {
    const PdfPageContent* content = nullptr;
    if (pages.Acquire(i, &content) != 0) return 1;
    const bool ok =
        DrawPage(doc->catalog->pages.items[i].get(), content, dpi, prefix + "-" + std::to_string(i + 1) + ".ppm");
    pages.Release(i);
    if (!ok) return 1;
  }
  return count > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "all")) return 2;
  const int dpi = std::stoi(argv[3]);
  return argc == 5 ? DrawEveryPage(argv[1], argv[2], dpi) : DrawFirstPage(argv[1], argv[2], dpi);
}

// A PDF's first page drawn with the renderer's production painting on the
// platform's drawing context as a whole process, the way pdftoppm draws it:
// open, draw at the given dpi, write the pixels as a PPM file.
// Arguments: file.pdf out.ppm dpi.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_page.h"
#include "folvex/render/testing/render_test_page.h"

using namespace folvex;
namespace gdi = vd::gdi;

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  const std::string copy = std::string(argv[2]) + ".pdf";
  testing::OpenedTestPage opened(copy, bytes);
  if (!opened.ok()) return 1;
  const int dpi = std::stoi(argv[3]);
  const auto& box = opened.page()->mediaBoxF;
  const int wPt = static_cast<int>(box[2] - box[0]), hPt = static_cast<int>(box[3] - box[1]);
  if (wPt <= 0 || hPt <= 0 || dpi <= 0 || dpi > 1200) return 2;
  const int w = (wPt * dpi + 71) / 72, h = (hPt * dpi + 71) / 72;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xFFFFFFFF);
  const gdi::HDC hdc = gdi::GdiCreateSurfaceDC({px.data(), w, h, w * 4}, gdi::GdiScreenCaps(w, h, dpi));
  if (hdc == gdi::kNoHandle) return 1;
  gdi::SetGraphicsMode(hdc, gdi::GM_ADVANCED);
  gdi::SetMapMode(hdc, gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(hdc, wPt * 20, hPt * 20, nullptr);
  gdi::SetViewportExtEx(hdc, wPt * dpi / 72, hPt * dpi / 72, nullptr);
  {
    auto dc = PdfGdiRenderDc::Borrow(hdc);
    if (PdfRenderPage(opened.page(), opened.content(), dc.get(), nullptr, dpi * 100 / 72, 0, nullptr) != 0) return 1;
  }
  gdi::DeleteDC(hdc);
  std::remove(copy.c_str());
  FILE* f = std::fopen(argv[2], "wb");
  if (!f) return 1;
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
  return std::fclose(f) == 0 ? 0 : 1;
}

// The vector page drawn through the drawing context as a whole process, the
// way pdftoppm draws its PDF: make the page, draw it at 150 dpi, write the
// pixels as a PPM file (the path given as the only argument).
#include <cstdio>
#include <vector>

#include "platform/gdi/gdi_test_vector_page.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using namespace vd;
  const auto shapes = test::MakeVectorPage();
  std::vector<uint32_t> px(static_cast<size_t>(test::kPixelsW) * test::kPixelsH, 0xFFFFFFFF);
  const gdi::HDC dc = gdi::GdiCreateSurfaceDC({px.data(), test::kPixelsW, test::kPixelsH, test::kPixelsW * 4},
                                              gdi::GdiScreenCaps(test::kPixelsW, test::kPixelsH, test::kDpi));
  if (dc == gdi::kNoHandle) return 1;
  test::DrawVectorPage(dc, shapes);
  gdi::DeleteDC(dc);
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  std::fprintf(f, "P6\n%d %d\n255\n", test::kPixelsW, test::kPixelsH);
  std::vector<unsigned char> row(static_cast<size_t>(test::kPixelsW) * 3);
  for (int y = 0; y < test::kPixelsH; ++y) {
    for (int x = 0; x < test::kPixelsW; ++x) {
      const uint32_t v = px[static_cast<size_t>(y) * test::kPixelsW + x];
      row[x * 3] = static_cast<unsigned char>(v >> 16);
      row[x * 3 + 1] = static_cast<unsigned char>(v >> 8);
      row[x * 3 + 2] = static_cast<unsigned char>(v);
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0 ? 0 : 1;
}

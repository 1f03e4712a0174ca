// Arbitrary bytes as text: the first part is a page's content, shown with a
// standard font, a Type 3 font whose glyph shows text in itself, a Type 0
// font (Identity-H) and a TrueType font whose embedded program is the rest
// of the input; the page is drawn into a small surface through the
// platform's drawing context. Strings, TJ arrays, font programs and glyph
// procedures must end in bounded time and memory without a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_painter.h"
#include "folvex/render/render_text_string.h"
#include "folvex/render/testing/render_test_page.h"
#include "platform/gdi/gdi_test_surface.h"
#include "testing/fuzz_input_file.h"
#include "testing/pdf_builder.h"

using namespace folvex;

namespace {

std::string Page(const std::string& content, const std::string& program) {
  using vd::test::PdfStream;
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 64 64] /Resources << /Font << /F1 4 0 R /F2 5 0 R /F3 6 0 R "
      "/F4 7 0 R >> >> /Contents 8 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a "
      "9 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] /Resources << /Font "
      "<< /F2 5 0 R >> >> >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding /Identity-H /DescendantFonts [<< /Type /Font "
      "/Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
      "/Supplement 2 >> /W [1 [500 600] 10 20 700] >>] >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /Fuzz /FirstChar 0 /LastChar 255 /FontDescriptor << /Type "
      "/FontDescriptor /FontName /Fuzz /Flags 4 /FontFile2 10 0 R >> >>",
      PdfStream("", content),
      PdfStream("", "0 0 500 500 re f BT /F2 0.5 Tf (aa) Tj ET"),
      PdfStream("", program),
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t split = std::min<size_t>(size - 1, data[0] * 16u + 1);
  const std::string content(reinterpret_cast<const char*>(data) + 1, split - 1);
  const std::string program(reinterpret_cast<const char*>(data) + split, size - split);

  // The string decoders on their own.
  PdfTextCodes codes;
  const PdfCodeGlyphs none;
  PdfTextDecodeArray(content, &none, &codes);
  PdfTextDecodeString(content, nullptr);

  vd::testing::FuzzInputFile file(nullptr, 0);
  if (!file.ok()) return 0;
  testing::OpenedTestPage opened(file.path(), Page(content, program));
  if (!opened.ok()) return 0;
  vd::test::TestSurface surface(64, 64);
  namespace gdi = vd::gdi;
  gdi::SetGraphicsMode(surface.dc(), gdi::GM_ADVANCED);
  gdi::SetMapMode(surface.dc(), gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(surface.dc(), 64 * 20, 64 * 20, nullptr);
  gdi::SetViewportExtEx(surface.dc(), 64, 64, nullptr);
  auto dc = PdfGdiRenderDc::Borrow(surface.dc());
  PdfRenderPainter paint;
  PdfRenderPage(opened.page(), opened.content(), dc.get(), &paint, 100, 0, nullptr);
  return 0;
}

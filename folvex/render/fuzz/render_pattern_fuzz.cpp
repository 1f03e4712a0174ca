// Arbitrary bytes as a tiling pattern: its BBox, steps, Matrix and paint
// type taken from the first bytes (zero, tiny, ordinary, huge and negative
// values), its cell content from the rest, filled and stroked on a page
// drawn on the platform's drawing context: bounded time and memory, no crash.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "folvex/render/testing/render_page_raster.h"
#include "testing/fuzz_temp_folder.h"
#include "testing/pdf_builder.h"

using namespace folvex;

namespace {

constexpr size_t kHeader = 10;

std::string Number(uint8_t b) {
  static const std::array<const char*, 12> kValues = {
      "0", "0.00001", "0.5", "1", "3", "8", "10", "-10", "100", "100000", "-0.001", "1000000000000000000000000"};
  return kValues[b % kValues.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  const std::string dict = "/PatternType 1 /PaintType " + std::string(data[0] % 2 ? "2" : "1") +
                           " /TilingType 1 /BBox [" + Number(data[1]) + " " + Number(data[2]) + " " +
                           Number(data[3]) + " " + Number(data[4]) + "] /XStep " + Number(data[5]) + " /YStep " +
                           Number(data[6]) + " /Matrix [" + Number(data[7]) + " 0 " + Number(data[8]) + " " +
                           Number(data[9]) + " 5 5] /Resources << /Pattern << /P1 5 0 R >> >>";
  const std::string cell(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  const std::string pdf = vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Pattern << /P1 5 0 R >>"
      " /ColorSpace << /CsP [/Pattern /DeviceRGB] >> >> /Contents 4 0 R >>",
      vd::test::PdfStream("", "/Pattern cs /P1 scn 0 0 100 100 re f /CsP CS 1 0 0 /P1 SCN 4 w 10 10 m 90 50 l S"),
      vd::test::PdfStream(dict, cell),
  });
  static const std::string path = (vd::testing::FuzzTempFolder("folvex_render_pattern_fuzz") / "page.pdf").string();
  const testing::OpenedTestPage opened(path, pdf);
  if (!opened.ok()) return 0;
  int status = -1;
  testing::DrawPageRaster(opened, 72, testing::TestDevice::kScreen, nullptr, &status);
  // The page itself is sound: a bad pattern draws less, or stops a drawing
  // that would pass the work one drawing may do (-108), never fails else.
  if (status != 0 && status != -108) std::abort();
  return 0;
}

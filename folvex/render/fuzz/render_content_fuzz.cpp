// Arbitrary bytes as the content of a page whose resources hold one of
// every kind, drawn by both variants (display and printer), with and without
// a rectangle-run-friendly device, and as Flate data decoded to text:
// bounded time and memory, no crash, every level saved restored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "folvex/cos/page/page_load.h"
#include "folvex/render/render_setup.h"
#include "folvex/render/render_text_decode.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "testing/fuzz_temp_folder.h"

using namespace folvex;

namespace {

const testing::OpenedTestPage& Page() {
  static const testing::OpenedTestPage page(
      (vd::testing::FuzzTempFolder("folvex_render_fuzz") / "page.pdf").string(),
      testing::BuildTestPagePdf(testing::TestPageSpec{{""}, "[0 0 300 300]", "", {}}));
  if (!page.ok()) std::abort();
  return page;
}

void Draw(std::string_view text, bool printer) {
  auto log = std::make_shared<testing::RenderLog>();
  log->on = false;
  testing::RecordingDc dc(log);
  if (printer) dc.caps = PdfDeviceCaps{kPdfDtRasPrinter, 0, 300, 300, 2400, 3300, -1, 24};
  testing::RecordingPaint paint(log);
  PdfRenderContext ctx;
  ctx.dc = &dc;
  ctx.paint = &paint;
  ctx.caps = dc.caps;
  PdfRenderRequest request;
  request.pageContent = Page().content();
  if (printer) {
    PdfRenderDrawContentA(&request, text, 300, 300, nullptr, &ctx);
  } else {
    PdfRenderDrawContentB(&request, text, 300, 300, nullptr, &ctx);
  }
  if (!dc.saved_.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Draw(text, false);
  Draw(text, true);
  PdfStream stream;
  stream.filterCodes = " 64";
  stream.length = static_cast<int32_t>(size);
  stream.data = std::make_unique<uint8_t[]>(size + 1);
  std::copy_n(data, size, stream.data.get());
  std::string out;
  PdfFilterDecodeText(&stream, &out, 1 << 20);
  return 0;
}

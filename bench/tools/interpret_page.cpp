// interpret_page FILE.pdf: opens a PDF file, reads the first page's
// resources into their records and interprets its content into a back end
// that draws nothing, as a whole process, so that the interpretation can be
// timed against another program's process drawing the same page.
#include <cstdio>
#include <memory>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/render/render_page.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/resources/res_readers.h"

int main(int argc, char** argv) {
  using namespace folvex;
  if (argc != 2) {
    std::fprintf(stderr, "usage: interpret_page FILE.pdf\n");
    return 2;
  }
  PdfDocumentOwner doc;
  if (PdfDocOpen(doc.get(), argv[1], "", true) != 0 || !doc->catalog || doc->catalog->pages.items.empty()) return 1;
  PdfResInstallReaders(doc.get());
  PdfPageCache cache(doc.get());
  const PdfPageContent* content = nullptr;
  if (cache.Acquire(0, &content) != 0) return 1;
  auto log = std::make_shared<testing::RenderLog>();
  log->on = false;
  testing::RecordingDc dc(log);
  testing::RecordingPaint paint(log);
  const int status = PdfRenderPage(doc->catalog->pages.items[0].get(), content, &dc, &paint, 150, 0, nullptr);
  cache.Release(0);
  return status == 0 ? 0 : 1;
}

// Opening arbitrary bytes as a PDF document (with its page list), rewriting
// the first page's /Pages node as an incremental save would, writing its
// catalog and page tree back (renumbered) to /dev/null, then at the file
// layer: the whole cross-reference chain, every object loaded and
// every stream decoded.
// Bounded time and memory, no crash, loads and pops always balanced.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "folvex/cos/document/catalog_write.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/document/page_tree_dirty.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/file/xref.h"
#include "testing/fuzz_input_file.h"

using namespace folvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vd::testing::FuzzInputFile input(data, size);
  if (!input.ok()) return 0;
  // The whole open, with the page list, through the descriptor's path.
  {
    PdfDocumentOwner doc;
    if (PdfDocOpen(doc.get(), input.path(), "", true) == kPdfOk) {
      if (PdfDocGetPageCount(doc.get()) < 0 || doc->file->savedIds.count() != 0) std::abort();
      PdfWriter writer;
      if (!doc->catalog->pages.items.empty() && PdfWriterOpen(&writer, "/dev/null", "wb") == kPdfOk) {
        PdfPageTreeDirty node;
        node.id.number = doc->catalog->pages.items[0]->parentNumber;
        node.rebuild = 1;
        if (node.id.number > 0 && PdfPageTreeDirtyAdd(&doc->pageTreeDirty, node) == kPdfOk) {
          PdfFile appended;
          PdfXrefInit(&appended, 0, 0);
          if (PdfPageTreeDirtyRewriteAll(doc.get(), &writer) == kPdfOk) {
            PdfPageTreeDirtyWrite(&writer, &appended, &doc->pageTreeDirty);
          }
          if (doc->file->savedIds.count() != 0) std::abort();
        }
        PdfWriterClose(&writer);
      }
      // Whatever was read writes back: number as a full save would.
      int32_t next = 1;
      doc->catalog->id = PdfObjRef{next++, 0, 0, 0};
      doc->catalog->pages.root = PdfObjRef{next++, 0, 0, 0};
      for (auto& page : doc->catalog->pages.items) page->ref = PdfObjRef{next++, 0, 0, 0};
      PdfFile out;
      PdfXrefInit(&out, 0, 0);
      if (PdfWriterOpen(&writer, "/dev/null", "wb") == kPdfOk) {
        if (PdfCatalogWriteAll(&writer, doc.get(), &out) != kPdfOk) std::abort();
        PdfWriterClose(&writer);
      }
    }
  }
  PdfFile file;
  if (file.input.Adopt(input.Release()) != 0) return 0;
  int64_t header = 0;
  if (PdfFileCheckHeader(file.input, &header, &file.version) != kPdfOk) return 0;
  int64_t startxref = 0;
  if (PdfFileFindStartXref(file.input, &startxref) != kPdfOk) return 0;
  PdfXrefInit(&file, startxref, header);
  PdfXrefReadChain(&file);
  const int64_t last = std::min<int64_t>(PdfXrefCapacity(&file), 2048);
  for (int64_t n = 1; n < last; ++n) {
    std::string text;
    if (PdfObjLoad(&file, static_cast<int32_t>(n), &text) != kPdfOk) continue;
    if (text.rfind("<<", 0) == 0) {
      PdfStream stream;
      PdfStreamRead(&stream, text, &file, true);
      PdfDecoded decoded;
      PdfFilterDecode(&stream, &decoded);
    }
    PdfObjPop(&file);
  }
  if (file.savedIds.count() != 0) std::abort();
  return 0;
}

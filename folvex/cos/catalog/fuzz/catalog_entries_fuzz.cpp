// Opening arbitrary bytes as a PDF document, reading the catalog entries the
// engine models into records (number trees of both kinds included), then
// numbering them and writing the catalog with them to /dev/null.
// Bounded time and memory, no crash, loads and pops always balanced, and
// whatever was read writes back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "folvex/cos/catalog/catalog_entries.h"
#include "folvex/cos/status.h"
#include "testing/fuzz_input_file.h"

using namespace folvex;

namespace {

int WritePage(PdfPage& page, const PdfObjRef&, PdfFile* file, PdfWriter* writer, void*) {
  PdfObjRef ref = page.ref;
  int s = PdfWriteBeginObject(&ref, writer, file);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, ref);
  if (s == kPdfOk) s = PdfWriteRaw(writer, "<< /Type /Page >>\nendobj\n");
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vd::testing::FuzzInputFile input(data, size);
  if (!input.ok()) return 0;
  PdfDocumentOwner doc;
  if (PdfDocOpen(doc.get(), input.path(), "", true) == kPdfOk) {
    PdfCatalogEntries entries;
    if (PdfCatalogEntriesRead(doc.get(), &entries) != kPdfOk) std::abort();
    for (const PdfCatalogEntry& kept : doc->catalog->kept) {
      if (kept.key != "/PageLabels") continue;
      PdfNumTree parents;
      parents.kind = kPdfNumTreeParents;
      PdfNumTreeRead(&parents, kept.value, doc->file.get());
    }
    if (entries.metadata) PdfMetadataLoad(entries.metadata.get(), doc.get());
    if (doc->file->savedIds.count() != 0) std::abort();
    int32_t next = 1;
    doc->catalog->id = PdfObjRef{next++, 0, 0, 0};
    doc->catalog->pages.root = PdfObjRef{next++, 0, 0, 0};
    for (auto& page : doc->catalog->pages.items) page->ref = PdfObjRef{next++, 0, 0, 0};
    PdfCatalogEntriesNumber(&entries, &next);
    PdfFile out;
    PdfXrefInit(&out, 0, 0);
    PdfWriter writer;
    if (PdfWriterOpen(&writer, "/dev/null", "wb") == kPdfOk) {
      PdfSaveHooks hooks;
      hooks.writePage = WritePage;
      if (PdfCatalogEntriesWriteAll(&writer, doc.get(), &out, &entries, &hooks) != kPdfOk) std::abort();
      PdfWriterClose(&writer);
    }
  }
  return 0;
}

// Arbitrary bytes opened as an (optionally encrypted) document, then every
// page acquired and released through the page cache: the /Encrypt reader,
// the password checks, the page loader, resources and page-level records.
// Bounded time and memory, no crash, no leak.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/file/xref.h"

using namespace folvex;

namespace {

constexpr int32_t kMaxPagesVisited = 64;

int Open(int fd, PdfDocument* doc, PdfSecState* security) {
  auto file = std::make_unique<PdfFile>();
  int s = file->input.Adopt(fd);
  if (s != 0) return s;
  PdfDocInit("", doc);
  doc->file = std::move(file);
  doc->file->document = doc;
  PdfFile* f = doc->file.get();
  int64_t header = 0, startxref = 0;
  s = PdfFileCheckHeader(f->input, &header, &doc->catalog->version);
  if (s == 0) s = PdfFileFindStartXref(f->input, &startxref);
  if (s == 0) s = PdfXrefInit(f, startxref, header);
  if (s == 0) s = PdfXrefReadChain(f);
  if (s == 0) s = PdfSecOpen(f, security, "user", false);
  if (s == 0) s = PdfCatalogRead(doc);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("folvex-page-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  PdfDocument doc;
  PdfSecState security;
  if (Open(fd, &doc, &security) == 0) {
    PdfPageCache cache(&doc);
    const int32_t pages = std::min(PdfDocGetPageCount(&doc), kMaxPagesVisited);
    for (int32_t i = 0; i < pages; ++i) {
      const PdfPageContent* content = nullptr;
      if (cache.Acquire(i, &content) == 0) cache.Release(i);
    }
  }
  return 0;
}

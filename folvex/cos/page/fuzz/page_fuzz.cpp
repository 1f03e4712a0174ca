// Arbitrary bytes opened as an (optionally encrypted) document, then every
// page acquired and released through the page cache: the /Encrypt reader,
// the password checks, the page loader, resources and page-level records.
// Bounded time and memory, no crash, no leak.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/security/sec_setup.h"

using namespace folvex;

namespace {

constexpr int32_t kMaxPagesVisited = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("folvex-page-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  // The engine's one open sequence, security step and Info read included.
  PdfDocumentOwner doc;
  const int opened = PdfDocOpen(doc.get(), "/proc/self/fd/" + std::to_string(fd), "user", false, PdfSecDocumentOpen);
  close(fd);
  if (opened == 0) {
    PdfPageCache cache(doc.get());
    const int32_t pages = std::min(PdfDocGetPageCount(doc.get()), kMaxPagesVisited);
    for (int32_t i = 0; i < pages; ++i) {
      const PdfPageContent* content = nullptr;
      if (cache.Acquire(i, &content) == 0) cache.Release(i);
    }
  }
  return 0;
}

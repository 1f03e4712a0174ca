// Arbitrary bytes opened as an (optionally encrypted) document, then every
// page acquired and released through the page cache: the /Encrypt reader,
// the password checks, the page loader, resources and page-level records.
// Bounded time and memory, no crash, no leak.

#include <cstddef>
#include <cstdint>
#include <string>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/security/sec_setup.h"
#include "testing/fuzz_input_file.h"

using namespace folvex;

namespace {

constexpr int32_t kMaxPagesVisited = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vd::testing::FuzzInputFile input(data, size);
  if (!input.ok()) return 0;
  // The engine's one open sequence, security step and Info read included.
  PdfDocumentOwner doc;
  const int opened = PdfDocOpen(doc.get(), input.path(), "user", false, PdfSecDocumentOpen);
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

// Opening arbitrary bytes as a PDF document, saving it whole under a new
// name and opening what was written. A save that reports success must have
// written a file that opens, whose every cross-reference entry names the
// object found there, with each number once and as many pages as the
// document listed.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/status.h"
#include "testing/fuzz_temp_folder.h"

using namespace folvex;

namespace {

const std::filesystem::path& OutputDir() { return vd::testing::FuzzTempFolder("folvex-save-fuzz"); }

// Every number in use names its own object, and the numbers leave no gap.
bool EveryNumberOnce(const std::string& path) {
  PdfFile file;
  if (file.input.Open(path) != 0) return false;
  int64_t header = 0, startxref = 0;
  if (PdfFileCheckHeader(file.input, &header, &file.version) != kPdfOk) return false;
  if (PdfFileFindStartXref(file.input, &startxref) != kPdfOk) return false;
  if (PdfXrefInit(&file, startxref, header) != kPdfOk || PdfXrefReadChain(&file) != kPdfOk) return false;
  for (int32_t n = 1; n < file.size; ++n) {
    if (PdfXrefGetEntry(&file, n).type != kPdfXrefInUse) return false;
    std::string text;
    if (PdfObjLoad(&file, n, &text) != kPdfOk) return false;
    PdfObjPop(&file);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("folvex-save-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const std::string out = (OutputDir() / "saved.pdf").string();
  std::filesystem::remove(out);
  int32_t pages = 0;
  int saved = -1;
  {
    PdfDocumentOwner doc;
    if (PdfDocOpen(doc.get(), "/proc/self/fd/" + std::to_string(fd), "", true, PdfSecDocumentOpen) == kPdfOk) {
      pages = PdfDocGetPageCount(doc.get());
      saved = PdfDocSave(doc.get(), out, kPdfSaveFull);
      // A document bound to its new file still counts its pages.
      if (saved == kPdfOk && PdfDocGetPageCount(doc.get()) != pages) std::abort();
    }
  }
  close(fd);
  if (saved != kPdfOk) {
    if (std::filesystem::exists(out)) std::abort();  // a failed save leaves nothing behind
    return 0;
  }
  if (!EveryNumberOnce(out)) std::abort();
  PdfDocumentOwner again;
  if (PdfDocOpen(again.get(), out, "", true, PdfSecDocumentOpen) != kPdfOk) std::abort();
  if (PdfDocGetPageCount(again.get()) != pages || again->catalog->pages.truncated) std::abort();
  return 0;
}

// Copying the pages of arbitrary bytes opened as a PDF into a small target
// (with bookmarks), replacing one of its pages, deleting it again and laying
// the source over every page, then saving the target whole. A copy that reports success has added exactly
// its pages and saves into a file that opens with them; one that fails has
// left the target's page list as it was.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "folvex/com/page_ops.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/status.h"
#include "folvex/resources/res_readers.h"
#include "testing/fuzz_temp_folder.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"

using namespace folvex;

namespace {

const std::filesystem::path& Dir() { return vd::testing::FuzzTempFolder("folvex-page-copy-fuzz"); }

std::string TargetPath() {
  const std::filesystem::path path = Dir() / "target.pdf";
  vd::test::WriteFile(path, vd::test::MakePdfFile({
                                "<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                            }));
  return path.string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("folvex-page-copy-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  {
    PdfDocumentOwner source;
    PdfDocumentOwner target;
    if (PdfDocOpen(source.get(), "/proc/self/fd/" + std::to_string(fd), "", true, PdfSecDocumentOpen) != kPdfOk ||
        PdfDocOpen(target.get(), TargetPath(), "", true, PdfSecDocumentOpen) != kPdfOk) {
      close(fd);
      return 0;
    }
    PdfResInstallReaders(source.get());
    PdfResInstallReaders(target.get());
    const int32_t sourcePages = std::min(PdfDocGetPageCount(source.get()), 8);
    const int32_t before = PdfDocGetPageCount(target.get());
    const int inserted = PdfDocInsertPages(target.get(), 0, source.get(), 0, sourcePages, true);
    const int32_t after = PdfDocGetPageCount(target.get());
    if (after != (inserted == kPdfOk ? before + sourcePages : before)) std::abort();
    PdfPageOpResult result;
    const int replaced = PdfDocReplacePages(target.get(), 0, source.get(), 0, 1, true, &result);
    if (PdfDocGetPageCount(target.get()) != after || (replaced == kPdfOk) != (result.detached.size() == 1)) {
      std::abort();
    }
    if (PdfDocDeletePages(target.get(), 1, 1, &result) == kPdfOk && PdfDocGetPageCount(target.get()) != after - 1) {
      std::abort();
    }
    // Laying the source over the target changes no page count.
    const int32_t laid = PdfDocGetPageCount(target.get());
    if (sourcePages > 0) PdfDocOverlayPages(target.get(), 0, laid - 1, source.get(), 0, std::min(sourcePages, 2) - 1);
    if (PdfDocGetPageCount(target.get()) != laid) std::abort();
    const int32_t pages = PdfDocGetPageCount(target.get());
    const std::string out = (Dir() / "saved.pdf").string();
    if (PdfDocSave(target.get(), out, kPdfSaveFull) == kPdfOk) {
      PdfDocumentOwner again;
      if (PdfDocOpen(again.get(), out, "", true, PdfSecDocumentOpen) != kPdfOk) std::abort();
      if (PdfDocGetPageCount(again.get()) != pages) std::abort();
    }
  }
  close(fd);
  return 0;
}

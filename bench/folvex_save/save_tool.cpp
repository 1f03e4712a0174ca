// save_tool IN.pdf OUT.pdf: opens a PDF file as the program does and writes
// it anew by a full save, as a whole process, so that it can be timed (and
// its peak memory read) against another program rewriting the same file.
#include <cstdio>

#include "folvex/cos/document/document.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/resources/res_readers.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: save_tool IN.pdf OUT.pdf\n");
    return 2;
  }
  folvex::PdfDocumentOwner doc;
  if (const int s = folvex::PdfDocOpen(doc.get(), argv[1], "", false, folvex::PdfSecDocumentOpen); s != 0) {
    std::fprintf(stderr, "open failed: %d\n", s);
    return 1;
  }
  // Resources are read into their kinds' records, as the program reads them.
  folvex::PdfResInstallReaders(doc.get());
  if (const int s = folvex::PdfDocSave(doc.get(), argv[2], folvex::kPdfSaveFull); s != 0) {
    std::fprintf(stderr, "save failed: %d\n", s);
    return 1;
  }
  return 0;
}

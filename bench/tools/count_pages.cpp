// count_pages FILE.pdf: opens a PDF file with the engine's document layer and
// prints its number of pages, as a whole process, so that it can be timed
// against another program reporting the same.
#include <cstdio>

#include "folvex/cos/document/document.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: count_pages FILE.pdf\n");
    return 2;
  }
  folvex::PdfDocumentOwner doc;
  if (folvex::PdfDocOpen(doc.get(), argv[1], "", true) != 0) return 1;
  std::printf("%d\n", folvex::PdfDocGetPageCount(doc.get()));
  return 0;
}

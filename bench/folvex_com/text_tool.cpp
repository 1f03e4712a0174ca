// GetText over every page of a file, as a whole process, for the text
// extraction benchmark: text_tool <in> <out> (writes <out>.txt)
#include "folvex/com/text_export.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/resources/res_readers.h"

using namespace folvex;

int main(int argc, char** argv) {
  if (argc != 3) return 4;
  PdfDocumentOwner doc;
  if (PdfDocOpen(doc.get(), argv[1], "", true, &PdfSecDocumentOpen) != 0) return 1;
  PdfResInstallReaders(doc.get());
  PdfPageCache pages(doc.get());
  return PdfDocGetText(doc.get(), &pages, argv[2], 0, -1) == 0 ? 0 : 2;
}

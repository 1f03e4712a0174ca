// CreateThumbs over every page of a file, as a whole process, for the
// thumbnail benchmark: thumbs_tool <in>
#include "folvex/com/page_thumbs.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/resources/res_readers.h"

using namespace folvex;

int main(int argc, char** argv) {
  if (argc != 2) return 4;
  PdfDocumentOwner doc;
  if (PdfDocOpen(doc.get(), argv[1], "", true, &PdfSecDocumentOpen) != 0) return 1;
  PdfResInstallReaders(doc.get());
  PdfPageCache pages(doc.get());
  const auto count = static_cast<int32_t>(doc->catalog->pages.items.size());
  if (PdfRenderCreateThumbs(doc.get(), &pages, 0, count - 1) != 0) return 2;
  // Every page must have got its thumbnail, or the run measured nothing.
  for (const auto& page : doc->catalog->pages.items) {
    if (!PdfPageHasThumb(*page)) return 3;
  }
  return 0;
}

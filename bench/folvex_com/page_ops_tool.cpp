// One page operation and a full save as a whole process, for the page
// operations benchmark:
//   page_ops_tool insert <target> <source> <out>   (all source pages after the last)
//   page_ops_tool delete <in> <first> <last> <out> (0-based, inclusive)
#include <cstdlib>
#include <string>

#include "folvex/com/page_ops.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/resources/res_readers.h"

using namespace folvex;

namespace {

bool Open(const char* path, PdfDocument* doc) {
  if (PdfDocOpen(doc, path, "", true, &PdfSecDocumentOpen) != 0) return false;
  PdfResInstallReaders(doc);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string op = argc > 1 ? argv[1] : "";
  PdfDocumentOwner target;
  if (op == "insert" && argc == 5) {
    PdfDocumentOwner source;
    if (!Open(argv[2], target.get()) || !Open(argv[3], source.get())) return 1;
    const int32_t count = PdfDocGetPageCount(source.get());
    if (PdfDocInsertPages(target.get(), PdfDocGetPageCount(target.get()) - 1, source.get(), 0, count, false) != 0) {
      return 2;
    }
    return PdfDocSave(target.get(), argv[4], kPdfSaveFull) == 0 ? 0 : 3;
  }
  if (op == "delete" && argc == 6) {
    if (!Open(argv[2], target.get())) return 1;
    PdfPageOpResult result;
    if (PdfDocDeletePages(target.get(), std::atoi(argv[3]), std::atoi(argv[4]), &result) != 0) return 2;
    return PdfDocSave(target.get(), argv[5], kPdfSaveFull) == 0 ? 0 : 3;
  }
  return 4;
}

// Opening arbitrary bytes as a PDF document, saving it whole under a new
// name and opening what was written. A save that reports success must have
// written a file that opens, whose every cross-reference entry names the
// object found there, with each number once and as many pages as the
// document listed; and its page tree must reach no fewer page objects than
// the input's tree reaches, counted from the raw objects without the
// document's page list.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/status.h"
#include "testing/fuzz_temp_folder.h"

using namespace folvex;

namespace {

const std::filesystem::path& OutputDir() { return vd::testing::FuzzTempFolder("folvex-save-fuzz"); }

bool OpenFile(const std::string& path, PdfFile* file) {
  if (file->input.Open(path) != 0) return false;
  int64_t header = 0, startxref = 0;
  if (PdfFileCheckHeader(file->input, &header, &file->version) != kPdfOk) return false;
  if (PdfFileFindStartXref(file->input, &startxref) != kPdfOk) return false;
  return PdfXrefInit(file, startxref, header) == kPdfOk && PdfXrefReadChain(file) == kPdfOk;
}

// The text of object number, or nothing when it does not load.
bool Load(PdfFile* file, int32_t number, std::string* text) {
  if (PdfObjLoad(file, number, text) != kPdfOk) return false;
  PdfObjPop(file);
  return true;
}

// The value of key at the top level of dict, loaded when it is a reference.
std::string ValueOf(PdfFile* file, std::string_view dict, std::string_view key) {
  std::string out;
  PdfForEachDictEntry(dict, [&](std::string_view k, const PdfDictValue& value) {
    if (k != key) return true;
    if (!value.isRef || !Load(file, value.ref.number, &out)) out.assign(value.text);
    return false;
  });
  return out;
}

// The page objects the page tree reaches, from the raw objects: a kid with
// /Kids that does not call itself a page is a node, followed once; a kid
// with /Type /Page is a page. Damaged is set when an object the table names
// as in use does not load: the count then says nothing.
struct TreePages {
  std::set<int32_t> pages;
  bool damaged = false;
};

TreePages PagesOfTree(PdfFile* file) {
  TreePages out;
  std::string catalog;
  if (!Load(file, file->rootNumber, &catalog)) return out;
  int32_t root = 0;
  PdfForEachDictEntry(catalog, [&](std::string_view key, const PdfDictValue& value) {
    if (key == "/Pages" && value.isRef) root = value.ref.number;
    return key != "/Pages";
  });
  std::set<int32_t> nodes{root};
  std::vector<int32_t> work{root};
  while (!work.empty() && root > 0) {
    std::string node;
    const int32_t number = work.back();
    work.pop_back();
    if (!Load(file, number, &node)) {
      out.damaged = out.damaged || PdfXrefGetEntry(file, number).type == kPdfXrefInUse;
      continue;
    }
    for (const PdfObjRef& kid : PdfFindReferences(ValueOf(file, node, "/Kids"), false)) {
      std::string text;
      if (kid.number <= 0 || !Load(file, kid.number, &text)) {
        out.damaged = out.damaged || (kid.number > 0 && PdfXrefGetEntry(file, kid.number).type == kPdfXrefInUse);
        continue;
      }
      const std::string type = ValueOf(file, text, "/Type");
      if (type == "/Page") {
        out.pages.insert(kid.number);
      } else if (!ValueOf(file, text, "/Kids").empty() && nodes.insert(kid.number).second) {
        work.push_back(kid.number);
      }
    }
  }
  return out;
}

TreePages PagesOfTree(const std::string& path) {
  PdfFile file;
  if (!OpenFile(path, &file)) return TreePages{{}, true};
  return PagesOfTree(&file);
}

// Every number in use names its own object, and the numbers leave no gap.
bool EveryNumberOnce(const std::string& path) {
  PdfFile file;
  if (!OpenFile(path, &file)) return false;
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
  const std::string input = "/proc/self/fd/" + std::to_string(fd);
  const std::string out = (OutputDir() / "saved.pdf").string();
  std::filesystem::remove(out);
  int32_t pages = 0;
  int saved = -1;
  {
    PdfDocumentOwner doc;
    if (PdfDocOpen(doc.get(), input, "", true, PdfSecDocumentOpen) == kPdfOk) {
      pages = PdfDocGetPageCount(doc.get());
      saved = PdfDocSave(doc.get(), out, kPdfSaveFull);
      // A document bound to its new file still counts its pages.
      if (saved == kPdfOk && PdfDocGetPageCount(doc.get()) != pages) std::abort();
    }
  }
  const TreePages before = saved == kPdfOk ? PagesOfTree(input) : TreePages{};
  close(fd);
  if (saved != kPdfOk) {
    if (std::filesystem::exists(out)) std::abort();  // a failed save leaves nothing behind
    return 0;
  }
  if (!EveryNumberOnce(out)) std::abort();
  PdfDocumentOwner again;
  if (PdfDocOpen(again.get(), out, "", true, PdfSecDocumentOpen) != kPdfOk) std::abort();
  if (PdfDocGetPageCount(again.get()) != pages || again->catalog->pages.truncated) std::abort();
  // No page of the input's tree is lost, whatever the document listed.
  const TreePages after = PagesOfTree(out);
  if (after.damaged || (!before.damaged && after.pages.size() < before.pages.size())) std::abort();
  return 0;
}

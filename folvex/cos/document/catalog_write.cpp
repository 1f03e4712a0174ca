// The catalog object and the full page tree as a full save writes them.
#include "folvex/cos/document/catalog_write.h"

#include <array>

#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/value_strings.h"

namespace folvex {
namespace {

// A name's code is its index plus one, which leaves 0 for "no known name": "/UseOC" is 5 here and
// "/TwoPageLeft" is 5 in the layouts. The order is therefore part of the meaning of stored codes.
constexpr std::array<std::string_view, 6> kPageModes = {"/UseNone",    "/UseOutlines", "/UseThumbs",
                                                        "/FullScreen", "/UseOC",       "/UseAttachments"};
constexpr std::array<std::string_view, 6> kPageLayouts = {"/SinglePage",     "/OneColumn",   "/TwoColumnLeft",
                                                          "/TwoColumnRight", "/TwoPageLeft", "/TwoPageRight"};

// Both conversions below go through this lookup, so a new coded key needs only its table and a
// line here.
const std::array<std::string_view, 6>* NamesOf(std::string_view key) {
  if (key == "/PageMode") return &kPageModes;
  if (key == "/PageLayout") return &kPageLayouts;
  return nullptr;
}

// Passes the length explicitly, so the view need not end in a NUL.
int WriteText(PdfWriter* writer, std::string_view text, int separator = kPdfSepBlank) {
  return PdfWriteToken(writer, text.data(), static_cast<int64_t>(text.size()), separator);
}

// The cast prints the generation as an unsigned 16-bit value: a field holding -1 comes out as
// 65535, not as a negative number.
std::string RefText(const PdfObjRef& ref) {
  return PdfFormatInt(ref.number) + " " + PdfFormatInt(static_cast<uint16_t>(ref.generation)) + " R";
}

// Every node and page has its number from the numbering pass; a kid without
// one would make the node point at object 0.
bool PagesNumbered(const PdfPageList& pages) {
  // The root alone decides for an empty list, so a document without pages passes as long as its
  // root has a number.
  if (pages.root.number <= 0) return false;
  for (const auto& page : pages.items) {
    if (page == nullptr || page->ref.number <= 0) return false;
  }
  return true;
}

}  // namespace

// Returns 0 both for a key without a table and for a name not in it.
int32_t PdfCatalogNameCode(std::string_view key, std::string_view name) {
  const auto* names = NamesOf(key);
  if (names == nullptr) return 0;
  for (size_t i = 0; i < names->size(); ++i) {
    if ((*names)[i] == name) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

// The inverse of PdfCatalogNameCode. The range is checked before one is subtracted, so codes 0 and
// 7 give an empty view and never index the array.
std::string_view PdfCatalogCodeName(std::string_view key, int32_t code) {
  const auto* names = NamesOf(key);
  if (names == nullptr || code < 1 || static_cast<size_t>(code) > names->size()) return {};
  return (*names)[static_cast<size_t>(code - 1)];
}

// Needs the numbers of the catalog and the page-tree root only; the numbers of single pages are
// checked by PdfCatalogWriteAll and PdfPageTreeWrite.
int PdfCatalogWrite(PdfWriter* writer, PdfDocument* doc, PdfFile* file, const PdfSaveHooks* hooks) {
  if (writer == nullptr || doc == nullptr || doc->catalog == nullptr || file == nullptr) return kPdfBadArgument;
  PdfCatalog& catalog = *doc->catalog;
  // A catalog must name its page tree; both need the numbers of the numbering pass.
  if (catalog.id.number <= 0 || catalog.pages.root.number <= 0) return kPdfBadArgument;

  int s = PdfWriteBeginObject(&catalog.id, writer, file);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, catalog.id);
  if (s == kPdfOk) s = WriteText(writer, "<<");
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Type", "/Catalog");
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Pages", RefText(catalog.pages.root));
  // Code 0 gives an empty name, and the key is then absent from the output. The same holds for the
  // layout.
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/PageMode", PdfCatalogCodeName("/PageMode", catalog.pageMode));
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/PageLayout", PdfCatalogCodeName("/PageLayout", catalog.pageLayout));
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Version", catalog.versionName);
  // Declared outside the loop because value may view into it until the entry is written; the
  // buffer is reused for the next entry.
  std::string mapped;
  for (const PdfCatalogEntry& entry : catalog.kept) {
    if (s != kPdfOk) break;
    std::string_view value = entry.value;
    if (hooks != nullptr && hooks->mapValue != nullptr) {
      // Mapping comes before encryption, so the hook sees plain text. In the other order it would
      // have to parse strings already encrypted.
      s = hooks->mapValue(value, &mapped, hooks->context);
      if (s != kPdfOk) break;
      value = mapped;
    }
    // Strings at every depth are encrypted for the output, under the
    // catalog's number there (it is the current object).
    if (file->security != nullptr && file->encryptString != nullptr) {
      // The encrypted copy is a separate string because value may still point into the entry or
      // into mapped while it is being read.
      std::string encrypted;
      s = PdfMapValueStrings(value, &encrypted, file, file->encryptString);
      if (s == kPdfOk) s = PdfWriteKeyText(writer, entry.key, encrypted);
    } else {
      s = PdfWriteKeyText(writer, entry.key, value);
    }
  }
  if (s == kPdfOk) s = WriteText(writer, ">>");
  if (s == kPdfOk) s = WriteText(writer, "endobj", kPdfSepLine);
  return s;
}

int PdfCatalogWriteAll(PdfWriter* writer, PdfDocument* doc, PdfFile* file, const PdfSaveHooks* hooks) {
  if (writer == nullptr || doc == nullptr || doc->catalog == nullptr || file == nullptr) return kPdfBadArgument;
  // Checked before the catalog goes out, so that a refused save writes nothing.
  if (doc->catalog->id.number <= 0 || !PagesNumbered(doc->catalog->pages)) return kPdfBadArgument;
  // The root is recorded in file before anything is written, so the trailer written later can name
  // this catalog.
  file->rootNumber = doc->catalog->id.number;
  file->rootGeneration = static_cast<uint16_t>(doc->catalog->id.generation);
  int s = PdfCatalogWrite(writer, doc, file, hooks);
  if (s == kPdfOk) s = PdfPageTreeWrite(doc, file, writer, hooks);
  return s;
}

// Whatever tree the source had, the output has one /Pages node with every page as a direct kid.
// The numbers are all checked first, so a refused call writes nothing.
int PdfPageTreeWrite(PdfDocument* doc, PdfFile* file, PdfWriter* writer, const PdfSaveHooks* hooks) {
  if (doc == nullptr || doc->catalog == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  PdfPageList& pages = doc->catalog->pages;
  if (!PagesNumbered(pages)) return kPdfBadArgument;
  // Each kid brings its own leading blank: two pages give "[ 3 0 R 4 0 R ]", no pages give "[ ]".
  std::string kids = "[";
  for (const auto& page : pages.items) kids.append(" ").append(RefText(page->ref));
  kids.append(" ]");

  PdfObjRef& root = pages.root;
  int s = PdfWriteBeginObject(&root, writer, file);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, root);
  if (s == kPdfOk) s = WriteText(writer, "<<");
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Type", "/Pages");
  // /Count is the number of leaf pages, which equals the number of kids only because the tree is
  // flat.
  if (s == kPdfOk) s = PdfWriteInt(writer, "/Count", static_cast<int32_t>(pages.items.size()));
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Kids", kids);
  if (s == kPdfOk) s = WriteText(writer, ">>");
  if (s == kPdfOk) s = WriteText(writer, "endobj", kPdfSepLine);
  if (hooks == nullptr || hooks->writePage == nullptr) return s;
  for (const auto& page : pages.items) {
    if (s != kPdfOk) break;
    // The root goes along as the parent for /Parent. The node above carries no inheritable keys,
    // so the hook has to put boxes, rotation and resources on each page.
    s = hooks->writePage(*page, root, file, writer, hooks->context);
  }
  return s;
}

}  // namespace folvex

// Opening arbitrary bytes as a PDF document, reading its structure records
// (outline, open action, document actions, /Dests, /URI, name trees, the
// logical structure, threads and beads, web capture, renditions, the form's
// field tree, the pages' annotations with their fields, actions and
// thumbnails), numbering
// them and writing them to
// /dev/null. Bounded time and memory, no crash, loads and pops always
// balanced, and whatever was read writes back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "folvex/cos/status.h"
#include <memory>
#include <vector>

#include "folvex/structure/doc_structure.h"
#include "folvex/structure/annot_fields.h"
#include "folvex/structure/form.h"
#include "folvex/formfill/form_fill.h"

using namespace folvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("folvex-structure-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  PdfDocumentOwner doc;
  if (PdfDocOpen(doc.get(), "/proc/self/fd/" + std::to_string(fd), "", true) == kPdfOk) {
    // The first pages are enough to reach every reader.
    PdfResourceStore store;
    std::vector<std::unique_ptr<PdfPageContent>> contents;
    std::vector<PdfPageContent*> pages;
    for (int32_t i = 0; i < PdfDocGetPageCount(doc.get()) && i < 8; ++i) {
      auto content = std::make_unique<PdfPageContent>();
      if (PdfPageLoad(doc.get(), i, false, true, &store, content.get()) != kPdfOk) break;
      pages.push_back(content.get());
      contents.push_back(std::move(content));
    }
    // The form's field tree and every field's properties.
    PdfForm form;
    PdfFormReadDocument(doc.get(), &form);
    for (const auto& field : form.fields) {
      std::string text;
      int32_t size = 0;
      bool readOnly = false;
      PdfFormGetFieldValue(*field, &text);
      PdfFormGetFieldFontName(form, *field, &text);
      PdfFormGetFieldSize(form, *field, &size);
      PdfFormGetFieldReadOnly(*field, &readOnly);
      const PdfFormField* found = nullptr;
      if (PdfFormFindField(form, field->fullName, &found) == 0 && found == nullptr) std::abort();
    }
    // Filling in and adding fields: the edits the readers below then read.
    for (size_t i = 0; i < form.fields.size() && i < 4; ++i) {
      const PdfFormField& field = *form.fields[i];
      PdfFormSetFieldValue(doc.get(), form, field, "Gr\xC3\xBC\xC3\x9F" "e");
      PdfFormSetFieldSize(doc.get(), form, field, 9);
      PdfFormSetFieldFontName(doc.get(), form, field, i % 2 == 0 ? "HeiseiMin-W3" : "Courier");
    }
    if (PdfDocGetPageCount(doc.get()) > 0) PdfFormAddField(doc.get(), "added", "text", 0, 1, 2, 2, 1, nullptr);
    PdfDocStructure records;
    if (PdfDocStructureRead(doc.get(), pages, &records) != kPdfOk) std::abort();
    if (doc->file->savedIds.count() != 0) std::abort();
    for (const auto& annot : records.annots.records) {
      PdfAnnotCommon common;
      PdfAnnotSubtypeFields fields;
      PdfMovieFields movie;
      PdfSoundFields sound;
      PdfWidgetFields widget;
      PdfAnnotReadCommon(*annot, &common);
      PdfAnnotReadSubtype(*annot, &fields);
      PdfAnnotReadMovie(*annot, &movie);
      PdfAnnotReadSound(*annot, &sound);
      PdfAnnotReadWidget(*annot, &widget);
    }
    int32_t next = 1;
    for (auto& page : doc->catalog->pages.items) page->ref = PdfObjRef{next++, 0, 0, 0};
    PdfDocStructureNumber(&records, [&](int32_t) { return next++; });
    PdfFile out;
    PdfXrefInit(&out, 0, 0);
    PdfWriter writer;
    if (PdfWriterOpen(&writer, "/dev/null", "wb") == kPdfOk) {
      std::unordered_set<int32_t> written;
      PdfStructWrite w;
      w.out = &out;
      w.writer = &writer;
      w.pages = &doc->catalog->pages;
      w.written = &written;
      std::vector<PdfCatalogEntry> values;
      if (PdfDocStructureValues(w, &records, pages, &values) != kPdfOk) std::abort();
      if (PdfDocStructureWrite(w, &records) != kPdfOk) std::abort();
      PdfWriterClose(&writer);
    }
  }
  close(fd);
  return 0;
}

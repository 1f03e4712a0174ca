// The document's structure records as a whole.
#include "folvex/structure/doc_structure.h"

#include "folvex/cos/status.h"
#include "folvex/structure/media_objects.h"

namespace folvex {

// Turns the kept entries of the catalog and the loaded pages into records, which the other three
// functions carry through a save: PdfDocStructureNumber gives them their output numbers,
// PdfDocStructureValues puts their text back into the kept entries, and PdfDocStructureWrite
// writes their objects. Numbering must come before the values, because the texts contain the new
// references. A failure of the setup or the catalog ends the read, while a page entry that cannot
// be read just gets no record.
int PdfDocStructureRead(PdfDocument* doc, const std::vector<PdfPageContent*>& contents, PdfDocStructure* records) {
  if (doc == nullptr || records == nullptr) return kPdfBadArgument;
  int s = PdfStructReadInit(doc, &records->read);
  // The pointer leads into records itself, so records must stay at its address afterwards: a copy
  // or a move would still point at the old graph.
  records->read.graph = &records->graph;
  if (s == kPdfOk) s = PdfCatalogStructureRead(doc, records->read, &records->catalog);
  if (s != kPdfOk) return s;
  records->pages.clear();
  // A null page keeps an empty record, so that the indexes stay parallel to contents.
  records->pages.resize(contents.size());
  for (size_t i = 0; i < contents.size(); ++i) {
    if (contents[i] == nullptr) continue;
    PdfPageStructure& page = records->pages[i];
    for (const auto& [key, kept] : contents[i]->kept) {
      if (key == "/Annots" && !page.hasAnnots) {
        // hasAnnots turns true only on success, so a repeated /Annots is tried after a failed one
        // and ignored after a good one.
        page.hasAnnots = PdfAnnotReadList(records->read, kept.value, &records->annots, &page.annots) == kPdfOk;
      } else if (key == "/AA" && !page.aa) {
        auto aa = std::make_unique<PdfAdditionalActions>();
        // The actions are built aside and moved in only on success; a null aa later leaves the
        // kept entry alone.
        if (PdfAARead(records->read, kept.value, kPdfAAOwnerPage, aa.get()) == kPdfOk) page.aa = std::move(aa);
      } else if (key == "/B" && !page.beads) {
        auto beads = std::make_unique<PdfGraphList>();
        if (PdfArticleReadPageBeads(records->read, kept.value, beads.get())) page.beads = std::move(beads);
      } else if (key == "/Thumb" && page.thumb == nullptr) {
        page.thumb = PdfThumbRead(records->read, kept.value);
      }
    }
  }
  PdfAnnotListLink(&records->annots);
  // Edited objects no record carries yet (a form's /DR, a field without a
  // widget, an array) are records too, so that no stale copy is written.
  std::unordered_map<int32_t, bool> owned;
  for (const auto& [number, annot] : records->annots.bySource) owned.emplace(number, true);
  PdfMediaAdoptEdits(records->read, owned);
  return kPdfOk;
}

void PdfDocStructureNumber(PdfDocStructure* records, const PdfStructAssign& assign) {
  if (records == nullptr) return;
  PdfCatalogStructureNumber(&records->catalog, assign);
  PdfAnnotListNumber(&records->annots, assign);
  // A page without /AA passes null here.
  for (PdfPageStructure& page : records->pages) PdfAANumber(page.aa.get(), assign);
  PdfGraphNumber(&records->graph, assign);
}

int PdfDocStructureValues(const PdfStructWrite& w, PdfDocStructure* records,
                          const std::vector<PdfPageContent*>& contents, std::vector<PdfCatalogEntry>* catalogValues) {
  if (records == nullptr) return kPdfBadArgument;
  for (size_t i = 0; i < contents.size() && i < records->pages.size(); ++i) {
    if (contents[i] == nullptr) continue;
    const PdfPageStructure& page = records->pages[i];
    // With these flags only the first kept entry of each key takes the record's text; a repeated
    // key keeps the value it has.
    bool annotsPlaced = false;
    bool aaPlaced = false;
    bool beadsPlaced = false;
    bool thumbPlaced = false;
    for (auto& [key, kept] : contents[i]->kept) {
      if (key == "/Annots" && page.hasAnnots && !annotsPlaced) {
        kept.value = PdfAnnotSlotsText(w, page.annots);
        annotsPlaced = true;
      } else if (key == "/AA" && page.aa && !aaPlaced) {
        kept.value = PdfAAText(w, *page.aa);
        aaPlaced = true;
      } else if (key == "/B" && page.beads && !beadsPlaced) {
        kept.value = PdfGraphListText(w, *page.beads);
        beadsPlaced = true;
      } else if (key == "/Thumb" && page.thumb != nullptr && !thumbPlaced) {
        kept.value = PdfStructRefText(page.thumb->ref);
        thumbPlaced = true;
      }
    }
  }
  return PdfCatalogStructureValues(w, records->catalog, catalogValues);
}

// Null records mean there is nothing to write and count as success. The first failure is returned,
// and the writers after it are skipped.
int PdfDocStructureWrite(const PdfStructWrite& w, PdfDocStructure* records) {
  if (records == nullptr) return kPdfOk;
  int s = PdfCatalogStructureWrite(w, &records->catalog);
  if (s == kPdfOk) s = PdfAnnotListWrite(w, &records->annots);
  for (PdfPageStructure& page : records->pages) {
    if (s == kPdfOk) s = PdfAAWriteObjects(w, page.aa.get());
  }
  if (s == kPdfOk) s = PdfGraphWrite(w, &records->graph);
  return s;
}

}  // namespace folvex

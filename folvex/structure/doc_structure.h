// The structure records of a whole document as a save sees them: the
// catalog's records, the annotation list, the linked records (logical
// structure, threads and beads, web capture, renditions, thumbnails), and
// per page its /Annots, /AA, /B and /Thumb.
// Read from the catalog's and the pages' kept entries, numbered through the
// save's own numbering before the kept values (so that kept values naming
// the same objects follow them), and written by the save. An entry whose
// reader fails stays kept and is written as read.
#pragma once

#include <memory>
#include <vector>

#include "folvex/cos/page/page_load.h"
#include "folvex/structure/annot.h"
#include "folvex/structure/catalog_structure.h"
#include "folvex/structure/record_graph.h"

namespace folvex {

struct PdfPageStructure {
  bool hasAnnots = false;
  std::vector<PdfAnnotSlot> annots;          // /Annots
  std::unique_ptr<PdfAdditionalActions> aa;  // /AA
  std::unique_ptr<PdfGraphList> beads;       // /B
  PdfGraphRecord* thumb = nullptr;           // /Thumb
};

struct PdfDocStructure {
  PdfRecordGraph graph;
  PdfStructRead read;
  PdfCatalogStructure catalog;
  PdfAnnotList annots;
  std::vector<PdfPageStructure> pages;  // parallel to the page contents given
};

// contents: the loaded pages in page-list order. 0; 5 without a document.
int PdfDocStructureRead(PdfDocument* doc, const std::vector<PdfPageContent*>& contents, PdfDocStructure* records);
void PdfDocStructureNumber(PdfDocStructure* records, const PdfStructAssign& assign);
// Puts the records' values in place of the pages' kept /Annots, /AA, /B and /Thumb
// (after the save has mapped the kept values), and gives the catalog's
// values of its records.
int PdfDocStructureValues(const PdfStructWrite& w, PdfDocStructure* records,
                          const std::vector<PdfPageContent*>& contents, std::vector<PdfCatalogEntry>* catalogValues);
// Every record's objects.
int PdfDocStructureWrite(const PdfStructWrite& w, PdfDocStructure* records);

}  // namespace folvex

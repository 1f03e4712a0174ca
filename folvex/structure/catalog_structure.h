// The catalog's entries that are structure records: the outline, the open
// action, the document's additional actions, the /URI base, the /Dests
// dictionary, the /Names trees, the logical structure, the article threads
// and the web-capture information. Read from the catalog's kept entries, numbered through the
// save's own numbering so that kept values naming the same objects follow
// them, and written by the save. An entry whose reader fails stays kept and
// is written as read.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "folvex/structure/action.h"
#include "folvex/structure/additional_actions.h"
#include "folvex/structure/article.h"
#include "folvex/structure/dest.h"
#include "folvex/structure/name_tree.h"
#include "folvex/structure/outline.h"
#include "folvex/structure/record_graph.h"

namespace folvex {

// The /Dests dictionary: a destination per name.
struct PdfDestsDict {
  PdfObjRef ref;
  int32_t source = 0;
  std::vector<std::pair<std::string, PdfDestValue>> entries;  // in file order
  PdfKeptEntries other;  // values that are no destination (a dictionary with /D ...)
};

struct PdfCatalogStructure {
  std::unique_ptr<PdfOutline> outline;        // /Outlines
  std::unique_ptr<PdfDestValue> openDest;     // /OpenAction given as a destination
  std::unique_ptr<PdfAction> openAction;      // /OpenAction given as an action
  std::unique_ptr<PdfAdditionalActions> aa;   // /AA
  std::unique_ptr<PdfAction> uri;             // /URI (its /Base), kept as a dictionary of its own
  std::unique_ptr<PdfDestsDict> dests;        // /Dests
  std::unique_ptr<PdfNames> names;            // /Names
  // Records of the reading's graph (none when it has no graph).
  PdfGraphRecord* structTree = nullptr;       // /StructTreeRoot
  std::unique_ptr<PdfGraphList> threads;      // /Threads
  PdfGraphRecord* spiderInfo = nullptr;       // /SpiderInfo
  // Catalog keys of an outline, name dictionary, structure tree or form that
  // holds nothing: a full save leaves them out.
  std::vector<std::string> empty;
};

// Reads the records from the catalog's kept entries; the outline's items are
// read too. 0; 5 without a document.
int PdfCatalogStructureRead(PdfDocument* doc, const PdfStructRead& read, PdfCatalogStructure* records);
void PdfCatalogStructureNumber(PdfCatalogStructure* records, const PdfStructAssign& assign);
// The catalog values that name the records, in the output's numbering (for
// keys that have a record).
// The strings in them are in the clear: the catalog's writer encrypts them.
int PdfCatalogStructureValues(const PdfStructWrite& w, const PdfCatalogStructure& records,
                              std::vector<PdfCatalogEntry>* values);
// Every record's objects.
int PdfCatalogStructureWrite(const PdfStructWrite& w, PdfCatalogStructure* records);

}  // namespace folvex

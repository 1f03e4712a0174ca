// Destinations that name pages a deletion took out of the document.
//
// Outline items, annotations, their actions (with /Next chains and the
// events of pages and annotations), the named
// destinations and named pages, the beads of article threads and the
// catalog's /OpenAction hold page objects. Once a page is gone they must not name it any more: an
// incremental save keeps the old page object in the file, where a link
// would still find it. Each holder is rewritten with null in place of the
// deleted pages, which is what a destination to no page is.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "folvex/cos/document/document.h"

namespace folvex {

struct PdfDestHolderEdits {
  std::vector<std::pair<int32_t, std::string>> objects;  // number, new text (strings in the clear)
  std::vector<std::pair<PdfPage*, std::string>> pages;    // pages left whose own events change
  bool openAction = false;  // the catalog's own /OpenAction value changes
  std::string openActionValue;
};

// Finds every holder of doc that names one of the deleted page objects and
// stages its new text; nothing in doc changes. 0, or kPdfNoMemory.
int PdfDestHoldersStage(PdfDocument* doc, const std::unordered_set<int32_t>& deleted, PdfDestHolderEdits* edits);

// Makes the staged texts the document's objects (written by the next save).
void PdfDestHoldersCommit(PdfDocument* doc, PdfDestHolderEdits* edits);

}  // namespace folvex

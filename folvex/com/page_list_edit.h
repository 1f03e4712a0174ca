// The one routine through which page operations change a document's page
// list: pages go in or come out, every page's index follows, and the
// page-tree nodes whose kids changed are listed for the next save.
//
// Destinations, links, outline items, name-tree values and beads hold the
// page object they point at, not its place in the list; their place is
// looked up in the list when the document is saved, so that moving pages
// moves nothing else, and a reference to a page no longer listed is
// written as null.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "folvex/cos/document/document.h"

namespace folvex {

// The page-tree node a page put at index hangs from: the parent of the page
// before it (of the first page for index 0), or the root of an empty list.
int32_t PdfPageListParentFor(const PdfDocument* doc, int32_t index);

// Inserts pages at index (0 .. count). 0, or kPdfNoMemory with the list unchanged.
int PdfPageListInsert(PdfDocument* doc, int32_t index, std::vector<std::unique_ptr<PdfPage>>* pages);

// Takes pages first .. first + count - 1 out of the list into removed.
void PdfPageListRemove(PdfDocument* doc, int32_t first, int32_t count, std::vector<std::unique_ptr<PdfPage>>* removed);

// Puts page in the place of the page at index, which goes into removed.
void PdfPageListReplace(PdfDocument* doc, int32_t index, std::unique_ptr<PdfPage> page,
                        std::vector<std::unique_ptr<PdfPage>>* removed);

}  // namespace folvex

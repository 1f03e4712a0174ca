// Changing the page list and listing the page-tree nodes it changed.
#include "folvex/com/page_list_edit.h"

#include <new>

#include "folvex/cos/document/page_tree_dirty.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

// The node's /Kids and /Count are rebuilt from the page list at the next
// incremental save (a full save writes one new node anyway).
int MarkNode(PdfDocument* doc, int32_t node) {
  // A number of 0 or less names no node, and a node already listed is not added twice: inserting
  // five pages under one parent makes one entry.
  if (node <= 0 || PdfPageTreeDirtyFind(&doc->pageTreeDirty, node) != nullptr) return kPdfOk;
  PdfPageTreeDirty entry;
  entry.id.number = node;
  entry.rebuild = 1;
  return PdfPageTreeDirtyAdd(&doc->pageTreeDirty, entry);
}

// Runs after each change to the list, so that index and count agree with the positions. An empty
// slot is skipped but still takes up its position.
void Reindex(PdfPageList* pages) {
  for (size_t i = 0; i < pages->items.size(); ++i) {
    if (pages->items[i]) pages->items[i]->index = static_cast<int32_t>(i);
  }
  pages->count = static_cast<int32_t>(pages->items.size());
}

}  // namespace

int32_t PdfPageListParentFor(const PdfDocument* doc, int32_t index) {
  const PdfPageList& pages = doc->catalog->pages;
  // Index 3 looks at item 2; 0 and 1 both look at item 0. An index beyond the list, or a page
  // without a parent number, falls through to the root.
  const size_t at = index > 0 ? static_cast<size_t>(index - 1) : 0;
  if (at < pages.items.size() && pages.items[at] && pages.items[at]->parentNumber > 0) {
    return pages.items[at]->parentNumber;
  }
  return pages.root.number;
}

int PdfPageListInsert(PdfDocument* doc, int32_t index, std::vector<std::unique_ptr<PdfPage>>* pages) {
  PdfPageList& list = doc->catalog->pages;
  try {
    // Reserving and marking are the steps that can fail, and both come before the first move, so
    // on failure the caller still owns every page.
    list.items.reserve(list.items.size() + pages->size());
  } catch (const std::bad_alloc&) {
    return kPdfNoMemory;
  }
  for (const auto& page : *pages) {
    if (const int s = MarkNode(doc, page->parentNumber); s != kPdfOk) return s;
  }
  // Room was reserved: the moves below do not allocate.
  list.items.insert(list.items.begin() + index, std::make_move_iterator(pages->begin()),
                    std::make_move_iterator(pages->end()));
  pages->clear();
  Reindex(&list);
  return kPdfOk;
}

// The range is not checked here: first + count must not exceed the list's size.
void PdfPageListRemove(PdfDocument* doc, int32_t first, int32_t count, std::vector<std::unique_ptr<PdfPage>>* removed) {
  PdfPageList& list = doc->catalog->pages;
  const auto begin = list.items.begin() + first;
  const auto end = begin + count;
  for (auto it = begin; it != end; ++it) {
    if (*it) MarkNode(doc, (*it)->parentNumber);
    // Ownership moves to removed first, so the erase below drops only empty pointers and the pages
    // live on.
    removed->push_back(std::move(*it));
  }
  list.items.erase(begin, end);
  Reindex(&list);
}

// No node is marked, unlike in the other two edits: PdfDocReplacePages passes a copy with the old
// page's number and parent, so the node's /Kids and /Count still hold.
void PdfPageListReplace(PdfDocument* doc, int32_t index, std::unique_ptr<PdfPage> page,
                        std::vector<std::unique_ptr<PdfPage>>* removed) {
  PdfPageList& list = doc->catalog->pages;
  removed->push_back(std::move(list.items[static_cast<size_t>(index)]));
  list.items[static_cast<size_t>(index)] = std::move(page);
  Reindex(&list);
}

}  // namespace folvex

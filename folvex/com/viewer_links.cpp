/*
 * Turns a document's outline and link annotations into plain lists of titles, rectangles, file
 * names and page indexes. The constructor reads the outline and destination names once under the
 * document's lock and flattens the outline tree; a page's annotations are read anew on each
 * request. Both ways end in the same lookup, which takes an action or destination to a page index
 * through the records the constructor read. That lookup takes no lock itself: its callers already
 * hold the mutex, which is not recursive.
 */
#include "folvex/com/viewer_links.h"

#include <algorithm>
#include <mutex>

#include "folvex/com/com_limits.h"
#include "folvex/com/page_annots.h"
#include "folvex/structure/catalog_structure.h"
#include "folvex/structure/record_graph.h"
#include "folvex/structure/struct_io.h"

namespace folvex::com {
namespace {

bool Listed(int32_t subtype) {
  switch (subtype) {
    case 1: case 2: case 5: case 7: case 8: case 9: return true;
    default: return false;
  }
}

// The file a go-to-remote or launch action names, as UTF-8.
std::string ActionFile(const PdfAction* action) {
  if (action == nullptr || action->file == nullptr) return {};
  if (action->kind != kPdfActionGoToR && action->kind != kPdfActionLaunch) return {};
  return PdfTextStringToUtf8(action->file->fileName);
}

}  // namespace

ViewerLinks::ViewerLinks(PdfDocument* doc) : doc_(doc), records_(std::make_unique<PdfCatalogStructure>()) {
  if (doc == nullptr) return;
  std::lock_guard<std::mutex> hold(doc->lock);
  // A failed read here or below leaves the bookmark list empty, while records_ still points to a
  // structure whose parts can be tested for null.
  if (PdfStructReadInit(doc, &read_) != 0) return;
  if (PdfCatalogStructureRead(doc, read_, records_.get()) != 0 || records_->outline == nullptr) return;
  // Depth first along the tree's links: each item's children, then its
  // next sibling. The outline's reader has broken every cycle.
  std::vector<std::pair<const PdfOutlineItem*, int32_t>> stack;
  if (records_->outline->first != nullptr) stack.emplace_back(records_->outline->first, 0);
  while (!stack.empty()) {
    const auto [item, depth] = stack.back();
    stack.pop_back();
    // The sibling goes on the stack before the child, so the child comes off first: A with child B
    // and sibling C gives A, B, C.
    if (item->next != nullptr) stack.emplace_back(item->next, depth);
    if (item->first != nullptr) stack.emplace_back(item->first, depth + 1);
    // Only the reported depth is capped; the stack carries the true one.
    bookmarks_.push_back({PdfTextStringToUtf8(item->title), std::min(depth, limits::kMaxViewerBookmarkDepth),
                          Target(item->action.get(), item->dest.get())});
    if (bookmarks_.size() > records_->outline->items.size()) break;  // never more entries than items read
  }
}

ViewerLinks::~ViewerLinks() = default;

int32_t ViewerLinks::Target(const PdfAction* action, const PdfDestValue* dest) const {
  // An action overrides dest altogether: one of another kind gives -1 even when dest names a page.
  if (action != nullptr) {
    if (action->kind != kPdfActionGoTo) return -1;
    dest = action->dest.get();
  }
  if (dest == nullptr) return -1;
  if (dest->kind == kPdfDestNamed) return NamedTarget(dest->text);
  return dest->dest.page;
}

int32_t ViewerLinks::NamedTarget(const std::string& name) const {
  // A name object is looked up in the catalog's /Dests, a string in the
  // /Dests name tree; the value is a destination or a dictionary whose /D
  // is one.
  std::string value;
  if (name.starts_with('/')) {
    if (records_->dests == nullptr) return -1;
    // A name whose entry is again a name is not followed, so lookups cannot chain or loop.
    for (const auto& [key, entry] : records_->dests->entries)
      if (key == name) return entry.kind == kPdfDestNamed ? -1 : entry.dest.page;
    return -1;
  }
  if (records_->names == nullptr) return -1;
  const std::string bytes = PdfStringBytes(name);
  for (const auto& tree : records_->names->trees) {
    if (tree->key != "/Dests") continue;
    // The binary search relies on the tree's values being sorted by their decoded bytes, which is
    // why the name is decoded first.
    const auto it = std::lower_bound(tree->values.begin(), tree->values.end(), bytes,
                                     [](const PdfNameTreeValue& v, const std::string& b) { return v.bytes < b; });
    if (it != tree->values.end() && it->bytes == bytes) value = it->value;
  }
  if (value.empty()) return -1;
  std::string text = AnnotValueText(read_, value);
  if (text.starts_with("<<")) text = AnnotValueText(read_, PdfGraphValueOf(text, "/D"));
  PdfDestValue found;
  if (!PdfDestValueRead(read_, text, &found) || found.kind == kPdfDestNamed) return -1;
  return found.dest.page;
}

std::vector<ViewerAnnot> ViewerLinks::PageAnnots(const PdfPageContent& content) const {
  std::vector<ViewerAnnot> listed;
  if (doc_ == nullptr) return listed;
  folvex::com::PageAnnots annots;
  // After a failed read, the slots that were filled are still listed.
  if (ReadPageAnnots(doc_, content, &annots) != 0 && annots.slots.empty()) return listed;
  for (const PdfAnnotSlot& slot : annots.slots) {
    const PdfAnnot* annot = slot.annot;
    if (annot == nullptr || !Listed(annot->subtype)) continue;
    ViewerAnnot made;
    made.subtype = annot->subtype;
    {
      std::lock_guard<std::mutex> hold(doc_->lock);
      // Anything but four numbers leaves the rectangle all zero.
      const std::vector<float> rect = AnnotValueNumbers(annots.read, AnnotEntry(*annot, "/Rect"), 4);
      if (rect.size() == 4) made.rect = {rect[0], rect[1], rect[2], rect[3]};
      if (made.subtype != 2) {
        made.contents = PdfTextStringToUtf8(AnnotValueText(annots.read, AnnotEntry(*annot, "/Contents")));
        made.title = PdfTextStringToUtf8(AnnotValueText(annots.read, AnnotEntry(*annot, "/T")));
      } else {
        made.file = ActionFile(annot->action.get());
        // The page is looked up only when no file was named, so a link carries one or the other.
        if (made.file.empty()) made.targetPage = Target(annot->action.get(), annot->dest.get());
      }
    }
    listed.push_back(std::move(made));
  }
  return listed;
}

}  // namespace folvex::com

// Deleting pages and inserting blank ones.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "folvex/com/doc_security.h"
#include "folvex/com/page_copy.h"
#include "folvex/com/page_dest_holders.h"
#include "folvex/com/page_list_edit.h"
#include "folvex/com/page_ops.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/number_text.h"

namespace folvex {
namespace {

// The page objects a page's /SeparationInfo lists as its group.
std::vector<PdfObjRef> SeparationGroup(PdfFile* file, const PdfPage& page) {
  // Stays empty when the page has no /SeparationInfo, or when that entry or its /Pages does not
  // resolve. Callers then find no members and leave other pages alone.
  std::vector<PdfObjRef> group;
  PdfForEachDictEntry(page.dictText, [&](std::string_view key, const PdfDictValue& value) {
    if (key != "/SeparationInfo") return true;
    std::string info;
    if (PdfResolveValue(file, value, PdfStrings::kAsStored, &info) != kPdfOk) return false;
    PdfForEachDictEntry(info, [&](std::string_view k, const PdfDictValue& v) {
      if (k != "/Pages") return true;
      std::string pages;
      // Only the references are wanted here, so strings can stay as stored.
      if (PdfResolveValue(file, v, PdfStrings::kAsStored, &pages) == kPdfOk) group = PdfFindReferences(pages);
      return false;
    });
    return false;
  });
  return group;
}

// A separation group that loses a page is no group any more: the pages left
// of it drop their /SeparationInfo instead of naming pages that are gone.
// A page whose events the holders' rewrite changes is written once, with
// both changes.
void DropBrokenSeparationGroups(PdfDocument* doc, int32_t first, int32_t last, PdfDestHolderEdits* holders) {
  // Groups are read from the pages being deleted, then matched by object number against the pages
  // that stay. Every new text is built before the first one is written.
  auto& items = doc->catalog->pages.items;
  std::unordered_set<int32_t> deleted;
  for (int32_t i = first; i <= last; ++i) deleted.insert(items[static_cast<size_t>(i)]->ref.number);
  std::unordered_set<int32_t> members;
  {
    // The lock covers only this reading and is released before the page texts are fetched below.
    // It is a plain mutex, so taking it again at the end while still holding it would deadlock.
    std::lock_guard<std::mutex> hold(doc->lock);
    for (int32_t i = first; i <= last; ++i) {
      for (const PdfObjRef& r : SeparationGroup(doc->file.get(), *items[static_cast<size_t>(i)])) {
        members.insert(r.number);
      }
    }
  }
  std::vector<std::pair<PdfPage*, std::string>> kept;
  for (auto& page : items) {
    // If objects 4, 5 and 6 form a group and 5 is deleted, members holds all three and deleted
    // holds 5, so 4 and 6 are rewritten.
    if (!members.count(page->ref.number) || deleted.count(page->ref.number)) continue;
    const auto staged = std::find_if(holders->pages.begin(), holders->pages.end(),
                                     [&](const auto& edit) { return edit.first == page.get(); });
    std::string text;
    // The staged text already has its /AA entry fixed, so the removal builds on it. Its entry must
    // leave holders, or the later commit would write that text over this one and bring
    // /SeparationInfo back.
    if (staged != holders->pages.end()) {
      text = std::move(staged->second);
      holders->pages.erase(staged);
    } else {
      text = PdfPageTextInClear(doc, *page);
    }
    kept.emplace_back(page.get(), PdfDictWithout(text, "/SeparationInfo"));
  }
  std::lock_guard<std::mutex> hold(doc->lock);
  for (auto& [page, text] : kept) {
    // The object is stored before the move empties text; dictText then matches what was stored.
    PdfDocPutObject(doc, page->ref.number, text, false, {});
    page->dictText = std::move(text);
  }
}

}  // namespace

// Takes an inclusive, zero-based range. Holder edits are staged while the page list is still
// whole, separation groups are settled next, and only then are the edits committed and the pages
// moved to result->detached.
int PdfDocDeletePages(PdfDocument* doc, int32_t first, int32_t last, PdfPageOpResult* result) {
  if (doc == nullptr || result == nullptr) return kPdfDeleteNoDocument;
  if (com::PermissionDenied(doc, kPdfInsertDenied40, kPdfInsertDenied128)) return kPdfNotPermitted;
  if (!doc->catalog || !doc->file) return kPdfDeleteNoCatalog;
  if (doc->catalog->pages.root.number <= 0) return kPdfDeleteNoPageList;
  const int32_t count = static_cast<int32_t>(doc->catalog->pages.items.size());
  if (first < 0 || first >= count || last < 0 || last >= count) return kPdfDeleteBadIndex;
  if (last < first) return kPdfDeleteBadOrder;
  const int32_t n = last - first + 1;
  // At least one page must remain: with 5 pages, 0 to 4 gives n = 5 and is refused, while 1 to 4
  // gives 4 and passes.
  if (n >= count) return kPdfDeleteEveryPage;
  PdfDestHolderEdits holders;
  try {
    std::unordered_set<int32_t> deleted;
    for (int32_t i = first; i <= last; ++i) deleted.insert(doc->catalog->pages.items[static_cast<size_t>(i)]->ref.number);
    if (const int s = PdfDestHoldersStage(doc, deleted, &holders); s != kPdfOk) return s;
    // Reserving here reports a lack of memory before any object is rewritten.
    result->detached.reserve(result->detached.size() + static_cast<size_t>(n));
    // Must come before the commit, since it may take entries out of holders, and before the
    // removal, since first and last index the full list.
    DropBrokenSeparationGroups(doc, first, last, &holders);
  } catch (const std::bad_alloc&) {
    return kPdfNoMemory;
  }
  PdfDestHoldersCommit(doc, &holders);
  PdfPageListRemove(doc, first, n, &result->detached);
  return kPdfOk;
}

// The new page follows the zero-based page after; -1 puts it in front. With 3 pages, after = 2
// gives index 3, the end of the list.
int PdfDocInsertWhitePage(PdfDocument* doc, int32_t after, int32_t width, int32_t height) {
  if (doc == nullptr) return kPdfDeleteNoDocument;
  if (com::PermissionDenied(doc, kPdfInsertDenied40, kPdfInsertDenied128)) return kPdfNotPermitted;
  if (!doc->catalog || !doc->file) return kPdfDeleteNoCatalog;
  if (doc->catalog->pages.root.number <= 0) return kPdfInsertNoPageList;
  const int32_t count = static_cast<int32_t>(doc->catalog->pages.items.size());
  if (after < -1) return kPdfInsertBadNumbers;
  if (after >= count) return kPdfInsertPastEnd;
  if (width < 1 || height < 1) return kPdfBlankBadSize;
  const int32_t index = after + 1;
  auto page = std::make_unique<PdfPage>();
  page->ref = PdfObjRef{PdfDocNextFreeNumber(doc), 0, 0, 0};
  page->parentNumber = PdfPageListParentFor(doc, index);
  page->mediaBox = {PdfNumber::Integer(0), PdfNumber::Integer(0), PdfNumber::Integer(width), PdfNumber::Integer(height)};
  page->mediaBoxF = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
  page->cropBoxF = page->mediaBoxF;
  page->resources = "<< /ProcSet [/PDF] >>";
  // With parent 3, width 612 and height 792 this gives /Parent 3 0 R and /MediaBox [0 0 612 792],
  // the same box as the fields above.
  page->dictText = "<< /Type /Page /Parent " + PdfFormatInt(page->parentNumber) + " 0 R /MediaBox [0 0 " +
                   PdfFormatInt(width) + " " + PdfFormatInt(height) + "] /Resources " + page->resources + " >>";
  // Number and text are copied out now because page is null once it has been moved into the
  // vector.
  const int32_t number = page->ref.number;
  std::string text = page->dictText;
  std::vector<std::unique_ptr<PdfPage>> pages;
  pages.push_back(std::move(page));
  // The list takes the page first, so a refused insertion returns before any object is stored
  // under the new number.
  if (const int s = PdfPageListInsert(doc, index, &pages); s != kPdfOk) return s;
  std::lock_guard<std::mutex> hold(doc->lock);
  PdfDocPutObject(doc, number, text, false, {});
  return kPdfOk;
}

}  // namespace folvex

// Inserting and replacing pages with copies of another document's pages.
#include <string>

#include "folvex/com/doc_security.h"
#include "folvex/com/page_copy.h"
#include "folvex/com/page_list_edit.h"
#include "folvex/com/page_form_merge.h"
#include "folvex/com/page_names_merge.h"
#include "folvex/com/page_outline_merge.h"
#include "folvex/com/page_ops.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/dict_entries.h"

namespace folvex {
namespace {

// Encrypted sources are refused whatever their permissions; a target
// without owner authority is refused by its permission words.
bool Refused(PdfDocument* target, PdfDocument* source, int32_t deny40, int32_t deny128) {
  // A null source counts as not encrypted here, which leaves the decision to the target's
  // permissions.
  if (source != nullptr && source->security != nullptr) return true;
  return com::PermissionDenied(target, deny40, deny128);
}

int32_t PageCount(const PdfDocument* doc) { return static_cast<int32_t>(doc->catalog->pages.items.size()); }

// The references of the Text annotations on the target's page at index, as
// " N 0 R" pieces for the replacement's /Annots.
std::string TextAnnotations(PdfDocument* doc, const PdfPage& page) {
  std::string refs;
  // Held for the whole scan, since the annotations are loaded from the file one by one. The result
  // is plain text, so it stays usable after the lock is released.
  std::lock_guard<std::mutex> hold(doc->lock);
  PdfFile* file = doc->file.get();
  PdfForEachDictEntry(page.dictText, [&](std::string_view key, const PdfDictValue& value) {
    if (key != "/Annots") return true;
    std::string array;
    // The array may sit in the page or in an object of its own; resolving it gives the text in
    // both cases. If that fails, the scan ends with no references.
    if (PdfResolveValue(file, value, PdfStrings::kAsStored, &array) != kPdfOk) return false;
    for (const PdfObjRef& r : PdfFindReferences(array)) {
      std::string annot;
      // One annotation that cannot be loaded is passed over and the rest are still looked at.
      if (PdfLoadObjectText(file, r.number, PdfStrings::kAsStored, &annot) != kPdfOk) continue;
      bool text = false;
      PdfForEachDictEntry(annot, [&](std::string_view k, const PdfDictValue& v) {
        if (k == "/Subtype") text = v.text == "/Text";
        // Returning false ends the walk, so it stops at the /Subtype that settles the question.
        return !text;
      });
      if (text) refs += " " + std::to_string(r.number) + " " + std::to_string(static_cast<uint16_t>(r.generation)) + " R";
    }
    return false;
  });
  return refs;
}

// Puts extra references at the end of the /Annots array of a page text.
std::string WithAnnots(const std::string& text, const std::string& extra) {
  const size_t at = text.find("/Annots [");
  if (at == std::string::npos || extra.empty()) return text;
  // The new references go just before the bracket: "/Annots [ 5 0 R ]" with " 9 0 R" keeps 5 first
  // and gains 9 after it.
  const size_t close = text.find(']', at);
  return close == std::string::npos ? text : text.substr(0, close) + extra + " " + text.substr(close);
}

}  // namespace

// Works in two phases. Everything that can fail (argument checks, copying, staging, making room in
// the list) comes first and returns its status; the commits follow once the pages are in the list.
// The order of the checks decides which error is reported when several apply.
int PdfDocInsertPages(PdfDocument* target, int32_t after, PdfDocument* source, int32_t start, int32_t count,
                      bool bookmarks, const PdfCopyFaults& faults) {
  if (target == nullptr || source == nullptr) return kPdfBadArgument;
  if (Refused(target, source, kPdfInsertDenied40, kPdfInsertDenied128)) return kPdfNotPermitted;
  if (after < -1 || start < 0 || count < 1) return kPdfInsertBadNumbers;
  if (!target->catalog || !target->file || !source->catalog || !source->file) return kPdfOpsNoCatalog;
  if (target->catalog->pages.root.number <= 0) return kPdfInsertNoPageList;
  // -1 puts the pages before the first one; the last page's index gives an index equal to the page
  // count, which appends.
  const int32_t index = after + 1;
  if (index > PageCount(target)) return kPdfInsertPastEnd;
  if (source->catalog->pages.root.number <= 0) return kPdfInsertNoPageList;
  // Added in 64 bits: a start of 2147483647 with a count of 1 would overflow 32 bits and could
  // slip past the check.
  if (static_cast<int64_t>(start) + count > PageCount(source)) return kPdfInsertSourceRange;

  PdfCopyContext copy(target, source, faults);
  // Taken from the list as it stands before the insertion; all the new pages get this one parent.
  const int32_t parent = PdfPageListParentFor(target, index);
  // The whole range is mapped before the first page is copied, so a page can refer to a later one
  // in the range. The 0 stands where PdfDocReplacePages gives the number of the page being
  // replaced.
  for (int32_t i = 0; i < count; ++i) copy.MapPage(start + i, 0);
  for (int32_t i = 0; i < count; ++i) {
    if (const int s = copy.CopyPage(start + i, parent); s != kPdfOk) return s;
  }
  PdfFormMerge form;
  if (const int s = PdfFormMergeStage(&copy, &form); s != kPdfOk) return s;
  PdfOutlineMerge merge;
  PdfNamesMerge names;
  if (bookmarks) {
    if (const int s = PdfOutlineMergeStage(&copy, &merge); s != kPdfOk) return s;
    if (const int s = PdfNamesMergeStage(&copy, &names); s != kPdfOk) return s;
  }
  // Has to follow the stages: the names merge reserves objects and leaves a finisher that fills
  // them in from the copied values.
  if (const int s = copy.Finish(); s != kPdfOk) return s;
  // Comes before the insertion, which moves the pages out of copy.pages() and empties it.
  copy.StagePages();
  // Nothing below fails once the page list has room.
  if (const int s = PdfPageListInsert(target, index, &copy.pages()); s != kPdfOk) return s;
  copy.Commit();
  PdfFormMergeCommit(form, target);
  PdfOutlineMergeCommit(&merge, target);
  PdfNamesMergeCommit(names, target);
  return kPdfOk;
}

// Follows the same two phases as PdfDocInsertPages, but each copy takes over the object number and
// parent of the page it replaces. The replaced pages are not destroyed: they are handed to the
// caller in result->detached.
int PdfDocReplacePages(PdfDocument* target, int32_t first, PdfDocument* source, int32_t sourceFirst, int32_t count,
                       bool mergeTextAnnotations, PdfPageOpResult* result, const PdfCopyFaults& faults) {
  if (target == nullptr || source == nullptr || result == nullptr) return kPdfBadArgument;
  if (Refused(target, source, kPdfReplaceDenied40, kPdfReplaceDenied128)) return kPdfNotPermitted;
  if (!target->catalog || !target->file || !source->catalog || !source->file) return kPdfOpsNoCatalog;
  if (first < 0 || sourceFirst < 0) return kPdfReplaceBadNumbers;
  if (count < 1) return kPdfReplaceBadCount;
  if (target->catalog->pages.root.number <= 0) return kPdfReplaceNoPageList;
  if (static_cast<int64_t>(first) + count > PageCount(target)) return kPdfReplacePastEnd;
  if (source->catalog->pages.root.number <= 0) return kPdfReplaceNoPageList;
  if (static_cast<int64_t>(sourceFirst) + count > PageCount(source)) return kPdfReplaceSourceRange;

  PdfCopyContext copy(target, source, faults);
  const auto& items = target->catalog->pages.items;
  // Replacing from page 3 with sourceFirst 0 maps source page 0 to the number of target page 3,
  // source page 1 to that of page 4, and so on.
  for (int32_t k = 0; k < count; ++k) copy.MapPage(sourceFirst + k, items[static_cast<size_t>(first + k)]->ref.number);
  std::vector<std::string> kept(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    const PdfPage& old = *items[static_cast<size_t>(first + k)];
    // Collected while the old page is still in the list, and added to the copy only after Finish.
    if (mergeTextAnnotations) kept[static_cast<size_t>(k)] = TextAnnotations(target, old);
    // A page that records no parent hangs from the root node.
    const int32_t parent = old.parentNumber > 0 ? old.parentNumber : target->catalog->pages.root.number;
    if (const int s = copy.CopyPage(sourceFirst + k, parent); s != kPdfOk) return s;
  }
  PdfFormMerge form;
  if (const int s = PdfFormMergeStage(&copy, &form); s != kPdfOk) return s;
  if (const int s = copy.Finish(); s != kPdfOk) return s;
  // The kept annotations are the target's own objects, already in its
  // numbering; their /P names the old page's number, which the copy keeps.
  for (int32_t k = 0; k < count; ++k) {
    PdfPage& page = *copy.pages()[static_cast<size_t>(k)];
    page.dictText = WithAnnots(page.dictText, kept[static_cast<size_t>(k)]);
  }
  copy.StagePages();
  try {
    // Room for all the old pages is made before Commit, so the push_back in PdfPageListReplace
    // does not have to allocate once the target has begun to change. Pages already in detached are
    // counted too.
    result->detached.reserve(result->detached.size() + static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return kPdfNoMemory;
  }
  copy.Commit();
  PdfFormMergeCommit(form, target);
  for (int32_t k = 0; k < count; ++k) {
    PdfPageListReplace(target, first + k, std::move(copy.pages()[static_cast<size_t>(k)]), &result->detached);
  }
  return kPdfOk;
}

}  // namespace folvex

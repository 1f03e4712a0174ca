// The bookmark merge of an insertion.
#include "folvex/com/page_outline_merge.h"

#include <mutex>
#include <unordered_set>
#include <vector>

#include "folvex/com/page_ops_limits.h"

#include "folvex/cos/file/object_access.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/structure/record_graph.h"

namespace folvex {
namespace {

// The dictionary an outline value names, strings in the clear; empty when
// it does not load or is no dictionary.
std::string LoadDict(PdfDocument* doc, std::string_view value, int32_t* number) {
  std::string text;
  PdfObjRef ref;
  std::lock_guard<std::mutex> hold(doc->lock);
  if (PdfResolveValue(doc->file.get(), value, PdfStrings::kDecrypted, &text, &ref) != kPdfOk) return {};
  *number = ref.number;
  return text.rfind("<<", 0) == 0 ? text : std::string();
}

// Walks the source's items from the root (first child, then siblings),
// each once and at most kMaxOutlineItems of them; a /First or /Next that
// leads back to an item met already is left out of the copy, so that the
// copied outline is a tree whatever the source's links.
void CutCycles(PdfCopyContext* copy, std::string_view rootText) {
  PdfDocument* source = copy->source();
  std::unordered_set<int32_t> met;
  std::vector<int32_t> work;
  if (const int32_t first = PdfRefNumber(PdfGraphValueOf(rootText, "/First")); first > 0) work.push_back(first);
  std::lock_guard<std::mutex> hold(source->lock);
  while (!work.empty() && met.size() < limits::kMaxOutlineItems) {
    const int32_t item = work.back();
    work.pop_back();
    if (!met.insert(item).second) continue;
    std::string text;
    if (PdfLoadObjectText(source->file.get(), item, PdfStrings::kDecrypted, &text) != kPdfOk) continue;
    for (const std::string_view key : {"/Next", "/First"}) {
      const int32_t next = PdfRefNumber(PdfGraphValueOf(text, key));
      if (next <= 0) continue;
      if (met.count(next)) {
        copy->DropKeyInCopy(item, std::string(key));
        if (key == "/First") copy->DropKeyInCopy(item, "/Last");
      } else {
        work.push_back(next);
      }
    }
  }
}

}  // namespace

std::string PdfOutlineMergeTitle(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string title = "(";
  for (const char c : name) {
    if (c == '(' || c == ')' || c == '\\') title += '\\';
    title += c;
  }
  return title + ")";
}

int PdfOutlineMergeStage(PdfCopyContext* copy, PdfOutlineMerge* merge) {
  PdfDocument* source = copy->source();
  PdfDocument* target = copy->target();
  const std::string sourceValue = PdfCatalogKeptValue(source, "/Outlines");
  if (sourceValue.empty()) return kPdfOk;
  int32_t sourceRoot = 0;
  const std::string sourceRootText = LoadDict(source, sourceValue, &sourceRoot);
  if (sourceRootText.empty()) return kPdfOk;

  // The source's root becomes the new item: its top-level items' /Parent
  // then names the new item in the copy.
  const int32_t item = copy->Reserve();
  if (sourceRoot > 0) copy->Alias(sourceRoot, item);
  CutCycles(copy, sourceRootText);
  const std::string first(PdfGraphValueOf(sourceRootText, "/First"));
  const std::string last(PdfGraphValueOf(sourceRootText, "/Last"));
  const std::string count(PdfGraphValueOf(sourceRootText, "/Count"));
  auto mapped = std::make_unique<std::string>();
  const std::string links = "[" + first + " " + last + "]";
  if (const int s = copy->CopyValue(links, mapped.get()); s != kPdfOk) return s;

  // The target's root and its last top-level item.
  const std::string targetValue = PdfCatalogKeptValue(target, "/Outlines");
  int32_t root = 0;
  std::string rootText = targetValue.empty() ? std::string() : LoadDict(target, targetValue, &root);
  merge->newRoot = root <= 0;
  if (merge->newRoot) {
    root = copy->Reserve();
    if (rootText.empty()) rootText = "<< /Type /Outlines >>";
  }
  const int32_t lastItem = PdfRefNumber(PdfGraphValueOf(rootText, "/Last"));
  std::string lastItemText;
  if (lastItem > 0) {
    int32_t number = 0;
    lastItemText = LoadDict(target, PdfRefText(lastItem), &number);
  }
  const bool appended = lastItem > 0 && !lastItemText.empty();
  if (appended) {
    merge->lastItem = lastItem;
    merge->lastItemText = PdfDictWithKey(lastItemText, "/Next", PdfRefText(item));
  }
  int64_t rootCount = 0;
  PdfParseIntToken(PdfGraphValueOf(rootText, "/Count"), &rootCount);
  rootCount = !appended ? 1 : rootCount < 0 ? rootCount - 1 : rootCount == 0 ? -1 : rootCount + 1;
  if (!appended) rootText = PdfDictWithKey(rootText, "/First", PdfRefText(item));
  rootText = PdfDictWithKey(rootText, "/Last", PdfRefText(item));
  merge->rootText = PdfDictWithKey(rootText, "/Count", PdfFormatInt(rootCount));
  merge->root = root;

  // The new item; its links are known once the copy has its numbers.
  const std::string title = PdfOutlineMergeTitle(source->path);
  copy->AddFinisher([copy, item, root, appended, lastItem, title, count,
                     links = std::shared_ptr<std::string>(std::move(mapped))] {
    std::string text = "<< /Title " + title + " /Parent " + PdfRefText(root);
    if (appended) text += " /Prev " + PdfRefText(lastItem);
    const std::vector<PdfObjRef> refs = PdfFindReferences(*links, false);
    if (refs.size() == 2) text += " /First " + PdfRefText(refs[0].number) + " /Last " + PdfRefText(refs[1].number);
    if (!count.empty()) text += " /Count " + count;
    copy->PutObject(item, text + " >>");
  });
  merge->active = true;
  if (const int s = PdfCatalogMakeRoom(target); s != kPdfOk) return s;
  // The changed root and last item are objects of the target staged too.
  copy->PutObject(root, merge->rootText);
  if (merge->lastItem > 0) copy->PutObject(merge->lastItem, merge->lastItemText);
  return kPdfOk;
}

void PdfOutlineMergeCommit(PdfOutlineMerge* merge, PdfDocument* target) {
  // An outline given in place in the catalog is now the new root object.
  if (merge->active && merge->newRoot) PdfCatalogSetKept(target, "/Outlines", PdfRefText(merge->root));
}

}  // namespace folvex

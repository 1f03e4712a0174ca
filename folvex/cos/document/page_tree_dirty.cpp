// Rewriting the /Pages nodes changed by page operations for an incremental save.
#include "folvex/cos/document/page_tree_dirty.h"

#include <new>
#include <set>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/object_access.h"

namespace folvex {
namespace {

// An integer given inline or in an object of its own.
// Object number is a /Pages node of the file.
bool IsPagesNode(PdfFile* source, int32_t number) {
  std::string text;
  if (PdfLoadObjectText(source, number, PdfStrings::kAsStored, &text) != kPdfOk) return false;
  bool node = false;
  PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& value) {
    if (key != "/Type") return true;
    node = value.text == "/Pages";
    return false;
  });
  return node;
}

int64_t IntValue(PdfFile* source, const PdfDictValue& value) {
  if (!value.isRef) return PdfLexStrInt(value.text);
  std::string text;
  if (PdfLoadObjectText(source, value.ref.number, PdfStrings::kAsStored, &text) != kPdfOk) return 0;
  return PdfLexStrInt(text);
}

std::string RefText(const PdfObjRef& ref) {
  return PdfFormatInt(ref.number) + " " + PdfFormatInt(static_cast<uint16_t>(ref.generation)) + " R";
}

}  // namespace

int PdfPageTreeDirtyAdd(std::forward_list<PdfPageTreeDirty>* list, const PdfPageTreeDirty& entry) {
  if (list == nullptr) return kPdfDirtyNullArgument;
  try {
    list->push_front(entry);
  } catch (const std::bad_alloc&) {
    return kPdfNoMemory;
  }
  return kPdfOk;
}

PdfPageTreeDirty* PdfPageTreeDirtyFind(std::forward_list<PdfPageTreeDirty>* list, int32_t number) {
  if (list == nullptr) return nullptr;
  for (PdfPageTreeDirty& entry : *list) {
    if (entry.id.number == number) return &entry;
  }
  return nullptr;
}

void PdfPageTreeDirtyFree(std::forward_list<PdfPageTreeDirty>* list) {
  if (list != nullptr) list->clear();
}

int PdfPageTreeNodeRewrite(PdfDocument* doc, PdfFile* source, int32_t number, std::string_view oldText, bool rebuild,
                           int64_t countChange, PdfNodeRewrite* out) {
  if (doc == nullptr || out == nullptr || number <= 0) return kPdfBadArgument;
  std::string loaded;
  if (oldText.empty()) {
    if (PdfLoadObjectText(source, number, PdfStrings::kAsStored, &loaded) != kPdfOk) return kPdfNodeNotLoaded;
    oldText = loaded;
  }
  if (oldText.rfind("<<", 0) != 0) return kPdfNodeNotLoaded;

  // A node that holds other nodes among its kids
  // is not rebuilt: the nodes among its kids, and their pages, would be
  // lost. The save then fails and leaves the file as it was; a full save
  // writes the whole tree anew.
  if (rebuild && doc->catalog) {
    std::set<int32_t> listed;
    for (const auto& page : doc->catalog->pages.items) {
      if (page) listed.insert(page->ref.number);
    }
    bool onlyPages = true;
    PdfForEachDictEntry(oldText, [&](std::string_view key, const PdfDictValue& value) {
      if (key != "/Kids") return true;
      std::string array;
      if (PdfResolveValue(source, value, PdfStrings::kAsStored, &array) != kPdfOk) return false;
      const char* p = array.data();
      const char* end = array.data() + array.size();
      while (p < end) {
        int32_t number = 0;
        if (PdfLexIsReference(p, end, &number)) {
          int16_t generation = 0;
          int32_t third = 0;
          PdfLexReadRef(&p, end, &number, &generation, &third);
          if (onlyPages && listed.count(number) == 0) onlyPages = !IsPagesNode(source, number);
        } else {
          ++p;
        }
      }
      return false;
    });
    if (!onlyPages) return kPdfNodeNotLoaded;
  }

  // The pages whose parent is this node, in page order: all of them, even
  // where other nodes' pages stand between them.
  std::string kids = "/Kids [";
  int64_t found = 0;
  if (rebuild && doc->catalog) {
    for (const auto& page : doc->catalog->pages.items) {
      if (page && page->parentNumber == number && page->ref.number > 0) {
        kids.append(" ").append(RefText(page->ref));
        ++found;
      }
    }
  }
  kids.append(" ]\n");

  PdfNodeRewrite result;
  result.text = "<<\n/Type /Pages\n";
  const bool complete = PdfForEachDictEntry(oldText, [&](std::string_view key, const PdfDictValue& value) {
    if (key == "/Type") return true;
    if (key == "/Count") {
      const int64_t old = IntValue(source, value);
      const int64_t now = rebuild ? found : old - countChange;
      if (rebuild) result.countChange = old - found;
      result.text.append("/Count ").append(PdfFormatInt(now)).append("\n");
    } else if (key == "/Kids" && rebuild) {
      result.text.append(kids);
    } else {
      if (key == "/Parent" && value.isRef) result.parent = value.ref.number;
      // Every other key is kept as it stands, /Resources of a node included:
      // the pages below still inherit from it.
      result.text.append(key).append(" ").append(value.text).append("\n");
    }
    return true;
  });
  if (!complete) return kPdfNodeNotLoaded;  // a node cut short is not written half
  result.text.append(">>\nendobj\n");
  *out = std::move(result);
  return kPdfOk;
}

int PdfPageTreeDirtyPropagate(PdfDocument* doc, PdfFile* source, int32_t parent, int64_t countChange) {
  if (doc == nullptr) return kPdfBadArgument;
  std::set<int32_t> met;
  for (int depth = 0; parent > 0; ++depth) {
    if (depth > limits::kMaxPageTreeDepth || !met.insert(parent).second) return kPdfNodeNotLoaded;
    PdfPageTreeDirty* entry = PdfPageTreeDirtyFind(&doc->pageTreeDirty, parent);
    PdfNodeRewrite rewrite;
    const std::string_view from = entry != nullptr && entry->rewritten ? std::string_view(entry->text) : "";
    const int s = PdfPageTreeNodeRewrite(doc, source, parent, from, false, countChange, &rewrite);
    if (s != kPdfOk) return s;
    if (entry == nullptr) {
      PdfPageTreeDirty added;
      added.id.number = parent;
      const int pushed = PdfPageTreeDirtyAdd(&doc->pageTreeDirty, added);
      if (pushed != kPdfOk) return pushed;
      entry = &doc->pageTreeDirty.front();
    }
    entry->text = std::move(rewrite.text);
    entry->rewritten = true;
    parent = rewrite.parent;
  }
  return kPdfOk;
}

int PdfPageTreeDirtyRewriteAll(PdfDocument* doc, PdfWriter* writer) {
  if (doc == nullptr || writer == nullptr) return kPdfDirtyNullArgument;
  int s = PdfWriterFlush(writer);
  if (s != kPdfOk) return s;
  PdfFile* source = doc->file.get();
  // Entries pushed while propagating go to the head, before this walk's position.
  for (PdfPageTreeDirty& entry : doc->pageTreeDirty) {
    if (entry.rebuild == 0) continue;
    PdfNodeRewrite rewrite;
    s = PdfPageTreeNodeRewrite(doc, source, entry.id.number, entry.rewritten ? entry.text : std::string_view(), true,
                               0, &rewrite);
    if (s != kPdfOk) return s;
    entry.text = std::move(rewrite.text);
    entry.rewritten = true;
    if (rewrite.parent > 0 && rewrite.countChange != 0) {
      s = PdfPageTreeDirtyPropagate(doc, source, rewrite.parent, rewrite.countChange);
      if (s != kPdfOk) return s;
    }
  }
  return kPdfOk;
}

int PdfPageTreeDirtyWrite(PdfWriter* writer, PdfFile* file, const std::forward_list<PdfPageTreeDirty>* list) {
  if (writer == nullptr || file == nullptr || list == nullptr) return kPdfBadArgument;
  int s = PdfWriteRaw(writer, "\n");
  for (const PdfPageTreeDirty& entry : *list) {
    if (s != kPdfOk || !entry.rewritten) break;
    PdfObjRef ref = entry.id;
    s = PdfWriteBeginObject(&ref, writer, file);
    if (s == kPdfOk) s = PdfWriteObjectHeader(writer, ref);
    if (s == kPdfOk) s = PdfWriteRaw(writer, entry.text);
  }
  return s;
}

}  // namespace folvex

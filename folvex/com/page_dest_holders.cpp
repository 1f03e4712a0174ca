// Rewriting the destinations that name deleted pages.
#include "folvex/com/page_dest_holders.h"

#include <mutex>
#include <new>

#include "folvex/com/page_copy.h"
#include "folvex/com/page_ops_limits.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/save/renumber.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/structure/dest.h"
#include "folvex/structure/name_tree.h"
#include "folvex/structure/record_graph.h"

namespace folvex {
namespace {

// Keys through which a holder leads to further holders: outline siblings
// and children, actions and their chains, destinations given by reference.
// /Parent, /Prev, /P and the like lead back or to pages and are not
// followed.
constexpr std::string_view kFollowed[] = {"/First", "/Next", "/A", "/PA", "/Dest", "/D", "/OpenAction"};

class HolderWalk {
 public:
  HolderWalk(PdfDocument* doc, const std::unordered_set<int32_t>& deleted) : doc_(doc), deleted_(deleted) {
    for (const auto& page : doc->catalog->pages.items) {
      if (page) pages_.insert(page->ref.number);
    }
  }

  // Queues the objects a value text names through the followed keys (the
  // value itself when it is a reference).
  void Follow(std::string_view value) {
    int32_t number = 0;
    if (!value.empty() && PdfLexIsReference(value.data(), value.data() + value.size(), &number)) {
      Queue(number);
      return;
    }
    if (value.rfind("<<", 0) == 0) {
      PdfForEachDictEntry(value, [&](std::string_view key, const PdfDictValue& entry) {
        for (const std::string_view k : kFollowed) {
          if (key == k) FollowItems(entry.text);
        }
        if (key == "/AA") FollowEvents(entry.text);
        return true;
      });
    } else if (value.rfind("[", 0) == 0) {
      // An action's /Next may be an array of actions; a destination array
      // names a page first, which is no holder and is never queued.
      FollowItems(value);
    }
  }

  // An additional-actions value: every event's action is a holder; the
  // dictionary too when it is given by reference.
  void FollowEvents(std::string_view value) {
    int32_t number = 0;
    if (!value.empty() && PdfLexIsReference(value.data(), value.data() + value.size(), &number)) {
      if (number > 0) events_.insert(number);
      Queue(number);
      return;
    }
    PdfForEachDictEntry(value, [&](std::string_view, const PdfDictValue& entry) {
      FollowItems(entry.text);
      return true;
    });
  }

  void Queue(int32_t number) {
    if (number > 0 && !pages_.count(number) && !deleted_.count(number) && seen_.insert(number).second) {
      work_.push_back(number);
    }
  }

  // Reads every queued holder and stages those that name deleted pages.
  int Run(const PdfStructRead& read, PdfDestHolderEdits* edits) {
    while (!work_.empty() && seen_.size() <= limits::kMaxDestHolders) {
      const int32_t number = work_.back();
      work_.pop_back();
      std::string text;
      int32_t from = 0;
      if (!PdfStructResolve(read, PdfRefText(number), &text, &from)) continue;
      Follow(text);
      if (events_.count(number)) FollowEvents(text);
      std::string fixed;
      if (Fix(text, &fixed)) edits->objects.emplace_back(number, std::move(fixed));
    }
    return kPdfOk;
  }

  // text with null for every deleted page it names; false when it names none.
  bool Fix(std::string_view text, std::string* out) const {
    bool names = false;
    PdfRenumberMap keep;
    for (const PdfObjRef& r : PdfFindReferences(text)) {
      if (deleted_.count(r.number)) {
        names = true;
      } else {
        keep.Alias(r.number, r);
      }
    }
    if (names) PdfRemapReferences(text, keep, out);
    return names;
  }

 private:
  void FollowItems(std::string_view value) {
    if (value.rfind("[", 0) != 0) {
      Follow(value);
      return;
    }
    PdfForEachArrayItem(value, limits::kMaxDestHolders, [&](const PdfDictValue& item) {
      if (item.isRef) Queue(item.ref.number);
      return true;
    });
  }

  PdfDocument* doc_;
  const std::unordered_set<int32_t>& deleted_;
  std::unordered_set<int32_t> pages_;
  std::unordered_set<int32_t> seen_;
  std::unordered_set<int32_t> events_;  // additional-actions dictionaries given by reference
  std::vector<int32_t> work_;
};

}  // namespace

int PdfDestHoldersStage(PdfDocument* doc, const std::unordered_set<int32_t>& deleted, PdfDestHolderEdits* edits) {
  try {
    HolderWalk walk(doc, deleted);
    // The pages left, as their objects stand (strings in the clear): a
    // page's own events may name a deleted page in place.
    std::vector<std::pair<PdfPage*, std::string>> left;
    for (const auto& page : doc->catalog->pages.items) {
      if (page && !deleted.count(page->ref.number)) left.emplace_back(page.get(), PdfPageTextInClear(doc, *page));
    }
    std::lock_guard<std::mutex> hold(doc->lock);
    PdfStructRead read;
    if (PdfStructReadInit(doc, &read) != kPdfOk) return kPdfOk;
    // The outline items, from the root's first child on.
    std::string root;
    int32_t from = 0;
    if (const std::string outlines = PdfCatalogKeptValue(doc, "/Outlines");
        !outlines.empty() && PdfStructResolve(read, outlines, &root, &from)) {
      walk.Queue(PdfRefNumber(PdfGraphValueOf(root, "/First")));
    }
    // Every annotation of the pages left, with its actions, and the pages'
    // own events.
    for (const auto& [page, text] : left) {
      walk.FollowEvents(PdfGraphValueOf(text, "/AA"));
      std::string fixed;
      if (walk.Fix(PdfGraphValueOf(text, "/AA"), &fixed)) edits->pages.emplace_back(page, PdfDictWithKey(text, "/AA", fixed));
      std::string annots;
      const std::string_view value = PdfGraphValueOf(page->dictText, "/Annots");
      if (value.empty() || !PdfStructResolve(read, value, &annots, &from)) continue;
      PdfForEachArrayItem(annots, limits::kMaxDestHolders, [&](const PdfDictValue& item) {
        if (item.isRef) walk.Queue(item.ref.number);
        return true;
      });
    }
    // The trees whose values are destinations or pages: each node holds
    // its values in place, and a value given by reference is a holder too.
    std::string names;
    if (const std::string value = PdfCatalogKeptValue(doc, "/Names");
        !value.empty() && PdfStructResolve(read, value, &names, &from)) {
      for (const std::string_view key : {"/Dests", "/Pages", "/Templates"}) {
        const std::string_view tree = PdfGraphValueOf(names, key);
        PdfNameTree entries;
        if (tree.empty() || !PdfNameTreeRead(read, tree, &entries)) continue;
        for (const int32_t node : entries.nodes) walk.Queue(node);
        for (const PdfNameTreeValue& v : entries.values) walk.Follow(v.value);
      }
    }
    // The older /Dests dictionary of the catalog, and the catalog's own action.
    if (const std::string dests = PdfCatalogKeptValue(doc, "/Dests"); !dests.empty()) {
      std::string text;
      if (PdfStructResolve(read, dests, &text, &from)) {
        if (from > 0) walk.Queue(from);
        PdfForEachDictEntry(text, [&](std::string_view, const PdfDictValue& v) {
          walk.Follow(v.text);
          return true;
        });
      }
    }
    // The beads of every article thread, each ring walked once round.
    std::string threads;
    if (const std::string value = PdfCatalogKeptValue(doc, "/Threads");
        !value.empty() && PdfStructResolve(read, value, &threads, &from)) {
      PdfForEachArrayItem(threads, limits::kMaxDestHolders, [&](const PdfDictValue& item) {
        std::string text;
        int32_t number = 0;
        if (!PdfStructResolve(read, item.text, &text, &number)) return true;
        std::unordered_set<int32_t> ring;
        for (int32_t bead = PdfRefNumber(PdfGraphValueOf(text, "/F"));
             bead > 0 && ring.size() < limits::kMaxDestHolders && ring.insert(bead).second &&
             PdfStructResolve(read, PdfRefText(bead), &text, &number);
             bead = PdfRefNumber(PdfGraphValueOf(text, "/N"))) {
          walk.Queue(bead);
        }
        return true;
      });
    }
    // The document's events given by reference.
    if (const std::string events = PdfCatalogKeptValue(doc, "/AA"); !events.empty()) walk.FollowEvents(events);
    if (const std::string open = PdfCatalogKeptValue(doc, "/OpenAction"); !open.empty()) {
      walk.Follow(open);
      edits->openAction = walk.Fix(open, &edits->openActionValue);
    }
    return walk.Run(read, edits);
  } catch (const std::bad_alloc&) {
    return kPdfNoMemory;
  }
}

void PdfDestHoldersCommit(PdfDocument* doc, PdfDestHolderEdits* edits) {
  if (edits->openAction) {
    for (PdfCatalogEntry& entry : doc->catalog->kept) {
      if (entry.key == "/OpenAction") entry.value = edits->openActionValue;
    }
    doc->catalog->id.state |= 0x01;  // the catalog is written again
  }
  std::lock_guard<std::mutex> hold(doc->lock);
  for (auto& [number, text] : edits->objects) PdfDocPutObject(doc, number, text, false, {});
  for (auto& [page, text] : edits->pages) {
    PdfDocPutObject(doc, page->ref.number, text, false, {});
    page->dictText = std::move(text);
  }
}

}  // namespace folvex

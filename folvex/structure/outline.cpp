// Reading, numbering and writing the outline without nesting per level.
#include "folvex/structure/outline.h"

#include <set>
#include <utility>

#include "folvex/cos/status.h"
#include "folvex/structure/structure_limits.h"

namespace folvex {
namespace {

// A chain of siblings still to read: the value naming its first item and
// the parent the chain belongs to (null: the root).
struct Pending {
  // A copy, because the dictionary text it comes from is gone by the time the chain is read.
  std::string value;
  PdfOutlineItem* parent = nullptr;
};

// The state shared by all chains of one reading. As seen covers the whole outline, an item reached
// from two places is taken only at the first, which keeps the links a proper tree.
struct Reader {
  const PdfStructRead& read;
  PdfOutline* outline;
  std::set<int32_t> seen;
  std::vector<Pending> stack;

  // Reads one item dictionary into a new item; its /First chain goes on the
  // stack; the value of its /Next comes back through next.
  PdfOutlineItem* ReadItem(std::string_view value, PdfOutlineItem* parent, std::string* next) {
    // Cleared before any return, so the text of an earlier /Next cannot carry over into this item.
    next->clear();
    int32_t number = 0;
    // The number is noted before the object is loaded, so an item that fails to load is not tried
    // again from elsewhere. Only references can repeat; an inline dictionary passes.
    if (PdfLexIsReference(value.data(), value.data() + value.size(), &number) && !seen.insert(number).second) {
      return nullptr;  // met before: a cycle, or an item listed twice
    }
    if (outline->items.size() >= limits::kMaxOutlineItems) {
      outline->truncated = true;
      return nullptr;
    }
    std::string text;
    auto item = std::make_unique<PdfOutlineItem>();
    // Nothing has been added to the outline at this point, so a failed item leaves no trace there
    // and simply ends its chain.
    if (!PdfStructResolve(read, value, &text, &item->source) || text.rfind("<<", 0) != 0) return nullptr;
    item->parent = parent;
    bool firstSeen = false;
    PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
      // Puts an entry aside as read; it serves the keys left over below and is also handed to
      // PdfStructTakePart.
      auto keep = [&] { item->other.push_back({std::string(key), std::string(v.text)}); };
      if (key == "/Parent" || key == "/Prev" || key == "/Last") return;  // rebuilt from /First and /Next
      if (key == "/Next") {
        next->assign(v.text);
      } else if (key == "/First" && !firstSeen) {
        firstSeen = true;
        stack.push_back(Pending{std::string(v.text), nullptr});  // the caller sets the parent
      } else if (key == "/Title" && item->title.empty()) {
        item->title.assign(v.text);
      } else if (key == "/Count" && !item->hasCount && !v.isRef) {
        // Tells a /Count of 0 from a missing one, since only a count that was read is written. A
        // count given by reference is kept as text.
        item->hasCount = true;
        item->count = PdfLexStrInt(v.text);
      } else if (key == "/Dest" && !item->dest) {
        PdfStructTakePart(&item->dest, [&](PdfDestValue* x) { return PdfDestValueRead(read, v.text, x); }, keep);
      } else if (key == "/A" && !item->action) {
        PdfStructTakePart(&item->action, [&](PdfAction* x) { return PdfActionRead(read, v.text, x) == kPdfOk; }, keep);
      } else {
        keep();
      }
    });
    // The plain pointer stays good after the move, because the item itself does not move when the
    // list grows. All links between items are borrowed in this way.
    PdfOutlineItem* made = item.get();
    outline->items.push_back(std::move(item));
    return made;
  }

  // Reads the chain of siblings starting at value, one after another.
  void ReadChain(const std::string& value, PdfOutlineItem* parent) {
    std::string current = value;
    PdfOutlineItem* prev = nullptr;
    std::string next;
    while (!current.empty()) {
      // Whatever lies above this mark after ReadItem was pushed by that item, so those chains are
      // its children and get it as parent.
      const size_t before = stack.size();
      PdfOutlineItem* item = ReadItem(current, parent, &next);
      if (item == nullptr) break;
      for (size_t i = before; i < stack.size(); ++i) stack[i].parent = item;
      item->prev = prev;
      if (prev != nullptr) {
        prev->next = item;
      } else if (parent != nullptr) {
        parent->first = item;
      } else {
        outline->first = item;
      }
      // The last link moves along with each item read, so it is right even if the chain stops
      // early: with A, B and an unreadable C, it is B, and B has no next.
      if (parent != nullptr) {
        parent->last = item;
      } else {
        outline->last = item;
      }
      prev = item;
      current = std::move(next);
    }
  }
};

// Reads the top chain first and then the children's chains from the stack, so the items list is
// not in document order. If A and B are at the top and C is under A, the list holds A, B, C.
int ReadRoot(const PdfStructRead& read, std::string_view text, PdfOutline* outline) {
  if (text.rfind("<<", 0) != 0) return 1;
  Reader reader{read, outline, {}, {}};
  // The root counts as met, so a link leading back to it ends the chain instead of making it an
  // item.
  if (outline->source > 0) reader.seen.insert(outline->source);
  std::string first;
  PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/First" && first.empty()) {
      first.assign(v.text);
    } else if (key == "/Count" && !outline->hasCount && !v.isRef) {
      outline->hasCount = true;
      outline->count = PdfLexStrInt(v.text);
    } else if (key != "/Last" && key != "/First") {
      // /First and /Last are left out of the kept entries, as both are written from the links.
      outline->other.push_back({std::string(key), std::string(v.text)});
    }
  });
  // Set only once the text has proved to be a dictionary. From then on PdfOutlineLoad returns at
  // once and cannot add the items twice.
  outline->loaded = true;
  if (!first.empty()) reader.ReadChain(first, nullptr);
  // Children chains, deepest last in, read one after another.
  while (!reader.stack.empty()) {
    Pending pending = std::move(reader.stack.back());
    reader.stack.pop_back();
    if (pending.parent != nullptr) reader.ReadChain(pending.value, pending.parent);
  }
  return kPdfOk;
}

// Visits the items in document order (an item, its children, its next
// sibling) through the borrowed links, without a stack.
template <typename Visit>
void ForEachInOrder(const PdfOutline& outline, Visit visit) {
  // With A and B at the top and C under A, the visits are A, C, B. The walk ends because the
  // reader gives each item a single place.
  PdfOutlineItem* item = outline.first;
  while (item != nullptr) {
    visit(item);
    if (item->first != nullptr) {
      item = item->first;
      continue;
    }
    while (item != nullptr && item->next == nullptr) item = item->parent;
    // Null here means that the climb went past a top item with no next sibling, so everything has
    // been visited.
    if (item != nullptr) item = item->next;
  }
}

}  // namespace

// Only notes where the outline is, by number or as inline text; no object is read until
// PdfOutlineLoad.
int PdfOutlineReadCatalogEntry(std::string_view value, PdfOutline* outline) {
  *outline = PdfOutline{};
  int32_t number = 0;
  if (!value.empty() && PdfLexIsReference(value.data(), value.data() + value.size(), &number) && number > 0) {
    outline->source = number;
    return kPdfOk;
  }
  if (value.rfind("<<", 0) != 0) return kPdfBadArgument;
  outline->inlineText.assign(value);
  return kPdfOk;
}

// Can be called repeatedly. A failure leaves loaded unset, so a later call tries again.
int PdfOutlineLoad(const PdfStructRead& read, PdfOutline* outline) {
  if (outline == nullptr || outline->loaded) return kPdfOk;
  std::string text = outline->inlineText;
  if (outline->source > 0) {
    int32_t number = 0;
    if (!PdfStructResolve(read, PdfStructRefText(PdfObjRef{outline->source, 0, 0, 0}), &text, &number)) {
      return 1;
    }
  }
  return ReadRoot(read, text, outline);
}

// All items need their numbers before the first is written: an item names its next sibling and its
// children, which are written after it.
void PdfOutlineNumber(PdfOutline* outline, const PdfStructAssign& assign) {
  if (outline == nullptr) return;
  outline->ref = PdfObjRef{assign(outline->source), 0, 0, 0};
  ForEachInOrder(*outline, [&](PdfOutlineItem* item) {
    item->ref = PdfObjRef{assign(item->source), 0, 0, 0};
    PdfActionNumber(item->action.get(), assign);
  });
}

int PdfOutlineWrite(const PdfStructWrite& w, PdfOutline* outline) {
  if (outline == nullptr) return kPdfOk;
  bool skip = false;
  int s = PdfStructBeginDict(w, &outline->ref, &skip);
  // A skipped root returns here, before the items, so none of them are written either.
  if (s != kPdfOk || skip) return s;
  if (outline->first != nullptr) s = PdfStructWriteRef(w, "/First", outline->first->ref);
  if (s == kPdfOk && outline->last != nullptr) s = PdfStructWriteRef(w, "/Last", outline->last->ref);
  if (s == kPdfOk && outline->hasCount) s = PdfWriteInt(w.writer, "/Count", outline->count);
  if (s == kPdfOk) s = PdfStructWriteKept(w, outline->ref, outline->other);
  if (s == kPdfOk) s = PdfStructEndDict(w);
  ForEachInOrder(*outline, [&](PdfOutlineItem* item) {
    // The walk cannot be stopped from inside, so after an error the remaining visits do nothing
    // and the first error is what comes back.
    if (s != kPdfOk) return;
    s = PdfStructBeginDict(w, &item->ref, &skip);
    // Here a skip leaves out just this item and its action; the walk goes on with the next one.
    if (s != kPdfOk || skip) return;
    if (!item->title.empty()) s = PdfStructWriteValue(w, item->ref, "/Title", item->title);
    // Items at the top have no parent item and name the outline dictionary instead.
    const PdfObjRef& parent = item->parent != nullptr ? item->parent->ref : outline->ref;
    if (s == kPdfOk) s = PdfStructWriteRef(w, "/Parent", parent);
    if (s == kPdfOk && item->prev != nullptr) s = PdfStructWriteRef(w, "/Prev", item->prev->ref);
    if (s == kPdfOk && item->next != nullptr) s = PdfStructWriteRef(w, "/Next", item->next->ref);
    if (s == kPdfOk && item->first != nullptr) s = PdfStructWriteRef(w, "/First", item->first->ref);
    if (s == kPdfOk && item->last != nullptr) s = PdfStructWriteRef(w, "/Last", item->last->ref);
    if (s == kPdfOk && item->hasCount) s = PdfWriteInt(w.writer, "/Count", item->count);
    if (s == kPdfOk && item->dest) s = PdfDestValueWrite(w, item->ref, "/Dest", *item->dest);
    if (s == kPdfOk && item->action) s = PdfStructWriteRef(w, "/A", item->action->ref);
    if (s == kPdfOk) s = PdfStructWriteKept(w, item->ref, item->other);
    if (s == kPdfOk) s = PdfStructEndDict(w);
    // The action is an object of its own, so it is written once the item's dictionary, which only
    // refers to it, has been closed.
    if (s == kPdfOk && item->action) s = PdfActionWrite(w, item->action.get());
  });
  return s;
}

}  // namespace folvex

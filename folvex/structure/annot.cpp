// Reading annotations into the document's list and linking them.
#include "folvex/structure/annot.h"

#include <deque>

#include "folvex/cos/status.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/structure/media_objects.h"
#include "folvex/structure/structure_limits.h"

namespace folvex {
namespace {

// The names of the table, by code; code 17 is reserved and has no name.
constexpr std::string_view kSubtypes[] = {
    "/Widget",    "/Text",      "/Link",      "/Movie",  "/Sound",          "/FreeText", "/Stamp",
    "/Line",      "/Square",    "/Circle",    "/StrikeOut", "/Highlight",   "/Underline", "/Ink",
    "/FileAttachment", "/Popup", "/Squiggly", "",        "/Polygon",        "/PolyLine", "/Caret",
    "/Screen"};

// Decides whether /A is parsed as an action. A movie annotation is left out because its /A holds
// activation settings, which ReadOwnObjects handles.
bool TakesActions(int32_t subtype) {
  return subtype == kPdfAnnotLink || subtype == kPdfAnnotWidget || subtype == kPdfAnnotScreen;
}

// The objects of their own a kept key names: records of the reading's graph.
void ReadOwnObjects(const PdfStructRead& read, std::string_view key, std::string_view value, bool signature,
                    PdfAnnot* a) {
  // Runs only for entries that are kept as text, so the records made here come in addition to the
  // raw value and do not replace it.
  if (key == "/Movie" && a->subtype == kPdfAnnotMovie) {
    a->movie = PdfMediaObjectRead(read, kPdfMovieObject, value);
  } else if (key == "/A" && a->subtype == kPdfAnnotMovie) {
    a->activation = PdfMediaObjectRead(read, kPdfMovieActivation, value);
  } else if (key == "/Sound" && a->subtype == kPdfAnnotSound) {
    a->sound = PdfMediaObjectRead(read, kPdfSoundObject, value);
  } else if (key == "/V" && signature) {
    a->sigValue = PdfMediaObjectRead(read, kPdfSigValue, value);
  } else if (key == "/DV" && signature) {
    a->sigDefault = PdfMediaObjectRead(read, kPdfSigValue, value);
  } else if (a->subtype == kPdfAnnotWidget && read.edits != nullptr && !read.edits->empty() &&
             (key == "/AP" || key == "/Parent")) {
    // What the document edited of a widget exists nowhere but in the edits:
    // the records carry it (an appearance with its font, a parent field).
    for (const PdfObjRef& ref : PdfFindReferences(value)) {
      // References to objects without an edit are passed over; their kept text is enough. The
      // returned record is not stored in the annotation.
      if (read.edits->count(ref.number) == 0) continue;
      const std::string named = PdfStructRefText(PdfObjRef{ref.number, 0, 0, 0});
      PdfMediaObjectRead(read, key == "/AP" ? kPdfAppearanceStream : kPdfEditedField, named);
    }
  }
}

// Stores the text and the number only; target stays unset until PdfAnnotListLink runs.
void TakeLink(std::string_view value, const PdfDictValue& v, PdfAnnotLink* link) {
  link->value.assign(value);
  link->source = v.isRef ? v.ref.number : 0;
}

// Reads one dictionary into a new record; the numbers of annotations it
// names go to follow.
PdfAnnot* ReadRecord(const PdfStructRead& read, std::string_view value, PdfAnnotList* list,
                     std::deque<int32_t>* follow) {
  int32_t number = 0;
  const bool ref = !value.empty() && PdfLexIsReference(value.data(), value.data() + value.size(), &number);
  if (ref) {
    const auto found = list->bySource.find(number);
    // One object gives one record: an annotation met both in a page's array and through another's
    // /Popup yields the same pointer.
    if (found != list->bySource.end()) return found->second;
    if (read.pageIndex.count(number) != 0) return nullptr;  // a page is no annotation
  }
  std::string text;
  auto annot = std::make_unique<PdfAnnot>();
  // Nothing has been added to the list yet, so a failed read leaves no trace in it.
  if (!PdfStructResolve(read, value, &text, &annot->source) || text.rfind("<<", 0) != 0) return nullptr;
  PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    // Found in a pass of its own because the branches below depend on the subtype, and /A or
    // /Parent may stand before /Subtype in the dictionary.
    if (key == "/Subtype" && annot->subtypeName.empty() && !v.text.empty() && v.text[0] == '/') {
      annot->subtypeName.assign(v.text);
      annot->subtype = PdfAnnotSubtypeCode(v.text);
    }
  });
  PdfAnnot* a = annot.get();
  bool subtypeSeen = false;
  bool signature = false;
  PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    // Also a separate pass, as /V can precede /FT and is read as a signature value only when the
    // field type is known.
    if (key == "/FT") signature = v.text == "/Sig";
  });
  PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    auto keep = [&] {
      a->other.push_back({std::string(key), std::string(v.text)});
      ReadOwnObjects(read, key, v.text, signature, a);
    };
    if (key == "/Subtype" && !subtypeSeen && !a->subtypeName.empty()) {
      subtypeSeen = true;
    } else if (key == "/P" && a->pageIndex < 0 && a->pageValue.empty()) {
      // Only a reference to a known page becomes an index. Anything else is stored as text in
      // pageValue, and either result sends a repeated /P to the kept entries.
      const auto page = v.isRef ? read.pageIndex.find(v.ref.number) : read.pageIndex.end();
      if (page != read.pageIndex.end()) {
        a->pageIndex = page->second;
      } else {
        a->pageValue.assign(v.text);
      }
    } else if (key == "/Popup" && v.isRef && a->popup.value.empty() && a->subtype != kPdfAnnotPopup) {
      TakeLink(v.text, v, &a->popup);
      follow->push_back(v.ref.number);
    } else if (key == "/Parent" && v.isRef && a->parent.value.empty() && a->subtype == kPdfAnnotPopup) {
      TakeLink(v.text, v, &a->parent);
      follow->push_back(v.ref.number);
    } else if (key == "/IRT" && v.isRef && a->inReplyTo.value.empty()) {
      TakeLink(v.text, v, &a->inReplyTo);
      follow->push_back(v.ref.number);
    } else if (key == "/A" && !a->action && TakesActions(a->subtype)) {
      PdfStructTakePart(&a->action, [&](PdfAction* x) { return PdfActionRead(read, v.text, x) == kPdfOk; }, keep);
    } else if (key == "/PA" && !a->uriAction && a->subtype == kPdfAnnotLink) {
      PdfStructTakePart(&a->uriAction, [&](PdfAction* x) { return PdfActionRead(read, v.text, x) == kPdfOk; }, keep);
    } else if (key == "/Dest" && !a->dest && a->subtype == kPdfAnnotLink) {
      PdfStructTakePart(&a->dest, [&](PdfDestValue* x) { return PdfDestValueRead(read, v.text, x); }, keep);
    } else if (key == "/FS" && !a->file && a->subtype == kPdfAnnotFileAttachment) {
      PdfStructTakePart(&a->file, [&](PdfFileSpec* x) { return PdfFileSpecRead(read, v.text, x) == kPdfOk; }, keep);
    } else if (key == "/AA" && !a->aa) {
      PdfStructTakePart(
          &a->aa, [&](PdfAdditionalActions* x) { return PdfAARead(read, v.text, kPdfAAOwnerAnnot, x) == kPdfOk; },
          keep);
    } else {
      keep();
    }
  });
  // An inline annotation has source 0 and stays out of the index, so no link can resolve to it by
  // number.
  if (a->source > 0) list->bySource.emplace(a->source, a);
  // Moving the unique_ptr does not move the annotation itself, so a and the pointer in bySource
  // remain valid.
  list->records.push_back(std::move(annot));
  return a;
}

}  // namespace

int32_t PdfAnnotSubtypeCode(std::string_view name) {
  for (size_t i = 0; i < std::size(kSubtypes); ++i) {
    // An entry without a name is skipped; otherwise an empty name would return that entry's index
    // instead of -1.
    if (!kSubtypes[i].empty() && name == kSubtypes[i]) return static_cast<int32_t>(i);
  }
  return -1;
}

PdfAnnot* PdfAnnotReadOne(const PdfStructRead& read, std::string_view value, PdfAnnotList* list) {
  if (list == nullptr) return nullptr;
  std::deque<int32_t> follow;
  // The result is this first record; those found through the queue are only added to the list.
  PdfAnnot* annot = ReadRecord(read, value, list, &follow);
  // The annotations it names, one after another: long /IRT chains and
  // pop-ups naming each other end at what was read before or at the bound.
  for (size_t n = 0; n < limits::kMaxAnnotLinkChain && !follow.empty(); ++n) {
    const int32_t number = follow.front();
    follow.pop_front();
    // A number queued twice is read once, as the second finds it in bySource. Skipped numbers use
    // up rounds of the bound too, and so do objects that fail to read, which never enter the
    // index.
    if (number <= 0 || list->bySource.count(number) != 0) continue;
    ReadRecord(read, PdfStructRefText(PdfObjRef{number, 0, 0, 0}), list, &follow);
  }
  return annot;
}

int PdfAnnotReadList(const PdfStructRead& read, std::string_view value, PdfAnnotList* list,
                     std::vector<PdfAnnotSlot>* slots) {
  // Cleared before anything can fail, so an unreadable value leaves the caller with no stale
  // slots.
  slots->clear();
  std::string text;
  int32_t number = 0;
  if (!PdfStructResolve(read, value, &text, &number)) return 1;
  const bool array = PdfStructForEachElement(text, limits::kMaxPageAnnots, [&](const PdfDictValue& element) {
    PdfAnnot* annot = PdfAnnotReadOne(read, element.text, list);
    // Each visited element gets a slot, which keeps the array's order. One that gave no
    // annotation, such as a reference to a page, holds its text instead.
    slots->push_back(annot != nullptr ? PdfAnnotSlot{annot, {}} : PdfAnnotSlot{nullptr, std::string(element.text)});
    return true;
  });
  return array ? kPdfOk : kPdfBadArgument;
}

// Call this once all annotations are read: a link to one read later would be left with a null
// target. Calling it again recomputes the targets from the source numbers.
void PdfAnnotListLink(PdfAnnotList* list) {
  if (list == nullptr) return;
  auto resolve = [&](PdfAnnotLink* link) {
    const auto found = link->source > 0 ? list->bySource.find(link->source) : list->bySource.end();
    link->target = found != list->bySource.end() ? found->second : nullptr;
  };
  for (const auto& annot : list->records) {
    resolve(&annot->popup);
    resolve(&annot->parent);
    resolve(&annot->inReplyTo);
  }
  // A pop-up read before or after its parent: the parent points at it too.
  for (const auto& annot : list->records) {
    PdfAnnot* parent = annot->parent.target;
    // A parent with a /Popup link of its own keeps it, even if that link found no target. When two
    // pop-ups name the same parent, the first in the list is taken.
    if (annot->subtype == kPdfAnnotPopup && parent != nullptr && parent->popup.target == nullptr &&
        parent->popup.value.empty()) {
      parent->popup.target = annot.get();
    }
  }
}

}  // namespace folvex

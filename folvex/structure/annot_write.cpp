// Numbering and writing the annotations of the document's list.
#include "folvex/cos/status.h"
#include "folvex/structure/annot.h"

namespace folvex {
namespace {

// A link key as read: to the record's object when it names one, else the
// value as read in the output's numbering. Nothing when the key was absent.
int WriteLink(const PdfStructWrite& w, const PdfObjRef& owner, std::string_view key, const PdfAnnotLink& link) {
  if (link.value.empty()) return kPdfOk;
  if (link.target != nullptr) return PdfStructWriteRef(w, key, link.target->ref);
  return PdfStructWriteValue(w, owner, key, link.value);
}

// Writes the dictionary first and the objects it refers to afterwards: one indirect object cannot
// open inside another, so the dictionary takes references and the actions and file specification
// follow once it is closed. s carries the first failure to the end, and the steps after it are
// passed over.
int WriteOne(const PdfStructWrite& w, PdfAnnot* a) {
  bool skip = false;
  int s = PdfStructBeginDict(w, &a->ref, &skip);
  // A skip with kPdfOk returns as success, and the action and file specification objects below are
  // then not written from here either.
  if (s != kPdfOk || skip) return s;
  if (!a->subtypeName.empty()) s = PdfWriteKeyText(w.writer, "/Subtype", a->subtypeName);
  // The page's new reference is preferred to the value as read. With 3 pages an index of 3 is out
  // of range, so pageValue is written instead, or no /P at all when that is empty.
  if (s == kPdfOk && a->pageIndex >= 0 && w.pages != nullptr &&
      static_cast<size_t>(a->pageIndex) < w.pages->items.size()) {
    s = PdfStructWriteRef(w, "/P", w.pages->items[static_cast<size_t>(a->pageIndex)]->ref);
  } else if (s == kPdfOk && !a->pageValue.empty()) {
    s = PdfStructWriteValue(w, a->ref, "/P", a->pageValue);
  }
  if (s == kPdfOk) s = WriteLink(w, a->ref, "/Popup", a->popup);
  if (s == kPdfOk) s = WriteLink(w, a->ref, "/Parent", a->parent);
  if (s == kPdfOk) s = WriteLink(w, a->ref, "/IRT", a->inReplyTo);
  if (s == kPdfOk && a->action) s = PdfStructWriteRef(w, "/A", a->action->ref);
  if (s == kPdfOk && a->uriAction) s = PdfStructWriteRef(w, "/PA", a->uriAction->ref);
  if (s == kPdfOk && a->dest) s = PdfDestValueWrite(w, a->ref, "/Dest", *a->dest);
  if (s == kPdfOk && a->file) s = PdfFileSpecWriteEntry(w, a->ref, "/FS", *a->file);
  if (s == kPdfOk && a->aa) s = PdfAAWriteEntry(w, a->ref, *a->aa);
  if (s == kPdfOk) s = PdfStructWriteKept(w, a->ref, a->other);
  if (s == kPdfOk) s = PdfStructEndDict(w);
  if (s == kPdfOk) s = PdfActionWrite(w, a->action.get());
  if (s == kPdfOk) s = PdfActionWrite(w, a->uriAction.get());
  if (s == kPdfOk) s = PdfAAWriteObjects(w, a->aa.get());
  if (s == kPdfOk) s = PdfFileSpecWrite(w, a->file.get());
  return s;
}

}  // namespace

// Has to run over the whole list before PdfAnnotListWrite: /Popup, /Parent and /IRT write the ref
// of another record, which may stand further down the list and needs its number by then.
void PdfAnnotListNumber(PdfAnnotList* list, const PdfStructAssign& assign) {
  if (list == nullptr) return;
  for (const auto& annot : list->records) {
    annot->ref = PdfObjRef{assign(annot->source), 0, 0, 0};
    PdfAANumber(annot->aa.get(), assign);
    PdfActionNumber(annot->action.get(), assign);
    PdfActionNumber(annot->uriAction.get(), assign);
    if (annot->file) PdfFileSpecNumber(annot->file.get(), assign);
  }
}

std::string PdfAnnotSlotsText(const PdfStructWrite& w, const std::vector<PdfAnnotSlot>& slots) {
  std::string text = "[";
  for (const PdfAnnotSlot& slot : slots) {
    // A slot without a record still puts out its kept value, so the order of the array holds. No
    // slots give "[ ]".
    text += " " + (slot.annot != nullptr ? PdfStructRefText(slot.annot->ref) : PdfStructMapped(w, slot.kept));
  }
  return text + " ]";
}

int PdfAnnotListWrite(const PdfStructWrite& w, PdfAnnotList* list) {
  if (list == nullptr) return kPdfOk;
  for (const auto& annot : list->records) {
    const int s = WriteOne(w, annot.get());
    if (s != kPdfOk) return s;
  }
  return kPdfOk;
}

}  // namespace folvex

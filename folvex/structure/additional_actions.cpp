// Reading, numbering and writing additional actions.
#include "folvex/structure/additional_actions.h"

#include "folvex/cos/status.h"

namespace folvex {
namespace {

// Sorts the entries of an /AA dictionary into a fixed array of trigger slots, then numbers and
// writes the actions found there. A slot's index is its identity: this table gives its key and
// OwnerHasSlot the owners it applies to, which is how the two "/C" entries are told apart.
// PdfAANumber has to run before the dictionary text is built, since that text refers to the
// actions by number.
constexpr std::string_view kSlotKeys[kPdfAASlots] = {"/E",  "/X",  "/D",  "/U",  "/O",  "/C",  "/F",
                                                     "/V",  "/K",  "/C",  "/WC", "/WS", "/DS", "/WP",
                                                     "/DP", "/PO", "/PC", "/PV", "/PI"};

// Numbering, object writing and the dictionary's lines all follow this order.
constexpr int kWritingOrder[kPdfAASlots] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 12, 13, 11, 15, 16, 17, 18};

// An owner value other than page or catalog gets the annotation and field slots.
bool OwnerHasSlot(int32_t owner, int slot) {
  switch (owner) {
    case kPdfAAOwnerPage: return slot == 4 || slot == 5;
    case kPdfAAOwnerCatalog: return slot >= 10 && slot <= 14;
    default: return (slot >= 0 && slot <= 3) || (slot >= 6 && slot <= 9) || slot >= 15;
  }
}

}  // namespace

std::string_view PdfAASlotKey(int slot) { return slot >= 0 && slot < kPdfAASlots ? kSlotKeys[slot] : ""; }

int PdfAASlotOf(int32_t owner, std::string_view key) {
  for (int slot = 0; slot < kPdfAASlots; ++slot) {
    // The key alone is not enough: for an annotation "/C" matches slot 5, which belongs to pages,
    // and the search goes on to slot 9.
    if (kSlotKeys[slot] == key && OwnerHasSlot(owner, slot)) return slot;
  }
  return -1;
}

int PdfAARead(const PdfStructRead& read, std::string_view value, int32_t owner, PdfAdditionalActions* aa) {
  *aa = PdfAdditionalActions{};
  aa->owner = owner;
  std::string text;
  int32_t number = 0;
  if (!PdfStructResolve(read, value, &text, &number)) return 1;
  if (text.rfind("<<", 0) != 0) return kPdfBadArgument;
  PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    const int slot = PdfAASlotOf(owner, key);
    // The first readable action wins. One that fails leaves its slot empty and its text in other,
    // so a repeated key can still fill the slot.
    if (slot >= 0 && !aa->slots[static_cast<size_t>(slot)]) {
      auto action = std::make_unique<PdfAction>();
      if (PdfActionRead(read, v.text, action.get()) == kPdfOk) {
        aa->slots[static_cast<size_t>(slot)] = std::move(action);
        return;
      }
    }
    aa->other.push_back({std::string(key), std::string(v.text)});
  });
  return kPdfOk;
}

void PdfAANumber(PdfAdditionalActions* aa, const PdfStructAssign& assign) {
  if (aa == nullptr) return;
  // Empty slots pass null, which PdfActionNumber ignores.
  for (int slot : kWritingOrder) PdfActionNumber(aa->slots[static_cast<size_t>(slot)].get(), assign);
}

std::string PdfAAText(const PdfStructWrite& w, const PdfAdditionalActions& aa) {
  std::string text = "<<";
  for (int slot : kWritingOrder) {
    const auto& action = aa.slots[static_cast<size_t>(slot)];
    if (action) text.append(" ").append(kSlotKeys[slot]).append(" ").append(PdfStructRefText(action->ref));
  }
  for (const PdfCatalogEntry& entry : aa.other) text.append(" ").append(entry.key).append(" ").append(PdfStructMapped(w, entry.value));
  return text + " >>";
}

int PdfAAWriteEntry(const PdfStructWrite& w, const PdfObjRef& owner, const PdfAdditionalActions& aa) {
  std::string text = PdfAAText(w, aa);
  // The dictionary sits inside the owner's object, so its text is encrypted under the owner's
  // reference. Without an encryptNested callback it is written as built.
  const int s = w.encryptNested ? w.encryptNested(owner, &text) : kPdfOk;
  return s == kPdfOk ? PdfWriteKeyText(w.writer, "/AA", text) : s;
}

int PdfAAWriteObjects(const PdfStructWrite& w, PdfAdditionalActions* aa) {
  if (aa == nullptr) return kPdfOk;
  int s = kPdfOk;
  for (int slot : kWritingOrder) {
    // After a failure the remaining slots are passed over and the first error is returned.
    if (s == kPdfOk) s = PdfActionWrite(w, aa->slots[static_cast<size_t>(slot)].get());
  }
  return s;
}

}  // namespace folvex

// Additional actions (/AA): the actions an annotation, form field, page or
// the document runs on its trigger events, one slot per trigger.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "folvex/structure/action.h"

namespace folvex {

inline constexpr int kPdfAASlots = 19;

// Whose /AA it is: the keys read into slots depend on it (/C is a page's
// close event and a field's calculation).
inline constexpr int32_t kPdfAAOwnerAnnot = 0;
inline constexpr int32_t kPdfAAOwnerPage = 1;
inline constexpr int32_t kPdfAAOwnerCatalog = 2;

struct PdfAdditionalActions {
  int32_t owner = kPdfAAOwnerAnnot;
  std::array<std::unique_ptr<PdfAction>, kPdfAASlots> slots;
  // Triggers without a slot for this owner (/Fo, /Bl ...) and values that
  // are no action, kept as read.
  PdfKeptEntries other;
};

// The key of a slot (/E ... /PI).
std::string_view PdfAASlotKey(int slot);
// The slot a key fills for an owner; -1 none.
int PdfAASlotOf(int32_t owner, std::string_view key);

// Reads an /AA value (inline, strings already decrypted, or a reference).
// 0; 5 for a value that is no dictionary; 1 when the object cannot be read.
int PdfAARead(const PdfStructRead& read, std::string_view value, int32_t owner, PdfAdditionalActions* aa);
// Every set slot's actions, in the writing order.
void PdfAANumber(PdfAdditionalActions* aa, const PdfStructAssign& assign);
// The dictionary: a reference per set slot in the writing order, then the
// kept entries (strings still in the clear).
std::string PdfAAText(const PdfStructWrite& w, const PdfAdditionalActions& aa);
// "/AA" and that dictionary inside the object owner.
int PdfAAWriteEntry(const PdfStructWrite& w, const PdfObjRef& owner, const PdfAdditionalActions& aa);
// The action objects of every set slot, in the writing order.
int PdfAAWriteObjects(const PdfStructWrite& w, PdfAdditionalActions* aa);

}  // namespace folvex

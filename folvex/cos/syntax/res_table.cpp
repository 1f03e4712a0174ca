// Resource names are kept as the dictionary spells them ("#xx" escapes and
// all) but sorted and compared unescaped, so that every spelling of a name
// finds its entry.
#include <algorithm>
#include <cstring>
#include <new>

#include "folvex/cos/syntax/containers.h"
#include "folvex/cos/syntax/name_hex.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

constexpr int32_t kResTableGrowth = 100;

// Bounded by the field size, so a name that fills the field without a terminating zero is still
// read within it.
std::string_view StoredName(const PdfResEntry& e) {
  return std::string_view(e.name, strnlen(e.name, sizeof e.name));
}

}  // namespace

// A capacity of zero or less selects the default of 100, which is how Add creates a table on first
// use.
int PdfResTableNew(std::unique_ptr<PdfResTable>* out, int32_t capacity) {
  if (out == nullptr) return kPdfBadArgument;
  if (capacity <= 0) capacity = kResTableGrowth;
  try {
    auto table = std::make_unique<PdfResTable>();
    table->entries.reserve(static_cast<size_t>(capacity));
    table->capacity = capacity;
    *out = std::move(table);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return kPdfOk;
}

int PdfResTableAdd(std::unique_ptr<PdfResTable>* table, void* record, std::string_view name) {
  if (table == nullptr || record == nullptr || name.data() == nullptr) return kPdfBadArgument;
  if (!*table && PdfResTableNew(table, 0) != kPdfOk) return 1;
  PdfResTable& t = **table;
  try {
    if (t.count >= t.capacity) {
      t.entries.reserve(static_cast<size_t>(t.capacity) + kResTableGrowth);
      t.capacity += kResTableGrowth;
    }
    PdfResEntry entry;
    // Holds back one byte of the field, so a longer name is cut to fit.
    const size_t n = std::min(name.size(), sizeof entry.name - 1);
    std::memcpy(entry.name, name.data(), n);
    entry.record = record;
    t.entries.push_back(entry);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  ++t.count;
  t.flags &= ~kPdfResSorted;  // a later lookup sorts again and finds it
  return kPdfOk;
}

int PdfResTableSort(PdfResTable* table) {
  if (table == nullptr || table->count == 0 || table->entries.empty()) return kPdfBadArgument;
  // Unescapes both names in every comparison, so "/F#31" sorts as "/F1". Find's binary search
  // relies on exactly this order. Being stable, the sort keeps equal names in the order they were
  // added.
  std::stable_sort(table->entries.begin(), table->entries.end(), [](const PdfResEntry& a, const PdfResEntry& b) {
    return PdfUnescapeName(StoredName(a)) < PdfUnescapeName(StoredName(b));
  });
  table->flags |= kPdfResSorted;
  return kPdfOk;
}

// Binary search that sorts first if an Add has cleared the flag, so even a lookup can reorder the
// entries. A missing name returns kPdfOk with a null out; an empty table returns kPdfBadArgument
// and leaves out untouched.
int PdfResTableFind(PdfResTable* table, std::string_view name, void** out) {
  if (table == nullptr || table->count == 0 || table->entries.empty() || name.data() == nullptr || out == nullptr) {
    return kPdfBadArgument;
  }
  if (!(table->flags & kPdfResSorted)) PdfResTableSort(table);
  *out = nullptr;
  const bool withSlash = !name.empty() && name.front() == '/';
  int64_t low = 0;
  int64_t high = table->count - 1;
  while (low <= high) {
    const int64_t mid = (low + high) / 2;
    const PdfResEntry& entry = table->entries[static_cast<size_t>(mid)];
    std::string entryName = PdfUnescapeName(StoredName(entry));
    std::string_view probe = entryName;
    // Lets a caller leave out the slash: for "F1", the stored "/F#31" unescapes to "/F1" and is
    // compared from its second byte. Dropping that byte keeps the sort order only while the stored
    // names all begin with the same one.
    if (!withSlash) probe = probe.empty() ? probe : probe.substr(1);
    const int cmp = probe.compare(name);
    if (cmp == 0) {
      *out = entry.record;
      break;
    }
    if (cmp < 0) low = mid + 1;
    else high = mid - 1;
  }
  return kPdfOk;
}

}  // namespace folvex

// Content-stream operator codes: a sorted table for lookups by whole name,
// and a 391-slot hash over the first three bytes for the interpreters' loop.
#include <array>
#include <string_view>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/operators.h"

namespace folvex {
namespace {

struct Operator {
  int code;
  std::string_view name;
};

// Sorted by name in byte order, made from the one list.
constexpr std::array kOperators = {
#define FOLVEX_PDF_OP_ENTRY(code, name, text) Operator{static_cast<int>(PdfOp::name), text},
    FOLVEX_PDF_OPERATORS(FOLVEX_PDF_OP_ENTRY)
#undef FOLVEX_PDF_OP_ENTRY
        Operator{kPdfOpOther, ""},
};

constexpr int kHashSlots = 391;

// An unused slot keeps kPdfOpOther, so a lookup that lands there gives that code whether or not
// the keys agree.
struct Slot {
  int code = kPdfOpOther;
  int32_t key = 0;
};

struct HashKey {
  int32_t hash;
  int32_t key;
};

// Mixes up to three bytes into a slot number and packs the same bytes into a key that tells words
// in one slot apart. For "re", c0 is 114 and c1 is 101, so the hash is 228 ^ 101 = 129 and the key
// is 114 + 101 * 256 = 25970. The caller must pass at least one byte.
constexpr HashKey HashOf(const char* s, size_t n) {
  const int32_t c0 = static_cast<signed char>(s[0]);
  int32_t h = c0;
  int32_t key = c0;
  if (n >= 2) {
    const int32_t c1 = static_cast<signed char>(s[1]);
    key = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(s[0]) |
                                                     (static_cast<unsigned char>(s[1]) << 8)));
    h = (2 * c0) ^ c1;
  }
  if (n >= 3) {
    const int32_t c2 = static_cast<signed char>(s[2]);
    h = (2 * h) ^ c2;
    key = key + 65536 * c2;
  }
  return {h, key};
}

constexpr std::array<Slot, kHashSlots> MakeHashTable() {
  std::array<Slot, kHashSlots> t{};
  for (const Operator& op : kOperators) {
    if (op.name.empty()) continue;
    const HashKey hk = HashOf(op.name.data(), op.name.size());
    t[static_cast<size_t>(hk.hash)] = {op.code, hk.key};
  }
  return t;
}

constexpr std::array<Slot, kHashSlots> kHash = MakeHashTable();

// Every operator has its own slot: a collision would make one unreachable.
constexpr bool AllOperatorsReachable() {
  for (const Operator& op : kOperators) {
    if (op.name.empty()) continue;
    const HashKey hk = HashOf(op.name.data(), op.name.size());
    // An operator whose slot was overwritten by a later one reads back the other's code and fails
    // here.
    if (hk.hash < 0 || hk.hash >= kHashSlots - 1 || kHash[static_cast<size_t>(hk.hash)].code != op.code) return false;
  }
  return true;
}
static_assert(AllOperatorsReachable());

constexpr bool SortedByName() {
  // The bound leaves out the empty last entry, which would sort before the names; the strict
  // comparison also refuses duplicates.
  for (size_t i = 1; i + 1 < kOperators.size(); ++i) {
    if (!(kOperators[i - 1].name < kOperators[i].name)) return false;
  }
  return true;
}
static_assert(SortedByName());

}  // namespace

int PdfLexOperatorCode(std::string_view name) {
  int low = 0;
  int high = static_cast<int>(kOperators.size()) - 2;  // the empty last entry is no operator
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int cmp = name.compare(kOperators[static_cast<size_t>(mid)].name);
    if (cmp == 0) return kOperators[static_cast<size_t>(mid)].code;
    if (cmp < 0) high = mid - 1;
    else low = mid + 1;
  }
  return kPdfOpOther;
}

int PdfLexOperatorCodeHash(const char* start, size_t length) {
  if (start == nullptr || length == 0) return kPdfOpOther;
  // Digits, signs, dots, white space and delimiters carry a class bit, so numbers, names and
  // strings are turned away before hashing.
  if (PdfLexClass(start[0]) != 0) return kPdfOpOther;
  const HashKey hk = HashOf(start, length);
  // The unsigned cast turns a negative hash, possible with bytes above 127, into a large value, so
  // one comparison covers both ends.
  if (static_cast<uint32_t>(hk.hash) >= static_cast<uint32_t>(kHashSlots)) return kPdfOpOther;
  const Slot& slot = kHash[static_cast<size_t>(hk.hash)];
  // Other words can hash to a used slot, so the key has to agree as well.
  return slot.key == hk.key ? slot.code : kPdfOpOther;
}

}  // namespace folvex

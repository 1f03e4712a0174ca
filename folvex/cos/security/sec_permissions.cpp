// Permission words and /P. /P bits are named by their 1-based positions in
// the PDF standard: 3 print, 4 modify, 5 copy, 6 annotations, 9 form fill,
// 10 accessibility, 11 assembly, 12 high-quality print.
#include "folvex/cos/security/sec_permissions.h"

#include <bit>
#include <initializer_list>

#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

// Converts between the flag words and /P, and answers what a handler's rights allow. Going to /P,
// a word is first validated and then clears bits from a value that allows everything; coming back,
// the most restrictive combinations are tested first. PdfSecMapPermissions stores the resulting
// word in the handler's comPermissions, which PdfSecChangeForbidden reads, so it must run again
// whenever permissionsP or keyLength changes.
constexpr uint32_t Bit(int position) { return 1u << (position - 1); }

// Positions 4, 6 and 9 give 8 + 32 + 256 = 296; an empty list gives 0.
constexpr uint32_t Bits(std::initializer_list<int> positions) {
  uint32_t mask = 0;
  for (const int p : positions) mask |= Bit(p);
  return mask;
}

// The five 40-bit flags together: 1 + 2 + 4 + 8 + 16.
constexpr int32_t k40Flags = 31;
// The flags from ENCRYPTION_128_DENY_EDIT to ENCRYPTION_128_EDIT, which exclude one another.
constexpr int32_t kChangingLevels = 7936;
// The three 128-bit printing flags, 8192 + 16384 + 32768, which also exclude one another.
constexpr int32_t kPrintingLevels = 57344;

bool AtMostOne(int32_t bits) { return std::popcount(static_cast<uint32_t>(bits)) <= 1; }

struct FlagBits {
  int32_t flag;
  uint32_t cleared;
};

// The /P bits each flag takes away. The 40-bit default and ENCRYPTION_128_PRINT are absent because
// they clear nothing. The assembly, form fill and notes levels name what stays allowed:
// ENCRYPTION_128_FORMFILL clears 4, 6 and 11 but leaves bit 9 set.
constexpr FlagBits kClears[] = {
    {ENCRYPTION_40_DENY_PRINT, Bits({3})},
    {ENCRYPTION_40_DENY_EDIT, Bits({4})},
    {ENCRYPTION_40_DENY_COPY, Bits({5})},
    {ENCRYPTION_40_DENY_EDIT_ANNOT_FORM, Bits({6})},
    {ENCRYPTION_128_DEFAULT_PERMISSION, Bits({11})},
    {ENCRYPTION_128_DENY_ACCESSIBILITY, Bits({10})},
    {ENCRYPTION_128_DENY_COPY, Bits({5})},
    {ENCRYPTION_128_DENY_EDIT, Bits({4, 6, 9, 11})},
    {ENCRYPTION_128_ASSEMBLY, Bits({4, 6, 9})},
    {ENCRYPTION_128_FORMFILL, Bits({4, 6, 11})},
    {ENCRYPTION_128_NOTES, Bits({4, 11})},
    {ENCRYPTION_128_EDIT, Bits({11})},
    {ENCRYPTION_128_DENY_PRINT, Bits({3})},
    {ENCRYPTION_128_LQPRINT, Bits({12})},
};

}  // namespace

int PdfSecCheckPermissionFlags(int32_t flags, int32_t* is40, int32_t* is128) {
  if (is40 == nullptr || is128 == nullptr) return kPdfBadArgument;
  *is40 = 0;
  *is128 = 0;
  // 65535 is the sum of all sixteen flags, so anything above it holds an unknown bit.
  if (flags < 1 || flags > 65535) return kPdfSecBadPermissions;
  if (flags < 32) {
    if ((flags & ENCRYPTION_40_DEFAULT_PERMISSION) && flags != ENCRYPTION_40_DEFAULT_PERMISSION) {
      return kPdfSecBadPermissions;
    }
    *is40 = 1;
    return kPdfOk;
  }
  if ((flags & k40Flags) != 0) return kPdfSecBadPermissions;
  if ((flags & ENCRYPTION_128_DEFAULT_PERMISSION) && flags != ENCRYPTION_128_DEFAULT_PERMISSION) {
    return kPdfSecBadPermissions;
  }
  // Having no changing or printing level at all is accepted; 768 (256 + 512) is refused.
  if (!AtMostOne(flags & kChangingLevels) || !AtMostOne(flags & kPrintingLevels)) return kPdfSecBadPermissions;
  *is128 = 1;
  return kPdfOk;
}

int PdfSecPermissionsToP(int32_t keyLength, int32_t flags, int32_t* p) {
  if (p == nullptr) return kPdfBadArgument;
  *p = -4;
  int32_t is40 = 0;
  int32_t is128 = 0;
  const int status = PdfSecCheckPermissionFlags(flags, &is40, &is128);
  if (status != kPdfOk) return status;
  // The word's family must match the key length exactly, so lengths between 5 and 16 bytes are
  // refused here.
  if (!((is40 && keyLength == 5) || (is128 && keyLength == 16))) return kPdfSecBadLevel;
  // -4 is 0xFFFFFFFC: bits 1 and 2 are 0 and all the others are set.
  uint32_t value = static_cast<uint32_t>(-4);
  for (const FlagBits& f : kClears) {
    // Word 10 (2 + 8) clears bits 3 and 5, worth 4 + 16, and turns -4 into -24.
    if (flags & f.flag) value &= ~f.cleared;
  }
  *p = static_cast<int32_t>(value);
  return kPdfOk;
}

int PdfSecPToPermissions(int32_t keyLength, int32_t p, int32_t* flags) {
  if (flags == nullptr) return kPdfBadArgument;
  *flags = 0;
  if (keyLength != 5 && keyLength != 16) return kPdfSecBadLevel;
  const auto value = static_cast<uint32_t>(p);
  // A set of bits is "clear" when they and bits 1 and 2 are all 0.
  auto clear = [value](std::initializer_list<int> positions) {
    // If bit 1 or 2 is set in /P, no test succeeds, not even the one with an empty list, and the
    // result is the default word.
    return (value & (Bits(positions) | Bits({1, 2}))) == 0;
  };
  int32_t result = 0;
  if (keyLength == 5) {
    if (clear({3})) result |= ENCRYPTION_40_DENY_PRINT;
    if (clear({4})) result |= ENCRYPTION_40_DENY_EDIT;
    if (clear({5})) result |= ENCRYPTION_40_DENY_COPY;
    if (clear({6})) result |= ENCRYPTION_40_DENY_EDIT_ANNOT_FORM;
    *flags = result == 0 ? ENCRYPTION_40_DEFAULT_PERMISSION : result;
    return kPdfOk;
  }
  if (clear({10})) result |= ENCRYPTION_128_DENY_ACCESSIBILITY;
  if (clear({5})) result |= ENCRYPTION_128_DENY_COPY;
  // The larger sets must come first: a /P with 4, 6, 9 and 11 clear would also pass the tests for
  // the smaller ones.
  if (clear({4, 6, 9, 11})) {
    result |= ENCRYPTION_128_DENY_EDIT;
  } else if (clear({4, 6, 9})) {
    result |= ENCRYPTION_128_ASSEMBLY;
  } else if (clear({4, 6, 11})) {
    result |= ENCRYPTION_128_FORMFILL;
  } else if (clear({4, 11})) {
    result |= ENCRYPTION_128_NOTES;
  } else if (clear({11})) {
    result |= ENCRYPTION_128_EDIT;
  }
  if (clear({3})) {
    result |= ENCRYPTION_128_DENY_PRINT;
  } else if (clear({12})) {
    result |= ENCRYPTION_128_LQPRINT;
  } else if (clear({})) {
    // Reached with bits 3 and 12 both set, which means full printing. The default word 32
    // therefore gives -1028 but comes back as 4096 + 32768.
    result |= ENCRYPTION_128_PRINT;
  }
  *flags = result == 0 ? ENCRYPTION_128_DEFAULT_PERMISSION : result;
  return kPdfOk;
}

int PdfSecMapPermissions(PdfSecHandler* handler) {
  if (handler == nullptr) return kPdfBadArgument;
  int32_t p = 0;
  // Reads /P through PdfSecGetP so that its adjustment for 16-byte keys reaches the word too.
  PdfSecGetP(handler, &p);
  // Key lengths between 40 and 128 bits carry the 128-bit meaning of /P.
  return PdfSecPToPermissions(handler->keyLength == 5 ? 5 : 16, p, &handler->comPermissions);
}

bool PdfSecChangeForbidden(const PdfSecHandler* handler) {
  if (handler == nullptr || handler->ownerAuthority != 0) return false;
  // "Modify other" governs every change that no bit of its own allows: a
  // file that allows annotations or form filling alone (bits 6 or 9 set,
  // bit 4 clear) maps to no changing level of the permission word, yet
  // allows no such change.
  int32_t p = 0;
  PdfSecGetP(handler, &p);
  if ((static_cast<uint32_t>(p) & Bit(4)) == 0) return true;
  // ENCRYPTION_128_EDIT is left out because it takes away assembly (bit 11) alone and still
  // permits modifying.
  constexpr int32_t k128Restricted =
      ENCRYPTION_128_DENY_EDIT | ENCRYPTION_128_ASSEMBLY | ENCRYPTION_128_FORMFILL | ENCRYPTION_128_NOTES;
  return (handler->comPermissions & (handler->keyLength == 5 ? ENCRYPTION_40_DENY_EDIT : k128Restricted)) != 0;
}

int PdfSecGetAuthority(const PdfSecHandler* handler, int32_t* out) {
  if (handler == nullptr || out == nullptr) return kPdfBadArgument;
  *out = handler->ownerAuthority;
  return kPdfOk;
}

// For other key lengths out keeps its value and the result is still kPdfOk, so callers should
// preset it.
int PdfSecGetLevelBits(const PdfSecHandler* handler, int16_t* out) {
  if (handler == nullptr || out == nullptr) return kPdfBadArgument;
  if (handler->keyLength == 5) *out = 40;
  if (handler->keyLength == 16) *out = 128;
  return kPdfOk;
}

// With a 16-byte key, a stored -4 is reported as -1028, which is -4 with bit 11 cleared, the same
// /P that the default 128-bit word produces. The stored value itself stays unchanged.
int PdfSecGetP(const PdfSecHandler* handler, int32_t* out) {
  if (handler == nullptr || out == nullptr) return kPdfBadArgument;
  *out = handler->keyLength == 16 && handler->permissionsP == -4 ? -1028 : handler->permissionsP;
  return kPdfOk;
}

}  // namespace folvex

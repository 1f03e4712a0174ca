// The permission words of the COM interface and the /P values of the
// /Encrypt dictionary, and the conversion between them.
#pragma once

#include <cstdint>

namespace folvex {

enum PdfPermissionFlag : int32_t {
  ENCRYPTION_40_DEFAULT_PERMISSION = 1,
  ENCRYPTION_40_DENY_PRINT = 2,
  ENCRYPTION_40_DENY_EDIT = 4,
  ENCRYPTION_40_DENY_COPY = 8,
  ENCRYPTION_40_DENY_EDIT_ANNOT_FORM = 16,
  ENCRYPTION_128_DEFAULT_PERMISSION = 32,
  ENCRYPTION_128_DENY_ACCESSIBILITY = 64,
  ENCRYPTION_128_DENY_COPY = 128,
  ENCRYPTION_128_DENY_EDIT = 256,
  ENCRYPTION_128_ASSEMBLY = 512,
  ENCRYPTION_128_FORMFILL = 1024,
  ENCRYPTION_128_NOTES = 2048,
  ENCRYPTION_128_EDIT = 4096,
  ENCRYPTION_128_DENY_PRINT = 8192,
  ENCRYPTION_128_LQPRINT = 16384,
  ENCRYPTION_128_PRINT = 32768,
};

enum PdfEncryptionLevel : int32_t { ENCRYPTION_LEVEL_40_BIT = 40, ENCRYPTION_LEVEL_128_BIT = 128 };
enum PdfAuthority : int32_t { ENCRYPTION_USER_AUTHORITY = 0, ENCRYPTION_OWNER_AUTHORITY = 1 };

struct PdfSecHandler;

// 0 with is40 or is128 set; -9011 for a word that breaks the rules.
int PdfSecCheckPermissionFlags(int32_t flags, int32_t* is40, int32_t* is128);
// -9011 for a bad word; -9010 when the word does not fit the key length.
int PdfSecPermissionsToP(int32_t keyLength, int32_t flags, int32_t* p);
int PdfSecPToPermissions(int32_t keyLength, int32_t p, int32_t* flags);

// Sets the handler's comPermissions from its /P: the 40-bit words for a
// 5-byte key, the 128-bit words for any longer one. 5 for a null handler.
int PdfSecMapPermissions(PdfSecHandler* handler);
// True when the handler's rights forbid changing the document: user rights
// and, at 40 bits, edit denied; at 128 bits, any of the restricted changing
// levels (no edit, assembly, form fill or notes only).
bool PdfSecChangeForbidden(const PdfSecHandler* handler);

int PdfSecGetAuthority(const PdfSecHandler* handler, int32_t* out);
int PdfSecGetLevelBits(const PdfSecHandler* handler, int16_t* out);
int PdfSecGetP(const PdfSecHandler* handler, int32_t* out);

}  // namespace folvex

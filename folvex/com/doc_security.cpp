/*
 * Answers permission and password questions from a document's active security handler, and undoes
 * changes to the security state when a set-up fails. The questions go through CurrentHandler,
 * which accepts a null document or one without security state; SecuritySetup needs a real document
 * and creates the state when it is missing.
 */
#include "folvex/com/doc_security.h"

#include <memory>

#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/security/sec_permissions.h"

namespace folvex::com {

int SecurityPFor(int32_t levelBits, int32_t flags, int32_t* p) {
  if (levelBits != ENCRYPTION_LEVEL_40_BIT && levelBits != ENCRYPTION_LEVEL_128_BIT) return kPdfSecBadLevel;
  int32_t is40 = 0, is128 = 0;
  if (PdfSecCheckPermissionFlags(flags, &is40, &is128) != 0) return kPdfSecBadPermissions;
  // The level and the word must agree on 40 bits: level 128 with a word marked as 40-bit is a
  // mismatch.
  if ((levelBits == ENCRYPTION_LEVEL_40_BIT) != (is40 != 0)) return kPdfSecLevelMismatch;
  // The level is passed in bytes, 5 or 16.
  return PdfSecPermissionsToP(levelBits / 8, flags, p);
}

PdfSecHandler* CurrentHandler(PdfDocument* doc) {
  return doc != nullptr && doc->security ? doc->security->secActive : nullptr;
}

bool EncryptionSet(const PdfDocument* doc) {
  return doc != nullptr && doc->security && doc->security->encryptOnSave != 0;
}

bool PermissionDenied(PdfDocument* doc, int32_t deny40, int32_t deny128) {
  const PdfSecHandler* h = CurrentHandler(doc);
  if (h == nullptr || h->ownerAuthority != 0) return false;
  // One bit shared by the mask and the handler's word is enough to refuse.
  return (h->comPermissions & (h->keyLength == 5 ? deny40 : deny128)) != 0;
}

int SecuritySetup(PdfDocument* doc, int32_t levelBits, const std::string& owner, const std::string& user, int32_t p,
                  int32_t what) {
  const bool hadState = doc->security != nullptr;
  if (!hadState) doc->security = std::make_shared<PdfSecState>();
  PdfSecState& state = *doc->security;
  // What a failure puts back: a handler set up here is dropped again.
  PdfSecHandler* const previousActive = state.secActive;
  const bool hadChanged = state.secChanged != nullptr;
  const int32_t previousEncrypt = state.encryptOnSave;
  std::string now;
  PdfDateNow(*doc->clock, &now);
  const int status = PdfSecSetup(&state, doc->file.get(), doc->info.get(), levelBits, owner, user, p, what, now);
  if (status != 0) {
    if (!hadState) {
      // This destroys the object that state refers to, so state must not be used after it.
      doc->security.reset();
    } else if (!hadChanged) {
      state.secChanged.reset();
      // secActive is a plain pointer and does not follow the handler just dropped, so it is put
      // back by hand.
      state.secActive = previousActive;
      state.encryptOnSave = previousEncrypt;
    }
  }
  return status;
}

int CheckPasswordKeepingKey(PdfDocument* doc, bool asOwner, std::string_view password) {
  PdfSecHandler* h = CurrentHandler(doc);
  if (h == nullptr || !doc->file) return kPdfSecBadLevel;
  // The key is copied before the check and restored whatever the result, so a wrong password
  // cannot disturb later reads.
  const auto key = h->fileKey;
  const int status = asOwner ? PdfSecCheckOwnerPassword(doc->file.get(), h, password)
                             : PdfSecCheckUserPassword(doc->file.get(), h, password);
  h->fileKey = key;
  return status;
}

}  // namespace folvex::com

/*
 * Reads and changes the security settings of a document that other objects keep open.
 * put_DocObject ties this object to the document by a weak reference, and later calls lock it
 * through Document() before they work. They look up the current handler afresh, so a change made
 * through CPDFDoc shows here at once. Changes go through SecuritySetup with a mask of the parts to
 * replace and, where a handler exists, need owner authority. Without an attached, open document
 * they fail with kNoDocumentRecord.
 */
#include "folvex/com/cpdf_encryption.h"

#include "folvex/com/ansi_strings.h"
#include "folvex/com/com_frame.h"
#include "folvex/com/doc_security.h"
#include "folvex/com/folvex_typelib.h"
#include "folvex/cos/security/sec_permissions.h"

namespace folvex::com {

using vd::com::S_FALSE;
using vd::com::S_OK;

const vd::com::InterfaceInfo& CPDFEncryption::Interface() {
  using vd::com::Member;
  using K = vd::com::MemberKind;
  static const vd::com::MemberInfo members[] = {
      Member<&ICPDFEncryption::GetLastError>(1, "GetLastError").Params("psVal"),
      Member<&ICPDFEncryption::GetPermissionFlag>(2, "GetPermissionFlag"),
      Member<&ICPDFEncryption::GetEncryptionLevel>(3, "GetEncryptionLevel"),
      Member<&ICPDFEncryption::SetPermissions>(4, "SetPermissions").Params("sEncryptionLevel lPermissionFlag"),
      Member<&ICPDFEncryption::SetUserPassword>(5, "SetUserPassword").Params("bstrUserPassword"),
      Member<&ICPDFEncryption::SetOwnerPassword>(6, "SetOwnerPassword").Params("bstrOwnerPassword"),
      Member<&ICPDFEncryption::IsUserPasswordSetUp>(7, "IsUserPasswordSetUp"),
      Member<&ICPDFEncryption::IsOwnerPasswordSetUp>(8, "IsOwnerPasswordSetUp"),
      Member<&ICPDFEncryption::GetAuthority>(9, "GetAuthority"),
      Member<&ICPDFEncryption::ChangeOwnerAuthority>(10, "ChangeOwnerAuthority").Params("bstrOwnerPassword"),
      Member<&ICPDFEncryption::get_DocObject>(11, "DocObject", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFEncryption::put_DocObject>(11, "DocObject", K::kPropertyPut).Params("newVal"),
  };
  static const vd::com::InterfaceInfo info{"ICPDFEncryption", IID_ICPDFEncryption, "ICPDFEncryption Interface",
                                           members,
                                                &FolvexTypeLib};
  return info;
}

// The returned reference keeps the document alive until the calling method ends. Success leaves
// lastError_ as it was, so callers must set it themselves.
std::shared_ptr<SharedDocument> CPDFEncryption::Document() {
  auto document = document_.lock();
  if (!document || !document->IsOpen()) {
    lastError_ = kNoDocumentRecord;
    return nullptr;
  }
  return document;
}

HRESULT CPDFEncryption::GetLastError(SHORT* psVal) { return ReportLastError(lastError_, psVal); }

LONG CPDFEncryption::GetPermissionFlag() {
  auto document = Document();
  if (!document) return 0;
  const PdfSecHandler* h = CurrentHandler(document->get());
  // The key length is in bytes: 5 is 40-bit and 16 is 128-bit. Anything else is an error here,
  // while GetEncryptionLevel answers 0 for it without one.
  if (h == nullptr || (h->keyLength != 5 && h->keyLength != 16)) {
    lastError_ = Status16(kPdfSecBadLevel);
    return 0;
  }
  int32_t p = 0;
  PdfSecGetP(h, &p);
  // A 128-bit handler still at "everything" reads back as its default word.
  if (h->keyLength == 16 && p == -4) p = -1028;
  int32_t flags = 0;
  const int status = PdfSecPToPermissions(h->keyLength, p, &flags);
  lastError_ = Status16(status);
  return status == 0 ? flags : 0;
}

SHORT CPDFEncryption::GetEncryptionLevel() {
  auto document = Document();
  if (!document) return 0;
  lastError_ = 0;
  const PdfSecHandler* h = CurrentHandler(document->get());
  if (h == nullptr) return 0;
  return h->keyLength == 5 ? 40 : h->keyLength == 16 ? 128 : 0;
}

VARIANT_BOOL CPDFEncryption::SetPermissions(SHORT sEncryptionLevel, LONG lPermissionFlag) {
  auto document = Document();
  if (!document) return kFalse;
  int32_t p = 0;
  int status = SecurityPFor(sEncryptionLevel, lPermissionFlag, &p);
  const PdfSecHandler* h = CurrentHandler(document->get());
  // Owner authority is asked for only when a handler exists. On a document without one the call
  // goes on to SecuritySetup with the given level.
  if (status == 0 && h != nullptr && h->ownerAuthority == 0) status = kPdfSecRemoveNeedsOwner;
  // The mask leaves out both password flags, so the password arguments merely fill their places.
  if (status == 0) status = SecuritySetup(document->get(), sEncryptionLevel, "", "", p, kPdfSecSetKeyLength | kPdfSecSetP);
  lastError_ = Status16(status);
  return Result(status == 0);
}

VARIANT_BOOL CPDFEncryption::SetPassword(BSTR password, bool owner) {
  auto document = Document();
  if (!document) return kFalse;
  const PdfSecHandler* h = CurrentHandler(document->get());
  const auto text = AnsiFromBstr(password);
  int status = 0;
  // A password alone cannot make a handler: without one there is no key
  // length to build it for.
  if (h == nullptr) status = kPdfSecBadLevel;
  else if (h->ownerAuthority == 0) status = kPdfSecRemoveNeedsOwner;
  else if (!text) status = kPdfSecWrongPassword;
  else
    status = SecuritySetup(document->get(), 0, owner ? *text : "", owner ? "" : *text, 0,
                           owner ? kPdfSecSetOwnerPassword : kPdfSecSetUserPassword);
  lastError_ = Status16(status);
  return Result(status == 0);
}

VARIANT_BOOL CPDFEncryption::SetUserPassword(BSTR bstrUserPassword) { return SetPassword(bstrUserPassword, false); }
VARIANT_BOOL CPDFEncryption::SetOwnerPassword(BSTR bstrOwnerPassword) { return SetPassword(bstrOwnerPassword, true); }

VARIANT_BOOL CPDFEncryption::IsUserPasswordSetUp() {
  auto document = Document();
  if (!document) return kFalse;
  if (CurrentHandler(document->get()) == nullptr) {
    lastError_ = 0;
    return kFalse;
  }
  const int status = CheckPasswordKeepingKey(document->get(), false, "");
  lastError_ = Status16(status);
  // The answer is read from a refused check: a wrong-password status means yes. A true result
  // therefore comes with that status as the last error, not with 0.
  return Result(status == kPdfSecWrongPassword);
}

VARIANT_BOOL CPDFEncryption::IsOwnerPasswordSetUp() {
  auto document = Document();
  if (!document) return kFalse;
  const PdfSecHandler* h = CurrentHandler(document->get());
  if (h == nullptr) {
    lastError_ = 0;
    return kFalse;
  }
  // Offers the user password as the owner password: if it is accepted, no separate owner password
  // is in force and the answer is false. The string is a copy, so it does not depend on the
  // handler's storage during the check.
  const std::string user(h->userPassword.View());
  const int status = CheckPasswordKeepingKey(document->get(), true, user);
  lastError_ = Status16(status);
  return Result(status == kPdfSecWrongPassword);
}

SHORT CPDFEncryption::GetAuthority() {
  auto document = Document();
  // With no live document the lesser right is reported, and the last error tells this apart from a
  // real answer.
  if (!document) return ENCRYPTION_USER_AUTHORITY;
  lastError_ = 0;
  const PdfSecHandler* h = CurrentHandler(document->get());
  // Without security every right is the user's own.
  return static_cast<SHORT>(h == nullptr ? ENCRYPTION_OWNER_AUTHORITY : h->ownerAuthority);
}

VARIANT_BOOL CPDFEncryption::ChangeOwnerAuthority(BSTR bstrOwnerPassword) {
  auto document = Document();
  if (!document) return kFalse;
  const auto text = AnsiFromBstr(bstrOwnerPassword);
  int status = 0;
  // Success whatever was passed, even a password that does not convert, because this test comes
  // first.
  if (CurrentHandler(document->get()) == nullptr) status = 0;  // nothing to prove
  else if (!text) status = kPdfSecWrongOwnerPassword;
  else status = PdfSecChangeOwnerAuthority(document->get()->security.get(), document->get()->file.get(), *text);
  lastError_ = Status16(status);
  return Result(status == 0);
}

HRESULT CPDFEncryption::get_DocObject(VARIANT* pVal) {
  // A null pointer returns before lastError_ is touched, so the earlier status survives.
  if (pVal == nullptr) return S_FALSE;
  auto document = Document();
  if (!document) return S_FALSE;
  lastError_ = 0;
  pVal->vt = vd::com::VT_BYREF;
  pVal->byref = document->get();
  return S_OK;
}

HRESULT CPDFEncryption::put_DocObject(VARIANT newVal) {
  auto document = newVal.vt == vd::com::VT_BYREF ? SharedDocument::Find(newVal.byref) : nullptr;
  if (!document) {
    lastError_ = kNoDocumentRecord;
    return S_FALSE;
  }
  lastError_ = 0;
  // Stored as a weak reference, so this object never delays the closing of the document. A refused
  // value returns earlier and keeps the previous tie.
  document_ = document;
  return S_OK;
}

}  // namespace folvex::com

// The security operations of the Folvex engine: encrypting a file, telling
// whether it is encrypted or needs a password, reading, changing and
// removing its settings, and checking passwords. The file on disk changes
// only through a whole save after every step succeeded.
#include "vorta3/services/pdf/com_pdf_engine.h"

#include "folvex/com/folvex_ids.h"
#include "vorta3/services/pdf/com_values.h"

namespace vorta3 {

using pdf::Bstr;
using pdf::IsTrue;

using folvex::com::ICPDFDoc;
using vd::com::ScopedBstr;

// ---- steps ---------------------------------------------------------------------

CComPdfEngine::Encryption CComPdfEngine::GetEncryption(ICPDFDoc* doc) {
  // Null comes back both for a document without an encryption object and for an object that
  // refuses the encryption interface; the callers here take either as "not encrypted". Adopt takes
  // over the reference the call returned, and QueryInterface adds a second one for the caller.
  auto object = vd::com::ComPtr<vd::com::IDispatch>::Adopt(doc->GetEncryption());
  Encryption encryption;
  if (object && object->QueryInterface(folvex::com::IID_ICPDFEncryption, encryption.receive_void()) != vd::com::S_OK)
    return nullptr;
  return encryption;
}

// Answers 1 or 0 for a document that opened, and -1 when it would not open without a password. A
// null document or an empty name gives 0, just as an unencrypted file does.
int CComPdfEngine::HasEncryption(ICPDFDoc* doc, std::string_view file) {
  if (doc == nullptr || file.empty()) return 0;
  return Guarded("HasEncryption", [&] {
    const ScopedBstr path = Bstr(file);
    if (!IsTrue(doc->Open(path.get()))) {
      ReadStatus(doc);
      return -1;
    }
    // The temporary encryption pointer is gone at the end of this statement, so no reference to it
    // is held while the document closes.
    const int result = GetEncryption(doc) ? 1 : 0;
    if (!IsTrue(doc->Close())) ReadStatus(doc);
    return result;
  });
}

// Tries a plain open and closes again at once; -1 is the one sign of failure. The status is read
// before returning because NeedsPassword goes on to look at libStatus_.
int CComPdfEngine::TryOpen(ICPDFDoc* doc, std::string_view file) {
  if (doc == nullptr || file.empty()) return 0;
  return Guarded("TryOpen", [&] {
    const ScopedBstr path = Bstr(file);
    if (!IsTrue(doc->Open(path.get()))) {
      ReadStatus(doc);
      return -1;
    }
    if (!IsTrue(doc->Close())) ReadStatus(doc);
    return 0;
  });
}

// Works on a document that is already open and changes it in memory only; RemoveSecurity does the
// save. A document without encryption counts as success, since there is nothing left to remove.
int CComPdfEngine::RemoveEncryption(ICPDFDoc* doc, std::string_view owner) {
  if (doc == nullptr) return 0;
  return Guarded("RemoveEncryption", [&] {
    const Encryption encryption = GetEncryption(doc);
    if (!encryption) return 1;
    // The owner password is tried only while the open document has authority 0; with other values
    // the removal is attempted directly and the password is not looked at.
    if (encryption->GetAuthority() == 0) {
      const ScopedBstr password = Bstr(owner);
      if (!IsTrue(encryption->ChangeOwnerAuthority(password.get()))) {
        ReadStatus(doc);
        return 0;
      }
    }
    if (!IsTrue(doc->RemoveEncryption())) {
      ReadStatus(doc);
      return 0;
    }
    return 1;
  });
}

// For a document without encryption this returns 1 and leaves info as it was, so the caller must
// pass a cleared record and look at bEncryption, not at the result alone.
int CComPdfEngine::QueryEncryption(ICPDFDoc* doc, PDFInfo& info) {
  if (doc == nullptr) return 0;
  return Guarded("QueryEncryption", [&] {
    const Encryption encryption = GetEncryption(doc);
    if (!encryption) return 1;
    info.bEncryption = 1;
    info.Level = encryption->GetEncryptionLevel();
    info.lFlag = encryption->GetPermissionFlag();
    info.Authority = encryption->GetAuthority();
    // The flags are 16-bit booleans widened with their sign (-1 for true).
    info.bUEncryption = static_cast<std::int16_t>(encryption->IsUserPasswordSetUp());
    info.bOEncryption = static_cast<std::int16_t>(encryption->IsOwnerPasswordSetUp());
    return 1;
  });
}

// Replaces the protection in memory: gain owner rights with the present password, drop the old
// encryption, then set permissions and both new passwords. Without encryption it returns 1
// unchanged, and ChangeSecurity still saves.
int CComPdfEngine::ModifyEncryption(ICPDFDoc* doc, const PDFInfo& info, std::string_view owner) {
  if (doc == nullptr) return 0;
  return Guarded("ModifyEncryption", [&] {
    const Encryption encryption = GetEncryption(doc);
    if (!encryption) return 1;
    // The strings live in named objects because get() only lends its pointer; they have to last
    // until the whole chain below has run.
    const ScopedBstr ownerNow = Bstr(owner);
    const ScopedBstr newUser = Bstr(SecretView(info.szUserPassward));
    const ScopedBstr newOwner = Bstr(SecretView(info.szOwnerPassward));
    // The && chain fixes the order and stops at the first refusal. If SetUserPassword fails, for
    // example, the old encryption is already gone from the open document, but the 0 returned keeps
    // ChangeSecurity from saving it.
    const bool done = IsTrue(encryption->ChangeOwnerAuthority(ownerNow.get())) && IsTrue(doc->RemoveEncryption()) &&
                      IsTrue(encryption->SetPermissions(info.Level, static_cast<vd::com::LONG>(info.lFlag))) &&
                      IsTrue(encryption->SetUserPassword(newUser.get())) &&
                      IsTrue(encryption->SetOwnerPassword(newOwner.get()));
    if (!done) ReadStatus(doc);
    return done ? 1 : 0;
  });
}

// Tells three cases apart: 2 for no encryption, 1 for owner rights that are present, not needed or
// gained with the password, 0 for a refused password. CPdfAccess::CheckOwnerAuthority depends on
// the difference between 2 and 1.
int CComPdfEngine::QueryOwnerAuthority(ICPDFDoc* doc, std::string_view owner) {
  if (doc == nullptr) return 0;
  return Guarded("QueryOwnerAuthority", [&] {
    const Encryption encryption = GetEncryption(doc);
    if (!encryption) return 2;
    if (!IsTrue(encryption->IsOwnerPasswordSetUp())) return 1;
    if (encryption->GetAuthority() != 0) return 1;
    const ScopedBstr password = Bstr(owner);
    if (IsTrue(encryption->ChangeOwnerAuthority(password.get()))) return 1;
    ReadStatus(doc);
    return 0;
  });
}

// Unlike QueryOwnerAuthority, this puts the password to the library even when the document already
// has owner rights, so the answer is about the password itself. CheckOwnerPassword needs that.
int CComPdfEngine::ChangeOwnerAuthority(ICPDFDoc* doc, std::string_view password) {
  if (doc == nullptr) return 0;
  return Guarded("ChangeOwnerAuthority", [&] {
    const Encryption encryption = GetEncryption(doc);
    if (!encryption) return 1;
    const ScopedBstr text = Bstr(password);
    if (IsTrue(encryption->ChangeOwnerAuthority(text.get()))) return 1;
    ReadStatus(doc);
    return 0;
  });
}

// The library takes one password, and the owner's wins when it is not empty: user "a" with owner
// "b" tries "b", user "a" with an empty owner tries "a".
int CComPdfEngine::OpenSecure(ICPDFDoc* doc, std::string_view file, std::string_view user, std::string_view owner) {
  if (doc == nullptr || file.empty()) return 0;
  return Guarded("OpenSecure", [&] {
    const ScopedBstr path = Bstr(file);
    const ScopedBstr password = Bstr(!owner.empty() ? owner : user);
    if (IsTrue(doc->OpenSecure(path.get(), password.get()))) return 1;
    ReadStatus(doc);
    return 0;
  });
}

// ---- operations --------------------------------------------------------------------

int CComPdfEngine::Encrypt(std::string_view file, const PDFInfo& info) {
  // The file is opened with empty passwords, so one that needs a password to open stops at
  // OpenDoc, before any new encryption is made.
  if (file.empty()) return Fail(kPdfStatusFailed);
  return Guarded("Encrypt", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    if (!OpenDoc(doc, file, "", "")) return 0;
    const ScopedBstr user = Bstr(SecretView(info.szUserPassward));
    const ScopedBstr owner = Bstr(SecretView(info.szOwnerPassward));
    auto made = vd::com::ComPtr<vd::com::IDispatch>::Adopt(
        doc->CreateEncryption(info.Level, user.get(), owner.get(), static_cast<vd::com::LONG>(info.lFlag)));
    // A null object is how a failed CreateEncryption shows; returning here keeps the unprotected
    // document from being saved as if it had succeeded.
    if (!made) {
      ReadStatus(doc);
      return 0;
    }
    return SaveDoc(doc, file);
  });
}

// Both 1 and -1 from HasEncryption become 1, so a file that cannot be opened without a password is
// reported as encrypted too.
int CComPdfEngine::IsEncrypted(std::string_view file) {
  return Guarded("IsEncrypted", [&] {
    const Doc doc = NewDoc();
    // Opened and closed by HasEncryption; only released here.
    return HasEncryption(doc.get(), file) != 0 ? 1 : 0;
  });
}

// A failed open alone does not prove a password is wanted, so the status must say so as well. The
// && looks at libStatus_ only after a failure, when TryOpen has just read it.
int CComPdfEngine::NeedsPassword(std::string_view file) {
  return Guarded("NeedsPassword", [&] {
    const Doc doc = NewDoc();
    return TryOpen(doc.get(), file) == -1 && libStatus_ == kPdfStatusNeedsPassword ? 1 : 0;
  });
}

int CComPdfEngine::RemoveSecurity(std::string_view file, std::string_view user, std::string_view owner) {
  if (file.empty()) return Fail(kPdfStatusFailed);
  if (IsEncrypted(file) == 0) return 0;
  return Guarded("RemoveSecurity", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    // Either step failing returns before SaveDoc, which leaves the file on disk as it was.
    if (!OpenDoc(doc, file, user, owner) || !RemoveEncryption(doc, owner)) return 0;
    return SaveDoc(doc, file);
  });
}

int CComPdfEngine::GetSecurityInfo(std::string_view file, std::string_view user, std::string_view owner,
                                   PDFInfo& info) {
  if (file.empty()) return Fail(kPdfStatusFailed);
  // An unencrypted file returns 0 with info untouched; CPdfAccess::AskPassword relies on this to
  // keep such files out of the password list.
  if (IsEncrypted(file) == 0) return 0;
  return Guarded("GetSecurityInfo", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    if (!OpenDoc(doc, file, user, owner)) return 0;
    return QueryEncryption(doc, info);
  });
}

int CComPdfEngine::ChangeSecurity(std::string_view file, std::string_view user, std::string_view owner,
                                  const PDFInfo& info) {
  if (file.empty()) return Fail(kPdfStatusFailed);
  return Guarded("ChangeSecurity", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    if (!OpenDoc(doc, file, user, owner) || !ModifyEncryption(doc, info, owner)) return 0;
    return SaveDoc(doc, file);
  });
}

int CComPdfEngine::CheckOwnerAuthority(std::string_view file, std::string_view user, std::string_view owner,
                                       const PDFInfo&) {
  if (file.empty()) return Fail(kPdfStatusFailed);
  return Guarded("CheckOwnerAuthority", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    if (!OpenDoc(doc, file, user, owner)) return 0;
    // The 0, 1 or 2 of QueryOwnerAuthority goes out unchanged, so callers must not treat the
    // result as a plain yes or no.
    return QueryOwnerAuthority(doc, owner);
  });
}

// The document must first open with the given passwords; only then is the owner password tested on
// its own. A file without encryption passes with 1.
int CComPdfEngine::CheckOwnerPassword(std::string_view file, std::string_view user, std::string_view owner) {
  if (file.empty()) return Fail(kPdfStatusFailed);
  return Guarded("CheckOwnerPassword", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    if (!OpenDoc(doc, file, user, owner)) return 0;
    return ChangeOwnerAuthority(doc, owner);
  });
}

// OpenSecure prefers the owner password, so a caller who wants the user password tested passes an
// empty owner, as CPdfAccess::AskPassword does.
int CComPdfEngine::CheckUserPassword(std::string_view file, std::string_view user, std::string_view owner) {
  if (file.empty()) return Fail(kPdfStatusFailed);
  return Guarded("CheckUserPassword", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    if (!OpenDoc(doc, file, user, owner)) return 0;
    return OpenSecure(doc, file, user, owner);
  });
}

}  // namespace vorta3

/*
 * Passes the page-edit commands' calls to one CPdfAccess and fits the engine's answers to the
 * port. Page edits have their status reduced to done or not done, while queries and security calls
 * return it unchanged, so OnPdfSecurity can compare it with 1 itself. The object holds just a
 * reference, so the CPdfAccess must outlive it.
 */
#include "vorta3/app/edit/pdf_edit_access.h"

#include "vorta3/services/pdf/pdf_access.h"

namespace vorta3 {

int CPdfEditAccess::GetCapabilities() { return access_.GetCapabilities(); }

int CPdfEditAccess::GetPageCount(const std::string& file) { return access_.GetPageCount(file); }

int CPdfEditAccess::IsEncrypted(const std::string& file) { return access_.IsEncrypted(file); }

// The engine answers 1 for done and 0 or a negative status for not done.
bool CPdfEditAccess::DeletePages(const std::string& file, int first, int count) {
  // The comparison matters: converted straight to bool, a negative status would count as done.
  return access_.ZELDeletePages(file, first, count) > 0;
}

bool CPdfEditAccess::InsertPages(const std::string& target, int after, const std::string& source, int firstSource,
                                 int count) {
  return access_.ZELInsertPages(target, after, source, firstSource, count, 0) > 0;
}

bool CPdfEditAccess::ReplacePages(const std::string& target, int first, const std::string& source, int firstSource,
                                  int count) {
  return access_.ZELReplacePage(target, first, source, firstSource, count, 0) > 0;
}

int CPdfEditAccess::CreateFromPages(const std::string& target, int index, const std::string& file,
                                    const PDFInfo& security, int page, bool newFile, int angle) {
  const int made = access_.CreateFromPages(target, index, file, SecretView(security.szUserPassward),
                                           SecretView(security.szOwnerPassward), page, newFile ? 1 : 0, angle);
  // Success is 0 here, unlike the bool edits above: an engine answer of 1 gives 0, and 0 or -3
  // gives -1. A caller must not test this result for truth.
  return made > 0 ? 0 : -1;
}

int CPdfEditAccess::CheckOwnerAuthority(const std::string& file, const PDFInfo& info) {
  return access_.CheckOwnerAuthority(file, info);
}

int CPdfEditAccess::Encrypt(const std::string& file, const PDFInfo& info) { return access_.Encrypt(file, info); }

int CPdfEditAccess::ChangeSecurity(const std::string& file, const PDFInfo& info) {
  return access_.ChangeSecurity(file, info);
}

int CPdfEditAccess::RemoveSecurity(const std::string& file) { return access_.RemoveSecurity(file); }

}  // namespace vorta3

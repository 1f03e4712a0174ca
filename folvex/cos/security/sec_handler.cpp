// The handler record: creation, copy, and wiping what must not outlive it.
#include <string.h>

#include <algorithm>
#include <new>

#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/security/security_limits.h"
#include "folvex/cos/status.h"

namespace folvex {

// Keeps passwords and keys from staying in memory after use and makes independent copies of a
// handler record. Passwords sit in a fixed area that Set clears before refilling, so nothing
// longer from before survives behind a shorter one. The destructors clear the file key and object
// keys, and PdfSecCopy relies on these types' own assignments to duplicate a record.
PdfSecPassword& PdfSecPassword::operator=(const PdfSecPassword& other) {
  if (this != &other) Set(other.View());
  return *this;
}

void PdfSecPassword::Set(std::string_view password) {
  const size_t n = std::min(password.size(), limits::kMaxPasswordBytes);
  // The source may be this very area (a password set from itself).
  std::array<char, 36> copy{};
  std::copy_n(password.data(), n, copy.begin());
  // Clearing the whole area, not just length_ bytes, removes the tail of a longer earlier
  // password.
  Wipe();
  std::copy_n(copy.begin(), n, bytes_.begin());
  // explicit_bzero, unlike memset, is not dropped as a dead store on a buffer about to go out of
  // scope.
  explicit_bzero(copy.data(), copy.size());
  length_ = static_cast<int32_t>(n);
}

void PdfSecPassword::Wipe() {
  explicit_bzero(bytes_.data(), bytes_.size());
  length_ = 0;
}

PdfSecHandler::~PdfSecHandler() { explicit_bzero(fileKey.data(), fileKey.size()); }

PdfSecObjectKeyBytes::~PdfSecObjectKeyBytes() { explicit_bzero(bytes.data(), bytes.size()); }

std::unique_ptr<PdfSecHandler> PdfSecNew() {
  return std::unique_ptr<PdfSecHandler>(new (std::nothrow) PdfSecHandler());
}

int PdfSecCopy(const PdfSecHandler* from, PdfSecHandler* to) {
  if (to == nullptr) return kPdfBadArgument;
  if (from == nullptr || from == to) return kPdfOk;
  // String and vector assignments report lack of memory by throwing, PdfBytesSet by status; both
  // end as kPdfNoMemory. Nothing is rolled back, so after that status the record at to may mix old
  // and new fields.
  try {
    to->ref = from->ref;
    if (PdfBytesSet(&to->ownerValue, from->ownerValue.length, from->ownerValue.data.get()) != kPdfOk ||
        PdfBytesSet(&to->userValue, from->userValue.length, from->userValue.data.get()) != kPdfOk) {
      return kPdfNoMemory;
    }
    to->permissionsP = from->permissionsP;
    to->comPermissions = from->comPermissions;
    to->version = from->version;
    to->revision = from->revision;
    to->userPassword = from->userPassword;
    to->ownerPassword = from->ownerPassword;
    to->cryptFilters = from->cryptFilters;
    to->stmF = from->stmF;
    to->strF = from->strF;
    to->encryptMetadata = from->encryptMetadata;
    to->keyLength = from->keyLength;
    to->fileKey = from->fileKey;
    to->ownerAuthority = from->ownerAuthority;
  } catch (const std::bad_alloc&) {
    return kPdfNoMemory;
  }
  return kPdfOk;
}

}  // namespace folvex

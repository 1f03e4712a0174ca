// The security step of opening a document.
#include "folvex/cos/security/sec_permissions.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/xref.h"

namespace folvex {

int PdfSecOpen(PdfFile* file, PdfSecState* state, std::string_view password, bool emptyPasswordOnly) {
  if (file == nullptr || state == nullptr) return kPdfBadArgument;
  if (file->encrypt.empty()) return kPdfOk;
  std::unique_ptr<PdfSecHandler> handler;
  int status = PdfSecReadEncryptDict(&handler, file->encrypt, file);
  if (status == kPdfOk) {
    status = PdfSecTryEmptyPassword(file, handler.get());
    if (status == kPdfSecPasswordNeeded && !emptyPasswordOnly) {
      status = PdfSecAuthenticate(file, handler.get(), password);
    } else if (status == kPdfOk && !emptyPasswordOnly && !password.empty()) {
      // The empty user password opens the file, but the caller gave the owner
      // password: it grants owner rights. Any other password leaves the user
      // rights the empty one gave (a failed check changes nothing).
      PdfSecAuthenticate(file, handler.get(), password);
    }
  }
  if (status != kPdfOk) {
    PdfSecInstallReadHooks(file, nullptr);
    return status;
  }
  PdfSecMapPermissions(handler.get());
  PdfSecInstallReadHooks(file, handler.get());
  state->secRead = std::move(handler);
  state->secChanged.reset();
  state->secActive = state->secRead.get();
  state->encryptOnSave = 1;
  return kPdfOk;
}

}  // namespace folvex

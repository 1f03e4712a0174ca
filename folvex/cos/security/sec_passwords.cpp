// Checking user and owner passwords (Algorithms 3.6 and 3.7) and opening
// with a password.
#include <cstring>

#include "folvex/cos/security/sec_cipher_steps.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/xref.h"

namespace folvex {
namespace {

// A password is checked by deriving a file key from it, computing the user value that key would
// give and comparing this with the stored one. An owner password takes one step more: its own key
// unlocks the padded user password, which then goes through the same user check.
// PdfSecAuthenticate tries one password in both roles, user first, and records the authority and
// the passwords in the handler for later use by the security set-up.
const PdfBytes* FileId(const PdfFile* file) { return file != nullptr ? file->id : nullptr; }

// The comparisons below read up to 32 bytes of userValue with memcmp and never look at its length,
// so this test has to come before them.
bool UserValueLooksRight(const PdfSecHandler& h) { return h.userValue.length == 32 && h.ownerValue.length == 32; }

// Compares the /U that the key would give with the stored one: all 32 bytes
// for revision 2, the first 16 for revisions 3 and 4.
int CheckUserPasswordR2(const PdfSecHandler& h, std::span<const uint8_t> key) {
  sec::Padded expected;
  // A failed computation must not look like a wrong password: PdfSecAuthenticate goes on to the
  // owner check only after kPdfSecWrongPassword.
  if (!sec::ComputeUserValueR2(h, key, &expected)) return kPdfSecFailed;
  return std::memcmp(expected.data(), h.userValue.data.get(), 32) == 0 ? kPdfOk : kPdfSecWrongPassword;
}

int CheckUserPasswordR3R4(const PdfSecHandler& h, std::span<const uint8_t> key, std::string_view id) {
  sec::Padded expected;
  if (!sec::ComputeUserValueR3R4(h, key, id, &expected)) return kPdfSecFailed;
  return std::memcmp(expected.data(), h.userValue.data.get(), 16) == 0 ? kPdfOk : kPdfSecWrongPassword;
}

// The padded user password that the owner password unlocks.
int RecoverPadded(const PdfSecHandler& h, std::string_view ownerPassword, sec::Padded* padded) {
  sec::Digest ownerKey;
  const bool r3 = h.UsesRevision3();
  bool ok = r3 ? sec::ComputeOwnerKeyR3R4(h, ownerPassword, &ownerKey) : sec::ComputeOwnerKeyR2(h, ownerPassword, &ownerKey);
  // Revision 2 uses the first 5 bytes of the digest (40 bits); later revisions use keyLength
  // bytes, so 16 takes all of an MD5 digest.
  const std::span<const uint8_t> key(ownerKey.data(), r3 ? static_cast<size_t>(h.keyLength) : 5);
  ok = ok && (r3 ? sec::RecoverPaddedUserPasswordR3R4(h, key, padded) : sec::RecoverPaddedUserPasswordR2(h, key, padded));
  // explicit_bzero is used because a plain memset of a local about to die may be optimised away.
  explicit_bzero(ownerKey.data(), ownerKey.size());
  return ok ? kPdfOk : kPdfSecFailed;
}

}  // namespace

int PdfSecCheckUserPassword(const PdfFile* file, PdfSecHandler* handler, std::string_view password) {
  if (handler == nullptr) return kPdfBadArgument;
  if (!UserValueLooksRight(*handler)) return kPdfSecFailed;
  std::array<uint8_t, 16> key{};
  int status = PdfSecComputeKey(key.data(), password, handler, FileId(file));
  if (status == kPdfOk) {
    const std::span<const uint8_t> k(key.data(), static_cast<size_t>(handler->keyLength));
    status = handler->UsesRevision3() ? CheckUserPasswordR3R4(*handler, k, sec::IdBytes(FileId(file)))
                                      : CheckUserPasswordR2(*handler, k);
  }
  if (status == kPdfOk) handler->fileKey = key;  // a failed check changes nothing
  explicit_bzero(key.data(), key.size());
  return status;
}

int PdfSecCheckOwnerPassword(const PdfFile* file, PdfSecHandler* handler, std::string_view password) {
  if (handler == nullptr) return kPdfBadArgument;
  if (!UserValueLooksRight(*handler)) return kPdfSecFailed;
  sec::Padded padded;
  int status = RecoverPadded(*handler, password, &padded);
  if (status == kPdfOk) {
    // A wrong owner password is not noticed until here: it unlocks meaningless bytes, which then
    // fail the user check. The padding is passed along too, which does no harm, as a 32-byte
    // password is already at full padded length.
    status = PdfSecCheckUserPassword(file, handler, {reinterpret_cast<const char*>(padded.data()), padded.size()});
  }
  explicit_bzero(padded.data(), padded.size());
  return status;
}

// Does not verify ownerPassword: a wrong one also yields bytes, so check it first, as
// PdfSecAuthenticate does.
int PdfSecRecoverUserPassword(std::string_view ownerPassword, PdfSecPassword* userPasswordOut,
                              const PdfSecHandler* handler) {
  if (handler == nullptr || userPasswordOut == nullptr) return kPdfBadArgument;
  if (!UserValueLooksRight(*handler)) return kPdfSecFailed;
  sec::Padded padded;
  const int status = RecoverPadded(*handler, ownerPassword, &padded);
  if (status == kPdfOk) userPasswordOut->Set({reinterpret_cast<const char*>(padded.data()), padded.size()});
  explicit_bzero(padded.data(), padded.size());
  return status;
}

int PdfSecAuthenticate(const PdfFile* file, PdfSecHandler* handler, std::string_view password) {
  if (handler == nullptr) return kPdfBadArgument;
  // The user role comes first, so a password valid in both roles gives user authority only.
  int status = PdfSecCheckUserPassword(file, handler, password);
  if (status == kPdfOk) {
    handler->ownerAuthority = 0;
    handler->userPassword.Set(password);
    return kPdfOk;
  }
  if (status != kPdfSecWrongPassword) return status;
  status = PdfSecCheckOwnerPassword(file, handler, password);
  if (status != kPdfOk) return status;
  handler->ownerAuthority = 1;
  handler->ownerPassword.Set(password);
  return PdfSecRecoverUserPassword(password, &handler->userPassword, handler);
}

int PdfSecTryEmptyPassword(const PdfFile* file, PdfSecHandler* handler) {
  // Without a handler there is nothing to unlock, which counts as success.
  if (handler == nullptr) return kPdfOk;
  const int status = PdfSecAuthenticate(file, handler, {});
  // PdfSecOpen goes on to the caller's password only when it sees this code.
  return status == kPdfSecWrongPassword ? kPdfSecPasswordNeeded : status;
}

}  // namespace folvex

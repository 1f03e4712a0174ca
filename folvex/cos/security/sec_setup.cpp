// Security set-up on a document: a changed copy of the handler read from the
// file becomes the one applied on save, with new /O, /ID and /U.
#include "folvex/cos/security/sec_setup.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "folvex/cos/document/document.h"
#include "folvex/cos/security/sec_cipher_steps.h"
#include "folvex/cos/security/sec_permissions.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/xref.h"

namespace folvex {

// Changes the security of an open document and makes its file identifiers. PdfSecSetup edits a
// copy of the handler read from the file, kept in secChanged, so that the original remains as it
// was for reading; PdfSecRemove drops that copy and turns encryption on save off.
// PdfSecChangeOwnerAuthority instead raises the rights of the active handler in place. Both set-up
// and removal refuse a handler with user authority, so that step has to come first for a document
// opened with its user password.
int PdfDateNow(const vd::platform::Clock& clock, std::string* out) {
  if (out == nullptr) return kPdfBadArgument;
  const vd::platform::LocalTime now = clock.Now();
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute,
                now.second);
  out->assign(text);
  return kPdfOk;
}

namespace {

// Writes the digest as a PDF hex string: 16 bytes become 32 digits between angle brackets, and
// byte 0x3f becomes "3f".
std::string HexOf(const sec::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id = "<";
  for (const uint8_t b : digest) {
    id.push_back(kDigits[b >> 4]);
    id.push_back(kDigits[b & 15]);
  }
  id.push_back('>');
  return id;
}

}  // namespace

int PdfMakeFileId(const PdfFile* file, const std::string& path, const PdfInfo* info, std::string_view now,
                  std::pair<std::string, std::string>* out) {
  if (out == nullptr) return kPdfBadArgument;
  std::string text;
  if (now.empty()) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The nanoseconds keep two identifiers made within the same second apart.
    text = std::to_string(ts.tv_sec) + "." + std::to_string(ts.tv_nsec);
  } else {
    text.assign(now);
  }
  text += path;
  if (info != nullptr) {
    for (const auto* value : {&info->keywords, &info->subject, &info->title, &info->author, &info->creator,
                              &info->producer, &info->creationDate, &info->modDate, &info->trapped}) {
      // Absent values add nothing to the text, not even a separator.
      if (value->has_value()) text += **value;
    }
  }
  sec::Digest digest;
  if (!sec::Md5({{reinterpret_cast<const uint8_t*>(text.data()), text.size()}}, &digest)) return kPdfSecFailed;
  out->second = HexOf(digest);
  // "<>" and "()" are the empty PDF string in its hex and literal forms, so either one counts as
  // having no identifier.
  const bool hasFirst = file != nullptr && file->id[0].length > 0 && file->id[0].View() != "<>" &&
                        file->id[0].View() != "()";
  // The first string stays with a document through its saves while the second changes each time; a
  // new document gets the same string in both.
  out->first = hasFirst ? std::string(file->id[0].View()) : out->second;
  return kPdfOk;
}

int PdfSecMakeFileId(PdfFile* file, const PdfInfo* info, std::string_view now) {
  if (file == nullptr) return kPdfBadArgument;
  std::string text;
  if (now.empty()) {
    PdfDateNow(file->document != nullptr ? *file->document->clock : vd::platform::SystemClock(), &text);
  } else {
    text.assign(now);
  }
  if (info != nullptr) {
    for (const auto* value : {&info->title, &info->author, &info->creator, &info->producer}) {
      if (value->has_value()) {
        std::string bytes;
        // Hashes the decoded bytes, where PdfMakeFileId hashes the values as they are stored.
        PdfDecodeStringBytes(**value, &bytes);
        text += bytes;
      }
    }
  }
  sec::Digest digest;
  if (!sec::Md5({{reinterpret_cast<const uint8_t*>(text.data()), text.size()}}, &digest)) return kPdfSecFailed;
  const std::string id = HexOf(digest);
  if (PdfBytesSet(&file->id[1], static_cast<uint32_t>(id.size()), id.data()) != kPdfOk) return kPdfNoMemory;
  // An existing first string is kept, as in PdfMakeFileId.
  if (file->id[0].length == 0 || file->id[0].View() == "<>" || file->id[0].View() == "()") {
    if (PdfBytesSet(&file->id[0], static_cast<uint32_t>(id.size()), id.data()) != kPdfOk) return kPdfNoMemory;
  }
  return kPdfOk;
}

int PdfSecSetup(PdfSecState* state, PdfFile* file, const PdfInfo* info, int32_t keyBits, std::string_view ownerPassword,
                std::string_view userPassword, int32_t permissionsP, int32_t what, std::string_view now) {
  if (state == nullptr || file == nullptr) return kPdfBadArgument;
  // Both handlers are tested before anything is changed: user authority in either one blocks the
  // set-up.
  if ((state->secActive != nullptr && state->secActive->ownerAuthority == 0) ||
      (state->secRead && state->secRead->ownerAuthority == 0)) {
    return kPdfSecOwnerNeeded;
  }
  state->encryptOnSave = 1;
  // Copies only while the active handler is still the one read, or when there is none. A later
  // call finds the copy already active and adds its changes to it.
  if (state->secActive == nullptr || state->secActive == state->secRead.get()) {
    auto fresh = PdfSecNew();
    if (!fresh) return kPdfNoMemory;
    const int copied = PdfSecCopy(state->secRead.get(), fresh.get());
    if (copied != kPdfOk) return copied;
    state->secChanged = std::move(fresh);
    state->secActive = state->secChanged.get();
  }
  PdfSecHandler* h = state->secActive;
  const bool setOwner = (what & kPdfSecSetOwnerPassword) != 0;
  const bool setUser = (what & kPdfSecSetUserPassword) != 0;
  // Only the first 32 bytes of a password count in these algorithms, so two longer ones that
  // differ after that are the same password. An empty owner password is exempt.
  if (setOwner && setUser && !ownerPassword.empty() && ownerPassword.substr(0, 32) == userPassword.substr(0, 32)) {
    return kPdfSecSamePasswords;
  }
  if (setOwner) {
    // With only the owner password being set, the new one is compared with the user password
    // already held.
    if (!ownerPassword.empty() && !h->userPassword.empty() && !setUser &&
        ownerPassword.substr(0, 32) == h->userPassword.View()) {
      return kPdfSecSamePasswords;
    }
    h->ownerPassword.Set(ownerPassword);
  }
  if (setUser) {
    // When both are set, ownerPassword already holds the new value here, because the owner step
    // ran first.
    if (!userPassword.empty() && !h->ownerPassword.empty() && userPassword.substr(0, 32) == h->ownerPassword.View()) {
      return kPdfSecSamePasswords;
    }
    h->userPassword.Set(userPassword);
  }
  if (what & kPdfSecSetKeyLength) {
    if (keyBits != 40 && keyBits != 128) return kPdfSecBadLevel;
    h->keyLength = static_cast<int16_t>(keyBits / 8);
  }
  // Has to follow the key length step, since revision, version and the mapped word all depend on
  // keyLength.
  if (what & kPdfSecSetP) {
    h->permissionsP = permissionsP;
    if (h->keyLength == 5) {
      h->revision = 2;
      h->version = 1;
    } else if (h->keyLength == 16) {
      h->revision = 3;
      h->version = 2;
    }
    PdfSecMapPermissions(h);
  }
  // A handler read from a file may have another key length, such as 8 bytes; it is refused here
  // unless the call also set a new length.
  if (h->keyLength != 5 && h->keyLength != 16) return kPdfSecBadLevel;
  if (h->revision < 2 || h->revision > 4) return kPdfSecBadLevel;
  // Equal passwords that are not empty leave user authority only; two empty ones still give owner
  // authority.
  h->ownerAuthority = h->userPassword.View() != h->ownerPassword.View() || h->userPassword.empty() ? 1 : 0;
  // The order matters: the key behind /U is derived from /O and the first /ID string, so both must
  // be final before the user value is computed.
  int status = PdfSecComputeOwnerValue(h->ownerPassword.View(), h->userPassword.View(), h);
  if (status == kPdfOk) status = PdfSecMakeFileId(file, info, now);
  if (status == kPdfOk) status = PdfSecComputeUserValue(h->fileKey.data(), h->userPassword.View(), h, file->id);
  return status;
}

int PdfSecRemove(PdfSecState* state) {
  if (state == nullptr || state->secActive == nullptr) return kPdfOk;
  if (state->secActive->ownerAuthority == 0) return kPdfSecRemoveNeedsOwner;
  // Falls back to the handler read from the file, which is kept because the open document may
  // still need it for decrypting.
  if (state->secActive != state->secRead.get()) {
    state->secChanged.reset();
    state->secActive = state->secRead.get();
  }
  state->encryptOnSave = 0;
  return kPdfOk;
}

int PdfSecChangeOwnerAuthority(PdfSecState* state, const PdfFile* file, std::string_view password) {
  if (state == nullptr || state->secActive == nullptr) return kPdfBadArgument;
  PdfSecHandler* h = state->secActive;
  if (h->ownerAuthority == 1) return kPdfOk;
  // The checks must not replace the key the document is read with.
  const std::array<uint8_t, 16> key = h->fileKey;
  auto restore = [&] { h->fileKey = key; };
  if (password.empty()) {
    // A copy, so the password being checked does not point into the handler that the check may
    // modify.
    const PdfSecPassword user = h->userPassword;
    // With no password given, the user password already held is tried as the owner password, which
    // succeeds when the file uses one password for both roles.
    if (PdfSecCheckOwnerPassword(file, h, user.View()) == kPdfOk) {
      restore();
      h->ownerAuthority = 1;
      return kPdfOk;
    }
  }
  // An empty password that got no further above is still tried here as the owner password itself.
  if (PdfSecCheckOwnerPassword(file, h, password) != kPdfOk) {
    restore();
    return kPdfSecWrongOwnerPassword;
  }
  // Runs only after the owner check passed. A password that also opens the file as user does not
  // prove owner rights, so it is refused. Both checks store a key on success, hence the restore
  // before either return.
  const bool alsoUser = PdfSecCheckUserPassword(file, h, password) == kPdfOk;
  restore();
  if (alsoUser) return kPdfSecRemoveNeedsOwner;
  h->ownerAuthority = 1;
  h->ownerPassword.Set(password);
  return kPdfOk;
}

}  // namespace folvex

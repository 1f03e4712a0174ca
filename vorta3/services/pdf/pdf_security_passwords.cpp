/*
 * Puts a user and an owner secret into a PDF record's encryption fields, making up the owner
 * secret when the caller gives none.
 */
#include "vorta3/services/pdf/pdf_security_passwords.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace vorta3 {
namespace {

SharedSecret RandomOwnerPassword() {
  std::array<unsigned char, 16> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return nullptr;
  std::array<char, 33> text{};
  // Each call writes two digits and a NUL that the next pair overwrites; the last NUL lands in
  // text[32], which is why the array has 33 chars.
  for (std::size_t i = 0; i < bytes.size(); ++i) std::snprintf(&text[2 * i], 3, "%02x", bytes[i]);
  SharedSecret secret = MakeSecret(std::string_view(text.data(), 32));
  std::fill(text.begin(), text.end(), '\0');
  std::fill(bytes.begin(), bytes.end(), 0);
  return secret;
}

}  // namespace

bool SetSecurityPasswords(PDFInfo& info, const SharedSecret& user, const SharedSecret& owner) {
  // Made before `info` is touched, so that a failure can still return early.
  SharedSecret newOwner = SecretView(owner).empty() ? RandomOwnerPassword() : owner;
  if (!newOwner) return false;
  const bool hasUser = !SecretView(user).empty();
  info.bEncryption = 1;
  info.bUEncryption = hasUser ? 1 : 0;
  info.szUserPassward = hasUser ? user : nullptr;
  info.bOEncryption = 1;
  info.szOwnerPassward = std::move(newOwner);
  return true;
}

}  // namespace vorta3

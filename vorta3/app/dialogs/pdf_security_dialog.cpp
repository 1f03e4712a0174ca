/*
 * Turns a document's present security into check-box state and starting passwords, then judges
 * what the user typed. The constructor fills the state, the setters change it while the dialog is
 * open, and OnOK checks the texts against it. Starting and resulting passwords are separate
 * members; the results and the key length stay unset until OnOK returns 0.
 */
#include "vorta3/app/dialogs/pdf_security_dialog.h"

#include "platform/text_codec.h"

namespace vorta3 {

namespace {

// The engine's permission bits by key length.
constexpr long k40DenyPrint = 2, k40DenyEdit = 4;
constexpr long k128DenyPrint = 0x2000, k128DenyEdit = 0x100;

}  // namespace

CPdfSecurityDialog::CPdfSecurityDialog(const PDFInfo& start, std::string fileName) : fileName_(std::move(fileName)) {
  // Otherwise the member defaults stand: both passwords off, no restrictions, a 128-bit key.
  if (start.bEncryption != 1) return;
  // The engine reports its on-flags as -1 as well as 1.
  if (start.bUEncryption != 0) {
    m_nOpenPassword = 1;
    if (!SecretView(start.szUserPassward).empty()) startUser_ = start.szUserPassward;
  }
  if (start.bOEncryption != 0) {
    m_nPermissionPassword = 1;
    if (!SecretView(start.szOwnerPassward).empty()) startOwner_ = start.szOwnerPassward;
  }
  // Every level but 40 is treated as 128. The level also picks the masks: flags 6 set both
  // restrictions at 40 bits, while 0x2100 sets neither there and both at 128.
  const bool weak = start.Level == 40;
  m_nKeyIndex = weak ? kKey40 : kKey128;
  m_nNoPrint = (start.lFlag & (weak ? k40DenyPrint : k128DenyPrint)) != 0 ? 1 : 0;
  m_nNoEdit = (start.lFlag & (weak ? k40DenyEdit : k128DenyEdit)) != 0 ? 1 : 0;
}

void CPdfSecurityDialog::SetOpenPassword(bool on) {
  m_nOpenPassword = on ? 1 : 0;
  if (!on) startUser_.reset();
}

void CPdfSecurityDialog::SetPermissionPassword(bool on) {
  m_nPermissionPassword = on ? 1 : 0;
  if (on) return;
  startOwner_.reset();
  m_nNoPrint = 0;
  m_nNoEdit = 0;
}

int CPdfSecurityDialog::OnOK(std::string_view user, std::string_view userAgain, std::string_view owner,
                             std::string_view ownerAgain) {
  if (user.empty() && owner.empty()) return kTextNoPassword;
  // Refuses only when both confirmations are missing. With just the user's missing, the mismatch
  // check below answers instead.
  if (userAgain.empty() && ownerAgain.empty()) return kTextNoConfirmation;
  if ((m_nOpenPassword != 0 && user.empty()) || (m_nPermissionPassword != 0 && owner.empty())) return kTextNoPassword;
  // Case is ignored here but counts in the confirmations below.
  if (vd::platform::EqualsIgnoreCase(user, owner)) return kTextSamePasswords;
  if (m_nPermissionPassword != 0 && owner != ownerAgain) return kTextOwnerMismatch;
  if (m_nOpenPassword != 0 && user != userAgain) return kTextUserMismatch;
  user_ = MakeSecret(user);
  owner_ = MakeSecret(owner);
  keyLength_ = m_nKeyIndex == kKey128 ? 128 : 40;
  return 0;
}

}  // namespace vorta3

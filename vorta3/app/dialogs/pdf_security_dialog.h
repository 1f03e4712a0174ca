// The security of a PDF document as the user sets it: a password that opens
// it (the user password), a password for its permissions and security (the
// owner password), the key length and two restrictions for readers who open
// it with the user password. Each password is typed twice. The passwords
// stay in the dialog's edits until OK; the model keeps them only as shared
// secrets and never writes them anywhere.
#pragma once

#include <string>
#include <string_view>

#include "vorta3/services/pages/page_info.h"

namespace vorta3 {

class CPdfSecurityDialog {
 public:
  static constexpr int kFileLabel = 1303, kFileName = 1326, kPasswordGroup = 1436, kOpenCheck = 1433,
                       kUserLabel = 1434, kUserEdit = 1327, kPermissionCheck = 1432, kOwnerLabel = 1435,
                       kOwnerEdit = 1367, kPermissionGroup = 1369, kKeyLabel = 1437, kKeyList = 1000,
                       kNoPrintCheck = 1374, kNoEditCheck = 1375, kConfirmGroup = 1422, kUserAgainLabel = 1376,
                       kUserAgainEdit = 1328, kOwnerAgainLabel = 1368, kOwnerAgainEdit = 1370;
  static constexpr int kCaptionText = 551, kFileLabelText = 690, kPasswordGroupText = 642, kOpenCheckText = 639,
                       kUserLabelText = 767, kPermissionCheckText = 640, kOwnerLabelText = 766,
                       kPermissionGroupText = 548, kKeyLabelText = 643, kKey40Text = 644, kKey128Text = 645,
                       kNoPrintText = 549, kNoEditText = 550, kConfirmGroupText = 635, kUserAgainText = 774,
                       kOwnerAgainText = 773;
  // What OK refuses, in the order it is checked.
  static constexpr int kTextNoPassword = 769, kTextNoConfirmation = 770, kTextSamePasswords = 633,
                       kTextOwnerMismatch = 771, kTextUserMismatch = 772;
  // The key-length list's entries.
  static constexpr int kKey40 = 0, kKey128 = 1;

  // `start` is the document's present security, `fileName` its name
  // without a page suffix.
  CPdfSecurityDialog(const PDFInfo& start, std::string fileName);

  const std::string& FileName() const { return fileName_; }
  // What the password edits show at the start (the confirmations start empty).
  const SharedSecret& StartUserPassword() const { return startUser_; }
  const SharedSecret& StartOwnerPassword() const { return startOwner_; }

  // The check boxes. Switching a group off empties its passwords (the view
  // empties its edits); switching the permission group off also clears
  // both restrictions.
  void SetOpenPassword(bool on);
  void SetPermissionPassword(bool on);
  void SetNoPrint(bool on) { m_nNoPrint = on ? 1 : 0; }
  void SetNoEdit(bool on) { m_nNoEdit = on ? 1 : 0; }
  void SetKeyIndex(int index) { m_nKeyIndex = index == kKey40 ? kKey40 : kKey128; }
  // The key length can be chosen while at least one password is on.
  bool KeyLengthEnabled() const { return m_nOpenPassword != 0 || m_nPermissionPassword != 0; }

  // OK with the texts of the four edits: 0 accepts (the passwords and the
  // key length are taken), otherwise the number of the text that tells the
  // user what is wrong.
  int OnOK(std::string_view user, std::string_view userAgain, std::string_view owner, std::string_view ownerAgain);

  // After OK.
  const SharedSecret& GetUserPassword() const { return user_; }
  const SharedSecret& GetOwnerPassword() const { return owner_; }
  int KeyLength() const { return keyLength_; }

  int m_nOpenPassword = 0;
  int m_nPermissionPassword = 0;
  int m_nNoPrint = 0;
  int m_nNoEdit = 0;
  int m_nKeyIndex = kKey128;

 private:
  std::string fileName_;
  SharedSecret startUser_, startOwner_;
  SharedSecret user_, owner_;
  int keyLength_ = 0;
};

}  // namespace vorta3

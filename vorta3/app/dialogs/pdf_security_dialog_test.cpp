// The PDF security dialog's rules without a display: what the document's
// present security shows, the group switches, and what OK refuses in order.
#include "vorta3/app/dialogs/pdf_security_dialog.h"

#include <gtest/gtest.h>

namespace vorta3 {
namespace {

using S = CPdfSecurityDialog;

// Both passwords are filled in whatever the flags say, so a case with a flag at 0 shows that the
// flag, not the text, decides what the dialog starts with.
PDFInfo Secured(int user, int owner, short level, long flags) {
  PDFInfo info;
  info.bEncryption = 1;
  info.bUEncryption = user;
  info.bOEncryption = owner;
  info.szUserPassward = MakeSecret("reader");
  info.szOwnerPassward = MakeSecret("keeper");
  info.Level = level;
  info.lFlag = flags;
  return info;
}

TEST(PdfSecurityDialog, StartsFromTheDocumentsSecurity) {
  // Passwords, level and flags are all set here and only bEncryption is off, so the first case
  // fails if the constructor reads any of them without checking it.
  PDFInfo plain = Secured(1, 1, 40, 6);
  plain.bEncryption = 0;
  // Flags 6 are the 40-bit codes 2 and 4 together, and 0x2100 is the 128-bit pair 0x2000 and
  // 0x100. The 0x20 in the last case matches no mask, so both restrictions stay off. The "no
  // editing" case has its permission password off and still expects noEdit 1: the constructor
  // reads restrictions from the flags alone.
  const struct {
    const char* name;
    PDFInfo start;
    int open, permission, noPrint, noEdit, key;
    const char *user, *owner;
  } cases[] = {
      {"not encrypted: whatever else it holds", plain, 0, 0, 0, 0, S::kKey128, "", ""},
      {"40 bits, both forbidden", Secured(1, 1, 40, 6), 1, 1, 1, 1, S::kKey40, "reader", "keeper"},
      {"40 bits, the 128-bit codes mean nothing", Secured(0, 1, 40, 0x2100), 0, 1, 0, 0, S::kKey40, "", "keeper"},
      {"128 bits, both forbidden", Secured(1, 1, 128, 0x2100), 1, 1, 1, 1, S::kKey128, "reader", "keeper"},
      {"128 bits, no editing", Secured(1, 0, 128, 0x100), 1, 0, 0, 1, S::kKey128, "reader", ""},
      {"the engine's -1 for on", Secured(-1, -1, 128, 0x20), 1, 1, 0, 0, S::kKey128, "reader", "keeper"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const S dialog(c.start, "/scans/a.pdf");
    EXPECT_EQ(dialog.m_nOpenPassword, c.open);
    EXPECT_EQ(dialog.m_nPermissionPassword, c.permission);
    EXPECT_EQ(dialog.m_nNoPrint, c.noPrint);
    EXPECT_EQ(dialog.m_nNoEdit, c.noEdit);
    EXPECT_EQ(dialog.m_nKeyIndex, c.key);
    // A start password that was never set is expected to read as empty text, which is why the
    // cases use "" for it.
    EXPECT_EQ(SecretView(dialog.StartUserPassword()), c.user);
    EXPECT_EQ(SecretView(dialog.StartOwnerPassword()), c.owner);
    // Either box is enough, so the sum of the two expected flags stands for the "or" in
    // KeyLengthEnabled.
    EXPECT_EQ(dialog.KeyLengthEnabled(), c.open + c.permission > 0);
  }
}

// Starts with both passwords and both restrictions on, so each cleared value is a real change. The
// boxes go off one at a time to show that the key length stays available until the second is off.
TEST(PdfSecurityDialog, SwitchingThePermissionPasswordOffClearsTheRestrictions) {
  S dialog(Secured(1, 1, 128, 0x2100), "a.pdf");
  dialog.SetPermissionPassword(false);
  EXPECT_EQ(dialog.m_nNoPrint, 0);
  EXPECT_EQ(dialog.m_nNoEdit, 0);
  EXPECT_TRUE(dialog.StartOwnerPassword() == nullptr) << "its password goes with the group";
  EXPECT_TRUE(dialog.KeyLengthEnabled()) << "the open password is still on";
  dialog.SetOpenPassword(false);
  EXPECT_FALSE(dialog.KeyLengthEnabled());
}

TEST(PdfSecurityDialog, OkChecksInOrderAndTakesThePasswordsOnlyWhenAccepted) {
  // Where a row could fail several checks, it expects the earliest. Letter case is tested both
  // ways: "Secret" and "sECRET" count as the same password, yet "O1" does not confirm "o1". With
  // both boxes off and nothing typed, it is the first check that refuses, since the later
  // empty-password check looks only at boxes that are on.
  const struct {
    const char* name;
    bool open, permission;
    const char *user, *userAgain, *owner, *ownerAgain;
    int refused;
  } cases[] = {
      {"both boxes off: nothing typed", false, false, "", "", "", "", S::kTextNoPassword},
      {"no confirmation", true, true, "u1", "", "o1", "", S::kTextNoConfirmation},
      {"open box with an empty user password", true, true, "", "", "o1", "o1", S::kTextNoPassword},
      {"permission box with an empty owner password", true, true, "u1", "u1", "", "x", S::kTextNoPassword},
      {"the same password in other letter case", true, true, "Secret", "Secret", "sECRET", "sECRET",
       S::kTextSamePasswords},
      {"owner confirmation differs", true, true, "u1", "u1", "o1", "o2", S::kTextOwnerMismatch},
      {"owner confirmation in other case", true, true, "u1", "u1", "o1", "O1", S::kTextOwnerMismatch},
      {"user confirmation differs", true, true, "u1", "U1", "o1", "o1", S::kTextUserMismatch},
      {"only the open password", true, false, "u1", "u1", "", "", 0},
      {"both passwords", true, true, "u1", "u1", "o1", "o1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog for each row, so nothing taken by an accepted row can hide a refusal in the
    // next.
    S dialog(PDFInfo{}, "a.pdf");
    dialog.SetOpenPassword(c.open);
    dialog.SetPermissionPassword(c.permission);
    EXPECT_EQ(dialog.OnOK(c.user, c.userAgain, c.owner, c.ownerAgain), c.refused);
    if (c.refused != 0) {
      // Results are assigned after the last check, so a refusal at any step must leave both
      // secrets null and the length 0.
      EXPECT_TRUE(dialog.GetUserPassword() == nullptr && dialog.GetOwnerPassword() == nullptr);
      EXPECT_EQ(dialog.KeyLength(), 0);
      continue;
    }
    EXPECT_EQ(SecretView(dialog.GetUserPassword()), c.user);
    EXPECT_EQ(SecretView(dialog.GetOwnerPassword()), c.owner);
    // No row picks a key, so this is the default index kKey128 turned into bits.
    EXPECT_EQ(dialog.KeyLength(), 128);
  }
}

TEST(PdfSecurityDialog, TheChosenKeyLengthIsTakenOnOk) {
  // Index 7 is no list entry; SetKeyIndex turns everything but kKey40 into kKey128.
  for (const auto& [index, bits] : {std::pair{S::kKey40, 40}, {S::kKey128, 128}, {7, 128}}) {
    S dialog(PDFInfo{}, "a.pdf");
    dialog.SetOpenPassword(true);
    dialog.SetKeyIndex(index);
    // The owner texts may stay empty because the permission box is off. The check is fatal since
    // KeyLength would still be 0 after a refusal.
    ASSERT_EQ(dialog.OnOK("u", "u", "", ""), 0);
    EXPECT_EQ(dialog.KeyLength(), bits) << index;
  }
}

}  // namespace
}  // namespace vorta3

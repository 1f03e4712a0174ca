// The PDF security dialog on screen, off-screen: what it shows of the
// document's security, the groups following their boxes, OK's messages
// keeping it open, and no password left in its edits once it closed.
#include "vorta3/app/dialogs/pdf_security_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "vorta3/app/dialogs/dialog_qt_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::QtDialogTest;
using dialog_testing::RecordingBoxes;
using PdfSecurityViewTest = QtDialogTest;
using S = CPdfSecurityDialog;

// The lookup goes through the CVortaDialog that WhileModal hands to the lambda, by the control
// numbers declared in the model class.
QLineEdit* Edit(CVortaDialog& d, int id) { return d.ControlAs<QLineEdit>(id); }
QCheckBox* Box(CVortaDialog& d, int id) { return d.ControlAs<QCheckBox>(id); }

// Walks one editing session: a document with a user password only and a 40-bit key opens, gains an
// owner password, a print restriction and a 128-bit key, is refused once by OK and accepted the
// second time. The view must pass what is typed on to the model, which is read after the dialog
// has closed.
TEST_F(PdfSecurityViewTest, ShowsTheDocumentsSecurityAndTakesTheNewOne) {
  RecordingBoxes boxes;
  PDFInfo start;
  start.bEncryption = 1;
  start.bUEncryption = 1;
  start.szUserPassward = MakeSecret("reader");
  start.Level = 40;
  start.lFlag = 1;
  S model(start, "/scans/report.pdf");
  CPdfSecurityView view(model);
  // Filled inside the lambda and read again after DoModal returned; view is still in scope then,
  // so the edits can still be asked for their text.
  std::vector<QLineEdit*> edits;
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    EXPECT_EQ(d.TemplateNumber(), 186);
    EXPECT_EQ(d.windowTitle(), "PDF Security");
    EXPECT_EQ(Edit(d, S::kFileName)->text(), "/scans/report.pdf");
    for (int id : {S::kUserEdit, S::kUserAgainEdit, S::kOwnerEdit, S::kOwnerAgainEdit}) {
      edits.push_back(Edit(d, id));
      EXPECT_EQ(Edit(d, id)->echoMode(), QLineEdit::Password) << id;
      EXPECT_EQ(Edit(d, id)->maxLength(), 32) << id;
    }
    EXPECT_EQ(Edit(d, S::kUserEdit)->text(), "reader");
    EXPECT_TRUE(Edit(d, S::kUserAgainEdit)->text().isEmpty()) << "confirmations always start empty";
    EXPECT_TRUE(Box(d, S::kOpenCheck)->isChecked());
    // bOEncryption was left unset in start, so the owner group opens switched off.
    EXPECT_FALSE(Edit(d, S::kOwnerEdit)->isEnabled());
    EXPECT_FALSE(Box(d, S::kNoPrintCheck)->isEnabled()) << "restrictions belong to the permission password";
    auto* keys = d.ControlAs<QComboBox>(S::kKeyList);
    // A failing ASSERT returns from this lambda only, not from the test body.
    ASSERT_EQ(keys->count(), 2);
    EXPECT_EQ(keys->currentIndex(), S::kKey40);

    Edit(d, S::kUserAgainEdit)->setText("reader");
    Click(d, S::kPermissionCheck);
    EXPECT_TRUE(Edit(d, S::kOwnerEdit)->isEnabled());
    Edit(d, S::kOwnerEdit)->setText("keeper");
    // Differs from "keeper" in the case of one letter, so the refusal below also shows that the
    // comparison minds case.
    Edit(d, S::kOwnerAgainEdit)->setText("Keeper");
    Click(d, S::kNoPrintCheck);
    keys->setCurrentIndex(S::kKey128);
    Click(d, IDOK);
    ASSERT_EQ(boxes.shown.size(), 1u) << "the owner confirmation differs";
    EXPECT_EQ(boxes.shown[0], "The owner password and its confirmation differ.");
    Edit(d, S::kOwnerAgainEdit)->setText("keeper");
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(SecretView(model.GetUserPassword()), "reader");
  EXPECT_EQ(SecretView(model.GetOwnerPassword()), "keeper");
  EXPECT_EQ(model.KeyLength(), 128);
  EXPECT_EQ(model.m_nNoPrint, 1);
  EXPECT_EQ(model.m_nNoEdit, 0);
  for (QLineEdit* edit : edits) EXPECT_TRUE(edit->text().isEmpty()) << "no password stays in the closed dialog";
}

// Starts with both groups on and switches them off one after the other, to see what each takes
// with it.
TEST_F(PdfSecurityViewTest, SwitchingAGroupOffEmptiesItsPasswordsAndRestrictions) {
  RecordingBoxes boxes;
  PDFInfo start;
  start.bEncryption = 1;
  start.bUEncryption = 1;
  start.bOEncryption = 1;
  start.szUserPassward = MakeSecret("reader");
  start.szOwnerPassward = MakeSecret("keeper");
  start.Level = 128;
  start.lFlag = 0x2100;
  S model(start, "/scans/report.pdf");
  CPdfSecurityView view(model);
  const int result = WhileModal([&] { return view.DoModal(); }, [&](CVortaDialog& d) {
    // With lFlag 0x2100 and the owner group on, both restriction boxes open ticked.
    EXPECT_TRUE(Box(d, S::kNoPrintCheck)->isChecked());
    EXPECT_TRUE(Box(d, S::kNoEditCheck)->isChecked());
    // Confirmations open empty, so this one needs text first; otherwise the check that the click
    // emptied it would pass without proving anything.
    Edit(d, S::kOwnerAgainEdit)->setText("keeper");
    Click(d, S::kPermissionCheck);
    EXPECT_TRUE(Edit(d, S::kOwnerEdit)->text().isEmpty());
    EXPECT_TRUE(Edit(d, S::kOwnerAgainEdit)->text().isEmpty());
    EXPECT_FALSE(Box(d, S::kNoPrintCheck)->isChecked());
    EXPECT_FALSE(Box(d, S::kNoEditCheck)->isChecked());
    // The user password group is still on, and one group is enough to keep the key length open to
    // choice.
    EXPECT_TRUE(d.Control(S::kKeyList)->isEnabled());
    Click(d, S::kOpenCheck);
    EXPECT_FALSE(d.Control(S::kKeyList)->isEnabled()) << "no password: no key length";
    Click(d, IDOK);
    // With both groups off OK is refused, so the dialog is still open and has to be left by
    // Cancel.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], "Enter a user password or an owner password.");
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  // The start held "reader", yet after its group was switched off the model hands out no user
  // password.
  EXPECT_TRUE(model.GetUserPassword() == nullptr);
}

}  // namespace
}  // namespace vorta3

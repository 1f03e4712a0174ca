// The PDF security command as a user runs it: the program's dialog filled in
// off-screen, the file secured by Folvex, and qpdf opening the result only
// with the passwords typed and reporting the restrictions chosen.
#include <gtest/gtest.h>

#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/pdf_security_dialog.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/edit/edit_dialogs_qt.h"
#include "vorta3/app/edit/edit_test_support.h"
#include "vorta3/app/edit/pdf_edit_access.h"
#include "vorta3/app/scan/pipeline/scan_dialogs.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pdf/com_pdf_engine.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/pdf/pdf_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace vorta3::edit_testing {
namespace {

using S = CPdfSecurityDialog;

// Save As is not part of these cases: no file question comes up.
class NoScanDialogs final : public IScanDialogs {
 public:
  bool AskBatchFile(BatchFileChoice&, const std::string&) override { return false; }
  bool AskContinue(ContinueChoice&) override { return false; }
  FileExistsReply AskFileExists(const FileExistsQuestion&) override { return {}; }
};

// Fixture that puts the real Qt dialogs and the real engine behind the edit commands. Its dialogs_
// hides the scripted one of the same name in EditTest, which a test can still reach as
// EditTest::dialogs_.
class PdfSecurityQtTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    // Qt needs the application object before any widget is made, so it comes ahead of the dialogs.
    qt_ = std::make_unique<QApplication>(argc_, argv_);
    ASSERT_TRUE(pdftest::RegisterFolvex(folder_ / "home"));
    g_PdfAccess.SetEngine(std::make_unique<CComPdfEngine>());
    g_PdfAccess.Register();
    app_.SetPdfAccess(&g_PdfAccess);
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, so it has
    // to cope with port_ and dialogs_ being null.
    ASSERT_NE(g_PdfAccess.GetCapabilities() & kPdfCanSecure, 0) << "Folvex secures files";
    port_ = std::make_unique<CPdfEditAccess>(g_PdfAccess);
    dialogs_ = std::make_unique<CQtEditDialogs>(nullptr, scanDialogs_);
    commands_->SetDialogs(dialogs_.get());
    commands_->SetPdf(port_.get());
  }
  void TearDown() override {
    // The commands hold a plain pointer to dialogs_, and g_PdfAccess and the page-file hooks
    // outlast the fixture. They are cleared here so that the next test does not start with this
    // one's objects.
    commands_->SetDialogs(nullptr);
    app_.SetPdfAccess(nullptr);
    pagefiles::SetPdfPageAccess(nullptr);
    pagefiles::SetPdfPageImageReader(nullptr);
    g_PdfAccess.SetEngine(nullptr);
    qt_.reset();
    EditTest::TearDown();
  }
  // setText replaces the whole text and emits textChanged but not textEdited, so this is not the
  // same as key presses.
  static void Type(CVortaDialog& d, int id, const char* text) { d.ControlAs<QLineEdit>(id)->setText(text); }

  NoScanDialogs scanDialogs_;
  std::unique_ptr<CPdfEditAccess> port_;
  std::unique_ptr<CQtEditDialogs> dialogs_;

 private:
  // QApplication keeps references to argc and argv for its whole life. They are therefore members,
  // declared before qt_ so that they are destroyed after it.
  int argc_ = 1;
  char name_[16] = "edit_qt_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> qt_;
};

TEST_F(PdfSecurityQtTest, TheTypedPasswordsAndRestrictionsSecureTheFile) {
  const fs::path pdf = folder_ / "scan.pdf";
  ASSERT_TRUE(pdftest::MakeOwnPdf(pdf, 2, 400, 300, 100));
  Open({pdf.string()});
  ASSERT_TRUE(commands_->IsCommandEnabled(ID_PDF_SECURITY));
  // The first function runs the command, which does not return until its dialog closes; the second
  // plays the user in the meantime. It has to end with a click that closes the dialog, or the
  // command would keep waiting.
  dialog_testing::WhileModal(
      [&] {
        commands_->OnCommand(ID_PDF_SECURITY);
        return 0;
      },
      [&](CVortaDialog& d) {
        EXPECT_EQ(d.ControlAs<QLineEdit>(S::kFileName)->text().toStdString(), pdf.string());
        EXPECT_EQ(d.ControlAs<QComboBox>(S::kKeyList)->currentIndex(), S::kKey128) << "128 bits unless chosen";
        // The box matters as much as the text: OnPdfSecurity passes a typed password on only when
        // its box is ticked.
        dialog_testing::Click(d, S::kOpenCheck);
        Type(d, S::kUserEdit, "reader");
        Type(d, S::kUserAgainEdit, "reader");
        dialog_testing::Click(d, S::kPermissionCheck);
        Type(d, S::kOwnerEdit, "keeper");
        Type(d, S::kOwnerAgainEdit, "keeper");
        dialog_testing::Click(d, S::kNoPrintCheck);
        dialog_testing::Click(d, IDOK);
      });
  // With 128 bits the weak-key question is not asked, so the message that the security was saved
  // is the single box.
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], GetLocalize().GetMessageText(733));

  EXPECT_FALSE(pdftest::QpdfCheck(pdf)) << "no longer opens without a password";
  // The capital R checks that the password is compared by case.
  EXPECT_FALSE(pdftest::QpdfCheck(pdf, "Reader"));
  EXPECT_TRUE(pdftest::QpdfCheck(pdf, "reader"));
  EXPECT_TRUE(pdftest::QpdfCheck(pdf, "keeper"));
  const vd::test::ToolRun shown = vd::test::RunTool({"qpdf", "--show-encryption", "--password=reader", pdf.string()});
  // R is the revision of PDF's standard security handler; revision 3 brought keys longer than 40
  // bits.
  EXPECT_NE(shown.out.find("R = 3"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("print high resolution: not allowed"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("modify other: allowed"), std::string::npos) << shown.out;
  // The page list's record is written separately from the file, after the engine answers 1, so it
  // is checked on its own. Printing denied with editing allowed at 128 bits gives the code 0x2000.
  PDFInfo stored;
  g_PageManager.GetPDFinfoByFile(pdf.c_str(), stored);
  EXPECT_EQ(stored.Level, 128);
  EXPECT_EQ(stored.lFlag, 0x2000);
  EXPECT_EQ(stored.Authority, 1) << "both passwords were typed";
}

// Without a permission password of the user's, the file's restrictions are
// guarded by an owner password nobody knows: neither the open password nor
// the empty one opens the file with owner rights.
TEST_F(PdfSecurityQtTest, WithoutAPermissionPasswordNobodyHasOwnerRights) {
  struct Case {
    const char* what;
    const char* user;  // "" for no open password
    bool denyPrint, denyEdit;
  };
  // The three rounds give the permission codes 0x20, 0x2100 and 0x2000 in turn.
  const Case cases[] = {
      {"open password only", "reader", false, false},
      {"restrictions only", "", true, true},
      {"open password and restrictions", "reader", true, false},
  };
  ScriptedDialogs& scripted = EditTest::dialogs_;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round takes a fresh file: one already secured would go through ChangeSecurity instead
    // of Encrypt.
    const fs::path pdf = folder_ / ("scan" + std::to_string(++n) + ".pdf");
    ASSERT_TRUE(pdftest::MakeOwnPdf(pdf, 1, 400, 300, 100));
    ResetDocument();
    Open({pdf.string()});
    // Reset so that no password or restriction carries over from the round before.
    scripted.security = {};
    scripted.security.openPassword = *c.user != '\0';
    scripted.security.userPassword = MakeSecret(c.user);
    scripted.security.ownerPassword = MakeSecret("");  // what the dialog gives for an empty box
    scripted.security.denyPrint = c.denyPrint;
    scripted.security.denyEdit = c.denyEdit;
    commands_->SetDialogs(&scripted);
    boxes_.shown.clear();
    commands_->OnCommand(ID_PDF_SECURITY);
    commands_->SetDialogs(dialogs_.get());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0], GetLocalize().GetMessageText(733));

    // With restrictions only, the open password is empty and the file still opens without one, so
    // this check applies just to the other rounds.
    if (*c.user != '\0') {
      EXPECT_FALSE(pdftest::QpdfCheck(pdf)) << "no longer opens without a password";
    }
    const vd::test::ToolRun shown =
        vd::test::RunTool({"qpdf", "--show-encryption", std::string("--password=") + c.user, pdf.string()});
    EXPECT_NE(shown.out.find("Supplied password is user password"), std::string::npos) << shown.out;
    // qpdf reports a match with each of the two passwords separately, so both lines are checked.
    // PDF's key scheme falls back to the open password when no owner password is given, which
    // would make "reader" match as owner too.
    EXPECT_EQ(shown.out.find("Supplied password is owner password"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(c.denyPrint ? "print high resolution: not allowed" : "print high resolution: allowed"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find(c.denyEdit ? "modify other: not allowed" : "modify other: allowed"), std::string::npos)
        << shown.out;
  }
}

// Cancel changes nothing on disk.
TEST_F(PdfSecurityQtTest, CancelLeavesTheFileAsItWas) {
  const fs::path pdf = folder_ / "scan.pdf";
  ASSERT_TRUE(pdftest::MakeOwnPdf(pdf, 1, 400, 300, 100));
  const std::string before = vd::test::ReadFile(pdf);
  Open({pdf.string()});
  dialog_testing::WhileModal(
      [&] {
        commands_->OnCommand(ID_PDF_SECURITY);
        return 0;
      },
      [&](CVortaDialog& d) {
        // Fields are filled in first, so the test shows that Cancel discards real input and not
        // just an untouched dialog.
        dialog_testing::Click(d, S::kOpenCheck);
        Type(d, S::kUserEdit, "reader");
        Type(d, S::kUserAgainEdit, "reader");
        dialog_testing::Click(d, IDCANCEL);
      });
  // A cancelled dialog returns from the command before the key warning, the engine call and the
  // saved message, so no box appears.
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(vd::test::ReadFile(pdf), before);
}

}  // namespace
}  // namespace vorta3::edit_testing

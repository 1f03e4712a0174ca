/*
 * Drives the password prompt through a real modal dialog. In each test the first lambda given to
 * WhileModal asks for the password, and the second works on the dialog while it is open and ends
 * it with a click. The answer and the secret are captured by reference and checked after
 * WhileModal returns.
 */
#include "vorta3/app/dialogs/password_input_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include "vorta3/app/dialogs/dialog_qt_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::QtDialogTest;
using PasswordDialogTest = QtDialogTest;

// Looks texts up as the dialog does, so the expectations compare text numbers and do not depend on
// the language.
QString Text(int id) { return CVortaDialog::Text(id); }

TEST_F(PasswordDialogTest, AsksByModeAndTakesAtMost32Characters) {
  struct Row {
    int mode;
    int prompt;
  };
  for (const Row row : {Row{0, 572}, Row{1, 768}}) {
    SCOPED_TRACE(row.mode);
    CQtPasswordPrompt prompt(nullptr);
    SharedSecret typed;
    // Starts as the opposite of the expected answer, so a prompt that never ran would fail the
    // check.
    bool answered = false;
    WhileModal(
        [&] {
          answered = prompt.AskPassword("/scans/secret.pdf", row.mode, typed);
          return 0;
        },
        [&](CVortaDialog& d) {
          EXPECT_EQ(d.TemplateNumber(), 311);
          EXPECT_EQ(d.windowTitle(), Text(673));
          EXPECT_EQ(d.ControlAs<QLabel>(CPasswordInputDialog::kFileNameText)->text(), "/scans/secret.pdf");
          EXPECT_EQ(d.ControlAs<QLabel>(CPasswordInputDialog::kPromptText)->text(), Text(row.prompt));
          EXPECT_EQ(d.ControlAs<QAbstractButton>(IDCANCEL)->text(), Text(82));
          EXPECT_EQ(d.ControlAs<QAbstractButton>(IDOK)->text(), "OK") << "a button the user can read";
          auto* edit = d.ControlAs<QLineEdit>(CPasswordInputDialog::kPasswordEdit);
          // A fatal check, because the lines after it use the pointer.
          ASSERT_NE(edit, nullptr);
          EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
          edit->insert(QString(40, QChar(u'k')));  // as typed: the edit keeps 32
          Click(d, IDOK);
        });
    EXPECT_TRUE(answered);
    EXPECT_EQ(SecretView(typed), std::string(32, 'k'));
  }
}

TEST_F(PasswordDialogTest, CancelGivesNoPassword) {
  CQtPasswordPrompt prompt(nullptr);
  SharedSecret typed;
  bool answered = true;
  WhileModal(
      [&] {
        answered = prompt.AskPassword("/scans/secret.pdf", 0, typed);
        return 0;
      },
      [&](CVortaDialog& d) {
        // Text is entered before Cancel, so the null secret at the end shows that typed input was
        // dropped, not that there was none.
        d.ControlAs<QLineEdit>(CPasswordInputDialog::kPasswordEdit)->insert("typed");
        Click(d, IDCANCEL);
      });
  EXPECT_FALSE(answered);
  EXPECT_EQ(typed, nullptr);
}

}  // namespace
}  // namespace vorta3

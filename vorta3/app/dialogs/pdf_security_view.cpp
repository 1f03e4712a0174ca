/*
 * Shows the PDF security form and passes the user's input to its model. OnInitDialog fills the
 * widgets from the model and only then connects them, so filling does not write back. Later
 * changes go to the model first, and ShowGroups redraws from it. The password texts stay in the
 * edits until OnOK gives them to the model for checking, and done empties the edits however the
 * dialog ends.
 */
#include "vorta3/app/dialogs/pdf_security_view.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <functional>

#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/pdf/pdf_limits.h"

namespace vorta3 {

using S = CPdfSecurityDialog;

namespace {

// Used both to set the edits up and to empty them in done, so a password edit added to the form
// belongs here as well.
constexpr int kPasswordEdits[] = {S::kUserEdit, S::kUserAgainEdit, S::kOwnerEdit, S::kOwnerAgainEdit};

// An edit's text for one check; the caller wipes it.
QByteArray Typed(CVortaDialog& dialog, int id) { return dialog.ControlAs<QLineEdit>(id)->text().toUtf8(); }

// Does not own the text: the byte array must outlive the view and stay unchanged while the view is
// in use.
std::string_view View(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

CPdfSecurityView::CPdfSecurityView(CPdfSecurityDialog& model, QWidget* owner)
    : CVortaDialog(kTemplatePdfSecurity, owner), model_(model) {}

void CPdfSecurityView::OnInitDialog() {
  // Without a document there is nothing to protect: the form stays as built.
  if (model_.FileName().empty()) return;
  setWindowTitle(Text(S::kCaptionText));
  for (const auto& [id, text] : {std::pair{S::kFileLabel, S::kFileLabelText}, {S::kPasswordGroup, S::kPasswordGroupText},
                                 {S::kOpenCheck, S::kOpenCheckText}, {S::kUserLabel, S::kUserLabelText},
                                 {S::kPermissionCheck, S::kPermissionCheckText}, {S::kOwnerLabel, S::kOwnerLabelText},
                                 {S::kPermissionGroup, S::kPermissionGroupText}, {S::kKeyLabel, S::kKeyLabelText},
                                 {S::kNoPrintCheck, S::kNoPrintText}, {S::kNoEditCheck, S::kNoEditText},
                                 {S::kConfirmGroup, S::kConfirmGroupText}, {S::kUserAgainLabel, S::kUserAgainText},
                                 {S::kOwnerAgainLabel, S::kOwnerAgainText}, {IDOK, kTextOk},
                                 {IDCANCEL, kTextCancel}}) {
    SetControlText(id, text);
  }
  ControlAs<QLineEdit>(S::kFileName)->setText(QString::fromStdString(model_.FileName()));
  for (int id : kPasswordEdits) {
    auto* edit = ControlAs<QLineEdit>(id);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(pdf::kMaxPasswordChars);
    // Comes before the start passwords are set below; the confirmations stay empty, so a password
    // that is kept must be typed again.
    edit->clear();
  }
  auto* keys = ControlAs<QComboBox>(S::kKeyList);
  keys->clear();
  qsizetype longest = 0;
  for (int text : {S::kKey40Text, S::kKey128Text}) {
    keys->addItem(Text(text));
    longest = std::max(longest, Text(text).size());
  }
  // Allows six pixels per character of the longest entry, so 20 characters give a list at least
  // 120 wide.
  keys->view()->setMinimumWidth(static_cast<int>(6 * longest));
  // The model's index is used directly as the row, which works because the 40-bit text was added
  // first (kKey40 is 0) and the 128-bit one second (kKey128 is 1).
  keys->setCurrentIndex(model_.m_nKeyIndex);
  ControlAs<QLineEdit>(S::kUserEdit)->setText(QString::fromUtf8(SecretView(model_.StartUserPassword())));
  ControlAs<QLineEdit>(S::kOwnerEdit)->setText(QString::fromUtf8(SecretView(model_.StartOwnerPassword())));
  ShowGroups();

  // A password box switched off empties its password and confirmation.
  const auto group = [this](int check, int edit, int again, std::function<void(bool)> set) {
    // `clicked` is used because ShowGroups calls setChecked on these same boxes, and that must not
    // run this handler.
    connect(ControlAs<QCheckBox>(check), &QCheckBox::clicked, this, [this, edit, again, set](bool on) {
      set(on);
      if (!on) {
        ControlAs<QLineEdit>(edit)->clear();
        ControlAs<QLineEdit>(again)->clear();
      }
      // Runs after `set`, so switching the permission password off also unticks the two
      // restrictions the model has just cleared.
      ShowGroups();
    });
  };
  group(S::kOpenCheck, S::kUserEdit, S::kUserAgainEdit, [this](bool on) { model_.SetOpenPassword(on); });
  group(S::kPermissionCheck, S::kOwnerEdit, S::kOwnerAgainEdit,
        [this](bool on) { model_.SetPermissionPassword(on); });
  // `toggled` fires for setChecked too, but ShowGroups sets the value the model already holds, so
  // writing it back changes nothing.
  connect(ControlAs<QCheckBox>(S::kNoPrintCheck), &QCheckBox::toggled, this,
          [this](bool on) { model_.SetNoPrint(on); });
  connect(ControlAs<QCheckBox>(S::kNoEditCheck), &QCheckBox::toggled, this, [this](bool on) { model_.SetNoEdit(on); });
  // Connected after the list is filled: adding the first item makes row 0 current, and an earlier
  // connection would have overwritten the model's choice with kKey40.
  connect(keys, &QComboBox::currentIndexChanged, this, [this](int index) { model_.SetKeyIndex(index); });
}

// Redraws from the model alone and leaves the password texts untouched. The restrictions are
// enabled with the permission password, the key length with either password.
void CPdfSecurityView::ShowGroups() {
  const bool open = model_.m_nOpenPassword != 0;
  const bool permission = model_.m_nPermissionPassword != 0;
  ControlAs<QCheckBox>(S::kOpenCheck)->setChecked(open);
  ControlAs<QCheckBox>(S::kPermissionCheck)->setChecked(permission);
  for (int id : {S::kUserLabel, S::kUserEdit, S::kUserAgainLabel, S::kUserAgainEdit}) Control(id)->setEnabled(open);
  for (int id : {S::kOwnerLabel, S::kOwnerEdit, S::kOwnerAgainLabel, S::kOwnerAgainEdit, S::kNoPrintCheck,
                 S::kNoEditCheck}) {
    Control(id)->setEnabled(permission);
  }
  ControlAs<QCheckBox>(S::kNoPrintCheck)->setChecked(model_.m_nNoPrint != 0);
  ControlAs<QCheckBox>(S::kNoEditCheck)->setChecked(model_.m_nNoEdit != 0);
  Control(S::kKeyLabel)->setEnabled(model_.KeyLengthEnabled());
  Control(S::kKeyList)->setEnabled(model_.KeyLengthEnabled());
}

bool CPdfSecurityView::OnOK() {
  QByteArray user = Typed(*this, S::kUserEdit), userAgain = Typed(*this, S::kUserAgainEdit);
  QByteArray owner = Typed(*this, S::kOwnerEdit), ownerAgain = Typed(*this, S::kOwnerAgainEdit);
  const int refused = model_.OnOK(View(user), View(userAgain), View(owner), View(ownerAgain));
  // The model has read the views by now, so the buffers can be overwritten, and this happens
  // before the message box, which may stay open for long.
  for (QByteArray* bytes : {&user, &userAgain, &owner, &ownerAgain}) bytes->fill('\0');
  if (refused == 0) return true;
  // The model's refusal code is itself the number of the message. The edits keep their text, so
  // the user can correct one entry without typing the rest again.
  AppMessageBox(this, GetLocalize().GetMessageText(refused), true);
  return false;
}

void CPdfSecurityView::done(int result) {
  // The typed passwords do not outlive the dialog in its widgets.
  for (int id : kPasswordEdits) {
    // The edits are emptied before the base ends the dialog. After an accepted OK the model
    // already holds its secrets, so clearing loses nothing.
    if (auto* edit = ControlAs<QLineEdit>(id)) edit->clear();
  }
  CVortaDialog::done(result);
}

}  // namespace vorta3

/*
 * Asks for a PDF password and hands it on as a shared secret. AskPassword builds the dialog for
 * one question and runs it; OnOK moves the typed text into password_, which AskPassword passes to
 * its caller after IDOK.
 */
#include "vorta3/app/dialogs/password_input_dialog.h"

#include <QLineEdit>

#include "vorta3/services/pdf/pdf_limits.h"

namespace vorta3 {

namespace {
constexpr int kTextPasswordTitle = 673;
constexpr int kTextPasswordCancel = 82;
constexpr int kTextOpenPassword = 572;
constexpr int kTextOwnerPassword = 768;
}  // namespace

CPasswordInputDialog::CPasswordInputDialog(int mode, std::string fileName, QWidget* owner)
    : CVortaDialog(kTemplatePasswordInput, owner), mode_(mode), fileName_(std::move(fileName)) {}

void CPasswordInputDialog::OnInitDialog() {
  setWindowTitle(Text(kTextPasswordTitle));
  SetControlText(IDCANCEL, kTextPasswordCancel);
  if (auto* name = Control(kFileNameText)) name->setProperty("text", QString::fromStdString(fileName_));
  // Every mode other than 0 shows the owner prompt.
  SetControlText(kPromptText, mode_ == 0 ? kTextOpenPassword : kTextOwnerPassword);
  if (auto* edit = ControlAs<QLineEdit>(kPasswordEdit)) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(pdf::kMaxPasswordChars);
    edit->clear();
  }
}

bool CPasswordInputDialog::OnOK() {
  auto* edit = ControlAs<QLineEdit>(kPasswordEdit);
  if (edit == nullptr) return false;
  // The limit counts UTF-16 units, not bytes: 32 letters "é" pass and become 64 bytes of UTF-8.
  QByteArray bytes = edit->text().left(pdf::kMaxPasswordChars).toUtf8();
  password_ = MakeSecret(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // Wiped after MakeSecret has read the buffer; the other order would hand it zeros.
  bytes.fill('\0');
  edit->clear();
  return true;
}

bool CQtPasswordPrompt::AskPassword(std::string_view file, int mode, SharedSecret& typed) {
  CPasswordInputDialog dialog(mode, std::string(file), owner_);
  // On any other ending `typed` is left as the caller passed it.
  if (dialog.DoModalWithParent(owner_) != IDOK) return false;
  typed = dialog.Password();
  return true;
}

}  // namespace vorta3

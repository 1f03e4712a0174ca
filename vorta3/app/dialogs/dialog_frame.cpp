#include "vorta3/app/dialogs/dialog_frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QWindow>

#include "vorta3/app/dialogs/dialog_templates.h"
#include "vorta3/services/common/localize.h"

namespace vorta3 {

QFont DialogFont() {
  // Qt matches the face through fontconfig.
  QFont font(CVortaDialog::Text(kTextDialogFontFace));
  font.setPointSize(kDialogFontPoints);
  return font;
}

QString CVortaDialog::Text(int id) { return QString::fromUtf8(GetLocalize().GetMessageText(id)); }

CVortaDialog::CVortaDialog(int templateNumber, QWidget* owner)
    : QDialog(nullptr), templateNumber_(templateNumber), owner_(owner) {
  setFont(DialogFont());
  built_ = BuildDialogTemplate(templateNumber, *this);
}

void CVortaDialog::AddControl(int id, QWidget* control) { controls_[id] = control; }

QWidget* CVortaDialog::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void CVortaDialog::SetControlText(int id, int textId) {
  QWidget* control = Control(id);
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(Text(textId));
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(Text(textId));
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(Text(textId));
  }
}

int CVortaDialog::DoModal() {
  if (owner_) return DoModalWithParent(owner_);
  if (!built_) return kDialogNoTemplate;
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  return exec();
}

int CVortaDialog::DoModalWithParent(QWidget* owner) {
  if (!built_) return kDialogNoTemplate;
  bool disabledOwner = false;
  if (owner && owner->isEnabled()) {
    owner->setEnabled(false);
    disabledOwner = true;
  }
  if (owner) {
    // Placed over its owner and kept above it, without being its Qt child.
    winId();
    if (QWindow* ownerWindow = owner->window()->windowHandle()) windowHandle()->setTransientParent(ownerWindow);
  }
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  activeAtClose_ = false;
  const int result = exec();
  if (disabledOwner && owner) owner->setEnabled(true);
  if (owner && activeAtClose_) owner->activateWindow();
  return result;
}

void CVortaDialog::accept() {
  if (OnOK()) done(IDOK);
}

void CVortaDialog::reject() { done(IDCANCEL); }

void CVortaDialog::done(int result) {
  activeAtClose_ = isActiveWindow();
  QDialog::done(result);
}

}  // namespace vorta3

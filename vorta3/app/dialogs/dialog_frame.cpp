/*
 * Runs a dialog from construction to close. The constructor sets the font and has the template
 * table create the controls, which register themselves by id through AddControl. DoModal,
 * DoModalWithParent, Create and ShowModeless refuse an unbuilt dialog and otherwise go through
 * InitOnce, so OnInitDialog fills the controls a single time before they show. Closing passes
 * through done, which notes whether the dialog was active for DoModalWithParent to use.
 */
#include "vorta3/app/dialogs/dialog_frame.h"

#include <QSignalBlocker>

#include <QLineEdit>

#include <QComboBox>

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

namespace {

// Whether a text marks a mnemonic ("&Jobs:"; "&&" is a plain ampersand).
bool HasMnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return true;
    // Steps over the second half of "&&", so "&&&J" reads as a plain ampersand followed by the
    // mnemonic "&J".
    ++i;
  }
  return false;
}

// A label's mnemonic goes to the control after it in the dialog's order,
// the first that takes the focus; without one Qt shows the "&" itself.
void GiveMnemonicToNextControl(QLabel& label) {
  if (label.buddy() != nullptr) return;
  for (QWidget* next = label.nextInFocusChain(); next != nullptr && next != &label; next = next->nextInFocusChain()) {
    // The focus chain is a ring, so the search ends at the label itself or on leaving its window.
    if (!label.window()->isAncestorOf(next)) break;
    if (next->focusPolicy() != Qt::NoFocus && qobject_cast<QLabel*>(next) == nullptr) {
      label.setBuddy(next);
      return;
    }
  }
}

}  // namespace

void CVortaDialog::SetControlText(int id, int textId) {
  QWidget* control = Control(id);
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(Text(textId));
    if (HasMnemonic(label->text())) GiveMnemonicToNextControl(*label);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(Text(textId));
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(Text(textId));
  }
}

void CVortaDialog::InitOnce() {
  if (initialised_) return;
  initialised_ = true;
  OnInitDialog();
}

int CVortaDialog::DoModal() {
  // owner_ is a QPointer: an owner destroyed before this call reads as null and the dialog runs on
  // its own.
  if (owner_) return DoModalWithParent(owner_);
  if (!built_) return kDialogNoTemplate;
  InitOnce();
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
    // windowHandle() is null until a native window exists, which is why winId() is called first.
    if (QWindow* ownerWindow = owner->window()->windowHandle()) windowHandle()->setTransientParent(ownerWindow);
  }
  InitOnce();
  activeAtClose_ = false;
  const int result = exec();
  if (disabledOwner && owner) owner->setEnabled(true);
  if (owner && activeAtClose_) owner->activateWindow();
  return result;
}

bool CVortaDialog::Create(QWidget* parent) {
  if (!built_ || parent == nullptr) return false;
  // Qt::Widget drops the window flag so the dialog embeds; setParent also hides it, hence the
  // show() below.
  setParent(parent, Qt::Widget);
  InitOnce();
  show();
  return true;
}

bool CVortaDialog::ShowModeless() {
  if (!built_) return false;
  InitOnce();
  show();
  return true;
}

void CVortaDialog::accept() {
  if (OnOK()) done(IDOK);
}

void CVortaDialog::reject() { done(IDCANCEL); }

void CVortaDialog::done(int result) {
  // Must be read before QDialog::done hides the dialog, since a hidden window is no longer the
  // active one.
  activeAtClose_ = isActiveWindow();
  QDialog::done(result);
}

void ShowMultiPageList(CVortaDialog& dialog, int listId, int countId, const std::vector<int>& texts, int mode,
                       const std::string& count) {
  auto* list = dialog.ControlAs<QComboBox>(listId);
  {
    // Keeps clear, addItem and setCurrentIndex from reaching handlers as if the user had chosen a
    // mode.
    const QSignalBlocker block(list);
    list->clear();
    for (int text : texts) list->addItem(CVortaDialog::Text(text));
    list->setCurrentIndex(mode);
  }
  auto* edit = dialog.ControlAs<QLineEdit>(countId);
  const QSignalBlocker block(edit);
  edit->setText(QString::fromStdString(count));
}

}  // namespace vorta3

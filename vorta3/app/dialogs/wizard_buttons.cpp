/*
 * Prepares a wizard dialog's Back button and the matching text on OK.
 */
#include "vorta3/app/dialogs/wizard_buttons.h"

#include <QAbstractButton>

namespace vorta3 {

void SetUpBackButton(CVortaDialog& dialog, int backId, bool show, bool enabled, std::function<void()> back) {
  auto* button = dialog.ControlAs<QAbstractButton>(backId);
  if (button == nullptr) return;
  button->setVisible(show);
  if (!show) {
    dialog.SetControlText(IDOK, kTextOk);
    return;
  }
  button->setEnabled(enabled);
  dialog.SetControlText(backId, kTextBack);
  dialog.SetControlText(IDOK, kTextNext);
  // With the dialog as context the connection ends when the dialog is destroyed, so the captured
  // reference is not used after that. `back` runs before done() closes the dialog.
  QObject::connect(button, &QAbstractButton::clicked, &dialog, [&dialog, back = std::move(back)] {
    back();
    // Back skips OK's checks: the client gets what was last stored.
    dialog.done(IDOK);
  });
}

}  // namespace vorta3

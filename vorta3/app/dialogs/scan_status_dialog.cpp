#include "vorta3/app/dialogs/scan_status_dialog.h"

#include <QLabel>

#include "vorta3/app/dialogs/window_placement.h"

namespace vorta3 {

void CScanStatusDialog::OnInitDialog() {
  setWindowTitle(Text(kCaptionText));
  ShowText();
}

bool CScanStatusDialog::Create() {
  if (!ShowModeless()) return false;
  // Placed once shown, when its frame is known.
  MoveWindowToLowerRight(this);
  return true;
}

void CScanStatusDialog::SetMessage(const QString& text) {
  text_ = text;
  ShowText();
}

void CScanStatusDialog::ShowText() {
  if (auto* label = ControlAs<QLabel>(kText)) {
    label->setText(text_);
    // Shown now, also while the scan keeps the event loop busy.
    label->repaint();
  }
}

}  // namespace vorta3

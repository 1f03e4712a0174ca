// The brightness and contrast tool window: a modeless window without a
// parent over CBrightnessDialog. Closing it (close box, Esc or Enter) only
// hides it; the owner keeps it and hands it every newly shown page.
#pragma once

#include <QKeyEvent>

#include "vorta3/app/dialogs/brightness_dialog.h"
#include "vorta3/app/dialogs/dialog_frame.h"

namespace vorta3 {

class CBrightnessView final : public CVortaDialog {
 public:
  explicit CBrightnessView(CBrightnessDialog& model);

  // Builds the window (once) and shows it.
  void ShowTool();
  // A page window shows a new page.
  void UpdateFromPage(PIXM_SETTINGS settings, PIXM_PAGE page);
  // The view's Left and Right keys: a step on the bar that has the focus in
  // the tool window; false when neither has it (the keys then scroll the view).
  bool StepFocused(bool up);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnInitDialog() override;
  void ShowValues();
  void OnAction(CBrightnessDialog::Bar bar, int action);
  CBrightnessDialog& model_;
};

}  // namespace vorta3

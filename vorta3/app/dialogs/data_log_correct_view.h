// The data-log correction dialog on screen: a thin view over
// CDataLogCorrectDialog. Leaving a page with changes not applied (page
// buttons, OK, Esc, the close box) asks first.
#pragma once

#include "vorta3/app/dialogs/data_log_correct.h"
#include "vorta3/app/dialogs/dialog_frame.h"

namespace vorta3 {

class CDataLogCorrectView final : public CVortaDialog {
 public:
  explicit CDataLogCorrectView(CDataLogCorrectDialog& model, QWidget* owner = nullptr);
  void reject() override;

 private:
  void OnInitDialog() override;
  bool OnOK() override { return model_.OnOK(); }
  void ShowValues();
  void ShowMovedPage();
  void UpdateButtons();
  CDataLogCorrectDialog& model_;
  bool showing_ = false;
};

}  // namespace vorta3

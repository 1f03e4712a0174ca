// The OCR settings on screen: a thin view over COCRSettingDialog. The area
// button runs the area dialog it is given; without one it stays grey.
#pragma once

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/ocr_setting_dialog.h"

namespace vorta3 {

class COCRSettingView final : public CVortaDialog {
 public:
  COCRSettingView(COCRSettingDialog& model, QWidget* owner = nullptr, COCRSettingDialog::AreaDialog area = {});
  // The client form runs over the client's window, the profile form on its own.
  int Run(QWidget* clientWindow = nullptr);

 private:
  void OnInitDialog() override;
  bool OnOK() override { return model_.OnOK(); }
  void ShowValues();
  COCRSettingDialog& model_;
  COCRSettingDialog::AreaDialog area_;
};

}  // namespace vorta3

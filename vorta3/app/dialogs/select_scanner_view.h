// The scanner choice on screen: a thin view over CSelectScannerDialog.
#pragma once

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/select_scanner.h"

namespace vorta3 {

class CSelectScannerView final : public CVortaDialog {
 public:
  CSelectScannerView(CSelectScannerDialog& model, QWidget* owner = nullptr,
                     CSelectScannerDialog::ConfigureDriver configure = CSelectScannerDialog::LoadAndConfigure);
  void reject() override;

 private:
  void OnInitDialog() override;
  bool OnOK() override { return model_.OnOK(); }
  void EnableChoice();
  void FillList();
  CSelectScannerDialog& model_;
  CSelectScannerDialog::ConfigureDriver configure_;
  bool filling_ = false;  // the list being filled: no choice of the user's
};

}  // namespace vorta3

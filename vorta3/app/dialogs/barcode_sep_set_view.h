// The barcode-separation options on screen: a thin view over
// CBarcodeSepSetDialog (template 312).
#pragma once

#include "vorta3/app/dialogs/barcode_sep_set_dialog.h"
#include "vorta3/app/dialogs/dialog_frame.h"

namespace vorta3 {

class CBarcodeSepSetView final : public CVortaDialog {
 public:
  explicit CBarcodeSepSetView(CBarcodeSepSetDialog& model, QWidget* owner = nullptr);

 private:
  void OnInitDialog() override;
  bool OnOK() override;
  CBarcodeSepSetDialog& model_;
};

}  // namespace vorta3

// The naming schema on screen: a thin view over CNamingSchemaDialog.
#pragma once

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/naming_schema_dialog.h"

namespace vorta3 {

class CNamingSchemaView final : public CVortaDialog {
 public:
  // Whether the loaded scanner reads barcodes and has an imprinter.
  CNamingSchemaView(CNamingSchemaDialog& model, QWidget* owner, bool barcodeSupported, bool imprinterSupported);

 private:
  void OnInitDialog() override;
  bool OnOK() override;
  void ShowValues();
  CNamingSchemaDialog& model_;
  bool barcodeSupported_, imprinterSupported_;
};

}  // namespace vorta3

// The naming schema on screen: a thin view over CNamingSchemaDialog.
#pragma once

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/naming_schema_dialog.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

class CNamingSchemaView final : public CVortaDialog {
 public:
  // Whether the loaded scanner reads barcodes and has an imprinter is asked
  // as the dialog opens.
  CNamingSchemaView(CNamingSchemaDialog& model, QWidget* owner = nullptr, bool barcodeSupported = IsSupportedBarcode(),
                    bool imprinterSupported = IsSupportedImprinter());

 private:
  void OnInitDialog() override;
  bool OnOK() override;
  void ShowValues();
  CNamingSchemaDialog& model_;
  bool barcodeSupported_, imprinterSupported_;
};

}  // namespace vorta3

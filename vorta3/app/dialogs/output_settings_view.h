// The JPEG, TIFF and PDF settings dialogs on screen: thin views over their
// models; the caller reads the model after IDOK.
#pragma once

#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/output_settings.h"
#include "vorta3/services/scanner/scan_options.h"

namespace vorta3 {

class CJpegSettingView final : public CVortaDialog {
 public:
  CJpegSettingView(CJpegSettingDialog& model, QWidget* owner = nullptr);

 private:
  void OnInitDialog() override;
  bool OnOK() override { return model_.OnOK(); }
  void ShowValues();
  CJpegSettingDialog& model_;
};

class CTiffSettingView final : public CVortaDialog {
 public:
  CTiffSettingView(CTiffSettingDialog& model, QWidget* owner = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnInitDialog() override;
  bool OnOK() override { return model_.OnOK(); }
  void ShowTab();
  CTiffSettingDialog& model_;
};

class CPdfSettingView final : public CVortaDialog {
 public:
  // Whether the loaded scanner can send JPEG data is asked as the dialog opens.
  CPdfSettingView(CPdfSettingDialog& model, QWidget* owner = nullptr,
                  bool jpegTransferSupported = IsSupportedJpegTransfer());

 private:
  void OnInitDialog() override;
  bool OnOK() override { return model_.OnOK(); }
  CPdfSettingDialog& model_;
  bool jpegSupported_;
};

}  // namespace vorta3

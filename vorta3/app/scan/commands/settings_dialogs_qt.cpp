/*
 * Shows the settings dialogs on screen by pairing a model, which holds the values, with a view
 * that runs on it until the user closes it. Each call builds a fresh pair on the stack, so nothing
 * is carried from one opening to the next except what lies outside these objects. Only the scanner
 * choice and the OCR settings report back how the dialog ended.
 */
#include "vorta3/app/scan/commands/settings_dialogs_qt.h"

#include "vorta3/app/dialogs/data_log_settings_view.h"
#include "vorta3/app/dialogs/folder_capacity_view.h"
#include "vorta3/app/dialogs/multi_stream_view.h"
#include "vorta3/app/dialogs/ocr_area_view.h"
#include "vorta3/app/dialogs/ocr_setting_view.h"
#include "vorta3/app/dialogs/output_settings_view.h"
#include "vorta3/app/dialogs/select_scanner_view.h"
#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/services/scanner/scanner_dialog.h"

namespace vorta3 {

std::optional<std::string> CQtSettingsDialogs::SelectScanner(const std::string& requested) {
  CSelectScannerDialog model(requested);
  CSelectScannerView view(model);
  // Anything but OK gives an empty result, so the model's name is read only after a confirmed
  // choice.
  if (view.DoModal() != IDOK) return std::nullopt;
  return model.GetScannerName();
}

void CQtSettingsDialogs::ScannerSettings(PIXM_PAGE preview) { ShowScannerDialog(mainWindow_, preview); }

void CQtSettingsDialogs::OutputSettings(int command) {
  // A command other than these three opens nothing.
  if (command == ID_TIFF_SETTINGS) {
    CTiffSettingDialog model;
    CTiffSettingView(model).DoModal();
  } else if (command == ID_PDF_SETTINGS) {
    CPdfSettingDialog model;
    CPdfSettingView(model).DoModal();
  } else if (command == ID_JPEG_SETTINGS) {
    CJpegSettingDialog model;
    CJpegSettingView(model).DoModal();
  }
}

void CQtSettingsDialogs::DataLogSettings(bool barcodeSupported) {
  CDataLogSettingDialog model;
  // Set before the view is built on the model, so the view finds it from the start.
  model.SetBarcodeSupport(barcodeSupported);
  CDataLogSettingView(model).Run();
}

void CQtSettingsDialogs::MultiStreamSettings() {
  CMultiStreamDialog model;
  CMultiStreamView(model).DoModal();
}

bool CQtSettingsDialogs::OcrSettings(const std::string& pageReference) {
  COCRSettingDialog model;
  return COCRSettingView(model, mainWindow_, OcrAreaDialogOver(mainWindow_, pageReference)).Run() == IDOK;
}

void CQtSettingsDialogs::FolderCapacitySettings() {
  CFolderCapacityDialog model;
  CFolderCapacityView(model).DoModal();
}

}  // namespace vorta3

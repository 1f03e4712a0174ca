// The scan-settings dialog on screen, with its three child pages.
#pragma once

#include <functional>
#include <memory>

#include "vorta3/app/dialogs/batch_sep_page_view.h"
#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/page_scan_dialogs.h"
#include "vorta3/app/dialogs/scan_setting_dialog.h"

namespace vorta3 {

class CFileNamePageView final : public CVortaDialog {
 public:
  CFileNamePageView(CFileNamePage& model, bool binaryScanner);
  // Called when the name or the file type changes, and when the job form's
  // JPEG settings give a new quality.
  std::function<void()> onNameChanged;
  std::function<void(int)> onTypeChanged;
  std::function<void(int)> onJpegQuality;

 private:
  void OnInitDialog() override;
  void OnFormatSettings();
  void OnJpegSettings();
  CFileNamePage& model_;
  bool binary_;
};

// The system's print dialog over the given blocks; false when cancelled.
using ChoosePrinter = std::function<bool(PrinterBlob& devMode, PrinterBlob& devNames)>;

class CPrinterPageView final : public CVortaDialog {
 public:
  CPrinterPageView(CPrinterPage& model, ChoosePrinter choose);

 private:
  void OnInitDialog() override;
  CPrinterPage& model_;
  ChoosePrinter choose_;
};

class CScanSettingView final : public CVortaDialog {
 public:
  // The scanner's own settings show the page at `currentReference` (none
  // when empty) as their preview.
  CScanSettingView(CScanSettingDialog& model, QWidget* owner, ChoosePrinter choosePrinter,
                   std::string currentReference = {}, ScannerSettingsRun scanner = RunLoadedScannerSettings);

 private:
  void OnInitDialog() override;
  bool OnOK() override;
  void ShowMultiPage();
  void OnScannerSettings();
  void OnSplitSettings();
  void OnRotateSettings();
  void OnSchemaSettings();

  CScanSettingDialog& model_;
  ChoosePrinter choosePrinter_;
  std::string currentReference_;
  ScannerSettingsRun scanner_;
  std::unique_ptr<CFileNamePageView> namePage_;
  std::unique_ptr<CPrinterPageView> printerPage_;
  std::unique_ptr<CBatchSepPageView> batchPage_;
};

}  // namespace vorta3

// The settings commands' dialogs on screen.
#pragma once

#include "vorta3/app/scan/commands/settings_commands.h"

class QWidget;

namespace vorta3 {

// Keeps no state between calls beyond the window pointer, so one object can serve any number of
// dialogs.
class CQtSettingsDialogs final : public ISettingsDialogs {
 public:
  explicit CQtSettingsDialogs(QWidget* mainWindow) : mainWindow_(mainWindow) {}
  std::optional<std::string> SelectScanner(const std::string& requested) override;
  void ScannerSettings(PIXM_PAGE preview) override;
  void OutputSettings(int command) override;
  void DataLogSettings(bool barcodeSupported) override;
  void FolderCapacitySettings() override;
  void MultiStreamSettings() override;
  bool OcrSettings(const std::string& pageReference) override;

 private:
  // Not owned: nothing here deletes it, so the window must outlive its use by the dialogs.
  QWidget* mainWindow_;
};

}  // namespace vorta3
